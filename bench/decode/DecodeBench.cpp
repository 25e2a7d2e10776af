// Decoding speed and memory against reading the samples alone: recordings
// of 5 and 25 minutes at 22050 Hz 8-bit mono, 22050 Hz 8-bit stereo and
// 44100 Hz 16-bit stereo, and the last again as 24-bit PCM (extensible, as
// sox and many recorders write it) and as 32-bit floating point, each one
// dense (loads of 8190 bytes, a second of silence after each) and one mostly
// silent (loads of 256 bytes, a minute of silence after each). Every
// decoding runs in a process of its own, so that the peak memory it reports
// is the decoder's alone; by turns with it, `sox FILE -t raw /dev/null` reads
// and converts the same samples and nothing else.
//
//   tavro_decode_bench                 writes the recordings, runs the rest
//   tavro_decode_bench decode FILE     decodes FILE once (the child)
//   tavro_decode_bench envelope FILE   times the desktop program's envelope
//                                      of FILE's blocks as the reader loads them
//
// Reported, as medians of the alternating runs: the wall time of the
// decoding process and of sox's, their ratio, the ratio of the processor
// time (user and system) of the two, which a busy machine disturbs less,
// and the decoder's peak resident memory. Without sox on the path the
// comparison is left out. The last column is what the desktop program's
// picture of the tape adds to a decoding: the processor time its envelope
// takes over every block the reader loads, as a share of the decoding's
// processor time (which a busy machine disturbs less than wall time).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "Kettrin/SignalEnvelope.h"
#include "bench/BenchRecording.h"
#include "loadfile/MarbekFile.h"
#include "tape/WavFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/WaveEncodings.h"

