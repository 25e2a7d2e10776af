// How fast Sondrel turns a long load file into a recording: 40 loads of 8000
// bytes each (about 25 minutes of tape), read from a markup file and written
// at 22050 Hz 8-bit mono and at 44100 Hz 16-bit stereo. Prints the seconds of
// audio written per second of run time, best of a few runs.
//
//   SondrelBench [runs]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "loadfile/MarbekFile.h"

namespace fs = std::filesystem;

namespace {

constexpr int loadCount = 40;
constexpr int loadBytes = 8000;

// Format-1 loads of pseudo-random bytes with their right check sums, so the
// run prints nothing.
void writeLoadFile(const char* name)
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

struct Timing {
    double read = 1e30;   // best seconds to read the load file
    double write = 1e30;  // best seconds to write the recording
    double total = 1e30;  // best seconds of a whole conversion
    double audio = 0;     // seconds of audio in the recording
};

Timing measure(int runs, int rate, int bits, int channels)
{
    using Clock = std::chrono::steady_clock;
    Timing timing;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        auto file = std::make_unique<MarbekFile>();
        char name[] = "bench.tvx";
        file->open(name, "r", 0);
        auto read = Clock::now();
        file->writeWav("bench", rate, bits, channels);
        file.reset();  // closes the recording and patches its sizes
        auto end = Clock::now();
        timing.read = std::min(timing.read, std::chrono::duration<double>(read - start).count());
        timing.write = std::min(timing.write, std::chrono::duration<double>(end - read).count());
        timing.total = std::min(timing.total, std::chrono::duration<double>(end - start).count());
    }
    double bytesPerSecond = static_cast<double>(rate) * (bits / 8) * channels;
    timing.audio = static_cast<double>(fs::file_size("bench.wav") - 44) / bytesPerSecond;
    return timing;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    fs::path folder = fs::temp_directory_path() / "tavro-sondrel-bench";
    fs::create_directories(folder);
    fs::path previous = fs::current_path();
    fs::current_path(folder);
    writeLoadFile("bench.tvx");

    struct Setting {
        const char* label;
        int rate, bits, channels;
    };
    for (Setting s : {Setting{"22050 Hz  8-bit mono  ", 22050, 8, 1},
                      Setting{"44100 Hz 16-bit stereo", 44100, 16, 2}}) {
        Timing t = measure(runs, s.rate, s.bits, s.channels);
        std::printf("%s: %.1f s of audio (%.1f MB); read %.3f s, write %.3f s, whole %.3f s: "
                    "%.0fx real time (writing alone %.0fx)\n",
                    s.label, t.audio, static_cast<double>(fs::file_size("bench.wav")) / 1e6,
                    t.read, t.write, t.total, t.audio / t.total, t.audio / t.write);
    }

    fs::current_path(previous);
    fs::remove_all(folder);
    return 0;
}
