#pragma once

// A stream buffer that writes to an open file descriptor, so that the file
// an OutputFile created is written, flushed to the disk and closed through
// the one descriptor it was created with, never reopened by name.
//
// Bytes gather in a 64 KiB block and go to the file when it is full, on a
// flush or a seek; larger writes go straight through. The first failing
// call of the system is kept with its reason (errno): every write, seek and
// flush after it fails too, so that a stream over it stays failed.

#include <streambuf>
#include <vector>

class DescriptorBuffer : public std::streambuf {
public:
    DescriptorBuffer() = default;
    ~DescriptorBuffer() override;
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

    // Takes the descriptor over; it is closed by finish or abandon.
    void attach(int descriptor);
    bool isOpen() const { return fd >= 0; }

    // Writes what is gathered, has the system put the file on the disk
    // (fsync) and closes it. False, with the reason kept, when any of that
    // or an earlier write failed.
    bool finish();
    // Closes the descriptor without writing what is gathered.
    void abandon();

    // The system's reason for the first failure, 0 when nothing failed.
    int error() const { return firstError; }

    // The call that has the system put a file or a folder on the disk
    // (fsync), for finish and for the folder an OutputFile is renamed in.
    // Tests put their own in its place to see each flush or to fail one.
    static int (*diskSync)(int descriptor);

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    bool writeAll(const char* bytes, std::size_t count);
    bool writeGathered();
    bool fail(int error);

    int fd = -1;
    int firstError = 0;
    std::vector<char> block;
};
