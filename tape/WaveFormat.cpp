/*
 * Turns the bytes of a wave file's fmt chunk into a WaveFormat and judges whether the reader can
 * take its samples. parse reads fixed little-endian offsets, and reads the extensible fields only
 * when the chunk holds all 40 bytes. refusal then checks tag, channels, sample width, valid bits,
 * block align and byte rate in that order, and returns the first reason it meets or an empty
 * string.
 */
#include "tape/WaveFormat.h"

#include <cstdint>
#include <cstring>

namespace {
// Builds the value from the highest byte down, so bytes 44 AC 00 00 read at size 4 give 0xAC44,
// which is 44100.
unsigned valueAt(const unsigned char* bytes, int at, int size)
{
    unsigned value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + i];
    return value;
}

// The fourteen bytes that follow the tag in every subformat GUID of the
// plain formats: xxxx0000-0000-0010-8000-00AA00389B71.
constexpr unsigned char subformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
}  // namespace

WaveFormat WaveFormat::parse(const unsigned char* bytes, int size)
{
    WaveFormat format;
    format.chunkSize = size;
    format.tag = static_cast<int>(valueAt(bytes, 0, 2));
    format.encoding = format.tag;
    format.channels = static_cast<int>(valueAt(bytes, 2, 2));
    format.sampleRate = valueAt(bytes, 4, 4);
    format.bytesPerSecond = valueAt(bytes, 8, 4);
    format.blockAlign = static_cast<int>(valueAt(bytes, 12, 2));
    format.bitsPerSample = static_cast<int>(valueAt(bytes, 14, 2));
    // A shorter extensible chunk keeps encoding at FFFE and knownSubformat true, so refusal
    // reports its size instead.
    if (format.tag == extensibleTag && size >= extensibleSize) {
        format.validBits = static_cast<int>(valueAt(bytes, 18, 2));
        format.encoding = static_cast<int>(valueAt(bytes, 24, 2));
        // The subformat's two tag bytes at 24 are already in encoding, so only the fourteen bytes
        // after them are compared.
        format.knownSubformat = std::memcmp(bytes + 26, subformatTail, sizeof subformatTail) == 0;
    }
    return format;
}

std::string WaveFormat::refusal() const
{
    const std::string bits = std::to_string(bitsPerSample);
    if (tag == extensibleTag) {
        if (chunkSize < extensibleSize)
            return "an extensible fmt chunk of only " + std::to_string(chunkSize) + " bytes";
        if (!knownSubformat)
            return "extensible format of an unknown subformat";
        if (encoding != pcmTag && encoding != floatTag)
            return "extensible format of subformat " + std::to_string(encoding) +
                   ", not PCM or floating point";
    } else if (tag != pcmTag && tag != floatTag) {
        return "format " + std::to_string(tag) + ", not PCM or floating point";
    }
    if (channels == 0 || channels > 2)
        return std::to_string(channels) + " channels" + (channels == 0 ? "" : ", not 1 or 2");
    if (isFloat() && bitsPerSample != 32 && bitsPerSample != 64)
        return bits + " bits per floating-point sample";
    if (!isFloat() && bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 &&
        bitsPerSample != 32)
        return bits + " bits per sample";
    if (validBits > bitsPerSample)
        return std::to_string(validBits) + " valid bits in values of " + bits + " bits";
    // For 24-bit stereo this gives 3 * 2 = 6.
    const int frameBytes = bitsPerSample / 8 * channels;
    if (blockAlign != frameBytes)
        return "block align " + std::to_string(blockAlign) + " for " + std::to_string(channels) +
               (channels == 1 ? " channel" : " channels") + " of " + bits + " bits, not " +
               std::to_string(frameBytes);
    // Widened to 64 bits before multiplying, so a large rate cannot wrap. For example, 44100 * 6
    // gives 264600.
    const std::uint64_t frameRate = std::uint64_t{sampleRate} * static_cast<unsigned>(frameBytes);
    // A byte rate of 0 passes here.
    if (bytesPerSecond != 0 && bytesPerSecond != frameRate)
        return std::to_string(bytesPerSecond) + " bytes per second for " +
               std::to_string(sampleRate) + " samples a second of " + std::to_string(frameBytes) +
               " bytes, not " + std::to_string(frameRate);
    return "";
}
