// The load-file writer: the load list of a MarbekFile as one markup (.tvx)
// or binary (.bin) load file.
//
// Markup form, one element a line, a tab per level:
//
//   <TAVRO format=2 loadCount=N fileLength=S>   (40-byte field, patched last)
//   	<NAME>text</NAME>
//   	<LOAD format=f loadNumber=n headerLength=h footerLength=f [gapLength=g] checkSum=0xcc [damaged=s]>
//   		<DATA length=L>
//   			<BASIC>
//   				<LINE number=  10>PRINT "HI"</LINE>
//   			</BASIC>
//   			<HEX address=0024>01 02 ... <CHAR>..</CHAR></HEX>
//   		</DATA>
//   	</LOAD>
//   </TAVRO>                                     (no line feed)
//
// Binary form: the same tags without blanks, every value raw little-endian:
//
//   <TAVRO format=1> count(1) length(2) 00 00  [<NAME>text</NAME>]
//   <LOAD format=3> number(1) <HEADER>s h</HEADER> <DATA> L(2) bytes </DATA>
//   <FOOTER>s h</FOOTER> [<GAP>s h</GAP>] </LOAD> ... </TAVRO>
//
// Elements are opened through a stack of open elements (innermost at the
// front), so every element goes under the right parent and closes in order.
// The text or bytes of an element are gathered in pendingOutput and handed
// to the stream in one piece.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "loadfile/ByteValues.h"
#include "fatal/Fatal.h"
#include "loadfile/MarbekFile.h"
#include "loadfile/WriterText.h"
#include "status/StatusHooks.h"

using writertext::appendDecimal;
using writertext::appendFixed;
using writertext::appendHex;

namespace {
const std::string openMarker = "OPEN";
const std::string rootTag = "TAVRO";
const std::string loadTag = "LOAD";

// The reader takes a LINE text of at most this many characters.
constexpr size_t longestListedLine = MarbekFile::lineTextSize - 1;

// Whether a reader takes a listed line back as exactly the program bytes
// data[start .. end) it was listed from. Not every listing does: the byte 0
// lists as "|0|", letters that spell a keyword read back as its token, and a
// LINE text holding "</LINE>" or "<BR>" is cut or shortened by the reader.
bool lineReadsBack(MarbekFile& file, const unsigned char* data, int start, int end, int number,
                   const char* text)
{
    const size_t length = std::strlen(text);
    if (length > longestListedLine || std::strstr(text, "</LINE>") != nullptr ||
        std::strstr(text, "<BR>") != nullptr)
        return false;
    // A text character gives at most one byte, so a line of at most 8000
    // characters, with its number and line end, always fits the area here.
    unsigned char bytes[Load::dataSize];
    int size = 0;
    file.tokeniseLine(bytes, &size, number, text);
    return size == end - start &&
           std::memcmp(bytes, data + start, static_cast<size_t>(size)) == 0;
}

// The markup root start is followed by a field of this many bytes that the
// writer fills with the file length once the file is complete.
constexpr int lengthFieldSize = 40;

// A length of time in the binary form: whole seconds (low 8 bits) and
// hundredths, both rounded down (0.25 s gives 00 19, 300 s gives 2C 00).
void appendSeconds(unsigned char* buffer, int& length, double seconds)
{
    double whole = std::floor(seconds);
    double hundredths = std::floor((seconds - whole) * 100);
    if (!std::isfinite(whole) || !std::isfinite(hundredths))
        whole = hundredths = 0;
    // fmod keeps the low 8 bits exact for any size, negative values included.
    auto lowBits = static_cast<long long>(std::fmod(whole, 256.0)) & 0xFF;
    appendByte(buffer, length, static_cast<unsigned char>(lowBits));
    appendByte(buffer, length, static_cast<unsigned char>(std::clamp(hundredths, 0.0, 99.0)));
}

// HEADER, FOOTER or GAP with its length: "<HEADER>" 01 19 "</HEADER>" in the
// binary form, "\t\t<HEADER headerLength=1.250000></HEADER>\n" in markup.
void appendTimeElement(std::string& out, bool binary, const char* element, const char* attribute,
                       double seconds)
{
    if (binary) {
        unsigned char bytes[32];
        int length = 0;
        appendString(bytes, length, "<");
        appendString(bytes, length, element);
        appendString(bytes, length, ">");
        appendSeconds(bytes, length, seconds);
        appendString(bytes, length, "</");
        appendString(bytes, length, element);
        appendString(bytes, length, ">");
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        return;
    }
    out += "\t\t<";
    out += element;
    out += ' ';
    out += attribute;
    out += '=';
    appendFixed(out, seconds, 6);
    out += "></";
    out += element;
    out += ">\n";
}
}  // namespace

