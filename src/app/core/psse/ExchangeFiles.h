// The text files of an import: the source read line by line with a copy of
// every line in the backup file, and the warning log. Input lines may end in
// LF or CR LF; the backup and the log are written with CR LF.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/CaseLock.h"
#include "common/OpenForWriting.h"
#include "common/ReplaceFile.h"

namespace tq::db {
class Connection;
class Transaction;
}  // namespace tq::db

namespace tq::exchange {

struct ExchangeContext;

// An error that ends a section reader or an import. The message is the
// description that follows the reader's prefix ("ImportPSSERAW: " ...).
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure already shown to the user: whoever catches it says no more.
class ReportedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An error in one field of a record: the message of the run names the field
// and the line it stands on (line 0: the line read last).
class FieldError : public ImportError {
public:
    FieldError(int field, const std::string& what, std::int64_t line = 0)
        : ImportError(what), m_field(field), m_line(line) {}
    int FieldIndex() const { return m_field; }
    std::int64_t Line() const { return m_line; }

private:
    int m_field;
    std::int64_t m_line;
};

// A text file written line by line with CR LF line ends.
class TextWriter {
public:
    TextWriter() = default;
    // Creates (or truncates) a file the run names itself (a log, a backup);
    // throws ImportError naming it on failure.
    void Create(const std::string& path);
    // An export's target (a checked output): written under a temporary name
    // that Close puts into place; Discard (or an error) keeps the earlier file.
    // Throws OutputFileError for a target that may not be written.
    void CreateOutput(const std::string& path);
    void WriteLine(const std::string& line);
    void Close();
    void Discard() noexcept;
    bool IsOpen() const { return m_out.is_open() || m_output != nullptr; }
    const std::string& Path() const { return m_path; }

private:
    FileWriter m_out;
    std::unique_ptr<OutputFile> m_output;
    std::string m_path;
};

// One record of a PSS/E RAW file in the form the free-format tokenizer reads
// (NetworkDataExIm::ParseRecordFields), by the RAW format's own rules:
//  - inside single (or double) quotes two quotes stand for one, and commas,
//    slashes and blanks are text; a quoted text that holds the quote is given
//    back in the other quotes ('1'' DROP' becomes "1' DROP");
//  - outside quotes a '/' starts a comment (dropped) and a tab separates
//    like a blank.
// quit (when given) is set when the record's first field is Q, the format's
// end of the data.
std::string NormalizeRawRecord(const std::string& line, bool* quit = nullptr);

// The source of an import and its backup copy.
class LineSource {
public:
    LineSource() = default;
    // Opens the source; throws ImportError naming the file when it cannot.
    void Open(const std::string& path);
    // Creates the backup copy (every line read goes there, CR LF).
    void CreateBackup(const std::string& path);
    // RAW records: lines of "@!" comments before the case identification
    // line are passed over (they count as lines of the file); every line but
    // the two after the identification line (the case heading's free text) is
    // given back through NormalizeRawRecord; from a record
    // after them whose first field is Q on, every read gives "0" (the end
    // line of each section left) and the file is not read further.
    void SetRawRecords(bool on) { m_raw = on; }
    bool QuitSeen() const { return m_quit; }
    void Close();

    bool AtEnd();
    // The next line without its line end, copied to the backup. Reading past
    // the end throws ImportError "Input past end of file".
    std::string ReadLine();

    const std::string& Path() const { return m_path; }
    // Number of the line read last (1-based; 0 before the first).
    std::int64_t LineNumber() const { return m_lineNumber; }
    // "<file>, line <n>: " for messages.
    std::string Where() const;
    // The line read last as it was given back.
    const std::string& LastLine() const { return m_last; }

private:
    std::ifstream m_in;
    TextWriter m_backup;
    std::string m_path;
    std::int64_t m_lineNumber = 0;
    std::int64_t m_commentLines = 0;  // "@!" lines before the identification line
    bool m_raw = false;
    bool m_quit = false;
    std::string m_last;
};

// The warning log of an import and its count.
class ImportLog {
public:
    void Create(const std::string& path) { m_file.Create(path); m_count = 0; m_errors = 0; m_firstError.clear(); }
    void Close() { m_file.Close(); }
    // A counted warning.
    void Warn(const std::string& line);
    // An error a section handled itself (counted as a warning, too): the run
    // goes on to report what else is wrong, but its changes are not kept.
    void Error(const std::string& line);
    int ErrorCount() const { return m_errors; }
    const std::string& FirstError() const { return m_firstError; }
    // A line that is not a warning (notes for the user, blank lines).
    void Note(const std::string& line);
    int Count() const { return m_count; }

private:
    TextWriter m_file;
    int m_count = 0;
    int m_errors = 0;
    std::string m_firstError;
};

// One change of a case by an import, a re-read or an update: a transaction of
// the case connection and the files the run writes into the case folder. The
// files are written under temporary names beside their own and moved into
// place only after the transaction committed; a change that is rolled back (or
// destroyed without Commit) leaves the database and the folder's files as
// they were. Inside a transaction of the caller the change is a level of it:
// its files move into place when this level commits.
//
// A case that a running study or another program holds (common/CaseLock.h)
// is not changed: the constructor throws ImportError naming the holder.
// Otherwise the change holds the case until it ends, so no study starts on
// it meanwhile. A file whose name cannot take the new file (a folder stands
// there) is refused when it is staged and again before the commit, so the
// case is never changed without its files.
class CaseChange {
public:
    explicit CaseChange(const ExchangeContext& context);
    ~CaseChange();
    CaseChange(const CaseChange&) = delete;
    CaseChange& operator=(const CaseChange&) = delete;

    // The temporary path the run writes the case file name to.
    std::string Stage(const std::string& name);
    // Checks that every staged file can take its place, commits the
    // transaction, then moves the staged files into place. Throws ImportError
    // naming a file that cannot be placed: before the commit (nothing was
    // changed), or, when a file still failed to move after it, with
    // Committed() true (its staged copy is removed).
    void Commit();
    // Undoes the database changes and removes the staged files.
    void Rollback() noexcept;
    bool IsOpen() const { return m_transaction != nullptr; }
    // True once the transaction committed: the case was changed.
    bool Committed() const { return m_committed; }

    // The temporary name of a staged case file.
    static std::string StagedName(const std::string& name) { return name + ".partial"; }

private:
    const ExchangeContext& m_context;
    CaseHold m_hold;  // from before the transaction begins to after it ends
    std::unique_ptr<db::Transaction> m_transaction;
    std::vector<std::string> m_names;
    bool m_committed = false;
};

}  // namespace tq::exchange
