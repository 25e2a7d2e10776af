#pragma once

// The load-file reader's view of its input: one byte at a time, counted runs
// for binary values and data, and a short step back for the few places that
// look ahead (a '<' inside a BASIC line, the '<' that ends a hex line).
//
// Bytes come from the stream's buffer in blocks of our own, so the per-byte
// path is an index into memory, never a stream call. The last `lookBehind`
// bytes read stay in memory when a block is refilled, which is what makes
// setBack safe across block boundaries.
//
// A stream buffer that cannot deliver its bytes (a folder opened as a file,
// a read error of the device) may throw; that ends the input like its end,
// and `failed` tells the two apart.

#include <streambuf>

class LoadFileInput {
public:
    static constexpr int blockSize = 8192;
    static constexpr int lookBehind = 8;

    // Reads from the stream buffer's current position on; forgets any bytes
    // of an earlier start. A null source reads as an empty input.
    void start(std::streambuf* source);

    // The next byte, 0 .. 255, or -1 at the end of the input or after a read
    // error.
    int next()
    {
        if (position == end && !refill())
            return -1;
        return bytes[position++];
    }

    // Up to `count` bytes into out; returns how many there were (fewer only
    // at the end of the input).
    int read(unsigned char* out, int count);

    // Makes the last `count` bytes read be read again. The caller must have
    // read at least that many since start, and count <= lookBehind.
    void setBack(int count);

    // Whether the input ended because the source could not be read, and
    // whether any byte had come from it before.
    bool failed() const { return readFailed; }
    // The system's reason for the failed read (errno), 0 when not known.
    int error() const { return readError; }
    bool deliveredAny() const { return delivered; }

private:
    bool refill();

    std::streambuf* source = nullptr;
    unsigned char bytes[lookBehind + blockSize] = {};
    int position = 0;  // next byte to hand out
    int end = 0;       // one past the last byte in memory
    bool readFailed = false;
    int readError = 0;
    bool delivered = false;
};