std::string MarbekFile::loadFileName(const char* base) const
{
    std::string name = base;
    stripExtension(name.data(), ".bin");
    stripExtension(name.data(), ".tvx");
    name.resize(std::strlen(name.c_str()));
    return name + (binaryForm() ? ".bin" : ".tvx");
}

void MarbekFile::writeOutput(char* fileBaseName)
{
    // The one clean-up after a fault: whatever unwinds from here (a write
    // that failed, a nesting fault, a load the writer cannot lay out, memory
    // running out) leaves no part of the file, its temporary file gone and an
    // earlier load file of the name as it was, and leaves the object ready
    // for the next writing, whoever calls it. Both programs unwind every
    // fault to their own frame (see fatal/Fatal.h).
    struct DiscardUnlessClosed {
        MarbekFile& file;
        ~DiscardUnlessClosed() { file.discardOutput(); }
    } unfinished{*this};

    open(fileBaseName, "w", verbosity);
    writeRootOpen(getLoadCount());
    if (name[0] != '\0')
        writeName(name);
    for (int i = 0; i < getLoadCount(); ++i) {
        const int n = i + 1;
        int loadFormat = 3;
        if (fileFormat == 2) {
            // The first loads are listed as BASIC; loads numbered below the
            // format-two limit keep the interleaved layout, the rest are plain.
            if (n <= basicLoadCount)
                setBasic();
            else
                clearBasic();
            loadFormat = n < formatTwoLimit ? 2 : 1;
        }
        loads[static_cast<size_t>(i)].convertFormat(loadFormat);
        writeLoad(i, loadFormat);
    }
    close();
}

void MarbekFile::writeLoad(int index, int loadFormat)
{
    currentLoad = getLoad(index);
    currentLoad->setFormat(loadFormat);
    writeLoadOpen();
    if (binaryForm())
        writeHeader(currentLoad->getHeaderLength());
    writeData(currentLoad->data, currentLoad->getByteCount());
    if (binaryForm()) {
        writeFooter(currentLoad->getFooterLength());
        writeGap(currentLoad->getGapLength());
    }
    writeLoadClose();
}

void MarbekFile::checkOpenTag(const std::string& tag, const std::string& parent)
{
    const std::string top = tagStack.empty() ? std::string() : tagStack.front().tag;
    if (top != parent)
        fatalStop("Can not open <" + tag + "> tag under <" + top + ">\n");
}

void MarbekFile::checkCloseTag(const std::string& tag)
{
    const std::string top = tagStack.empty() ? std::string() : tagStack.front().tag;
    if (top != tag)
        fatalStop("Can not close <" + tag + ">, <" + top + "> is still open\n");
}

void MarbekFile::flushOutput()
{
    if (output && output->isOpen() && !pendingOutput.empty()) {
        std::ostream& stream = output->out();
        stream.write(pendingOutput.data(), static_cast<std::streamsize>(pendingOutput.size()));
        if (!stream)
            writeFault();
    }
    pendingOutput.clear();
}

// The file could not be created: nothing was left behind.
void MarbekFile::outputFault() const
{
    fatalStop(refusalLine("Unable to open ", outputFileName, output ? output->error() : 0));
}

// The part written goes as the fault unwinds (writeOutput).
void MarbekFile::writeFault() const
{
    fatalStop(refusalLine("Unable to write ", outputFileName, output ? output->error() : 0));
}

// An unfinished load file is dropped, with the elements it had open: the
// next writing starts afresh.
void MarbekFile::discardOutput()
{
    output.reset();
    pendingOutput.clear();
    tagStack.clear();
}

void MarbekFile::writeRootOpen(int loadCount)
{
    checkOpenTag(rootTag, openMarker);
    loadCounter = 0;
    if (!openForWrite) {
        tagStack.emplace_front(rootTag);
        return;
    }

    // Named when the file was opened for writing (loadFileName).
    pendingOutput.clear();
    // Written under a temporary name; the file takes its own name in
    // writeRootClose, complete.
    output = std::make_unique<OutputFile>();
    if (!output->open(outputFileName))
        outputFault();

    if (binaryForm()) {
        pendingOutput = "<TAVRO format=1>";
    } else {
        pendingOutput = "<TAVRO format=";
        appendDecimal(pendingOutput, fileFormat);
        pendingOutput += " loadCount=";
        appendDecimal(pendingOutput, loadCount);
    }
    flushOutput();
    const std::streamoff fieldPosition = output->out().tellp();
    if (fieldPosition < 0)
        writeFault();
    tagStack.emplace_front(rootTag, static_cast<double>(fieldPosition));
    // Placeholder for the count and length, written when the file is done.
    if (binaryForm())
        pendingOutput.assign(5, '\0');
    else
        pendingOutput.assign(lengthFieldSize, ' ');
    flushOutput();
}

