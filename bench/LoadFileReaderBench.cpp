// Reading a markup load file whose loads are BASIC listings: 8 loads of
// about 8000 program bytes each, every line turned back into tokens. Reports
// "bytes_per_second" (load file bytes read per second of run time) and
// "lines_per_second" (BASIC lines tokenised per second).

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/BenchFolder.h"
#include "loadfile/MarbekFile.h"
#include "tests/support/MarbekFileInspector.h"

namespace fs = std::filesystem;

namespace {

constexpr int loadCount = 8;
constexpr int programBytes = 8000;

// A program of lines that mix keywords, letters, digits, punctuation,
// quoted runs and codes listed in bars, as listings of real programs do.
// Returns the number of lines.
int fillProgram(unsigned char* data, unsigned& seed)
{
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    int at = 0;
    int lines = 0;
    while (at < programBytes) {
        const int number = 10 * (lines + 1);
        data[at++] = static_cast<unsigned char>(number & 0xFF);
        data[at++] = static_cast<unsigned char>(number >> 8);
        const int length = 8 + static_cast<int>(next() % 40);
        for (int i = 0; i < length; ++i) {
            const unsigned kind = next() % 100;
            unsigned char byte;
            if (kind < 40)
                byte = static_cast<unsigned char>('A' + next() % 26);
            else if (kind < 60)
                byte = static_cast<unsigned char>(0x20 + next() % 0x20);  // blank, digits, signs
            else if (kind < 85)
                byte = static_cast<unsigned char>(0x68 + next() % 16);    // keywords
            else if (kind < 90)
                byte = 0x22;
            else
                byte = static_cast<unsigned char>(0x80 + next() % 0x7F);  // listed in bars
            if (byte == 13)
                byte = 'X';
            data[at++] = byte;
        }
        data[at++] = 13;
        ++lines;
    }
    data[at++] = 0x00;
    data[at++] = 0xFF;
    return lines;
}

void readBasicListings(benchmark::State& state)
{
    const fs::path previous = fs::current_path();
    const fs::path folder = benchFolder() / "reader";
    fs::create_directories(folder);
    fs::current_path(folder);  // the reader leaves its screen pictures here

    // The listing file, written by the load-file writer.
    int lines = 0;
    {
        auto writer = std::make_unique<MarbekFile>();
        writer->setFileFormat(2);
        writer->setBasicLoadCount(loadCount);
        writer->setFormatTwoLimit(1);
        auto& loads = MarbekFileInspector::loads(*writer);
        unsigned seed = 7;
        for (int n = 0; n < loadCount; ++n) {
            Load& load = loads.emplace_back();
            load.setFormat(1);
            lines += fillProgram(load.data, seed);
            load.setByteCount(programBytes + 64);
        }
        char name[] = "listing";
        writer->writeOutput(name);
    }

    for (auto _ : state) {
        auto file = std::make_unique<MarbekFile>();
        char name[] = "listing.tvx";
        file->open(name, "r", 0);
        benchmark::DoNotOptimize(file->getLoad(0)->data[0]);
    }

    const auto size = static_cast<double>(fs::file_size("listing.tvx"));
    fs::current_path(previous);
    fs::remove_all(folder);
    state.counters["bytes_per_second"] =
        benchmark::Counter(size, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["lines_per_second"] =
        benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(readBasicListings)->Unit(benchmark::kMillisecond);

}  // namespace
