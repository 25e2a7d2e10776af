#pragma once

// A file that appears under its name only when it is complete.
//
// The bytes go to a hidden file beside the final one (".name.XXXXXX" in the
// same folder, so the rename never crosses file systems), and commit()
// renames it over the final name once everything is written and closed
// without error. Until then an earlier file of that name stays as it was,
// byte for byte. An OutputFile that is discarded, or destroyed without a
// commit (a write that failed, a fault unwinding past its owner), removes its
// temporary file; only a process killed outright leaves one behind, and its
// name marks it.
//
// Both programs' outputs are written this way: the recording and the load
// file.

#include <fstream>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file for `name`, empty, with the permissions a
    // newly created file of that name would get. False when it cannot be
    // created, or when an existing file of that name could not be written
    // in place (a folder, a read-only file): then nothing is left behind.
    bool open(const std::string& name);
    bool isOpen() const { return stream.is_open(); }
    // The stream the bytes go to, in binary mode; it may seek.
    std::ofstream& out() { return stream; }

    // Closes the stream and puts the file in place under its name. False
    // when a write, the close or the rename failed; the temporary file is
    // then removed and an earlier file of the name is untouched.
    bool commit();
    // Closes and removes the temporary file; nothing when none is open.
    void discard();

    const std::string& temporaryName() const { return temporary; }

private:
    std::ofstream stream;
    std::string finalName;
    std::string temporary;
};
