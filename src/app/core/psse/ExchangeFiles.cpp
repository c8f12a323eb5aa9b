#include "app/core/psse/ExchangeFiles.h"

#include <filesystem>

#include "app/core/psse/ExchangeHost.h"
#include "common/CaseLock.h"
#include "common/db/Connection.h"

namespace tq::exchange {

std::string ExchangeContext::CaseFile(const std::string& name) const {
    if (caseFolder.empty()) return name;
    return caseFolder + "/" + name;
}

void TextWriter::Create(const std::string& path) {
    Close();
    m_path = path;
    std::string error;
    if (!m_out.TryOpen(path, WriteMode::Truncate, error)) throw ImportError(error);
}

void TextWriter::CreateOutput(const std::string& path) {
    Close();
    m_path = path;
    m_output = std::make_unique<OutputFile>(path);
}

void TextWriter::WriteLine(const std::string& line) {
    std::ostream* out = m_output ? &m_output->Stream() : m_out.is_open() ? &m_out : nullptr;
    if (!out) return;
    *out << line << "\r\n";
    if (!*out) throw ImportError("Cannot write to the file '" + m_path + "'.");
}

void TextWriter::Close() {
    if (m_out.is_open()) m_out.close();
    if (m_output) {
        const auto output = std::move(m_output);
        output->Commit();
    }
}

void TextWriter::Discard() noexcept {
    if (m_out.is_open()) m_out.close();
    m_output.reset();
}

std::string NormalizeRawRecord(const std::string& line, bool* quit) {
    std::string out;
    out.reserve(line.size());
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        const char c = line[i];
        if (c == '/') break;  // a comment to the end of the line
        if (c == '\t') {
            out += ' ';
            ++i;
            continue;
        }
        if (c != '\'' && c != '"') {
            out += c;
            ++i;
            continue;
        }
        // A quoted text: up to the quote that is not doubled.
        std::string text;
        std::size_t k = i + 1;
        bool closed = false;
        while (k < n) {
            if (line[k] == c) {
                if (k + 1 < n && line[k + 1] == c) {
                    text += c;
                    k += 2;
                    continue;
                }
                closed = true;
                break;
            }
            text += line[k++];
        }
        if (!closed) {
            // No closing quote: the rest stays as it is.
            out.append(line, i, std::string::npos);
            i = n;
            break;
        }
        char quote = '\'';
        if (text.find('\'') != std::string::npos) quote = text.find('"') == std::string::npos ? '"' : '\'';
        out += quote;
        out += text;
        out += quote;
        i = k + 1;
    }
    if (quit != nullptr) {
        const std::size_t first = out.find_first_not_of(' ');
        if (first != std::string::npos && (out[first] == 'Q' || out[first] == 'q')) {
            const std::size_t after = first + 1;
            *quit = after == out.size() || out[after] == ' ' || out[after] == ',';
        }
    }
    return out;
}

void LineSource::Open(const std::string& path) {
    Close();
    m_path = path;
    m_lineNumber = 0;
    m_commentLines = 0;
    m_quit = false;
    m_in.open(path, std::ios::binary);
    if (!m_in) throw ImportError("Cannot open the file '" + path + "'.");
}

void LineSource::CreateBackup(const std::string& path) { m_backup.Create(path); }

void LineSource::Close() {
    if (m_in.is_open()) m_in.close();
    m_backup.Close();
}

bool LineSource::AtEnd() { return !m_in.is_open() || m_in.peek() == std::char_traits<char>::eof(); }

