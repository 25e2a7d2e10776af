#pragma once

// One tape file being converted: the loads in tape order, the streams of a
// load file being read or written, the tape encoder, the settings of a run
// and the two BASIC keyword tables.
//
// The element tree of a load file (markup .tvx and binary .bin alike):
//
//   TAVRO format loadCount fileLength
//     NAME text
//     LOAD format loadNumber headerLength footerLength [gapLength] checkSum
//       HEADER / FOOTER / GAP      (binary form, and accepted in markup)
//       DATA length
//         BASIC [endByte]
//           LINE number   text
//         HEX address   bytes  CHAR text
//
// The class is spread over the files of its subsystems: this folder holds
// the object, the BASIC codec, the writer and the reader; tape/ holds the
// decoder; Sondrel/ holds writeWav.

#include <cstdint>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "loadfile/Load.h"
#include "loadfile/LoadFileInput.h"
#include "loadfile/OutputFile.h"
#include "tape/TapeEncoder.h"
#include "tape/WavTimer.h"

class BitReader;
class WavFile;
struct ReadingWay;
class CImage;

// An element of the writer's stack of open markup elements.
struct TagEntry {
    TagEntry() = default;
    explicit TagEntry(std::string tagName) : tag(std::move(tagName)) {}
    TagEntry(std::string tagName, double at) : tag(std::move(tagName)), position(at) {}

    std::string tag;
    double position = 0;  // after the root's start text, where its length goes
};

// Cuts a four-character extension (".bin", ".tvx", ".wav") off the name in
// place when it ends the name, ignoring case. A name that is nothing but the
// extension throws Error::badOutputFileName.
void stripExtension(char* name, const char* extension);

// Appenders of the binary writer: each stores at buffer[length] and moves
// the running length on.
void appendByte(unsigned char* buffer, int& length, unsigned char byte);
void appendWord(unsigned char* buffer, int& length, int value);
void appendString(unsigned char* buffer, int& length, const char* text);

class MarbekFile {
public:
    static constexpr int textSize = 256;  // name buffers: 255 characters and the NUL
    static constexpr int tokenTextSize = 40;

    MarbekFile();
    ~MarbekFile();
    MarbekFile(const MarbekFile&) = delete;
    MarbekFile& operator=(const MarbekFile&) = delete;

    // --- settings ---
    int getRenderScreens() const { return renderScreens; }
    void setRenderScreens(int value) { renderScreens = value; }
    int getBasicPosition() const { return basicPosition; }
    void setBasicPosition(int value) { basicPosition = value; }
    int getBasicLoadCount() const { return basicLoadCount; }
    void setBasicLoadCount(int value) { basicLoadCount = value; }
    int getFormatTwoLimit() const { return formatTwoLimit; }
    void setFormatTwoLimit(int value) { formatTwoLimit = value; }
    int getMinHalfCycle() const { return minHalfCycle; }
    void setMinHalfCycle(int value) { minHalfCycle = value; }
    int getVerbosity() const { return verbosity; }
    void setVerbosity(int value) { verbosity = value; }
    int getFileFormat() const { return fileFormat; }
    void setFileFormat(int value) { fileFormat = value; }
    void setName(const char* text);
    void getBitmapFileName(char* out) const;
    void setBitmapFileName(const char* text);
    void getOutputFileName(char* out) const;
    int isBasic() const { return basic; }
    void setBasic() { basic = 1; }
    void clearBasic() { basic = 0; }
    double getHeaderLengthOverride() const { return headerLengthOverride; }
    void setHeaderLengthOverride(double seconds) { headerLengthOverride = seconds; }
    double getFooterLengthOverride() const { return footerLengthOverride; }
    void setFooterLengthOverride(double seconds) { footerLengthOverride = seconds; }
    double getGapLengthOverride() const { return gapLengthOverride; }
    void setGapLengthOverride(double seconds) { gapLengthOverride = seconds; }
    // Whether the reader takes the first byte of a BASIC end marker from the
    // file's endByte attribute, as the writer records it, or always writes 0
    // (the default, as the command-line program reads). The desktop program
    // writes load files and reads none.
    bool getReadEndByte() const { return readEndByte; }
    void setReadEndByte(bool value) { readEndByte = value; }

    // --- the load list ---
    int getLoadCount() const;
    Load* getLoad(int index);
    // Puts the given loads in place of the list, in tape order: a tape made
    // of several captures, written as a decoded one is.
    void setLoads(std::deque<Load> list);

    // --- opening and closing ---
    // "r" reads the whole load file; "w" prepares writing (no file yet).
    int open(char* fileName, const char* mode, int verbosity);
    void close();

    // --- BASIC codec ---
    // Lists the line at basicPosition: 1 with a line, 0 at the end marker,
    // -1 when the 8192-byte area ends first. `text` must hold the line: at
    // most 13 characters per line byte (basicLineTextSize covers any line).
    int nextBasicLine(const unsigned char* data, int* number, char* text);
    int findToken(const char* candidate, const char table[256][tokenTextSize]);
    int tokeniseLine(unsigned char* out, int* position, int number, const char* text);
    static constexpr int basicLineTextSize = 13 * Load::dataSize + 1;
    // The machine takes a line whose number has the high byte FF for the
    // program's end marker, so the largest line number is FEFF.
    static constexpr int largestLineNumber = 0xFEFF;

