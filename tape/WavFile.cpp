#include "tape/WavFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <limits>

#include "loadfile/ByteValues.h"
#include "loadfile/Error.h"
#include "fatal/Fatal.h"
#include "status/StatusHooks.h"
#include "tape/SampleWords.h"
#include "tape/WavTimer.h"

namespace {
// The header as it stands before openOutput fills in the format: 22050 Hz,
// 8 bits, one channel, and placeholders for the two sizes.
constexpr unsigned char headerTemplate[WavFile::headerSize] = {
    'R',  'I',  'F',  'F',  0x80, 0x80, 0x80, 0x80, 'W',  'A',  'V',  'E',  'f',  'm',  't',
    ' ',  0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x22, 0x56, 0x00, 0x00, 0x22, 0x56,
    0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 'd',  'a',  't',  'a',  0x00, 0x00, 0x00, 0x00,
};

constexpr char notOpenForReading[] = "Can not read from unopened input file\n";
}  // namespace

WavFile::WavFile() { std::memcpy(header, headerTemplate, sizeof header); }

WavFile::~WavFile()
{
    // An output that was never closed is no recording: its temporary file
    // goes with `out`, and an earlier file of its name stays as it was.
    wavTimer.detach(*this);
}

// ---------------------------------------------------------------- reading

int WavFile::openInput(const char* name)
{
    if (mode != 0)
        fatalStop("Wav file already open");
    mode = 1;
    errno = 0;
    in.open(name, std::ios::binary | std::ios::ate);
    if (!in.is_open())
        fatalStop(refusalLine("Unable to open ", name, errno));
    fileName = name;
    fileLength = static_cast<double>(in.tellg());
    return startReading();
}

int WavFile::openMemory(std::vector<unsigned char> bytes, const char* name)
{
    if (mode != 0)
        fatalStop("Wav file already open");
    mode = 1;
    quiet = true;
    memory = std::move(bytes);
    memoryOpen = true;
    fileName = name;
    fileLength = static_cast<double>(memory.size());
    return startReading();
}

int WavFile::startReading()
{
    buildReadLevels();

    position = 0;
    currentBlock = 0;
    blockOffset = 0;
    headerRead = false;
    if (!quiet)
        wavTimer.attach(*this);

    try {
        readHeader();
    } catch (const Error::endOfFile&) {
        fatalStop("Unexpected end of .wav file, unable to get .wav file information!\n");
    }
    checkSampleFormat();
    duration = dataLength / bytesPerSecond;
    if (verbosity > 1)
        printInfo();

    // The first block, and its report, once the header has given the byte
    // rate and the duration it is measured with.
    headerRead = true;
    loadBlock(0);
    return 0;
}

// The chunks of the file from offset 12 on, each a four-letter id, a 32-bit
// size and that many bytes (and a pad byte after an odd size):
//
//   "RIFF" size "WAVE" | "fmt " 16 format ... | [other chunks] | "data" size samples | ...
//
// The sample format comes from the fmt chunk, the samples are the data
// chunk's bytes, wherever the other chunks put them and in either order:
// the walk ends at the data chunk once the format is known, and goes on
// past the samples of a data chunk that comes first. A recording cut short
// claims more than the file holds: its data is the bytes present, so that
// its duration is that of the samples there are. A file cut inside its
// header ends in Error::endOfFile.
void WavFile::readHeader()
{
    if (!tagAt(0, "RIFF") || !tagAt(8, "WAVE"))
        refuse("not a RIFF/WAVE file");
    bool formatFound = false;
    bool dataFound = false;
    for (double at = 12;;) {
        if (!(at < fileLength))
            refuse(formatFound ? "no data chunk" : "no fmt chunk");
        unsigned char chunk[8];
        readStored(at, chunk, 8);
        const double size = longWordValue(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0 && !dataFound) {
            dataFound = true;
            dataStart = at + 8;
            storedDataLength = std::min(size, fileLength - dataStart);
        } else if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < WaveFormat::plainSize)
                refuse("a fmt chunk of only " + std::to_string(static_cast<long long>(size)) +
                       " bytes");
            unsigned char body[WaveFormat::extensibleSize];
            const int count = static_cast<int>(std::min<double>(size, sizeof body));
            readStored(at + 8, body, count);
            stored = WaveFormat::parse(body, count);
            formatFound = true;
        }
        if (formatFound && dataFound)
            return;
        at = nextChunk(at, size);
    }
}

