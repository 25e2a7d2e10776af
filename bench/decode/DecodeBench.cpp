// Decoding speed and memory: recordings of 5 and 25 minutes, at 22050 Hz
// 8-bit mono and at 44100 Hz 16-bit stereo, each decoded in a process of its
// own so that the peak memory it reports is the decoder's alone.
//
//   tavro_decode_bench                 writes the recordings, runs the rest
//   tavro_decode_bench decode FILE N   decodes FILE N times (the child)
//
// Reported: seconds of audio decoded per second of run time (best of the
// runs) and the child's peak resident memory.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchFolder.h"
#include "bench/BenchRecording.h"
#include "loadfile/MarbekFile.h"

extern char** environ;

namespace {

constexpr int runs = 3;
constexpr int loadBytes = 8190;

// Loads of 8190 bytes until the recording lasts about `minutes`: such a
// load and its second of silence take about 41.5 s.
void writeRecording(const std::string& name, double minutes, int rate, int bits, int channels)
{
    writeBenchRecording(name, static_cast<int>(minutes * 60 / 41.5 + 0.5), loadBytes, rate, bits, channels);
}

int decodeChild(const char* name, int times)
{
    double best = 1e9;
    int loads = 0;
    for (int i = 0; i < times; ++i) {
        auto file = std::make_unique<MarbekFile>();
        file->setFileFormat(2);
        const auto start = std::chrono::steady_clock::now();
        if (file->decode(name) != 0)
            return 1;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        loads = file->getLoadCount();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.6f %ld %d\n", best, usage.ru_maxrss, loads);
    return 0;
}

struct Result {
    double seconds = 0;
    long peakKiB = 0;
    int loads = 0;
};

// Runs this program again to decode the file and reads its one line.
bool decodeInChild(const std::string& name, Result& result)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string times = std::to_string(runs);
    char* argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>("decode"),
                    const_cast<char*>(name.c_str()), times.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char line[256] = {};
    FILE* reader = fdopen(out[0], "r");
    const bool read = reader != nullptr && std::fgets(line, sizeof line, reader) != nullptr;
    if (reader != nullptr)
        std::fclose(reader);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || !read)
        return false;
    return std::sscanf(line, "%lf %ld %d", &result.seconds, &result.peakKiB, &result.loads) == 3;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "decode") == 0)
        return decodeChild(argv[2], std::atoi(argv[3]));

    struct Format {
        int rate, bits, channels;
    };
    std::printf("%-22s %8s %6s %10s %16s %10s\n", "recording", "minutes", "loads", "decode s",
                "audio s / s", "peak KiB");
    for (const Format f : {Format{22050, 8, 1}, Format{44100, 16, 2}}) {
        for (double minutes : {5.0, 25.0}) {
            const std::string name = (benchFolder() / "decode.wav").string();
            writeRecording(name, minutes, f.rate, f.bits, f.channels);
            const double audio = (static_cast<double>(std::filesystem::file_size(name)) - 44) /
                                 (f.rate * f.bits / 8 * f.channels);
            Result result;
            char label[64];
            std::snprintf(label, sizeof label, "%d Hz %d-bit %s", f.rate, f.bits,
                          f.channels == 1 ? "mono" : "stereo");
            if (!decodeInChild(name, result)) {
                std::printf("%-22s decoding failed\n", label);
                return 1;
            }
            std::printf("%-22s %8.1f %6d %10.3f %16.0f %10ld\n", label, audio / 60, result.loads,
                        result.seconds, audio / result.seconds, result.peakKiB);
            std::fflush(stdout);
            std::filesystem::remove(name);
        }
    }
    return 0;
}
