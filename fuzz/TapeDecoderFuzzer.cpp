// Decodes arbitrary bytes as a recording. The first byte chooses how:
//
//   bit 0  0: a valid 44-byte header, then the rest of the input as samples,
//             with bit 1 choosing 44100 Hz, bit 2 16 bits, bit 3 two channels
//          1: the rest of the input is the whole file, header and all
//   bit 4  decode for a binary load file (every load in format 3)
//   bit 5  render the screen of load 1
//
// Every input must end, with the loads decoded (damaged ones among them), or
// the one line and status 1 of a recording that cannot be read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "loadfile/MarbekFile.h"
#include "tests/support/WavBytes.h"

namespace {

// A valid header whose parameters bits 1 to 3 of the choice give.
std::vector<uint8_t> headerFor(uint8_t choice, size_t dataLength)
{
    return waveHeader(choice & 2 ? 44100 : 22050, choice & 4 ? 16 : 8, choice & 8 ? 2 : 1,
                      static_cast<uint32_t>(dataLength));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    std::vector<uint8_t> file;
    if ((choice & 1) == 0)
        file = headerFor(choice, size - 1);
    file.insert(file.end(), data + 1, data + size);
    const std::string name = writeInputFile(file.data(), file.size(), "recording.wav");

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
