// The one way a file is opened for writing in place (logs, status and echo
// files, work and result files, appended reports). A whole file that replaces
// another goes through ReplaceFile.h instead.
//
// The final name is opened without following a link (O_NOFOLLOW); anything
// but a regular file with one link is refused before it is opened (a folder,
// a pipe or device, a symbolic link, a second name of another file), and
// checked again on the open descriptor. A file is emptied only after these
// checks pass, so a refused name leaves its target's bytes as they were.
// Every refusal names the file.
//
//   FileWriter log(folder + "Import_Log.txt");     // throws OpenForWritingError
//   log << "line\r\n";
//
//   std::string why;
//   std::FILE* f = OpenStdioForWriting(path, "wb", why);
//   if (!f) LogError(why);
#pragma once

#include <cstdio>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>

class OpenForWritingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class WriteMode {
    Truncate,  // written from the start, emptied first; created when missing
    Append,    // every write goes to the end; created when missing
    Update,    // read and written where the position is, contents kept; created when missing
};

// Opens `path` and returns its descriptor (close-on-exec; blocking). Throws
// OpenForWritingError naming the file when it is refused or cannot be opened.
int OpenForWriting(const std::string& path, WriteMode mode);
// The same without throwing: -1 and `error` saying why.
int TryOpenForWriting(const std::string& path, WriteMode mode, std::string& error);

// A stdio stream over such a descriptor. `mode` is fopen's: "w", "a", "r+",
// "w+" or "a+", with or without "b" (a "w" mode empties the file). nullptr
// and `error` saying why on failure.
std::FILE* OpenStdioForWriting(const std::string& path, const char* mode, std::string& error);

// Copies the bytes of `from` onto `to`, which is opened as above (created
// or emptied; a link or a second name at `to` is refused and left as it
// was). A new `to` takes the permissions of `from`. Throws
// OpenForWritingError or std::runtime_error naming the file.
void CopyFileContents(const std::string& from, const std::string& to);

// The write buffer of a descriptor: 64 KiB handed to it at a time. It does
// not own the descriptor.
class DescriptorWriteBuffer : public std::streambuf {
public:
    DescriptorWriteBuffer();
    ~DescriptorWriteBuffer() override;
    void Attach(int fd);
    // Writes what is buffered; the descriptor is no longer used.
    bool Detach();
    int Descriptor() const { return m_fd; }
    bool Failed() const { return m_failed; }
    // Why the last write failed ("" when none did).
    const std::string& FailureText() const { return m_why; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;

private:
    bool Drain();
    bool WriteOut(const char* data, std::size_t size);

    int m_fd = -1;
    bool m_failed = false;
    std::string m_why;
    std::unique_ptr<char[]> m_data;
};

// An output stream over a file opened as above: the std::ofstream of this
// system's files. A write that fails sets badbit; close reports a failed
// flush or close the same way.
class FileWriter : public std::ostream {
public:
    FileWriter();
    // Opens at once; throws OpenForWritingError.
    explicit FileWriter(const std::string& path, WriteMode mode = WriteMode::Truncate);
    ~FileWriter() override;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Closes what was open, then opens `path`; throws OpenForWritingError.
    void open(const std::string& path, WriteMode mode = WriteMode::Truncate);
    // The same without throwing: false and `error` saying why.
    bool TryOpen(const std::string& path, WriteMode mode, std::string& error);
    bool is_open() const { return m_buffer.Descriptor() >= 0; }
    // Flushes and closes; false (and badbit) when either failed.
    bool close();
    const std::string& Path() const { return m_path; }

private:
    DescriptorWriteBuffer m_buffer;
    std::string m_path;
};
