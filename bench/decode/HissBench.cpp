// Second readings on a tape under hiss: a 60-minute recording (44100 Hz,
// 16 bits, mono; loads of 8000 random bytes, a second of silence after
// each) decoded clean, and again with white hiss at 4 dB below the clean
// recording's RMS over all of it. On the clean recording the first reading
// reads every load whole and no second reading runs; under hiss the first
// reading damages or loses loads and the band-filtered reading reads them
// again. Printed: the best of three wall times of each decoding, their
// ratio, and how many loads each gave whole.
//
//   tavro_hiss_bench

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "bench/BenchRecording.h"
#include "loadfile/MarbekFile.h"

namespace {

constexpr int loadBytes = 8000;
constexpr int loadCount = 86;  // about 60 minutes
constexpr double hissDb = 4.0;

struct Outcome {
    double seconds = 0;
    int loads = 0;
    int whole = 0;
};

Outcome decode(const std::string& name)
{
    Outcome best;
    for (int run = 0; run < 3; ++run) {
        auto file = std::make_unique<MarbekFile>();
        file->setFileFormat(2);
        const auto start = std::chrono::steady_clock::now();
        file->decode(name.c_str());
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        Outcome outcome{taken.count(), file->getLoadCount(), 0};
        for (int i = 0; i < file->getLoadCount(); ++i)
            outcome.whole += file->getLoad(i)->isDamaged() ? 0 : 1;
        if (run == 0 || outcome.seconds < best.seconds)
            best = outcome;
    }
    return best;
}

// The clean recording's 16-bit values with white Gaussian hiss added.
void writeHissy(const std::string& clean, const std::string& hissy)
{
    std::ifstream in(clean, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t values = (bytes.size() - 44) / 2;
    auto valueAt = [&](std::size_t i) {
        return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[44 + 2 * i]) |
                                         static_cast<unsigned char>(bytes[45 + 2 * i]) << 8);
    };
    double sum = 0;
    for (std::size_t i = 0; i < values; ++i)
        sum += static_cast<double>(valueAt(i)) * valueAt(i);
    const double rms = std::sqrt(sum / static_cast<double>(values));
    const double hiss = rms * std::pow(10.0, -hissDb / 20);
    std::mt19937 random(4);
    std::normal_distribution<double> gauss(0.0, hiss);
    for (std::size_t i = 0; i < values; ++i) {
        const double v = std::clamp(valueAt(i) + gauss(random), -32768.0, 32767.0);
        const auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v)));
        bytes[44 + 2 * i] = static_cast<char>(word & 0xFF);
        bytes[45 + 2 * i] = static_cast<char>(word >> 8);
    }
    std::ofstream(hissy, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main()
{
    const std::string clean = (benchFolder() / "clean.wav").string();
    const std::string hissy = (benchFolder() / "hiss.wav").string();
    writeBenchRecording(clean, loadCount, loadBytes, 44100, 16, 1);
    writeHissy(clean, hissy);
    const Outcome plain = decode(clean);
    const Outcome underHiss = decode(hissy);
    std::printf("clean:          %.2f s, %d of %d loads whole\n", plain.seconds, plain.whole, plain.loads);
    std::printf("hiss at %.0f dB:  %.2f s, %d of %d loads whole\n", hissDb, underHiss.seconds,
                underHiss.whole, underHiss.loads);
    std::printf("ratio:          %.2f\n", underHiss.seconds / plain.seconds);
    return 0;
}
