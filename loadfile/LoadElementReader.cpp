// Reading the root, NAME, LOAD and a load's HEADER, FOOTER, GAP and DATA.
//
// The root's format says how the root's own values come (1 binary, 2
// markup); each LOAD's format says how that load's values come:
//
//   binary root   <TAVRO format=1> count(1) fileLength(2) reserved(2)
//   binary load   <LOAD format=3> loadNumber(1)
//                   <HEADER> whole(1) hundredths(1) </HEADER>   (FOOTER, GAP)
//                   <DATA> length(2) bytes(length rounded up to even) </DATA>
//   markup        every value is an attribute of its start tag
//
// A load's data area holds 8192 bytes; any length that would not fit is
// refused with one line naming the load, before a byte is stored.

#include <iostream>
#include <string>

#include "loadfile/ByteValues.h"
#include "fatal/Fatal.h"
#include "loadfile/MarbekFile.h"
#include "loadfile/ReaderValues.h"

namespace {
// One of the three lengths a load carries in seconds, as a child element.
struct LengthElement {
    const char* element;
    const char* attribute;
    double MarbekFile::*override;
    bool overridesMarkup;  // a markup GAP always keeps its own value
    void (Load::*set)(double);
    const char* label;
    const char* unit;
};

// A length as a markup attribute gives it: a finite number of seconds, 0 or
// more. Anything else is refused rather than guessed: "abc" would read as 0
// and so as the default, "-3" as no tone at all, and a value without end
// (inf) would keep the tape writer writing for ever.
double lengthSeconds(const char* attribute, const char* value, int load)
{
    double seconds = 0;
    if (!secondsValue(value, &seconds))
        fatalStop(std::string("Invalid ") + attribute + " " + shownText(value) + " found in load " +
                  std::to_string(load) + "\n");
    return seconds;
}
}  // namespace

int MarbekFile::readRootTag(const char* tagName, const char* tagText)
{
    if (std::string(tagName) != "TAVRO")
        return -1;
    char value[attributeValueSize];
    getAttribute(tagText, "format", value);
    fileFormat = intValue(value);
    if (fileFormat == 1) {
        // The load count (not used), the file's length and two reserved bytes.
        unsigned char head[5];
        readBytesOrEnd(head, 5);
        fileLength = wordValue(head + 1);
    } else if (fileFormat == 2) {
        getAttribute(tagText, "loadCount", value);
        loadCounter = intValue(value);
        getAttribute(tagText, "fileLength", value);
        fileLength = realValue(value);
    } else {
        fatalStop("Invalid file format " + std::to_string(fileFormat) + " found\n");
    }
    while (readTag("TAVRO") != 0) {
    }
    return 0;
}

int MarbekFile::readRootChild(const char* tagName, const char* tagText)
{
    const std::string tag(tagName);
    if (tag == "NAME") {
        char text[textSize];
        readElementText("NAME", text);
        setName(text);
        return 1;
    }
    if (tag == "LOAD")
        return readLoadElement(tagText);
    if (tag == "/TAVRO")
        return 0;
    return -1;
}

int MarbekFile::readLoadElement(const char* tagText)
{
    // The deque keeps every load where it is while more are appended.
    loads.emplace_back();
    currentLoad = &loads.back();
    currentData = currentLoad->data;

    char value[attributeValueSize];
    getAttribute(tagText, "format", value);
    const int format = intValue(value);
    currentLoad->setFormat(format);
    if (format == 3) {
        currentLoad->setLoadNumber(readByteOrEnd());
    } else if (format == 1 || format == 2) {
        const int load = loadPosition();
        getAttribute(tagText, "loadNumber", value);
        currentLoad->setLoadNumber(intValue(value));
        getAttribute(tagText, "headerLength", value);
        const double header = lengthSeconds("headerLength", value, load);
        currentLoad->setHeaderLength(header == 0 ? 1.0 : header);
        getAttribute(tagText, "footerLength", value);
        const double footer = lengthSeconds("footerLength", value, load);
        currentLoad->setFooterLength(footer == 0 ? 0.25 : footer);
        getAttribute(tagText, "gapLength", value);
        currentLoad->setGapLength(lengthSeconds("gapLength", value, load));
        // "0", or 0x and one or two hex digits: a third digit is no check
        // sum of a byte.
        getAttribute(tagText, "checkSum", value);
        unsigned char sum = 0;
        if (!checkSumValue(value, &sum))
            fatalStop("Invalid checkSum " + shownText(value) + " found in load " +
                      std::to_string(load) + "\n");
        currentLoad->setCheckSum(sum);
    } else {
        // The load's number is not read yet: the line names its position in
        // the file, counting from 1.
        fatalStop("Invalid load format " + std::to_string(format) + " found in load " +
                  std::to_string(loadPosition()) + "\n");
    }
    while (readTag("LOAD") != 0) {
    }
    return 1;
}