void MarbekFile::writeRootClose()
{
    checkCloseTag(rootTag);
    if (openForWrite && output && output->isOpen()) {
        std::ostream& stream = output->out();
        pendingOutput += "</TAVRO>";
        flushOutput();
        const std::streamoff fileSize = stream.tellp();
        if (fileSize < 0 || !stream.seekp(static_cast<std::streamoff>(tagStack.front().position)))
            writeFault();
        if (binaryForm()) {
            unsigned char field[3];
            int length = 0;
            appendByte(field, length, static_cast<unsigned char>(loadCounter & 0xFF));
            appendWord(field, length, static_cast<int>(fileSize & 0xFFFF));
            pendingOutput.assign(reinterpret_cast<const char*>(field), static_cast<size_t>(length));
            flushOutput();
            if (!stream.seekp(0, std::ios::end))
                writeFault();
        } else {
            // " fileLength=S>", blanks, a line feed: exactly the 40 bytes.
            pendingOutput = " fileLength=";
            appendFixed(pendingOutput, static_cast<double>(fileSize), 0);
            pendingOutput += '>';
            const int fill = static_cast<int>(lengthFieldSize - 1 - pendingOutput.size());
            pendingOutput.append(static_cast<size_t>(std::max(fill, 0)), ' ');
            pendingOutput += '\n';
            flushOutput();
        }
        // Only a file written and closed without a fault takes its name.
        if (!output->commit())
            writeFault();
    }
    tagStack.pop_front();
    close();
}

void MarbekFile::writeName(const char* text)
{
    checkOpenTag("NAME", rootTag);
    if (!openForWrite)
        return;
    pendingOutput += binaryForm() ? "<NAME>" : "\t<NAME>";
    pendingOutput += text;
    pendingOutput += binaryForm() ? "</NAME>" : "</NAME>\n";
    flushOutput();
}

void MarbekFile::writeLoadOpen()
{
    checkOpenTag(loadTag, rootTag);
    tagStack.emplace_front(loadTag);
    if (!openForWrite || currentLoad == nullptr)
        return;

    // The number written is the load's place in this file, not the number
    // it had on tape or in the file it was read from.
    const int loadFormat = currentLoad->getFormat();
    if (loadFormat == 3) {
        unsigned char bytes[16];
        int length = 0;
        appendString(bytes, length, "<LOAD format=3>");
        ++loadCounter;
        appendByte(bytes, length, static_cast<unsigned char>(loadCounter & 0xFF));
        pendingOutput.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    } else if (loadFormat == 1 || loadFormat == 2) {
        ++loadCounter;
        pendingOutput += "\t<LOAD format=";
        appendDecimal(pendingOutput, loadFormat);
        pendingOutput += " loadNumber=";
        appendDecimal(pendingOutput, loadCounter);
        pendingOutput += " headerLength=";
        appendFixed(pendingOutput, currentLoad->getHeaderLength(), 6);
        pendingOutput += " footerLength=";
        appendFixed(pendingOutput, currentLoad->getFooterLength(), 6);
        if (currentLoad->getGapLength() != 0.0) {
            pendingOutput += " gapLength=";
            appendFixed(pendingOutput, currentLoad->getGapLength(), 6);
        }
        pendingOutput += " checkSum=0x";
        appendHex(pendingOutput, currentLoad->getCheckSum(), 2);
        if (currentLoad->isDamaged()) {
            // Where the tape spoiled the load, in seconds from the start of
            // its recording; readers pass over the attribute.
            pendingOutput += " damaged=";
            appendFixed(pendingOutput, currentLoad->getDamagePlace(), 2);
        }
        pendingOutput += ">\n";
    }
    flushOutput();
}

void MarbekFile::writeLoadClose()
{
    checkCloseTag(loadTag);
    if (openForWrite) {
        pendingOutput += binaryForm() ? "</LOAD>" : "\t</LOAD>\n";
        flushOutput();
    }
    tagStack.pop_front();
}

void MarbekFile::writeHeader(double seconds)
{
    checkOpenTag("HEADER", loadTag);
    if (!openForWrite)
        return;
    appendTimeElement(pendingOutput, binaryForm(), "HEADER", "headerLength", seconds);
    flushOutput();
}

void MarbekFile::writeFooter(double seconds)
{
    checkOpenTag("FOOTER", loadTag);
    if (!openForWrite)
        return;
    appendTimeElement(pendingOutput, binaryForm(), "FOOTER", "footerLength", seconds);
    flushOutput();
}