namespace {

constexpr int runs = 5;

int decodeChild(const char* name)
{
    auto file = std::make_unique<MarbekFile>();
    file->setFileFormat(2);
    if (file->decode(name) != 0)
        return 1;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d %ld\n", file->getLoadCount(), usage.ru_maxrss);
    return 0;
}

constexpr int envelopeRepeats = 64;

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Loads every block of the recording as the reader does and times the
// envelope's work on each, as the status hook gives it the samples.
int envelopeChild(const char* name)
{
    auto wav = std::make_unique<WavFile>();
    wav->openInput(name);
    const int width = wav->bitsPerSample == 8 ? 1 : 2;
    const double secondsPerValue = width / static_cast<double>(wav->bytesPerSecond);
    SignalEnvelope envelope;
    double spent = 0;
    for (int index = 0;; ++index) {
        try {
            wav->loadBlock(index);
        } catch (...) {
            break;
        }
        int bytes = 0;
        int fills = 0;
        const unsigned char* block = wav->cachedBlock(bytes, fills);
        const int skip = index == 0 ? WavFile::headerSize : 0;
        const double first = (static_cast<double>(index) * WavFile::blockSize + skip - WavFile::headerSize) /
                             wav->bytesPerSecond;
        // The work on one block is shorter than a reading of the processor
        // clock: it is timed over repeats (the envelope takes a block again
        // as it took it once), and counted once.
        const double start = threadSeconds();
        for (int repeat = 0; repeat < envelopeRepeats; ++repeat)
            envelope.take(block + skip, (bytes - skip) / width, width, first, secondsPerValue, wav->duration);
        spent += (threadSeconds() - start) / envelopeRepeats;
    }
    std::printf("%.6f\n", spent);
    return 0;
}

struct ChildRun {
    bool ok = false;
    double wall = 0;  // seconds from spawn to exit
    double cpu = 0;   // user and system seconds of the child
    std::string line;  // the first line of its standard output, when asked for
};

// Runs the program (looked up on the path) with its output to a pipe that is
// read for one line, or to /dev/null.
ChildRun runChild(const std::vector<std::string>& words, bool readLine)
{
    ChildRun run;
    int out[2] = {-1, -1};
    if (readLine && pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (readLine) {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copies = words;
    std::vector<char*> argv;
    for (std::string& word : copies)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (readLine) {
        close(out[1]);
        char line[256] = {};
        FILE* reader = fdopen(out[0], "r");
        if (reader != nullptr && std::fgets(line, sizeof line, reader) != nullptr)
            run.line = line;
        if (reader != nullptr)
            std::fclose(reader);
        else
            close(out[0]);
    }
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The 16-bit recording `from` as `to`, in the encoding, converted a part at
// a time so that recordings of hundreds of megabytes need no more memory.
bool convertRecording(const std::string& from, const std::string& to,
                      const WaveEncodings::Encoding& encoding)
{
    std::ifstream in(from, std::ios::binary);
    WaveEncodings::Bytes header(44);
    if (!in.read(reinterpret_cast<char*>(header.data()), 44))
        return false;
    const int channels = header[22];
    const std::uint32_t rate = header[24] | header[25] << 8 | header[26] << 16 |
                               static_cast<std::uint32_t>(header[27]) << 24;
    const std::uintmax_t values = (std::filesystem::file_size(from) - 44) / 2;
    const std::uintmax_t dataBytes = values * static_cast<unsigned>(encoding.bits / 8);
    const WaveEncodings::Bytes format = WaveEncodings::formatChunk(rate, channels, encoding);
    WaveEncodings::Bytes head = {'R', 'I', 'F', 'F'};
    WaveEncodings::putLe(head, 4 + format.size() + 8 + dataBytes, 4);
    head.insert(head.end(), {'W', 'A', 'V', 'E'});
    head.insert(head.end(), format.begin(), format.end());
    head.insert(head.end(), {'d', 'a', 't', 'a'});
    WaveEncodings::putLe(head, dataBytes, 4);
    std::ofstream out(to, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // Small parts: a spawned child's peak memory counts its parent's too.
    std::vector<char> part(1 << 16);
    for (;;) {
        in.read(part.data(), static_cast<std::streamsize>(part.size()));
        const std::size_t got = static_cast<std::size_t>(in.gcount()) / 2;
        if (got == 0)
            break;
        std::vector<std::int16_t> words(got);
        std::memcpy(words.data(), part.data(), got * 2);  // little-endian, as the machine
        const WaveEncodings::Bytes encoded = WaveEncodings::encode(words, encoding);
        out.write(reinterpret_cast<const char*>(encoded.data()),
                  static_cast<std::streamsize>(encoded.size()));
    }
    return static_cast<bool>(out.flush());
}

struct Kind {
    const char* name;
    int loadBytes;
    double gapSeconds;
    double secondsPerLoad;  // of tape, load and gap
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "decode") == 0)
        return decodeChild(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "envelope") == 0)
        return envelopeChild(argv[2]);

    const bool haveSox = !programOnPath("sox").empty();
    if (!haveSox)
        std::printf("sox is not on the path: decoding times only, no comparison\n");
    std::printf("%-28s %-7s %7s %6s %9s %9s %6s %9s %9s %10s\n", "recording", "signal", "minutes",
                "loads", "decode s", "sox s", "ratio", "cpu ratio", "peak KiB", "envelope %");

    struct Format {
        int rate, bits, channels;
        // Written at 16 bits, then converted to this; none: as written.
        const WaveEncodings::Encoding* encoding;
    };
    const WaveEncodings::Encoding pcm24{"24-bit", 1, 24, true};
    const WaveEncodings::Encoding float32{"32-bit float", 3, 32, false};
    const Format formats[] = {{22050, 8, 1, nullptr},  {22050, 8, 2, nullptr},
                              {44100, 16, 2, nullptr}, {44100, 16, 2, &pcm24},
                              {44100, 16, 2, &float32}};
    const Kind kinds[] = {{"dense", 8190, 1.0, 41.5}, {"silent", 256, 60.0, 62.5}};
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    for (const Format& f : formats) {
        for (const Kind& kind : kinds) {
            for (double minutes : {5.0, 25.0}) {
                const std::string name = (benchFolder() / "decode.wav").string();
                const std::string written16 = (benchFolder() / "decode16.wav").string();
                const std::string& first = f.encoding != nullptr ? written16 : name;
                const int written = static_cast<int>(minutes * 60 / kind.secondsPerLoad + 0.5);
                writeBenchRecording(first, written, kind.loadBytes, f.rate, f.bits, f.channels,
                                    kind.gapSeconds);
                const double audio = (static_cast<double>(std::filesystem::file_size(first)) - 44) /
                                     (f.rate * f.bits / 8 * f.channels);
                char label[64];
                std::snprintf(label, sizeof label, "%d Hz %s %s", f.rate,
                              f.encoding != nullptr ? f.encoding->name
                                                    : (std::to_string(f.bits) + "-bit").c_str(),
                              f.channels == 1 ? "mono" : "stereo");
                if (f.encoding != nullptr) {
                    const bool converted = convertRecording(written16, name, *f.encoding);
                    std::filesystem::remove(written16);
                    if (!converted) {
                        std::printf("%-28s %-7s converting failed\n", label, kind.name);
                        return 1;
                    }
                }

                std::vector<double> decodeWall, decodeCpu, soxWall, soxCpu;
                int loads = 0;
                long peakKiB = 0;
                bool soxFailed = !haveSox;
                // One untimed run of each first, so that neither is timed
                // while the file just written still settles.
                runChild({self, "decode", name}, true);
                if (haveSox)
                    runChild({"sox", name, "-t", "raw", "/dev/null"}, false);
                for (int i = 0; i < runs; ++i) {
                    const ChildRun decoded = runChild({self, "decode", name}, true);
                    if (!decoded.ok ||
                        std::sscanf(decoded.line.c_str(), "%d %ld", &loads, &peakKiB) != 2) {
                        std::printf("%-28s %-7s decoding failed\n", label, kind.name);
                        return 1;
                    }
                    decodeWall.push_back(decoded.wall);
                    decodeCpu.push_back(decoded.cpu);
                    if (soxFailed)
                        continue;
                    const ChildRun sox = runChild({"sox", name, "-t", "raw", "/dev/null"}, false);
                    soxFailed = !sox.ok;
                    soxWall.push_back(sox.wall);
                    soxCpu.push_back(sox.cpu);
                }
                const double decodeSeconds = median(decodeWall);
                std::printf("%-28s %-7s %7.1f %6d %9.3f ", label, kind.name, audio / 60, loads,
                            decodeSeconds);
                if (soxFailed)
                    std::printf("%9s %6s %9s", haveSox ? "failed" : "-", "-", "-");
                else
                    std::printf("%9.3f %6.2f %9.2f", median(soxWall),
                                decodeSeconds / median(soxWall), median(decodeCpu) / median(soxCpu));
                std::vector<double> envelopeSeconds;
                for (int i = 0; i < runs; ++i) {
                    const ChildRun envelope = runChild({self, "envelope", name}, true);
                    double seconds = 0;
                    if (envelope.ok && std::sscanf(envelope.line.c_str(), "%lf", &seconds) == 1)
                        envelopeSeconds.push_back(seconds);
                }
                std::printf(" %9ld", peakKiB);
                if (envelopeSeconds.empty())
                    std::printf(" %10s\n", "failed");
                else
                    std::printf(" %10.2f\n", 100 * median(envelopeSeconds) / median(decodeCpu));
                std::fflush(stdout);
                std::filesystem::remove(name);
            }
        }
    }
    return 0;
}
