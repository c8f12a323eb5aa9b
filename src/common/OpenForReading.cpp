/*
 * Opens regular files for reading and hands them out as a descriptor, a stdio stream or a C++
 * stream. All three go through TryOpenForReading, which opens first, then examines the open
 * descriptor and closes it again if it is refused. Success passes ownership on: to the caller, to
 * the FILE or to the stream's buffer. FileReader keeps the last path and error text, and opening
 * it again first closes what it held.
 */
#include "common/OpenForReading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ext/stdio_filebuf.h>

#include "common/ReplaceFile.h"

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

std::string Refusal(const std::string& path, const std::string& why) {
    return "Cannot read \"" + ShownFileName(path) + "\": " + why + ".";
}

}  // namespace

int TryOpenForReading(const std::string& path, std::string& error) {
    error.clear();
    if (path.empty()) {
        error = "No file is named to be read.";
        return -1;
    }
    // Without waiting: a pipe opens at once (and is refused below) instead
    // of blocking until something writes into it.
    int fd = -1;
    // A signal may interrupt the open before it is done; that is no failure, so it is tried again.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = Refusal(path, std::strerror(errno));
        return -1;
    }
    struct stat st {};
    std::string problem;
    // Asks about the descriptor, not the name, so the answer holds for the very file that will be
    // read.
    if (::fstat(fd, &st) != 0) problem = std::strerror(errno);
    else if (S_ISDIR(st.st_mode)) problem = "it is a folder";
    else if (!S_ISREG(st.st_mode)) problem = "it is not a regular file (a pipe, a device or a socket)";
    if (problem.empty()) {
        // Non-blocking mode served the open alone; readers get an ordinary blocking descriptor.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) problem = std::strerror(errno);
    }
    if (!problem.empty()) {
        ::close(fd);
        error = Refusal(path, problem);
        return -1;
    }
    return fd;
}

int OpenForReading(const std::string& path) {
    std::string error;
    const int fd = TryOpenForReading(path, error);
    if (fd < 0) throw OpenForReadingError(error);
    return fd;
}

std::FILE* OpenStdioForReading(const std::string& path, std::string& error) {
    const int fd = TryOpenForReading(path, error);
    if (fd < 0) return nullptr;
    // The FILE owns the descriptor only if fdopen succeeds; otherwise it must be closed here.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        error = Refusal(path, std::strerror(errno));
        ::close(fd);
    }
    return file;
}

std::FILE* OpenStdioForReading(const std::string& path) {
    std::string error;
    return OpenStdioForReading(path, error);
}

FileReader::FileReader() : std::istream(nullptr) { setstate(std::ios::badbit); }

FileReader::FileReader(const std::string& path) : std::istream(nullptr) { open(path); }

FileReader::~FileReader() { close(); }

bool FileReader::TryOpen(const std::string& path, std::string& error) {
    close();
    m_path = path;
    const int fd = TryOpenForReading(path, m_error);
    error = m_error;
    if (fd < 0) {
        // Setting a null buffer leaves badbit; failbit joins it, as after a failed std::ifstream
        // open.
        rdbuf(nullptr);
        setstate(std::ios::failbit);
        return false;
    }
    // The buffer owns the descriptor from here on.
    m_buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::in | std::ios::binary, kBufferBytes);
    rdbuf(m_buffer.get());  // clears the state
    return true;
}

bool FileReader::open(const std::string& path) {
    std::string error;
    return TryOpen(path, error);
}

void FileReader::close() {
    if (!m_buffer) return;
    // Must precede the reset, which destroys the buffer and closes its descriptor; the stream
    // would otherwise keep a dangling pointer.
    rdbuf(nullptr);  // sets badbit: a closed stream reads nothing
    m_buffer.reset();
}