void MarbekFile::writeGap(double seconds)
{
    // The binary form resolves hundredths; a gap below a microsecond is no gap.
    if (seconds < 1e-6)
        return;
    checkOpenTag("GAP", loadTag);
    if (!openForWrite)
        return;
    appendTimeElement(pendingOutput, binaryForm(), "GAP", "gapLength", seconds);
    flushOutput();
}

void MarbekFile::writeData(const unsigned char* data, int byteCount)
{
    checkOpenTag("DATA", loadTag);
    if (!openForWrite)
        return;

    // The tape carries bytes in pairs, so an odd count takes the byte after
    // it along. A load's count never passes its area; the clamp only keeps
    // a broken record from reading past it.
    const int end = std::clamp(byteCount + (byteCount & 1), 0, Load::dataSize);

    if (binaryForm()) {
        unsigned char head[8];
        int length = 0;
        appendString(head, length, "<DATA>");
        appendWord(head, length, byteCount);
        pendingOutput.append(reinterpret_cast<const char*>(head), static_cast<size_t>(length));
        pendingOutput.append(reinterpret_cast<const char*>(data), static_cast<size_t>(end));
        pendingOutput += "</DATA>";
        flushOutput();
        return;
    }

    pendingOutput += "\t\t<DATA length=";
    appendDecimal(pendingOutput, byteCount);
    pendingOutput += ">\n";
    basicPosition = 0;
    int hexStart = 0;
    // A reader takes a format-2 load's program to lie in its first half and
    // gives the load at least twice the program's end as its length, so a
    // program that ends further on would come back as a longer load.
    const bool interleaved = currentLoad != nullptr && currentLoad->getFormat() == 2;
    const int programEndLimit = interleaved ? byteCount / 2 : Load::dataSize;
    if (basic && writeBasicListing(data, programEndLimit))
        hexStart = basicPosition;
    writeHexLines(data, hexStart, end);
    pendingOutput += "\t\t</DATA>\n";
    flushOutput();
}

// Writes the BASIC element of a load whose data starts with a program and
// leaves basicPosition just past its end marker. A first pass makes sure
// that a reader takes the program back byte for byte. One that it would not
// is not listed: the result is false, basicPosition is 0 and the caller
// writes the whole data as hex lines. That is a program with no end marker
// inside the data area, one whose end marker leaves it longer than
// `programEndLimit`, one with a line that does not read back to its own
// bytes, and one whose end marker does not begin with 0: the reader that
// turns load files into tapes writes every end marker as 00 FF, whatever the
// BASIC tag says. A "line" numbered from 65280 on is such a marker too: the
// machine reads its high byte FF as the end of the program and its low byte
// as the marker's first (65535 is FF FF). Only 65280 itself, 00 FF, ends a
// listing that reads back; the bytes after it go as hex lines.
bool MarbekFile::writeBasicListing(const unsigned char* data, int programEndLimit)
{
    if (listedLine.empty())
        listedLine.resize(basicLineTextSize);
    char* text = listedLine.data();
    int number = 0;

    basicPosition = 0;
    int result = 0;
    bool readsBack = true;
    for (int start = 0; readsBack && (result = nextBasicLine(data, &number, text)) == 1;
         start = basicPosition)
        readsBack = lineReadsBack(*this, data, start, basicPosition, number, text);
    const int programEnd = basicPosition;  // just past the end marker when result is 0
    basicPosition = 0;
    if (!readsBack || result != 0 || programEnd > programEndLimit || endByte != 0)
        return false;

    pendingOutput += "\t\t\t<BASIC>\n";
    while (nextBasicLine(data, &number, text) == 1) {
        pendingOutput += "\t\t\t\t<LINE number=";
        appendDecimal(pendingOutput, number, 4);
        pendingOutput += '>';
        pendingOutput += text;  // written raw: listings hold no markup
        pendingOutput += "</LINE>\n";
        appendBasicLine(number, text);
    }
    pendingOutput += "\t\t\t</BASIC>\n";
    scrollBasicListingTop();
    return true;
}

void MarbekFile::renderBasicLines(const unsigned char* data, char (*slots)[1000])
{
    if (listedLine.empty())
        listedLine.resize(basicLineTextSize);
    char* text = listedLine.data();
    int number = 0;
    basicPosition = 0;
    for (int slot = 0; slot < renderSlotCount && nextBasicLine(data, &number, text) == 1; ++slot) {
        const size_t length = std::min(std::strlen(text), sizeof slots[slot] - 1);
        std::memcpy(slots[slot], text, length);
        slots[slot][length] = '\0';
    }
}
