#pragma once

// Wave files in every sample encoding the reader takes, for tests: a small
// converter from 16-bit values to the encoding, written from the format's
// definition and independent of the reader:
//
//   PCM 24, 32   the value in the top 16 bits, the bytes below it filled with
//                changing bits that must not matter
//   float 32, 64 value / 32767, which the reader's x 32767 and rounding turns
//                back into the value
//
// and files assembled chunk by chunk, so that a test can put any chunk before
// or after the data.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace WaveEncodings {

using Bytes = std::vector<unsigned char>;

struct Encoding {
    const char* name;
    int code;  // 1 PCM or 3 floating point
    int bits;
    bool extensible;
};

// Every encoding wider than 8 bits that the reader takes, 16-bit PCM under
// both tags first.
inline const std::vector<Encoding>& wideEncodings()
{
    static const std::vector<Encoding> all = {
        {"PCM 16", 1, 16, false},          {"PCM 16 extensible", 1, 16, true},
        {"PCM 24", 1, 24, false},          {"PCM 24 extensible", 1, 24, true},
        {"PCM 32", 1, 32, false},          {"PCM 32 extensible", 1, 32, true},
        {"float 32", 3, 32, false},        {"float 32 extensible", 3, 32, true},
        {"float 64", 3, 64, false},        {"float 64 extensible", 3, 64, true},
    };
    return all;
}

inline void putLe(Bytes& bytes, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// One chunk: its id, its size and its bytes, and a pad byte after an odd size.
inline Bytes chunk(const char* id, const Bytes& body)
{
    Bytes bytes(id, id + 4);
    putLe(bytes, body.size(), 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    if (body.size() % 2 == 1)
        bytes.push_back(0);
    return bytes;
}

// The fmt chunk for the encoding; validBits 0 gives the extensible form's
// valid bits as the value's own width.
inline Bytes formatChunk(std::uint32_t rate, int channels, const Encoding& e, int validBits = 0)
{
    const int blockAlign = e.bits / 8 * channels;
    Bytes body;
    putLe(body, e.extensible ? 0xFFFE : static_cast<unsigned>(e.code), 2);
    putLe(body, static_cast<unsigned>(channels), 2);
    putLe(body, rate, 4);
    putLe(body, static_cast<std::uint64_t>(rate) * static_cast<unsigned>(blockAlign), 4);
    putLe(body, static_cast<unsigned>(blockAlign), 2);
    putLe(body, static_cast<unsigned>(e.bits), 2);
    if (e.extensible) {
        putLe(body, 22, 2);
        putLe(body, static_cast<unsigned>(validBits != 0 ? validBits : e.bits), 2);
        putLe(body, channels == 1 ? 0x4 : 0x3, 4);  // front centre; front left and right
        putLe(body, static_cast<unsigned>(e.code), 2);
        const unsigned char tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        body.insert(body.end(), tail, tail + 14);
    }
    return chunk("fmt ", body);
}

// "RIFF" size "WAVE" and the chunks in order.
inline Bytes riff(const std::vector<Bytes>& chunks)
{
    Bytes inside = {'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks)
        inside.insert(inside.end(), c.begin(), c.end());
    Bytes bytes = {'R', 'I', 'F', 'F'};
    putLe(bytes, inside.size(), 4);
    bytes.insert(bytes.end(), inside.begin(), inside.end());
    return bytes;
}

// The values in the encoding, in file order.
inline Bytes encode(const std::vector<std::int16_t>& values, const Encoding& e)
{
    Bytes bytes;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::int16_t v = values[i];
        const auto word = static_cast<std::uint16_t>(v);
        if (e.code == 3 && e.bits == 32) {
            const float f = static_cast<float>(v / 32767.0);
            std::uint32_t raw;
            std::memcpy(&raw, &f, 4);
            putLe(bytes, raw, 4);
        } else if (e.code == 3) {
            const double d = v / 32767.0;
            std::uint64_t raw;
            std::memcpy(&raw, &d, 8);
            putLe(bytes, raw, 8);
        } else {
            // Bits below the top 16 that change from value to value.
            const auto below = static_cast<std::uint32_t>(i * 0x9E3779B1u);
            if (const int lowBytes = e.bits / 8 - 2; lowBytes > 0)
                putLe(bytes, below >> (8 * (4 - lowBytes)), lowBytes);
            putLe(bytes, word, 2);
        }
    }
    return bytes;
}

// A whole file of the values: the fmt chunk, the chunks before the data, the
// data, the chunks after it.
inline Bytes waveFile(int rate, int channels, const Encoding& e,
                      const std::vector<std::int16_t>& values, const std::vector<Bytes>& before = {},
                      const std::vector<Bytes>& after = {})
{
    std::vector<Bytes> chunks = {formatChunk(rate, channels, e)};
    chunks.insert(chunks.end(), before.begin(), before.end());
    chunks.push_back(chunk("data", encode(values, e)));
    chunks.insert(chunks.end(), after.begin(), after.end());
    return riff(chunks);
}

// The 16-bit values of a recording with the usual 44-byte header: its own at
// 16 bits, the 16-bit form of each value at 8 bits (the byte less 128, times
// 256).
inline std::vector<std::int16_t> sixteenBitValues(const Bytes& canonical)
{
    const int bits = canonical[34];
    std::vector<std::int16_t> values;
    for (std::size_t at = 44; at + static_cast<std::size_t>(bits / 8) <= canonical.size();
         at += static_cast<std::size_t>(bits / 8)) {
        if (bits == 8)
            values.push_back(static_cast<std::int16_t>((canonical[at] - 128) * 256));
        else
            values.push_back(static_cast<std::int16_t>(canonical[at] | canonical[at + 1] << 8));
    }
    return values;
}

}  // namespace WaveEncodings
