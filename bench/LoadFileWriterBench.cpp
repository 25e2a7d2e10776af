// Writing a tape of 100 full loads (8192 bytes each) as a markup and as a
// binary load file. Reports "bytes_per_second": load file bytes written per
// second of run time.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchFolder.h"
#include "loadfile/MarbekFile.h"
#include "tests/support/MarbekFileInspector.h"

namespace {

constexpr int loadCount = 100;

// Loads whose bytes change every byte and hold few zero runs, so every
// byte goes into a hex line; the first is a short BASIC program.
std::unique_ptr<MarbekFile> fullTape(int fileFormat)
{
    auto file = std::make_unique<MarbekFile>();
    file->setFileFormat(fileFormat);
    file->setBasicLoadCount(1);
    file->setFormatTwoLimit(1);  // every load plain: no conversion to time
    auto& loads = MarbekFileInspector::loads(*file);
    unsigned seed = 1;
    for (int n = 0; n < loadCount; ++n) {
        loads.emplace_back();
        Load& load = loads.back();
        load.setFormat(fileFormat == 1 ? 3 : 1);
        for (unsigned char& byte : load.data) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<unsigned char>(seed >> 16);
        }
        load.setByteCount(Load::dataSize - 2);
    }
    const unsigned char program[] = {0x0A, 0x00, 0x74, 0x22, 0x48, 0x49, 0x22, 0x0D, 0x00, 0xFF};
    std::memcpy(loads.front().data, program, sizeof program);
    return file;
}

void writeLoadFile(benchmark::State& state)
{
    const int fileFormat = static_cast<int>(state.range(0));
    auto file = fullTape(fileFormat);
    const std::string base = (benchFolder() / "tape").string();
    const std::string written = base + (fileFormat == 1 ? ".bin" : ".tvx");
    char name[MarbekFile::textSize];
    for (auto _ : state) {
        std::strcpy(name, base.c_str());
        file->writeOutput(name);
    }
    const auto size = static_cast<double>(std::filesystem::file_size(written));
    std::filesystem::remove(written);
    state.counters["bytes_per_second"] =
        benchmark::Counter(size, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(writeLoadFile)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
