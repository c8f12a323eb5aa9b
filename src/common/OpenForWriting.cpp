/*
 * Opens files for writing, copies file contents and buffers stream output to a descriptor. The
 * descriptor, stdio, copy and stream routes all reach OpenChecked, which examines the name, opens
 * it, examines the descriptor again and only then empties the file. FileWriter attaches the
 * accepted descriptor to its DescriptorWriteBuffer, which collects bytes and writes them out when
 * full, on flush or on Detach. The buffer leaves the descriptor open, so FileWriter takes its
 * number before Detach and closes it afterwards. A write error stays recorded in the buffer until
 * the next Attach.
 */
#include "common/OpenForWriting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/ReplaceFile.h"

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

std::string Refusal(const std::string& path, const std::string& why) {
    return "Cannot write \"" + ShownFileName(path) + "\": " + why + ".";
}

constexpr const char* kLinkProblem = "it is a symbolic link, and links are not followed";

// Why a file of this kind is not written ("" when it may be).
std::string KindProblem(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return kLinkProblem;
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    // Writing through one name would change the file under its other names as well. On an open
    // descriptor the count can also be 0, when the name was removed after the open; that is
    // refused too.
    if (st.st_nlink != 1)
        return "it has " + std::to_string(static_cast<unsigned long long>(st.st_nlink)) +
               " names (a hard link shares its contents with another file)";
    return "";
}

int OpenChecked(const std::string& path, bool read, bool append, bool truncate, std::string& error) {
    error.clear();
    if (path.empty()) {
        error = "No file is named to be written.";
        return -1;
    }
    if (HasControlCharacter(path)) {
        error = Refusal(path, "the name holds a control character");
        return -1;
    }
    // A name that exists is looked at before it is opened: a folder, a pipe,
    // a device or a link is never opened at all.
    struct stat st {};
    // lstat describes a link itself, not its target. ENOENT is the one error let through, because
    // the open below creates the file.
    if (::lstat(path.c_str(), &st) == 0) {
        if (const std::string problem = KindProblem(st); !problem.empty()) {
            error = Refusal(path, problem);
            return -1;
        }
    } else if (errno != ENOENT) {
        error = Refusal(path, std::strerror(errno));
        return -1;
    }
    // No O_TRUNC: the file is emptied only once the open descriptor has
    // passed the same checks (the name may have changed in between).
    int flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (read ? O_RDWR : O_WRONLY);
    if (append) flags |= O_APPEND;
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Saved at once, since building the message may change errno.
        const int why = errno;
        if (why == ELOOP) error = Refusal(path, kLinkProblem);
        else if (why == EISDIR) error = Refusal(path, "it is a folder");
        else if (why == ENXIO) error = Refusal(path, "it is not a regular file");
        else error = Refusal(path, std::strerror(why));
        return -1;
    }
    std::string problem;
    if (::fstat(fd, &st) != 0) problem = std::strerror(errno);
    else problem = KindProblem(st);
    // F_SETFL replaces the status flags as a whole, so O_APPEND has to be passed again or
    // appending would be lost; only O_NONBLOCK is meant to go.
    if (problem.empty() && ::fcntl(fd, F_SETFL, flags & ~(O_NONBLOCK | O_CREAT | O_NOFOLLOW | O_CLOEXEC)) != 0)
        problem = std::strerror(errno);
    if (problem.empty() && truncate && st.st_size != 0 && ::ftruncate(fd, 0) != 0) problem = std::strerror(errno);
    if (!problem.empty()) {
        ::close(fd);
        error = Refusal(path, problem);
        return -1;
    }
    return fd;
}

}  // namespace

int TryOpenForWriting(const std::string& path, WriteMode mode, std::string& error) {
    return OpenChecked(path, mode == WriteMode::Update, mode == WriteMode::Append, mode == WriteMode::Truncate, error);
}

int OpenForWriting(const std::string& path, WriteMode mode) {
    std::string error;
    const int fd = TryOpenForWriting(path, mode, error);
    if (fd < 0) throw OpenForWritingError(error);
    return fd;
}

std::FILE* OpenStdioForWriting(const std::string& path, const char* mode, std::string& error) {
    const std::string m = mode ? mode : "";
    const bool plus = m.find('+') != std::string::npos;
    const char kind = m.empty() ? '\0' : m[0];
    // "w", "a" and the "+" forms pass; plain "r" does not, nor does a null mode, which arrives
    // here as an empty text. "r+" keeps the contents, and a missing file is created.
    if ((kind != 'w' && kind != 'a' && kind != 'r') || (kind == 'r' && !plus)) {
        error = Refusal(path, "\"" + m + "\" is not a mode that writes");
        return nullptr;
    }
    const int fd = OpenChecked(path, plus, kind == 'a', kind == 'w', error);
    if (fd < 0) return nullptr;
    // fdopen does not truncate, even for "w"; OpenChecked has already emptied the file.
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) {
        error = Refusal(path, std::strerror(errno));
        ::close(fd);
    }
    return file;
}