namespace {
// How surely four bytes begin a chunk: 2 for the ids the reader looks for,
// 1 for any other id (printable characters, the first no blank), 0 for
// bytes that are no id.
int idRank(const unsigned char* id, int count)
{
    if (count < 4)
        return 0;
    if (std::memcmp(id, "data", 4) == 0 || std::memcmp(id, "fmt ", 4) == 0)
        return 2;
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E)
            return 0;
    return id[0] != ' ' ? 1 : 0;
}
}  // namespace

// Where the chunk after the one at `at` begins. An odd-sized chunk is
// followed by a pad byte, which some editors leave out: the next id is then
// one byte early, where the pad should be. It is taken there only when it
// is more surely an id than what lies behind the pad, so that a file with
// its pad bytes is always read as written.
double WavFile::nextChunk(double at, double size)
{
    const double end = at + 8 + size;
    if (std::fmod(size, 2) == 0)
        return end;
    unsigned char bytes[5];
    const int count = readStoredPart(end, bytes, 5);
    const int early = idRank(bytes, count);
    const int padded = count < 5 ? 0 : idRank(bytes + 1, 4);
    return early > padded ? end : end + 1;
}

// A letter that differs refuses the file even where the file ends before
// the tag does: text is no recording however short.
bool WavFile::tagAt(double at, const char* tag)
{
    unsigned char letters[4];
    const int count = readStoredPart(at, letters, 4);
    if (std::memcmp(letters, tag, static_cast<std::size_t>(count)) != 0)
        return false;
    if (count < 4)
        throw Error::endOfFile();
    return true;
}

void WavFile::readStored(double at, unsigned char* bytes, int count)
{
    if (readStoredPart(at, bytes, count) < count)
        throw Error::endOfFile();
}

int WavFile::readStoredPart(double at, unsigned char* bytes, int count)
{
    if (memoryOpen) {
        if (!(at >= 0) || !(at < fileLength))
            return 0;
        const auto from = static_cast<std::size_t>(at);
        const std::size_t n = std::min(memory.size() - from, static_cast<std::size_t>(count));
        std::memcpy(bytes, memory.data() + from, n);
        return static_cast<int>(n);
    }
    in.clear();
    if (!in.is_open() || !(at >= 0) || !in.seekg(static_cast<std::streamoff>(at)))
        return 0;
    errno = 0;
    in.read(reinterpret_cast<char*>(bytes), count);
    if (in.bad())
        readFault();
    return static_cast<int>(in.gcount());
}

