#include "loadfile/MarbekFile.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "loadfile/Error.h"
#include "fatal/Fatal.h"

namespace {
// Copies a text into one of the 256-byte name fields. A longer text keeps its
// first 255 characters: the callers already drop what lies beyond that (the
// -s option's value, the reader's NAME text), so the field never overflows.
void copyText(char (&field)[MarbekFile::textSize], const char* text)
{
    int length = 0;
    while (length < MarbekFile::textSize - 1 && text[length] != '\0') {
        field[length] = text[length];
        ++length;
    }
    field[length] = '\0';
}

bool sameIgnoringCase(const char* a, const char* b, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

void stripExtension(char* name, const char* extension)
{
    std::size_t nameLength = std::strlen(name);
    std::size_t extensionLength = std::strlen(extension);
    if (nameLength < extensionLength)
        return;
    char* tail = name + (nameLength - extensionLength);
    if (!sameIgnoringCase(tail, extension, extensionLength))
        return;
    if (tail == name)
        throw Error::badOutputFileName();
    *tail = '\0';
}

MarbekFile::MarbekFile()
{
    openForWrite = false;
    loadCounter = 0;
    loadsRead = 0;
    setName("");
    headerLengthOverride = -1.0;
    footerLengthOverride = -1.0;
    gapLengthOverride = -1.0;
    setMinHalfCycle(0);
    basicPosition = 0;
    setFormatTwoLimit(2);
    setBitmapFileName("");
    buildKeywordTables();
}

// A recording or load file still being written when the object goes (a
// fault unwinding past it) is dropped by its writer: only a finished file
// takes its name.
MarbekFile::~MarbekFile() = default;

void MarbekFile::setName(const char* text) { copyText(name, text); }

void MarbekFile::getBitmapFileName(char* out) const { std::strcpy(out, bitmapFileName); }

void MarbekFile::setBitmapFileName(const char* text) { copyText(bitmapFileName, text); }

void MarbekFile::getOutputFileName(char* out) const { std::strcpy(out, outputFileName); }

int MarbekFile::getLoadCount() const { return static_cast<int>(loads.size()); }

Load* MarbekFile::getLoad(int index)
{
    if (index < 0 || index >= getLoadCount())
        throw Error::badLoadNumber();
    return &loads[static_cast<std::size_t>(index)];
}

void MarbekFile::setLoads(std::deque<Load> list)
{
    loads = std::move(list);
    currentLoad = nullptr;
}

int MarbekFile::open(char* fileName, const char* mode, int verbosityLevel)
{
    setVerbosity(verbosityLevel);

    if (std::strcmp(mode, "r") == 0) {
        // From byte 0 of this file, even if an earlier one was left open.
        input.close();
        input.clear();
        errno = 0;
        input.open(fileName, std::ios::in | std::ios::binary);
        if (!input.is_open())
            fatalStop(refusalLine("Unable to open ", fileName, errno));
        readAll(input.rdbuf(), fileName);
        return 0;
    }

    if (std::strcmp(mode, "w") == 0) {
        // No file yet: the writer creates it when it opens the root element.
        const std::string loadFile = loadFileName(fileName);
        stripExtension(fileName, ".bin");
        stripExtension(fileName, ".tvx");
        if (loadFile.size() >= sizeof outputFileName)
            fatalStop(std::string("Load file name too long: ") + fileName + "\n");
        std::strcpy(baseName, fileName);
        std::strcpy(outputFileName, loadFile.c_str());
        tagStack.push_front(TagEntry("OPEN"));
        openForWrite = true;
        return 0;
    }

    fatalStop(std::string("Invalid open mode for MarbekFile ") + fileName + "\n");
}

void MarbekFile::close()
{
    if (output && output->isOpen()) {
        // An open LOAD first, then the root; the closers pop their entries,
        // so the front is read again before each test. Closing the root
        // closes the output and runs close once more, which then finds both
        // streams closed.
        if (!tagStack.empty() && tagStack.front().tag == "LOAD")
            writeLoadClose();
        if (!tagStack.empty() && tagStack.front().tag == "TAVRO")
            writeRootClose();
        // Only a root that was closed puts the file in place.
        discardOutput();
    }
    if (input.is_open())
        input.close();
    loadsRead = 0;
    loadCounter = 0;
}
