// Writing and reading an hour of tape signal. Each benchmark reports
// "audio_s_per_s": seconds of audio handled per second of run time.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchFolder.h"
#include "loadfile/Error.h"
#include "tape/TapeEncoder.h"
#include "tape/WavFile.h"
#include "tape/WavTimer.h"

namespace {

constexpr double hour = 3600.0;

// An hour of leader tone, 1575 one-bits a second, timed as the load writer
// times its leader.
void writeHourOfTone(const std::string& name, int rate, int bits, int channels)
{
    auto encoder = std::make_unique<TapeEncoder>();
    encoder->writer.openOutput(name.c_str(), rate, bits, channels);
    WavTimer timer(encoder->writer);
    while (hour > timer.currentTime())
        encoder->writeBit(1);
    encoder->writer.close();  // patches the sizes and puts the file in place
}

void writeTone(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    const int channels = static_cast<int>(state.range(2));
    const std::string name = (benchFolder() / "write.wav").string();
    for (auto _ : state)
        writeHourOfTone(name, rate, bits, channels);
    std::filesystem::remove(name);
    state.counters["audio_s_per_s"] =
        benchmark::Counter(hour, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(writeTone)
    ->ArgNames({"rate", "bits", "channels"})
    ->Args({22050, 8, 1})
    ->Args({44100, 16, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void readTone(benchmark::State& state)
{
    const std::string name = (benchFolder() / "read.wav").string();
    writeHourOfTone(name, 22050, 8, 1);
    for (auto _ : state) {
        auto wav = std::make_unique<WavFile>();
        wav->openInput(name.c_str());
        wav->position = 44;
        long sum = 0;
        try {
            for (;;)
                sum += wav->readSample();
        } catch (const Error::endOfFile&) {
        }
        benchmark::DoNotOptimize(sum);
    }
    std::filesystem::remove(name);
    state.counters["audio_s_per_s"] =
        benchmark::Counter(hour, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(readTone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
