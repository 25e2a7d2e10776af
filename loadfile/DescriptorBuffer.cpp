#include "loadfile/DescriptorBuffer.h"

#include <unistd.h>

#include <cerrno>

namespace {
constexpr std::size_t blockSize = 64 * 1024;
}

int (*DescriptorBuffer::diskSync)(int descriptor) = ::fsync;

DescriptorBuffer::~DescriptorBuffer() { abandon(); }

void DescriptorBuffer::attach(int descriptor)
{
    abandon();
    fd = descriptor;
    firstError = 0;
    block.resize(blockSize);
    setp(block.data(), block.data() + block.size());
}

bool DescriptorBuffer::fail(int error)
{
    if (firstError == 0)
        firstError = error != 0 ? error : EIO;
    return false;
}

// A write may take fewer bytes than it was given (a signal, a pipe); the
// rest follows until all are written or the system refuses.
bool DescriptorBuffer::writeAll(const char* bytes, std::size_t count)
{
    if (fd < 0 || firstError != 0)
        return fail(EBADF);
    while (count > 0) {
        const ssize_t done = ::write(fd, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return fail(done < 0 ? errno : ENOSPC);
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

bool DescriptorBuffer::writeGathered()
{
    const auto count = static_cast<std::size_t>(pptr() - pbase());
    setp(block.data(), block.data() + block.size());
    return count == 0 || writeAll(block.data(), count);
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c)
{
    if (!writeGathered())
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize DescriptorBuffer::xsputn(const char* s, std::streamsize n)
{
    const auto room = static_cast<std::streamsize>(epptr() - pptr());
    if (n <= room) {
        traits_type::copy(pptr(), s, static_cast<std::size_t>(n));
        pbump(static_cast<int>(n));
        return n;
    }
    if (!writeGathered())
        return 0;
    if (n < static_cast<std::streamsize>(block.size()))
        return xsputn(s, n);
    return writeAll(s, static_cast<std::size_t>(n)) ? n : 0;
}

int DescriptorBuffer::sync() { return writeGathered() ? 0 : -1; }

DescriptorBuffer::pos_type DescriptorBuffer::seekoff(off_type off, std::ios_base::seekdir way,
                                                     std::ios_base::openmode which)
{
    if ((which & std::ios_base::out) == 0 || !writeGathered())
        return pos_type(off_type(-1));
    const int whence = way == std::ios_base::beg ? SEEK_SET : way == std::ios_base::cur ? SEEK_CUR : SEEK_END;
    const off_t at = ::lseek(fd, static_cast<off_t>(off), whence);
    if (at < 0) {
        fail(errno);
        return pos_type(off_type(-1));
    }
    return pos_type(static_cast<off_type>(at));
}

DescriptorBuffer::pos_type DescriptorBuffer::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

bool DescriptorBuffer::finish()
{
    if (fd < 0)
        return fail(EBADF);
    // A file the disk does not hold yet could come back empty after a power
    // cut, once the rename that follows has reached the disk.
    // A file system that cannot flush a file at all (EINVAL) is no reason
    // to refuse it; a flush that fails is (EIO, ENOSPC).
    bool written = writeGathered();
    if (written && diskSync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        written = fail(errno);
    const int descriptor = fd;
    fd = -1;
    setp(nullptr, nullptr);
    // Some file systems report a failed write only at the close; the
    // descriptor is gone after it whatever it says.
    if (::close(descriptor) != 0 && errno != EINTR)
        written = fail(errno);
    return written && firstError == 0;
}

void DescriptorBuffer::abandon()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    setp(nullptr, nullptr);
}
