#pragma once

// The filters of a second reading, run over the values of a stretch a chunk
// at a time (state carried from chunk to chunk):
//
//   BandFilter:   the tape's own band. The tape signal is two square waves,
//                 1575 Hz (a 1 bit) and 3150 Hz (a 0 bit); their fundamentals
//                 decide every crossing, so a band of about 1300 to 3500 Hz
//                 keeps the bits and drops the hiss around them, the middle
//                 (DC and slow drift) with it:
//
//                     gain
//                      1 |        ____________
//                        |       /  1575 3150 \ (Hz)
//                      0 |______/              \______
//                        0   1300          3500       rate / 2  Hz
//
//                 A symmetric FIR of about a millisecond, its taps summing to
//                 0 so that no offset passes.
//
//   MiddleFilter: the middle alone taken out: each value less the mean of
//                 about 4 ms around it (a running sum), which follows a DC
//                 offset or a slow drift and leaves the bits' shape alone.
//
// Both put out a value for every value put in, and both are delayed by
// `delay()` values: the caller drops that many at the start and feeds as
// many zeros at the end, so that a value keeps its place in time.
//
// Per value the band filter is a fixed run of multiply-adds over a
// chunk-sized loop of constant length, which the compiler turns into vector
// instructions; the results are the same on every run.

#include <vector>

class BandFilter {
public:
    static constexpr int chunk = 4096;  // values a call takes

    explicit BandFilter(int sampleRate);
    int delay() const { return static_cast<int>(taps.size()) / 2; }
    // Filters chunk values of `in` into `out`.
    void run(const float* in, float* out);

private:
    std::vector<float> taps;
    std::vector<float> window;  // the last taps - 1 values, then the chunk
};

class MiddleFilter {
public:
    explicit MiddleFilter(int sampleRate);
    int delay() const { return length / 2; }
    void run(const float* in, float* out, int count);

private:
    int length;
    std::vector<double> ring;  // the last `length` values
    int next = 0;
    double sum = 0;
};