// What the reader takes: the values one after the other across the
// channels, timed by the byte rate. A header that says anything else would
// be read as noise, so it is refused here rather than found out later as a
// tape without a signal.
void WavFile::checkSampleFormat()
{
    if (const std::string why = stored.refusal(); !why.empty())
        refuse(why);
    // Every time of the recording is measured in this rate.
    if (stored.bytesPerSecond == 0)
        fatalStop("Invalid .wav file, its header gives 0 bytes per second\n");

    storedWidth = stored.bitsPerSample / 8;
    format = WaveFormat::pcmTag;
    channels = stored.channels;
    bitsPerSample = storedWidth == 1 ? 8 : 16;
    bytesPerSample = bitsPerSample / 8 * channels;
    const std::uint64_t byteRate = std::uint64_t{stored.sampleRate} * bytesPerSample;
    if (byteRate > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        refuse("a sample rate of " + std::to_string(stored.sampleRate) + ", too high");
    sampleRate = static_cast<int>(stored.sampleRate);
    bytesPerSecond = static_cast<int>(byteRate);
    // Whole values only: a partial one at the end is no sample.
    dataLength = storedWidth <= 2 ? storedDataLength
                                  : std::floor(storedDataLength / storedWidth) * 2;
    viewLength = headerSize + dataLength;
    if (storedWidth > 2 && !staging)
        staging = std::make_unique<unsigned char[]>(stagingValues * 8);
    buildViewHeader();
}

void WavFile::buildViewHeader()
{
    std::memcpy(viewHeader, headerTemplate, sizeof viewHeader);
    auto longWord = [](double value) {
        return static_cast<int>(static_cast<std::uint32_t>(std::min(value, 4294967295.0)));
    };
    putLongWord(viewHeader, 4, longWord(dataLength + 36));
    putFormat(viewHeader);
    putLongWord(viewHeader, 40, longWord(dataLength));
}

void WavFile::putFormat(unsigned char* bytes) const
{
    putWord(bytes, 20, format);
    putWord(bytes, 22, channels);
    putLongWord(bytes, 24, sampleRate);
    putLongWord(bytes, 28, bytesPerSecond);
    putWord(bytes, 32, bytesPerSample);
    putWord(bytes, 34, bitsPerSample);
}

void WavFile::refuse(const std::string& what) const
{
    fatalStop("Unsupported .wav file " + fileName + ": " + what + "\n");
}

int WavFile::loadBlock(int index)
{
    if (mode != 1)
        fatalStop(notOpenForReading);
    blockOffset = 0;
    currentBlock = index;
    ++blockFills;
    cacheBegin = static_cast<double>(index) * blockSize;
    const double end = std::min(cacheBegin + blockSize, viewLength);
    // Offsets below 0 lie in no block, and the end of the file closes it.
    const int got = index >= 0 && inputOpen() && cacheBegin < end ? fillBlock(cacheBegin, end) : 0;
    cacheEnd = cacheBegin + got;
    if (headerRead && !quiet)
        showBlockSignal();
    // The load that finds the end still reports.
    if (headerRead && !quiet)
        reportProgress();
    if (got == 0)
        throwEndOfFile();
    return 0;
}

// Fills the block from the start with the reader's bytes [begin, end): the
// header, then the data's values, converted when they are wider than 16
// bits. Returns how many it holds, fewer when the file has shrunk since it
// was opened.
int WavFile::fillBlock(double begin, double end)
{
    int filled = 0;
    for (; begin + filled < std::min<double>(end, headerSize); ++filled)
        block[filled] = viewHeader[static_cast<int>(begin) + filled];
    const double from = begin + filled;
    if (!(from < end))
        return filled;
    const int wanted = static_cast<int>(end - from);
    if (storedWidth <= 2)
        return filled + readStoredPart(dataStart + (from - headerSize), block + filled, wanted);

    // Both ends lie on whole 16-bit values: blocks start at even offsets,
    // and the data holds whole values.
    double value = (from - headerSize) / 2;
    for (int left = wanted / 2; left > 0;) {
        const int count = std::min(left, stagingValues);
        const int got = readStoredPart(dataStart + value * storedWidth, staging.get(),
                                       count * storedWidth) /
                        storedWidth;
        unsigned char* words = block + filled;
        if (stored.isFloat() && storedWidth == 4)
            SampleWords::fromFloat<4>(staging.get(), got, words);
        else if (stored.isFloat())
            SampleWords::fromFloat<8>(staging.get(), got, words);
        else if (storedWidth == 3)
            SampleWords::fromWide<3>(staging.get(), got, words);
        else
            SampleWords::fromWide<4>(staging.get(), got, words);
        filled += 2 * got;
        if (got < count)
            break;
        value += count;
        left -= count;
    }
    return filled;
}

// A recording that opens but cannot be read (a folder, on systems that open
// one as a file) is one that cannot be opened; a read error later on must not
// pass for the end of the recording, which would decode it as a shorter one.
void WavFile::readFault()
{
    const int reason = errno;
    fatalStop(refusalLine(headerRead ? "Unable to read " : "Unable to open ", fileName, reason));
}

void WavFile::reportProgress() { updateProgress(wavTimer.currentTime(), duration); }

// The samples of the block, without the header bytes that block 0 begins
// with, for whoever draws the recording.
void WavFile::showBlockSignal()
{
    const double first = std::max<double>(cacheBegin, headerSize);
    const int width = bitsPerSample == 8 ? 1 : 2;
    const int count = cacheEnd > first ? static_cast<int>(cacheEnd - first) / width : 0;
    if (count == 0 || bytesPerSecond <= 0)
        return;
    showSignalBlock(block + static_cast<int>(first - cacheBegin), count, width,
                    (first - headerSize) / bytesPerSecond, width / static_cast<double>(bytesPerSecond),
                    duration);
}

void WavFile::closeInput()
{
    in.close();
    memoryOpen = false;
    memory = {};
}

void WavFile::throwEndOfFile()
{
    closeInput();
    cacheBegin = cacheEnd = 0;
    throw Error::endOfFile();
}

unsigned char WavFile::readByte(double at)
{
    if (!inputOpen())
        throwEndOfFile();
    if (mode != 1)
        fatalStop(notOpenForReading);
    if (!(at < viewLength))
        throwEndOfFile();
    if (!(at >= cacheBegin && at < cacheEnd)) {
        // Offsets below 0 lie in no block of the file: the load reads nothing.
        int index = at >= 0 ? static_cast<int>(at / blockSize) : -1;
        if (index != currentBlock)
            loadBlock(index);
        // A block shorter than the file's length promised: the file has
        // shrunk since it was opened, and what is missing is its end.
        if (!(at >= cacheBegin && at < cacheEnd))
            throwEndOfFile();
    }
    blockOffset = static_cast<int>(at - cacheBegin);
    lastByte = block[blockOffset];
    return lastByte;
}

void WavFile::readTwoBytes(double at, unsigned char* buffer)
{
    buffer[0] = readByte(at);
    buffer[1] = readByte(at + 1);
}

unsigned int WavFile::readWord(double at)
{
    readTwoBytes(at, wordBytes);
    return static_cast<unsigned int>(wordValue(wordBytes));
}

int WavFile::readSignedWord(double at)
{
    readTwoBytes(at, wordBytes);
    return static_cast<int>(signedWordValue(wordBytes));
}

unsigned int WavFile::readLongWord(double at)
{
    readTwoBytes(at, longWordBytes);
    readTwoBytes(at + 2, longWordBytes + 2);
    return static_cast<unsigned int>(longWordValue(longWordBytes));
}

void WavFile::buildReadLevels()
{
    for (int b = 0; b < 256; ++b) {
        int r = static_cast<int>((b - 128) / 128.0 * 100);
        r = r * volume / 100;
        readLevels[b] = static_cast<signed char>(std::clamp(r, -100, 100));
    }
}

int WavFile::readSampleSlowly()
{
    if (mode != 1)
        fatalStop("Can not read from .wav file\n");
    if (bitsPerSample == 8)
        return readLevels[readByte(position++)];

    const unsigned char low = readByte(position++);
    const unsigned char high = readByte(position++);
    return levelOfWord(low, high);
}

// ---------------------------------------------------------------- writing

std::string WavFile::unsupportedFormat(int rate, int bits, int channelCount)
{
    if (bits != 8 && bits != 16)
        return "Only 8 and 16 bits per sample supported\n";
    if (rate != 22050 && rate != 44100)
        return "Only 22050 and 44100 sample rates supported\n";
    if (channelCount != 1 && channelCount != 2)
        return "Only 1 and 2 channel .wav files supported\n";
    return "";
}

int WavFile::openOutput(const char* name, int rate, int bits, int channelCount)
{
    if (mode != 0)
        fatalStop("Wav file already open for output\n");
    // Before any file is touched: a refused format leaves the folder as it was.
    if (const std::string refusal = unsupportedFormat(rate, bits, channelCount); !refusal.empty())
        fatalStop(refusal);
    if (!out.open(name))
        fatalStop(refusalLine("Unable to open ", name, out.error()));
    mode = 2;
    if (!outBuffer)
        outBuffer = std::make_unique<unsigned char[]>(outCapacity);
    outUsed = 0;
    outFlushed = 0;
    outputName = name;

    format = 1;
    channels = channelCount;
    sampleRate = rate;
    bitsPerSample = bits;
    bytesPerSample = bitsPerSample / 8 * channels;
    bytesPerSecond = sampleRate * bytesPerSample;
    volume = 95;
    dataLength = 0;
    duration = 0;
    buildWriteLevels();

    putFormat(header);
    putWord(header, 40, 0);

    writeBytes(header, headerSize);
    return 0;
}

void WavFile::buildWriteLevels()
{
    for (int level = -100; level <= 100; ++level) {
        unsigned char* bytes = writeLevels[level + 100];
        if (bitsPerSample == 8) {
            const int v = (level + 100) * 255 / 200;
            bytes[0] = static_cast<unsigned char>(static_cast<int>(v * (volume / 100.0)));
            bytes[1] = 0;
        } else {
            const int v = (level + 100) * 65535 / 200;
            toSignedWord(v * (volume / 100.0) - 32768, bytes);
        }
    }
}

void WavFile::requireOutput() const
{
    if (mode != 2)
        fatalStop("Can not write to .wav file\n");
}

int WavFile::levelBytes(int level, unsigned char* bytes) const
{
    const unsigned char* value = writeLevels[std::clamp(level, -100, 100) + 100];
    bytes[0] = value[0];
    if (bitsPerSample == 8)
        return 1;
    bytes[1] = value[1];
    return 2;
}

void WavFile::writeSample(int level)
{
    requireOutput();
    const unsigned char* value = writeLevels[std::clamp(level, -100, 100) + 100];
    appendByte(value[0]);
    if (bitsPerSample != 8)
        appendByte(value[1]);
}

void WavFile::writeSilence(double seconds)
{
    // (int)(bytes per second x seconds) bytes, as whole channel values; a
    // length beyond what an int holds is cut to that.
    const double bytes = bytesPerSecond * seconds;
    if (!(bytes >= 1))
        return;
    int count = bytes < std::numeric_limits<int>::max() ? static_cast<int>(bytes)
                                                        : std::numeric_limits<int>::max();
    if (bitsPerSample != 8)
        count /= 2;
    for (int i = 0; i < count; ++i)
        writeSample(0);
}

void WavFile::appendByte(unsigned char value)
{
    if (outUsed == outCapacity && !flushOutput())
        checkWritten();
    outBuffer[outUsed++] = value;
}

void WavFile::writeBytes(const unsigned char* bytes, int count)
{
    if (count <= 0)
        return;
    requireOutput();
    while (outCapacity - outUsed < count) {
        const int part = outCapacity - outUsed;
        std::memcpy(outBuffer.get() + outUsed, bytes, part);
        outUsed += part;
        bytes += part;
        count -= part;
        if (!flushOutput())
            checkWritten();
    }
    std::memcpy(outBuffer.get() + outUsed, bytes, count);
    outUsed += count;
}

bool WavFile::flushOutput()
{
    std::ostream& stream = out.out();
    if (outUsed > 0)
        stream.write(reinterpret_cast<const char*>(outBuffer.get()), outUsed);
    outFlushed += outUsed;
    outUsed = 0;
    return !stream.fail();
}

void WavFile::flush()
{
    requireOutput();
    if (!flushOutput() || !out.out().flush())
        checkWritten();
}

// A recording that could not be written (a full disk, say) must not pass for
// a finished one.
void WavFile::checkWritten()
{
    if (out.out().fail())
        writeFault();
}

// The part written goes as the fault unwinds, with `out` (fatal/Fatal.h);
// until then its failed stream keeps closeOutput from putting it in place.
void WavFile::writeFault()
{
    fatalStop(refusalLine("Unable to write ", outputName, out.error()));
}

void WavFile::closeOutput()
{
    if (!out.isOpen())
        return;
    if (mode != 2) {
        std::fputs("Can not close output wav file\n", stderr);
        return;
    }
    const auto length = static_cast<std::int64_t>(writePosition());
    flushOutput();
    std::ostream& stream = out.out();
    unsigned char size[4];
    stream.seekp(40);
    toLongWord(static_cast<int>(length - 44), size);
    stream.write(reinterpret_cast<const char*>(size), 4);
    stream.seekp(4);
    toLongWord(static_cast<int>(length - 8), size);
    stream.write(reinterpret_cast<const char*>(size), 4);
    // Only a recording written, patched and closed without a fault takes
    // its name.
    if (stream.fail() || !out.commit())
        writeFault();
    mode = 0;
}

// ---------------------------------------------------------------- the rest

bool WavFile::atEnd()
{
    checkOpen();
    if (mode == 1)
        return position >= viewLength;
    return out.out().eof();
}

// The file's own parameters while reading (a 24-bit file says so), those
// written while writing.
void WavFile::printInfo()
{
    checkOpen();
    const bool reading = mode == 1;
    std::cout << "format: " << (reading ? stored.tag : format) << "\n"
              << "channels: " << channels << "\n"
              << "Sample Rate: " << sampleRate << "\n"
              << "Bytes per Second: " << (reading ? stored.bytesPerSecond : bytesPerSecond) << "\n"
              << "Bytes per Sample: " << (reading ? stored.blockAlign : bytesPerSample) << "\n"
              << "Bits per Sample: " << (reading ? stored.bitsPerSample : bitsPerSample) << "\n";
    std::cout << std::fixed << std::setprecision(0)
              << "length: " << (reading ? storedDataLength : dataLength) << "\n"
              << std::setprecision(2) << "time: " << duration << "\n";
}

int WavFile::getDuration() const
{
    if (!(duration < std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (!(duration > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(duration);
}

double WavFile::byteLength()
{
    checkOpen();
    if (mode == 2)
        return writePosition();
    if (memoryOpen)
        return fileLength;
    return static_cast<double>(in.tellg());
}

void WavFile::checkOpen() const
{
    if (mode == 0)
        fatalStop(notOpenForReading);
}
