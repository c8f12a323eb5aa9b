// Files that the case database names (area load files, shape files, reserve
// shape files, hydro curve files, bid curve files): their names are relative
// to the case folder and must stay inside it.
//
//   std::string path, error;
//   if (!ResolveCaseFile(control.m_caseFolder, row.LoadFile, path, error)) LogError(error);
//   CaseTextFile file;
//   if (!file.Open(path)) LogError("Can't open file: " + path);
//   std::string line;
//   while (file.ReadLine(line)) ...
#pragma once

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>

#include "common/OpenForReading.h"

// Forms the full path of a file named in the case database: the case folder
// (which ends with a separator) followed by the name, with '\' taken as a
// separator too. An empty name gives the case folder itself (which no reader
// can open as a file). Returns false, with `error` naming the file, when the
// name is absolute (a leading separator or a drive letter) or has a ".."
// component; `path` is then the plain concatenation, for messages.
bool ResolveCaseFile(const std::string& caseFolder, std::string_view nameFromDatabase, std::string& path,
                     std::string& error);

// True when `path` names an existing regular file (not a directory, device or
// pipe); symbolic links count as what they point to.
bool IsRegularFile(const std::string& path);

// A text file read line by line; LF and CRLF line ends are read alike (the
// line end is never part of a line).
class CaseTextFile {
public:
    // Opens a regular file for reading (OpenForReading.h); false when it does
    // not exist, is not a regular file (a folder, a pipe) or cannot be read.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_stream.is_open(); }
    // Reads the next line without its line end; false at the end of the file.
    // With a line limit set, a read takes at most that many characters (a
    // line end counts as one) and a longer line goes on in the next read.
    bool ReadLine(std::string& line);
    // Characters a read takes at most; 0 (the default) reads lines whole.
    void SetLineLimit(std::size_t limit) { m_lineLimit = limit; }
    // Whether the text of the last read ended with its line end (false for a
    // read cut at the line limit and for a last line without a line end).
    bool LastLineEnded() const { return m_lastLineEnded; }
    // Back to the first line.
    void Rewind();
    // Number of the line last read (1 for the first line; 0 before any).
    int LineNumber() const { return m_lineNumber; }
    const std::string& Path() const { return m_path; }

private:
    FileReader m_stream;
    std::string m_path;
    int m_lineNumber = 0;
    std::size_t m_lineLimit = 0;
    bool m_lastLineEnded = true;
};