void CopyFileContents(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw std::runtime_error("Cannot read \"" + ShownFileName(from) + "\": " + std::strerror(errno) + ".");
    struct stat source {};
    struct stat before {};
    // Must be asked before the target is opened, because opening creates it.
    const bool existed = ::lstat(to.c_str(), &before) == 0;
    std::string error;
    // The target is not touched unless the source can be examined. An empty error text afterwards
    // therefore means the source failed, not the target.
    const int out = ::fstat(in, &source) == 0 ? TryOpenForWriting(to, WriteMode::Truncate, error) : -1;
    if (out < 0) {
        ::close(in);
        if (error.empty()) error = "Cannot read \"" + ShownFileName(from) + "\": " + std::strerror(errno) + ".";
        throw OpenForWritingError(error);
    }
    std::string failure;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure = "Cannot read \"" + ShownFileName(from) + "\": " + std::strerror(errno) + ".";
            break;
        }
        if (n == 0) break;
        // write may take fewer bytes than offered, so the rest is offered again from where it
        // stopped.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                failure = Refusal(to, w < 0 ? std::strerror(errno) : "nothing was written");
                break;
            }
            done += w;
        }
        if (!failure.empty()) break;
    }
    // Only a new file takes the source's permission bits; an existing one keeps its own. A failure
    // here does not fail the copy.
    if (failure.empty() && !existed) (void)::fchmod(out, source.st_mode & 07777);
    ::close(in);
    // Some file systems report a write error only at close. An earlier failure keeps its message.
    if (::close(out) != 0 && failure.empty()) failure = Refusal(to, std::strerror(errno));
    if (!failure.empty()) throw std::runtime_error(failure);
}

// ---- the descriptor's write buffer ----

DescriptorWriteBuffer::DescriptorWriteBuffer() = default;

DescriptorWriteBuffer::~DescriptorWriteBuffer() = default;

// Starts afresh on a descriptor the caller keeps owning: the old error is forgotten, the memory
// reused. Unwritten bytes would be dropped, so Detach comes first.
void DescriptorWriteBuffer::Attach(int fd) {
    if (!m_data) m_data = std::make_unique<char[]>(kBufferBytes);
    m_fd = fd;
    m_failed = false;
    m_why.clear();
    setp(m_data.get(), m_data.get() + kBufferBytes);
}

// Afterwards there is no put area, so the next character goes to overflow, which refuses it.
bool DescriptorWriteBuffer::Detach() {
    const bool ok = Drain();
    m_fd = -1;
    setp(nullptr, nullptr);
    return ok;
}

bool DescriptorWriteBuffer::WriteOut(const char* data, std::size_t size) {
    // Once a write has failed nothing more is sent, so later data cannot land behind a gap.
    if (m_failed) return false;
    if (m_fd < 0) {
        m_failed = true;
        m_why = "the file is not open";
        return false;
    }
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_failed = true;
            m_why = n < 0 ? std::strerror(errno) : "nothing was written";
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool DescriptorWriteBuffer::Drain() {
    if (pbase() == nullptr) return !m_failed;
    const bool ok = WriteOut(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    // The buffer is emptied even after a failure: the pending bytes are given up, and the recorded
    // error makes later calls fail.
    setp(m_data.get(), m_data.get() + kBufferBytes);
    return ok;
}

DescriptorWriteBuffer::int_type DescriptorWriteBuffer::overflow(int_type c) {
    // A successful Drain leaves the whole buffer free, so c fits. For eof there is nothing to
    // store, and not_eof turns it into a success value.
    if (m_fd < 0 || !Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int DescriptorWriteBuffer::sync() { return m_fd >= 0 && Drain() ? 0 : -1; }

std::streamsize DescriptorWriteBuffer::xsputn(const char* data, std::streamsize size) {
    if (m_fd < 0 || size <= 0) return m_fd < 0 ? 0 : size;
    // With 65000 of 65536 bytes used, room is 536: a text of 1000 first drains the 65000, then
    // goes straight to the descriptor, which keeps the order.
    const std::streamsize room = epptr() - pptr();
    if (size <= room) {
        std::memcpy(pptr(), data, static_cast<std::size_t>(size));
        pbump(static_cast<int>(size));
        return size;
    }
    // More than the buffer holds: what is buffered first, then the rest at once.
    if (!Drain() || !WriteOut(data, static_cast<std::size_t>(size))) return 0;
    return size;
}

// ---- the stream ----

FileWriter::FileWriter() : std::ostream(&m_buffer) {}

FileWriter::FileWriter(const std::string& path, WriteMode mode) : std::ostream(&m_buffer) { open(path, mode); }

// Writes out and closes, but a failure goes unreported; call close() first to learn of it. The
// stream state is left alone, as setstate may throw when exceptions are enabled.
FileWriter::~FileWriter() {
    if (is_open()) {
        const int fd = m_buffer.Descriptor();
        m_buffer.Detach();
        ::close(fd);
    }
}

bool FileWriter::TryOpen(const std::string& path, WriteMode mode, std::string& error) {
    if (is_open()) close();
    // Removes the failure bits of an earlier use, including those of the close just above, so the
    // new file starts good.
    clear();
    m_path = path;
    const int fd = TryOpenForWriting(path, mode, error);
    if (fd < 0) {
        setstate(std::ios::failbit);
        return false;
    }
    m_buffer.Attach(fd);
    return true;
}

void FileWriter::open(const std::string& path, WriteMode mode) {
    std::string error;
    if (!TryOpen(path, mode, error)) throw OpenForWritingError(error);
}

bool FileWriter::close() {
    if (!is_open()) {
        setstate(std::ios::failbit);
        return false;
    }
    const int fd = m_buffer.Descriptor();
    // Detach writes the remaining bytes, so a full disk may show only here; the descriptor is
    // closed either way.
    bool ok = m_buffer.Detach() && !m_buffer.Failed();
    if (::close(fd) != 0) ok = false;
    if (!ok) setstate(std::ios::badbit);
    return ok;
}