    // --- load-file writer ---
    // The name of the file that writeOutput writes for a base name: the base
    // less a trailing ".bin" and then a trailing ".tvx" (in any case), and
    // ".bin" in the binary form or ".tvx" in markup. Throws
    // Error::badOutputFileName when the cuts leave nothing. The name may be
    // of any length: the writer refuses one longer than 255 characters.
    std::string loadFileName(const char* base) const;
    void writeOutput(char* baseName);
    void checkOpenTag(const std::string& tag, const std::string& parent);
    void checkCloseTag(const std::string& tag);
    void writeRootOpen(int loadCount);
    void writeRootClose();
    void writeName(const char* text);
    void writeLoadOpen();
    void writeLoadClose();
    void writeHeader(double seconds);
    void writeFooter(double seconds);
    void writeGap(double seconds);
    void writeData(const unsigned char* data, int byteCount);
    void writeLoad(int index, int loadFormat);
    void writeHexByte(unsigned char byte);
    void writeCharBlock(const unsigned char* data, int lastIndex, int count);
    // Lists the BASIC lines of a data area, text only, one to a slot of 1000
    // characters (longer lines are cut). The caller provides renderSlotCount
    // slots: no area holds more lines than that.
    void renderBasicLines(const unsigned char* data, char (*slots)[1000]);
    static constexpr int renderSlotCount = Load::dataSize / 3 + 1;

    // --- load-file reader ---
    static constexpr int tagTextSize = 256;         // 255 characters and the NUL
    static constexpr int attributeValueSize = 80;   // 79 characters and the NUL
    static constexpr int hexTextSize = 513;         // 512 characters and the NUL
    static constexpr int lineTextSize = 8001;       // 8000 characters and the NUL
    int readTag(const char* parent);
    // `value` must hold attributeValueSize bytes.
    void getAttribute(const char* tagText, const char* name, char* value);
    int readRootTag(const char* name, const char* tagText);
    int readRootChild(const char* name, const char* tagText);
    int readLoadChild(const char* name, const char* tagText);
    int readBasic(const char* name, const char* tagText);
    int readLine(const char* name, const char* tagText);
    void skipLineBreak();
    int readHex(const char* name, const char* tagText);
    void readElementText(const char* name, char* destination);

    // --- tape decoder ---
    int decode(const char* recordingName);
    // The loads of a reader standing after its first sync, numbered from
    // firstLoadNumber on.
    void decodeLoads(BitReader& reader, int firstLoadNumber);
    // Calibrates an opened reader on its leader tone and decodes the loads
    // behind it; false when the recording ends before a tone and a sync
    // were found, which leaves the loads as they were.
    bool calibrateAndDecodeLoads(BitReader& reader, int firstLoadNumber);
    // Second readings (tape/Recovery.cpp): where the first reading damaged
    // or lost loads (or, with nothingRead, found none), the same samples read
    // other ways; a load read whole there takes the place of the damaged or
    // missing one. Nothing runs for a recording read whole.
    void recoverLoads(const char* recordingName, WavFile& firstReading, bool nothingRead);
    int decodeLoad(BitReader& reader, int loadNumber, unsigned char& gapFlag,
                   double& sharedToneLength, WavTimer& headerTimer);
    // Reads one framed byte: true when it was the check sum. A stop bit of 0
    // throws Error::badStopBit with the reader just after it and the byte
    // not yet counted; endOfByte then reads on as if it were 1.
    bool decodeByte(BitReader& reader, Load& load, int& dataByteCount, unsigned char& byte);
    bool endOfByte(BitReader& reader, Load& load, int& dataByteCount, unsigned char byte);
    void storeBytePair(Load& load, unsigned char first, unsigned char second, int pairIndex,
                       unsigned char& secondHalfByte);
    // After an intact load any sync the footer runs into opens the next load;
    // after a damaged one only a sync behind a tone does.
    double readFooter(BitReader& reader, unsigned char& gapFlag, bool afterIntactLoad);
    void chooseLoadFormat(Load& load);
    void renderScreenByte(int loadNumber, int pairIndex, unsigned char byte, int& column, int& row,
                          CImage& picture);

    // Places (seconds from the first sample) of stretches the last decoding
    // took for a load's sync and then for noise: no load of the list.
    const std::vector<double>& getNoisePlaces() const { return noisePlaces; }

    // --- tape writer (Sondrel) ---
    void writeWav(const char* outputName, int sampleRate, int bitsPerSample, int channels);
    // The file writeWav writes for an output name: the name less a trailing
    // ".wav" in any case, then ".wav". Throws Error::badOutputFileName for a
    // name that is nothing but the extension; one that would pass 255
    // characters ends with its line.
    static std::string wavFileName(const char* outputName);

private:
    friend struct MarbekFileInspector;  // unit tests read fields without accessors

