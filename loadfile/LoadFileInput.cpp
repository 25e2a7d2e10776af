/*
 * Hands out a stream buffer's bytes from memory: refill keeps the last few bytes at the front and
 * appends a new block after them, so setBack can step back across a refill, and read copies whole
 * runs between refills.
 */
#include "loadfile/LoadFileInput.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <exception>

void LoadFileInput::start(std::streambuf* from)
{
    source = from;
    position = 0;
    end = 0;
    readFailed = false;
    readError = 0;
    delivered = false;
}

bool LoadFileInput::refill()
{
    // Keep the tail of what was read, so that setBack still finds it.
    const int kept = std::min(lookBehind, end);
    // With end 100, kept is 8: bytes 92..99 move to 0..7 and the new block is stored from 8 on.
    std::memmove(bytes, bytes + (end - kept), static_cast<std::size_t>(kept));
    position = kept;
    end = kept;
    if (source == nullptr || readFailed)
        return false;
    std::streamsize got = 0;
    // Cleared first, so a throw that sets no errno reports 0, not known.
    errno = 0;
    try {
        got = source->sgetn(reinterpret_cast<char*>(bytes + kept), blockSize);
    } catch (const std::exception&) {
        readFailed = true;
        readError = errno;
        return false;
    }
    // No bytes means the end of the input, not a failure: readFailed stays false.
    if (got <= 0)
        return false;
    end += static_cast<int>(got);
    delivered = true;
    return true;
}

int LoadFileInput::read(unsigned char* out, int count)
{
    int done = 0;
    while (done < count) {
        if (position == end && !refill())
            break;
        const int run = std::min(count - done, end - position);
        std::memcpy(out + done, bytes + position, static_cast<std::size_t>(run));
        position += run;
        done += run;
    }
    return done;
}

void LoadFileInput::setBack(int count)
{
    assert(count >= 0 && count <= lookBehind && count <= position);
    position -= count;
}
