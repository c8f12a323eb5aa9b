// The one way an input read at a name the system knows is opened: the
// control, status and result files of a case (SimulationControl.txt,
// TQStatus*.txt, BusAngle.bin, GSF.bin, Hourly*.bin ...), the exchange files
// of the outside programs and the files a case names. The counterpart of
// OpenForWriting.h.
//
// The name is opened without waiting (a pipe opened for reading would wait
// for a writer for ever) and the open descriptor must be a regular file;
// anything else (a folder, a pipe, a device, a socket) is refused before a
// byte is read, and the refusal names the file. A link is followed: what it
// leads to must be a regular file.
//
//   FileReader in(folder + "TQStatus.txt");   // like std::ifstream, binary
//   if (!in) LogError(in.Error());
//
//   std::string why;
//   const int fd = TryOpenForReading(path, why);   // -1 and why on failure
#pragma once

#include <cstdio>
#include <istream>
#include <memory>
#include <stdexcept>
#include <streambuf>
#include <string>

class OpenForReadingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens `path` read-only (close-on-exec, blocking once checked) and returns
// its descriptor; -1 with `error` naming the file and why when it is not a
// regular file or cannot be opened.
int TryOpenForReading(const std::string& path, std::string& error);
// The same, throwing OpenForReadingError.
int OpenForReading(const std::string& path);
// A stdio stream ("rb") over such a descriptor; nullptr and `error` on failure.
std::FILE* OpenStdioForReading(const std::string& path, std::string& error);
// The same for a reader that says itself what is missing.
std::FILE* OpenStdioForReading(const std::string& path);

// The input stream of such a file, in binary mode: the std::ifstream of
// the system's inputs (seekg, tellg and getline as there). A name that is
// refused or cannot be opened leaves the stream failed (`!in`), with Error()
// saying why.
class FileReader : public std::istream {
public:
    FileReader();
    explicit FileReader(const std::string& path);
    ~FileReader() override;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Closes what was open, then opens `path`; false and `error` on failure.
    bool TryOpen(const std::string& path, std::string& error);
    // The same without the text: false (and failbit) on failure.
    bool open(const std::string& path);
    bool is_open() const { return m_buffer != nullptr; }
    void close();
    // Why the last open failed ("" after a successful one).
    const std::string& Error() const { return m_error; }
    const std::string& Path() const { return m_path; }

private:
    std::unique_ptr<std::streambuf> m_buffer;
    std::string m_path;
    std::string m_error;
};
