// How fast Sondrel turns a long load file into a recording: 40 loads of 8000
// bytes each (about 25 minutes of tape), read from a markup file and written
// at 22050 Hz 8-bit mono and at 44100 Hz 16-bit stereo, as one run of the
// program does it. "audio_s_per_s" is seconds of audio per second of run
// time; "read_s" the part of a run spent reading the load file.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/BenchFolder.h"
#include "loadfile/MarbekFile.h"

namespace fs = std::filesystem;

namespace {

constexpr int loadCount = 40;
constexpr int loadBytes = 8000;

// Format-1 loads of pseudo-random bytes with their right check sums, so the
// run prints nothing.
void writeLoadFile(const fs::path& name)
{
    std::ofstream out(name, std::ios::binary);
    out << "<TAVRO format=2 loadCount=" << loadCount << " fileLength=0>\n";
    unsigned state = 12345;
    char text[16];
    for (int load = 1; load <= loadCount; ++load) {
        unsigned char data[loadBytes];
        unsigned sum = 0xA5;
        for (unsigned char& byte : data) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<unsigned char>(state >> 16);
            sum += byte;
        }
        std::snprintf(text, sizeof text, "0x%2.2x", (0xFF - sum) & 0xFF);
        out << "\t<LOAD format=1 loadNumber=" << load
            << " headerLength=1.000000 footerLength=0.250000 checkSum=" << text << ">\n"
            << "\t\t<DATA length=" << loadBytes << ">\n";
        for (int address = 0; address < loadBytes; address += 16) {
            std::snprintf(text, sizeof text, "%4.4x", address);
            out << "\t\t\t<HEX address=" << text << ">";
            for (int i = 0; i < 16; ++i) {
                std::snprintf(text, sizeof text, "%2.2x ", data[address + i]);
                out << text;
            }
            out << "</HEX>\n";
        }
        out << "\t\t</DATA>\n\t</LOAD>\n";
    }
    out << "</TAVRO>";
}

// Removes the recording and the screen pictures of the run before.
void removeOutputs()
{
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
        if (entry.path().filename() != "bench.tvx")
            fs::remove(entry.path());
}

void convertLoadFile(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    const int channels = static_cast<int>(state.range(2));

    // The reader leaves its screen pictures in the current folder.
    const fs::path previous = fs::current_path();
    const fs::path folder = benchFolder() / "sondrel";
    fs::create_directories(folder);
    fs::current_path(folder);
    writeLoadFile("bench.tvx");

    double readSeconds = 0;
    for (auto _ : state) {
        // Each run starts as a first run does, without the files of the one
        // before: replacing a file by truncating it costs the file system a
        // write-back of its old blocks, which is no part of this program.
        state.PauseTiming();
        removeOutputs();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        auto file = std::make_unique<MarbekFile>();
        char name[] = "bench.tvx";
        file->open(name, "r", 0);
        readSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        file->writeWav("bench", rate, bits, channels);
    }  // writeWav closes the recording, patches its sizes and puts it in place

    const double bytesPerSecond = static_cast<double>(rate) * (bits / 8) * channels;
    const double audio = static_cast<double>(fs::file_size("bench.wav") - 44) / bytesPerSecond;
    fs::current_path(previous);
    fs::remove_all(folder);
    state.counters["audio_s"] = audio;
    state.counters["audio_s_per_s"] =
        benchmark::Counter(audio, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["read_s"] =
        benchmark::Counter(readSeconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(convertLoadFile)
    ->ArgNames({"rate", "bits", "channels"})
    ->Args({22050, 8, 1})
    ->Args({44100, 16, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
