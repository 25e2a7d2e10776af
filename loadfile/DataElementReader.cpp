// Reading the contents of a markup DATA element into a load's data area:
//
//   <BASIC endByte=n>                         program bytes from position 0
//     <LINE number=  10>PRINT "HI"</LINE>     one tokenised line each
//   </BASIC>                                  end marker: first byte, 0xFF
//   <HEX address=0100>00 0a ff <CHAR>..x</CHAR></HEX>
//
// A LINE's text is raw: only "</LINE>" ends it and "<BR>...</BR>" is dropped;
// any other '<' is text. A CHAR's text is skipped by count (one character per
// byte of its HEX line), so it may hold '<' and '>'.

#include <iomanip>
#include <sstream>
#include <string>

#include "fatal/Fatal.h"
#include "loadfile/MarbekFile.h"
#include "loadfile/ReaderValues.h"

namespace {
constexpr int lineBreakSearchLimit = 8000;
// 512 characters of hex text hold at most 256 tokens, one character and one
// blank each, so a CHAR text is never longer than this.
constexpr int charTextLimit = 256;
static_assert((MarbekFile::hexTextSize - 1 + 1) / 2 <= charTextLimit);

std::string hexAddress(int address)
{
    std::ostringstream text;
    text << std::hex << std::setw(4) << std::setfill('0') << address;
    return text.str();
}
}  // namespace

int MarbekFile::readBasic(const char*, const char* tagText)
{
    if (readEndByte) {
        char value[attributeValueSize];
        getAttribute(tagText, "endByte", value);
        endByte = intValue(value);
    }
    while (readTag("BASIC") != 0) {
    }

    // "</BASIC>" was read: the program ends with the marker (first byte, 0xFF).
    if (basicPosition < 0 || Load::dataSize - basicPosition < 2)
        fatalStop("BASIC end marker beyond the data area found in load " +
                  std::to_string(loadPosition()) + "\n");
    currentData[basicPosition] = readEndByte ? static_cast<unsigned char>(endByte) : 0;
    currentData[basicPosition + 1] = 0xFF;
    basicPosition += 2;
    currentLoad->raiseHighWater(2 * basicPosition);
    return 1;
}

int MarbekFile::readLine(const char*, const char* tagText)
{
    char value[attributeValueSize];
    getAttribute(tagText, "number", value);  // the writer pads it with blanks
    // A line number is 16 bits on the machine: 99999 would become 34463;
    // and one from 65280 on has the high byte FF, which reads as the end of
    // the program there, so the line and every one after it would vanish.
    long number = 0;
    if (!countValue(value, largestLineNumber, &number))
        fatalStop("Invalid line number " + shownText(value) + " found in load " +
                  std::to_string(loadPosition()) + "\n");

    char text[lineTextSize];
    int length = 0;
    while (length < lineTextSize - 1) {
        int c = readByteOrEnd();
        if (c == '<') {
            if (readAhead("/LINE>")) {
                inputBytes.setBack(7);  // the next tag search reads "</LINE>"
                break;
            }
            if (readAhead("BR>")) {
                skipLineBreak();
                c = readByteOrEnd();  // taken as it is, even a '<'
            }
        }
        text[length++] = static_cast<char>(c);
    }
    text[length] = '\0';
    // A text cut at its limit leaves the rest of the element to the tag
    // search below, which drops it up to the next '<'.

    // tokeniseLine stops the reading when the line does not fit the area.
    tokeniseLine(currentData, &basicPosition, static_cast<int>(number), text);
    while (readTag("LINE") != 0) {
    }
    return 1;
}

void MarbekFile::skipLineBreak()
{
    // No '<' inside "</BR>" but its first, so a mismatch restarts the match
    // at that character or before it.
    static const char endTag[] = "</BR>";
    int matched = 0;
    for (int count = 0; count < lineBreakSearchLimit; ++count) {
        const int c = readByteOrEnd();
        if (c == endTag[matched]) {
            if (endTag[++matched] == '\0')
                return;
        } else {
            matched = c == '<' ? 1 : 0;
        }
    }
}

int MarbekFile::readHex(const char*, const char* tagText)
{
    char value[attributeValueSize];
    getAttribute(tagText, "address", value);
    int address = 0;
    if (!hexAddressValue(value, &address))
        fatalStop("Invalid address " + shownText(value) + " found in load " +
                  std::to_string(loadPosition()) + "\n");

    // The text runs to the next '<', which stays for the next tag search.
    char text[hexTextSize];
    int length = 0;
    while (length < hexTextSize - 1) {
        const int c = readByteOrEnd();
        if (c == '<') {
            inputBytes.setBack(1);
            break;
        }
        text[length++] = static_cast<char>(c);
    }
    text[length] = '\0';

    // Tokens split at blanks only: a tab or a line end stays inside one.
    hexCount = 0;
    char* cursor = text;
    while (const char* token = nextToken(cursor, " ")) {
        const int at = address + hexCount;
        unsigned char byte = 0;
        if (!hexByteValue(token, &byte))
            fatalStop("Invalid hex byte " + shownText(token) + " found at address " +
                      hexAddress(at) + " in load " + std::to_string(loadPosition()) + "\n");
        if (at >= Load::dataSize)
            fatalStop("Hex byte at address " + hexAddress(at) +
                      " beyond the data area found in load " + std::to_string(loadPosition()) +
                      "\n");
        currentData[at] = byte;
        currentLoad->raiseHighWater(at);
        ++hexCount;
    }
    // A line without bytes stores nothing, but an address outside the area
    // is a mistake all the same.
    if (hexCount == 0 && address >= Load::dataSize)
        fatalStop("Hex address " + hexAddress(address) + " beyond the data area found in load " +
                  std::to_string(loadPosition()) + "\n");

    while (readTag("HEX") != 0) {
    }
    return 1;
}

int MarbekFile::readCharText(const char*, const char*)
{
    // One character per byte of the line, whatever they are: never parsed.
    unsigned char skipped[charTextLimit];
    readBytesOrEnd(skipped, hexCount);
    readTag("CHAR");  // its end tag
    return 1;
}