    void buildKeywordTables();
    // Decoder steps: a data byte counted into the running sum; the end of a
    // load's bytes, with its cause and place unless it is damaged already.
    void countDataByte(Load& load, int& dataByteCount, unsigned char byte);
    [[noreturn]] void endLoad(Load& load, Load::Damage cause);
    static int scanForToken(const char* candidate, std::size_t length,
                            const char table[256][tokenTextSize]);
    // Reader steps that the element handlers share (see the reader's file).
    // Reads the whole load file from the source (the opened `input`, or a
    // test's stream buffer); sourceName names it in the reader's messages.
    void readAll(std::streambuf* source, const char* sourceName);
    int readByteOrEnd();
    [[noreturn]] void inputFault() const;
    void writeScreenText(int loadNumber, double length);
    void readBytesOrEnd(unsigned char* out, int count);
    bool readAhead(const char* expected);
    int readLoadElement(const char* tagText);
    void readLength(const char* name, const char* tagText);
    void readDataElement(const char* tagText);
    int readCharText(const char* name, const char* tagText);
    int loadPosition() const;
    // Writer steps that the element routines share (LoadFileWriter.cpp, HexLines.cpp).
    bool binaryForm() const { return fileFormat == 1; }
    [[noreturn]] void writeFault() const;
    void discardOutput();
    void flushOutput();
    [[noreturn]] void outputFault() const;
    bool writeBasicListing(const unsigned char* data, int programEndLimit);
    void writeHexLines(const unsigned char* data, int start, int end);

    // Fields in the order the object is laid out.
    bool openForWrite = false;
    double headerLengthOverride = -1.0;
    double footerLengthOverride = -1.0;
    double gapLengthOverride = -1.0;
    std::deque<Load> loads;
    std::ifstream input;
    std::unique_ptr<OutputFile> output;  // the load file being written
    std::deque<TagEntry> tagStack;
    TapeEncoder tapeEncoder;
    Load* currentLoad = nullptr;
    int sampleRate = 0;
    int basicPosition = 0;
    int basic = 0;
    int bitsPerSample = 0;
    int channels = 0;
    int loadsRead = 0;
    int verbosity = 0;
    int fileFormat = 0;
    int renderScreens = 0;
    int basicLoadCount = 0;
    int minHalfCycle = 0;
    int formatTwoLimit = 2;
    int loadCounter = 0;
    int hexCount = 0;
    int endByte = 0;
    double fileLength = 0;
    double dataLength = 0;
    char name[textSize] = {};
    char outputFileName[textSize] = {};
    char baseName[textSize] = {};
    char keywordTable[256][tokenTextSize] = {};
    char quotedTable[256][tokenTextSize] = {};
    char bitmapFileName[textSize] = {};
    unsigned char* currentData = nullptr;
    bool readEndByte = false;
    // Each keyword table's codes sorted by their texts (byte order), so that
    // the entries beginning with a candidate form one run (findToken), and
    // where in that order the texts of each first byte begin.
    struct TokenIndex {
        unsigned char order[256] = {};
        unsigned short firstByteStart[257] = {};  // texts beginning with byte c:
                                                  // order[start[c] .. start[c + 1])
    };
    TokenIndex keywordIndex;
    TokenIndex quotedIndex;
    LoadFileInput inputBytes;  // the reader's buffer over `input`
    std::string inputName;     // the name `input` was opened with
    // The writer's working buffers: the text or bytes of the element being
    // written (handed to the stream whole), and one listed BASIC line.
    std::string pendingOutput;
    std::vector<char> listedLine;
    // The decoder's run: seconds from the recording's first sample, where a
    // damage is placed; and the place of a sync whose stop bit was 0 after a
    // footer (negative: none), which the next load begins with.
    WavTimer recordingTimer;
    double brokenSyncPlace = -1.0;
    // What the search for the next load's sync saw before it: whether the
    // sync stood behind a leader tone, and where a leader tone ran into a
    // silence (negative: nowhere). The noise left out of the list.
    bool syncBehindLeader = true;
    double leaderLostPlace = -1.0;
    std::vector<double> noisePlaces;
    Load::Damage endCause = Load::Damage::none;  // of the last load's bytes
    // Second readings (tape/Recovery.cpp): one way over one stretch, in
    // seconds from the first sample, and the loads it read whole taken into
    // the list where they fill a damaged or missing load's place; true when
    // it took one.
    bool readAgain(const char* recordingName, const WavFile& firstReading, double from, double to,
                   const ReadingWay& way);
    bool takeRecoveredLoads(MarbekFile& again, double start, double from, double to,
                            const ReadingWay& way);
    // Whether the last second reading read a load damaged where none is
    // whole: its stretch is read again the next way.
    bool readingLeftDamage = false;
    // Where each load's sync ends, in seconds from the first sample, in the
    // order of `loads`: the places the second readings compare.
    std::vector<double> loadPlaces;
};
