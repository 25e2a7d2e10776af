#include "tape/WavTimer.h"

#include <cstdio>

#include "tape/WavFile.h"

WavTimer wavTimer;

WavTimer::WavTimer(WavFile& file) { attach(file); }

void WavTimer::attach(WavFile& file)
{
    wav = &file;
    markHere();
}

void WavTimer::markHere()
{
    if (wav == nullptr)
        return;
    // A file that is not open for reading gives its output position, which
    // is -1 while it has no output either.
    const double here = wav->mode == 1 ? wav->position : wav->writePosition();
    mark = static_cast<std::int64_t>(here);
}

void WavTimer::setMark(std::int64_t offset) { mark = offset; }

double WavTimer::currentTime() const
{
    if (wav != nullptr && wav->mode == 1)
        return (wav->position - static_cast<double>(mark) + 1) / wav->bytesPerSecond;
    if (wav != nullptr && wav->mode == 2)
        return (wav->writePosition() - static_cast<double>(mark) + 1) / wav->bytesPerSecond;
    std::fputs("Cannot show current time for Wav file before it is opened\n", stderr);
    return 0;
}

void WavTimer::detach(const WavFile& file)
{
    if (wav == &file)
        wav = nullptr;
}
