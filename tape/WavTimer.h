#pragma once

// Seconds of audio between a marked byte position of a wave file and that
// file's current read or write position: (position - mark + 1) / bytes per
// second. The + 1 counts the byte at the mark. Marks are 64-bit: a wave
// file's data runs to 4 GiB, past what a 32-bit offset holds.

#include <cstdint>

class WavFile;

class WavTimer {
public:
    WavTimer() = default;
    explicit WavTimer(WavFile& file);

    void attach(WavFile& file);  // binds the file and marks its current position
    void markHere();
    void setMark(std::int64_t offset);
    std::int64_t getMark() const { return mark; }
    double currentTime() const;
    // Forgets the file if it is the one bound: a file going away must not
    // leave the timer pointing at it.
    void detach(const WavFile& file);

private:
    WavFile* wav = nullptr;
    std::int64_t mark = 0;
};

// Follows the file last opened for reading; its loads report progress with it.
extern WavTimer wavTimer;