std::string LineSource::ReadLine() {
    if (m_quit) return m_last = "0";
    // A loop, not a call per skipped line: a file of many comment lines must
    // not use up the stack.
    for (;;) {
        ++m_lineNumber;
        if (AtEnd()) throw ImportError("Input past end of file");
        std::string line;
        std::getline(m_in, line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        m_backup.WriteLine(line);
        // Lines of "@!" comments before the case identification line are passed over.
        const std::int64_t recordLine = m_lineNumber - m_commentLines;
        if (m_raw && recordLine == 1) {
            const std::size_t first = line.find_first_not_of(" \t");
            if (first != std::string::npos && line.compare(first, 2, "@!") == 0) {
                ++m_commentLines;
                continue;
            }
        }
        if (!m_raw || recordLine == 2 || recordLine == 3) return m_last = line;
        bool quit = false;
        std::string record = NormalizeRawRecord(line, &quit);
        // The case identification lines come first: Q ends the data after them.
        if (quit && recordLine > 3) {
            m_quit = true;
            return m_last = "0";
        }
        // A line that holds nothing but a comment is no record.
        if (recordLine > 3 && record.find_first_not_of(' ') == std::string::npos &&
            line.find_first_not_of(" \t") != std::string::npos)
            continue;
        return m_last = record;
    }
}

std::string LineSource::Where() const { return m_path + ", line " + std::to_string(m_lineNumber) + ": "; }

void ImportLog::Warn(const std::string& line) {
    m_file.WriteLine(line);
    ++m_count;
}

void ImportLog::Error(const std::string& line) {
    Warn(line);
    if (m_errors++ == 0) m_firstError = line;
}

namespace {

// Holds the case for a change: a case a running study or another program
// holds is refused, and no study starts on it until the change ends.
CaseHold HoldFor(const ExchangeContext& context) {
    CaseHold hold;
    std::string refusal;
    if (!hold.TakeIfThere(context.db.Path(), "TQ changing the case", "The change of the case", refusal))
        throw ImportError(refusal);
    return hold;
}

// Throws when a staged file could not replace `path` (a folder stands there).
void CheckPlaceable(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec)))
        throw ImportError("Cannot write the file '" + path + "': a folder has its name.");
}

}  // namespace

CaseChange::CaseChange(const ExchangeContext& context)
    : m_context(context), m_hold(HoldFor(context)), m_transaction(std::make_unique<db::Transaction>(context.db)) {}

CaseChange::~CaseChange() { Rollback(); }

std::string CaseChange::Stage(const std::string& name) {
    CheckPlaceable(m_context.CaseFile(name));
    bool known = false;
    for (const auto& n : m_names) known = known || n == name;
    if (!known) m_names.push_back(name);
    return m_context.CaseFile(StagedName(name));
}

void CaseChange::Commit() {
    if (!m_transaction) return;
    // Every file must be able to take its place before the rows are kept.
    for (const auto& name : m_names) CheckPlaceable(m_context.CaseFile(name));
    m_transaction->Commit();
    m_transaction.reset();
    m_committed = true;
    std::string failed, why;
    for (const auto& name : m_names) {
        const std::string staged = m_context.CaseFile(StagedName(name));
        std::error_code ec;
        if (!std::filesystem::exists(staged, ec)) continue;
        std::filesystem::rename(staged, m_context.CaseFile(name), ec);
        if (!ec) continue;
        // No staged copy stays behind; the file keeps what it held.
        std::error_code ignored;
        std::filesystem::remove(staged, ignored);
        if (failed.empty()) {
            failed = name;
            why = ec.message();
        }
    }
    m_names.clear();
    if (!failed.empty())
        throw ImportError("The case was changed, but the file '" + m_context.CaseFile(failed) +
                          "' could not be written (" + why + ").");
}

void CaseChange::Rollback() noexcept {
    if (m_transaction) {
        try {
            m_transaction->Rollback();
        } catch (...) {
            // Closing the connection rolls back what is still open.
        }
        m_transaction.reset();
    }
    for (const auto& name : m_names) {
        std::error_code ec;
        std::filesystem::remove(m_context.CaseFile(StagedName(name)), ec);
    }
    m_names.clear();
}

void ImportLog::Note(const std::string& line) { m_file.WriteLine(line); }

}  // namespace tq::exchange
