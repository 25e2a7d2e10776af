#pragma once

// What a wave file's fmt chunk says about its samples, and whether the tape
// reader can take them. The chunk's bytes (little-endian, offsets within the
// chunk's body):
//
//   0 format tag   2 channels   4 sample rate   8 bytes/second   12 block align
//  14 bits/sample                                      (the plain chunk, 16 bytes)
//  16 extension size   18 valid bits   20 channel mask   24 subformat (16 bytes)
//                                                      (tag FFFE, 40 bytes)
//
// The subformat of the extensible form is a GUID whose first two bytes are a
// plain format tag and whose other fourteen are always the same.
//
// The reader takes PCM of 8, 16, 24 or 32 bits and IEEE floating point of 32
// or 64 bits, under the plain tag (1, 3) or the extensible one, in one or two
// channels at any rate; everything else (a compressed format, more channels,
// a chunk whose sizes disagree) is refused with the reason.

#include <string>

struct WaveFormat {
    static constexpr int plainSize = 16;       // the chunk's bytes without extension
    static constexpr int extensibleSize = 40;  // with the extension of tag FFFE
    static constexpr int pcmTag = 1;
    static constexpr int floatTag = 3;
    static constexpr int extensibleTag = 0xFFFE;

    // Reads the chunk's first `size` bytes (at least plainSize, and
    // extensibleSize when the tag is FFFE and the chunk holds them).
    static WaveFormat parse(const unsigned char* bytes, int size);

    // Why the reader cannot take these samples, in a few words ("3 channels,
    // not 1 or 2"), or an empty text when it can. A byte rate of 0 is left to
    // the caller, which has a line of its own for it.
    std::string refusal() const;

    bool isFloat() const { return encoding == floatTag; }

    int tag = 0;       // as stored: 1, 3, FFFE or another
    int encoding = 0;  // the plain tag, or the extensible form's subformat
    bool knownSubformat = true;  // the extensible GUID's fixed bytes are right
    int chunkSize = 0;
    int channels = 0;
    unsigned sampleRate = 0;
    unsigned bytesPerSecond = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
    int validBits = 0;  // the extensible form's, 0 when not given
};
