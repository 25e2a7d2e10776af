// Decodes arbitrary bytes as a recording. The first byte chooses how:
//
//   bit 0  0: a valid 44-byte header, then the rest of the input as samples,
//             with bit 1 choosing 44100 Hz, bit 2 16 bits, bit 3 two channels
//          1: the rest of the input is the whole file, header and all
//   bit 4  decode for a binary load file (every load in format 3)
//   bit 5  render the screen of load 1
//
// Every input must end, with the loads decoded, a bad stop bit, or the one
// line and status 1 of a recording that cannot be read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "loadfile/MarbekFile.h"
#include "tape/CycleReader.h"

namespace {

void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> waveHeader(uint8_t choice, size_t dataLength)
{
    const uint32_t rate = choice & 2 ? 44100 : 22050;
    const uint32_t bits = choice & 4 ? 16 : 8;
    const uint32_t channels = choice & 8 ? 2 : 1;
    const uint32_t blockAlign = bits / 8 * channels;
    std::vector<uint8_t> header = {'R', 'I', 'F', 'F'};
    putLittleEndian(header, static_cast<uint32_t>(dataLength + 36), 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLittleEndian(header, 16, 4);
    putLittleEndian(header, 1, 2);
    putLittleEndian(header, channels, 2);
    putLittleEndian(header, rate, 4);
    putLittleEndian(header, rate * blockAlign, 4);
    putLittleEndian(header, blockAlign, 2);
    putLittleEndian(header, bits, 2);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    putLittleEndian(header, static_cast<uint32_t>(dataLength), 4);
    return header;
}

// Each input starts from the state of a fresh process, so that an input
// found here behaves the same when it is run again alone.
void resetMeasuringState()
{
    CycleReader::previousSample = 0;
    CycleReader::halfCycleCount = 0;
    for (int& slot : CycleReader::averageRing)
        slot = 0;
    CycleReader::averageNext = 0;
    CycleReader::averageCount = 0;
    CycleReader::averageSum = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    std::vector<uint8_t> file;
    if ((choice & 1) == 0)
        file = waveHeader(choice, size - 1);
    file.insert(file.end(), data + 1, data + size);
    const std::string name = writeInputFile(file.data(), file.size(), "recording.wav");

    resetMeasuringState();
    throwOnFatalStop();
    auto decoder = std::make_unique<MarbekFile>();
    decoder->setFileFormat(choice & 16 ? 1 : 2);
    decoder->setRenderScreens(choice & 32 ? 1 : 0);
    try {
        decoder->decode(name.c_str());
    } catch (const FatalStop&) {
        // a recording refused with its one line
    }
    return 0;
}
