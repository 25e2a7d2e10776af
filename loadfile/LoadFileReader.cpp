// Reading a load file: the tag search, the dispatch of each tag by its
// parent, the attribute look-up and the input steps the element handlers
// share.
//
// The reader is a recursive descent over tags, not a general markup parser:
//
//   readTag(parent)   skip to '<', take the text up to '>' (at most 255
//                     characters), name = its first word; find the row for
//                     (parent, name) and run its handler
//   handler           reads the element's own values (attributes, or raw
//                     bytes in the binary form), then calls readTag with its
//                     own name until that returns 0 (its end tag was read)
//
// Attribute values are words (name=value, or name="value"), and the binary
// form puts raw little-endian bytes right after a tag's '>', so every step
// reads exactly the bytes it owns. Wherever the input ends before the root's
// end tag, Error::endOfFile leaves the reader.

#include <cctype>
#include <cstring>
#include <string>

#include "loadfile/Error.h"
#include "fatal/Fatal.h"
#include "loadfile/MarbekFile.h"
#include "loadfile/ReaderValues.h"

namespace {
bool equalIgnoringCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}
}  // namespace

int MarbekFile::readTag(const char* parent)
{
    // A null handler is an end tag (result 0).
    using Handler = int (MarbekFile::*)(const char*, const char*);
    struct Row {
        const char* parent;
        const char* tag;
        Handler handler;
    };
    static const Row rows[] = {
        {"OPEN", "TAVRO", &MarbekFile::readRootTag},
        {"TAVRO", "/TAVRO", nullptr},
        {"TAVRO", "NAME", &MarbekFile::readRootChild},
        {"TAVRO", "LOAD", &MarbekFile::readRootChild},
        {"LOAD", "HEADER", &MarbekFile::readLoadChild},
        {"LOAD", "FOOTER", &MarbekFile::readLoadChild},
        {"LOAD", "GAP", &MarbekFile::readLoadChild},
        {"LOAD", "DATA", &MarbekFile::readLoadChild},
        {"LOAD", "/LOAD", &MarbekFile::readLoadChild},
        {"HEADER", "/HEADER", nullptr},
        {"FOOTER", "/FOOTER", nullptr},
        {"GAP", "/GAP", nullptr},
        {"DATA", "BASIC", &MarbekFile::readBasic},
        {"DATA", "HEX", &MarbekFile::readHex},
        {"DATA", "/DATA", nullptr},
        {"BASIC", "/BASIC", nullptr},  // readBasic then writes the end marker
        {"BASIC", "LINE", &MarbekFile::readLine},
        {"HEX", "/HEX", nullptr},
        {"HEX", "CHAR", &MarbekFile::readCharText},
        {"LINE", "/LINE", nullptr},
        {"CHAR", "/CHAR", nullptr},
    };

    // Everything before the '<' is dropped: line ends, tabs, stray text.
    while (readByteOrEnd() != '<') {
    }
    char text[tagTextSize];
    int length = 0;
    for (int c; (c = readByteOrEnd()) != '>';) {
        if (length == tagTextSize - 1)
            fatalStop(std::string("Tag longer than 255 characters found for parent tag ") + parent +
                      "\n");
        text[length++] = static_cast<char>(c);
    }
    text[length] = '\0';

    // The name is the first word; a line end does not end it.
    char name[tagTextSize];
    const char* start = text + std::strspn(text, " \t");
    const std::size_t nameLength = std::strcspn(start, " \t");
    std::memcpy(name, start, nameLength);
    name[nameLength] = '\0';

    int result = -1;
    for (const Row& row : rows) {
        if (std::strcmp(parent, row.parent) != 0)
            continue;
        if (std::strcmp(name, row.tag) != 0)
            continue;
        result = row.handler == nullptr ? 0 : (this->*row.handler)(name, text);
        break;
    }
    if (result < 0)
        fatalStop("Invalid Tag " + shownText(name) + " found for parent tag " + parent + "\n");
    return result;
}

