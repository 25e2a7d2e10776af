#pragma once

// Second readings: a stretch of a recording read another way than the
// decoder's first reading (both channels' values in turn, as stored), and
// handed to the same decoder as a recording of its own, in memory:
//
//   the recording:  header | frame frame frame ... (8 or 16 bits, 1 or 2 values)
//                                 ^ firstFrame        ^ endFrame
//                             |
//   one channel (or the mean of both)  ->  `step` frames summed to one value
//     -> the middle taken out, or the tape's band kept (tape/BandFilter.h)
//     -> scaled to the stretch's own level
//     -> or the band squared: it turns to +60 or -60 only once it passes
//        3 steps beyond the middle, so a wobble of the hiss left in the
//        band about the middle is no crossing
//                             |
//   the reading:    44-byte header | 8-bit mono values at sampleRate / step
//
// The decoder reads the reading's values as it reads any recording's; a
// place in the reading, in seconds from its first value, lies
// `startSeconds()` later in the recording. Values at 8 bits are as fine as
// the decoder's levels (-100 to +100) are, and take half the memory of 16;
// `step` brings recordings faster than 88200 Hz down to about 44100 values a
// second. Not lower: under hiss a crossing is only as sure as its timing,
// and at 22050 values a second a 0 bit's half cycle is 3 or 4 values long.
//
// The level: the frames of the stretch (every fourth) give their middle
// and the 95th percentile of their distance from it; that distance becomes
// 60 of the 127 steps either side of the middle, so a tape recorded at
// -50 dBFS reads as one at full scale. A stretch without a value away from
// its middle has no signal (`hasSignal()`), and is not read.

#include <cstdint>
#include <vector>

#include "loadfile/Load.h"

// One way of reading: which channel (-1: the mean of all), whether the
// tape's band is kept or only the middle taken out, and whether the band
// is squared. `reading` is what a load read this way is marked with.
struct ReadingWay {
    Load::Reading reading;
    int channel;
    bool bandLimited;
    bool squared = false;
};

// The ways a recording of this many channels is read again, in the order
// they are tried: each channel alone, then the tape's band, then the band
// squared.
std::vector<ReadingWay> secondReadings(int channels);

class StretchReading {
public:
    // Reads frames [firstFrame, endFrame) of the recording (cut to the frames
    // it holds) the given way.
    StretchReading(const char* recordingName, std::int64_t firstFrame, std::int64_t endFrame,
                   const ReadingWay& way);

    bool hasSignal() const { return signal; }
    // The reading as a wave file: header and values. Taken once.
    std::vector<unsigned char> takeWave() { return std::move(wave); }
    int getStep() const { return step; }
    // The recording's place of the reading's first value, in seconds from
    // the recording's first sample.
    double startSeconds() const { return start; }
    // The recording's own length in seconds, for the progress reports.
    double recordingSeconds() const { return duration; }
    // The recording's frames a second and bytes a frame.
    int getSampleRate() const { return sampleRate; }
    int getFrameBytes() const { return frameBytes; }

private:
    std::vector<unsigned char> wave;
    bool signal = false;
    int step = 1;
    int sampleRate = 0;
    int frameBytes = 0;
    double start = 0;
    double duration = 0;
};
