#pragma once

// A file that appears under its name only when it is complete.
//
// The bytes go to a hidden file beside the final one (".name.XXXXXX" in the
// same folder, so the rename never crosses file systems), and commit()
// renames it over the final name once everything is written, on the disk
// and closed without error. Until then an earlier file of that name stays as
// it was, byte for byte; after a power cut the name holds the old file or
// the new one, never an empty one. An OutputFile that is discarded, or
// destroyed without a commit (a write that failed, a fault unwinding past
// its owner), removes its temporary file; only a process that ends without
// unwinding leaves one behind, and its name marks it.
//
// A name that is a symbolic link is written through: the file it points to
// is replaced (the hidden file goes in that file's folder) and the link
// stays as it was.
//
// Every output of the programs is written this way: the recording, the load
// file and the screen pictures.

#include <ostream>
#include <string>

#include "loadfile/DescriptorBuffer.h"

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Whether open would succeed for `name`: 0 when the file it names
    // (through any symbolic links) is absent or may be written, is not a
    // folder, and its folder takes a new file; else the system's reason
    // (errno). `exists` tells whether there is a file to replace. Asks the
    // system only, so nothing is created or left behind; both programs check
    // their outputs with it before they start.
    static int creationFault(const std::string& name, bool& exists);

    // Creates the temporary file for `name`, empty, with the permissions a
    // newly created file of that name gets. False, with the reason in
    // error(), when creationFault finds one or the file cannot be created;
    // then nothing is left behind.
    bool open(const std::string& name);
    bool isOpen() const { return buffer.isOpen(); }
    // The stream the bytes go to; it may seek.
    std::ostream& out() { return stream; }

    // Writes what is left, has the system put the file on the disk, closes
    // it and puts it in place under its name. False, with the reason in
    // error(), when a write, the flush, the close or the rename failed; the
    // temporary file is then removed and an earlier file of the name is
    // untouched.
    bool commit();
    // Closes and removes the temporary file; nothing when none is open.
    void discard();

    // The system's reason for the last failure of open, a write or commit;
    // 0 when there was none.
    int error() const;
    const std::string& temporaryName() const { return temporary; }

private:
    DescriptorBuffer buffer;
    std::ostream stream{&buffer};
    std::string target;     // the file the name stands for, links followed
    std::string temporary;
    int lastError = 0;
};
