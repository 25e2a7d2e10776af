// Feeds any bytes to the load-file reader, as a file opened for reading. The
// reader must end every input in one of its three ways: the whole file read,
// a refusal with its one line (FatalStop here), or Error::endOfFile; never a
// crash, a hang or a read or write outside a buffer.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "loadfile/Error.h"
#include "loadfile/MarbekFile.h"

namespace {
// A fresh object for every input, built in place: the object is large, and
// mapping and unmapping it for each input would cost more than the reading.
alignas(MarbekFile) unsigned char storage[sizeof(MarbekFile)];

struct FreshFile {
    FreshFile() : file(new (storage) MarbekFile()) {}
    ~FreshFile() { file->~MarbekFile(); }
    MarbekFile* file;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string name = writeInputFile(data, size, "input.tvx");
    throwOnFatalStop();
    FreshFile fresh;
    // Both programs' readers: they differ in the end marker's first byte.
    fresh.file->setReadEndByte(size % 2 == 1);
    try {
        fresh.file->open(name.data(), "r", 0);
    } catch (const FatalStop&) {
    } catch (const Error::endOfFile&) {
    }
    return 0;
}