void MarbekFile::getAttribute(const char* tagText, const char* wanted, char* value)
{
    // The same splitting as the C library's strtok: the tag name ends at a
    // blank, tab or '>'; a name ends at a blank or '='; a value at a blank,
    // tab or '>', or, when it opens with a double quote, at the next one
    // (format="1" is format 1, as markup is often written). So blanks after
    // '=' are skipped, a blank before it makes the '=' part of the value,
    // and the first match wins.
    std::string copy(tagText);
    char* cursor = copy.data();
    const char* tagName = nextToken(cursor, " \t>");
    const char* found = nullptr;
    if (tagName != nullptr) {
        while (const char* attribute = nextToken(cursor, " =")) {
            const char* text = nextValue(cursor);
            if (equalIgnoringCase(attribute, wanted)) {
                found = text;
                break;
            }
        }
    }
    if (found == nullptr || *found == '\0')
        found = "0";
    if (std::strlen(found) >= static_cast<std::size_t>(attributeValueSize))
        fatalStop(std::string("Value of attribute ") + wanted +
                  " longer than 79 characters found in tag " +
                  shownText(tagName == nullptr ? "" : tagName) + "\n");
    std::strcpy(value, found);
}

void MarbekFile::readElementText(const char* elementName, char* destination)
{
    // `destination` holds textSize bytes: the name fields' 255 characters.
    int length = 0;
    for (int c; (c = readByteOrEnd()) != '<';) {
        if (length == textSize - 1)
            fatalStop(std::string("Text longer than 255 characters found in tag ") + elementName +
                      "\n");
        destination[length++] = static_cast<char>(c);
    }
    destination[length] = '\0';

    const std::string tag(elementName);
    if (readByteOrEnd() != '/')
        fatalStop("Tag " + tag + " not properly ended: No slash found in end-tag\n");
    std::string found;
    for (std::size_t i = 0; i < tag.size(); ++i)
        found += static_cast<char>(readByteOrEnd());
    if (found != tag)
        fatalStop("Tag " + tag + " not properly ended: Found " + shownText(found.c_str()) +
                  " instead\n");
    if (readByteOrEnd() != '>')
        fatalStop("Tag " + tag + " not properly ended: closing bracket found on end-tag\n");
}

void MarbekFile::readAll(std::streambuf* source, const char* sourceName)
{
    inputName = sourceName;
    inputBytes.start(source);
    readTag("OPEN");
}

int MarbekFile::readByteOrEnd()
{
    const int c = inputBytes.next();
    if (c < 0) {
        if (inputBytes.failed())
            inputFault();
        throw Error::endOfFile();
    }
    return c;
}

void MarbekFile::readBytesOrEnd(unsigned char* out, int count)
{
    if (inputBytes.read(out, count) < count) {
        if (inputBytes.failed())
            inputFault();
        throw Error::endOfFile();
    }
}

// A file that opens but cannot be read at all (a folder, on systems that open
// one as a file) is one that cannot be opened; a read error after some of it
// was read is a fault of its own, never the end of the load file.
void MarbekFile::inputFault() const
{
    fatalStop(refusalLine(inputBytes.deliveredAny() ? "Unable to read " : "Unable to open ", inputName,
                          inputBytes.error()));
}

bool MarbekFile::readAhead(const char* expected)
{
    // On a mismatch every byte looked at is read again later, the one that
    // did not match included.
    int matched = 0;
    while (expected[matched] != '\0') {
        if (readByteOrEnd() != static_cast<unsigned char>(expected[matched])) {
            inputBytes.setBack(matched + 1);
            return false;
        }
        ++matched;
    }
    return true;
}

int MarbekFile::loadPosition() const
{
    // Loads do not nest, so the load being read is the one after those whose
    // end tag has been read.
    return loadsRead + 1;
}