int MarbekFile::readLoadChild(const char* tagName, const char* tagText)
{
    const std::string tag(tagName);
    if (tag == "HEADER" || tag == "FOOTER" || tag == "GAP") {
        readLength(tagName, tagText);
        return 1;
    }
    if (tag == "DATA") {
        readDataElement(tagText);
        return 1;
    }
    if (tag != "/LOAD")
        return -1;

    // A format-2 load's halves are equally long, so its BASIC program in the
    // first half makes it at least twice as long as the program; a program
    // beyond half the data area has no such load.
    if (currentLoad->getFormat() == 2 && currentLoad->getByteCount() < 2 * basicPosition) {
        if (basicPosition > Load::dataSize / 2)
            fatalStop("BASIC program longer than 4096 bytes found in format 2 load " +
                      std::to_string(loadPosition()) + "\n");
        currentLoad->setByteCount(2 * basicPosition);
    }
    ++loadsRead;
    return 0;
}

void MarbekFile::readLength(const char* tagName, const char* tagText)
{
    static const LengthElement lengths[] = {
        {"HEADER", "headerLength", &MarbekFile::headerLengthOverride, true,
         &Load::setHeaderLength, "    Header length: ", " seconds \n"},
        {"FOOTER", "footerLength", &MarbekFile::footerLengthOverride, true,
         &Load::setFooterLength, "    Footer Length: ", " seconds\n"},
        {"GAP", "gapLength", &MarbekFile::gapLengthOverride, false, &Load::setGapLength,
         "    Gap Length: ", " seconds\n"},
    };
    const std::string tag(tagName);
    const LengthElement* length = &lengths[0];
    while (tag != length->element)
        ++length;

    const bool binary = currentLoad->getFormat() == 3;
    // An override of exactly 0 applies too; only a negative one is "none".
    // A value that an override replaces is never used, so it is not checked.
    const bool overridden = this->*length->override >= 0 && (binary || length->overridesMarkup);
    double seconds = this->*length->override;
    if (binary) {
        unsigned char time[2];  // whole seconds, hundredths
        readBytesOrEnd(time, 2);
        if (!overridden)
            seconds = time[0] + time[1] / 100.0;
    } else if (!overridden) {
        char value[attributeValueSize];
        getAttribute(tagText, length->attribute, value);
        seconds = lengthSeconds(length->attribute, value, loadPosition());
    }
    (currentLoad->*length->set)(seconds);
    if (verbosity > 1)
        std::cout << length->label << seconds << length->unit;

    readTag(tagName);  // its end tag
}

void MarbekFile::readDataElement(const char* tagText)
{
    const bool binary = currentLoad->getFormat() == 3;
    long length = 0;
    std::string shown;  // the length as the file gives it
    if (binary) {
        unsigned char word[2];
        readBytesOrEnd(word, 2);
        length = static_cast<long>(wordValue(word));
        shown = std::to_string(length);
    } else {
        char value[attributeValueSize];
        getAttribute(tagText, "length", value);
        shown = shownText(value);
        // A whole number of bytes: "16x" or "abc" is no length to guess at.
        if (!countValue(value, Load::dataSize, &length))
            length = -1;
    }
    if (length < 0 || length > Load::dataSize)
        fatalStop("Invalid data length " + shown + " found in load " +
                  std::to_string(loadPosition()) + "\n");
    if (binary) {
        // The tape carries bytes in pairs: an odd length brings one more.
        readBytesOrEnd(currentData, static_cast<int>(length + length % 2));
    }
    dataLength = static_cast<double>(length);
    currentLoad->setByteCount(static_cast<int>(length));
    if (verbosity > 1)
        std::cout << "    Load length: " << length << " bytes\n";

    if (binary) {
        readTag("DATA");  // its end tag
        return;
    }
    basicPosition = 0;
    while (readTag("DATA") != 0) {
    }
    writeScreenText(currentLoad->getLoadNumber(), dataLength);
}
