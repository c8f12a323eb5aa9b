// The one way the application writes a whole file.
//
// The bytes go to a uniquely named temporary file in the target's folder
// (created exclusively, never through a link) that replaces the target only
// when it is complete: readers see either the old contents or the new, and a
// failure leaves any earlier file as it was.
//
// An output whose name comes from a user, a macro or an exchange file is
// checked first (WriteOutputFile, OutputFile): the name holds no control
// character, the target (its links resolved) lies in an allowed folder, is
// not a folder, and is none of the files a case lives on: a database, its
// journal and its list of users ("<database>.users"), SimulationControl.txt, the engine's result, status and log files,
// the replay log, and any file held by a ProtectedFileScope (the running
// macro). Every refusal throws OutputFileError naming the file.
//
//   OutputFile out(path, {caseFolder});
//   out.Stream() << "a,b\r\n";
//   out.Commit();                  // without Commit the target is untouched
#pragma once

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class DescriptorWriteBuffer;

class OutputFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes a file the application names itself (no name check). Throws
// std::runtime_error naming the file on failure; the old file is then kept.
void ReplaceFileContents(const std::string& path, std::string_view contents);

// True when the text holds a NUL or another control character (below 0x20,
// or DEL).
bool HasControlCharacter(std::string_view text);
// A name that may be one file of a folder: not empty, not "." or "..", no
// "..", no '/', '\\' or ':', no leading '-', no control character.
bool IsSafeFileNamePart(std::string_view name);
// The text with its control characters shown as "\xNN", for messages.
std::string ShownFileName(std::string_view text);
// True when both paths name the same file (also through links or "..").
bool IsSameFile(const std::string& a, const std::string& b);
// True when the file name (its last component) is one of the files a case
// lives on, or the resolved path is held by a ProtectedFileScope.
bool IsProtectedCaseFile(const std::string& path);

// Holds a file as protected while it lives (the macro a replay reads).
class ProtectedFileScope {
public:
    explicit ProtectedFileScope(const std::string& path);
    ~ProtectedFileScope();
    ProtectedFileScope(const ProtectedFileScope&) = delete;
    ProtectedFileScope& operator=(const ProtectedFileScope&) = delete;

private:
    std::string m_path;
};

// Why `path` may not be written as an output, or "" when it may. The
// target's folder must exist; `allowedFolders` empty allows the target's own
// folder (a path the user chose in a save dialog).
std::string OutputPathProblem(const std::string& path, const std::vector<std::string>& allowedFolders = {});
// Throws OutputFileError with OutputPathProblem's text.
void CheckOutputPath(const std::string& path, const std::vector<std::string>& allowedFolders = {});

// An output file written as a stream. The constructor checks the target and
// creates the temporary file; Commit puts it into place. Destroyed without
// Commit (or after Discard) it removes the temporary file.
class OutputFile {
public:
    explicit OutputFile(const std::string& path, const std::vector<std::string>& allowedFolders = {});
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& Stream();
    // Writes the rest, closes the temporary file and keeps it under its
    // temporary name; Commit then only renames.
    void Finish();
    // Finish (when not done) and replace the target.
    void Commit();
    void Discard() noexcept;
    const std::string& Path() const { return m_path; }
    const std::string& TemporaryPath() const { return m_temp; }

private:
    friend void ReplaceFileContents(const std::string& path, std::string_view contents);
    enum OwnFile { kOwnFile };
    // A file the application names itself: no check against the case's files.
    OutputFile(const std::string& path, OwnFile);
    void Open();

    std::string m_path, m_temp;
    std::unique_ptr<DescriptorWriteBuffer> m_buffer;
    std::unique_ptr<std::ostream> m_stream;
    bool m_finished = false;
};

// A checked output written at once.
void WriteOutputFile(const std::string& path, std::string_view contents,
                     const std::vector<std::string>& allowedFolders = {});

// The files of a change that also writes database rows: each file is written
// under its temporary name first; after the rows are committed, Commit puts
// them all into place. Destroyed before Commit it removes the temporary files.
class StagedOutputFiles {
public:
    // Checks and writes one file; throws OutputFileError / runtime_error.
    void Add(const std::string& path, std::string_view contents, const std::vector<std::string>& allowedFolders);
    void Commit();
    void Discard() noexcept { m_files.clear(); }
    bool Empty() const { return m_files.empty(); }

private:
    std::vector<std::unique_ptr<OutputFile>> m_files;
};
