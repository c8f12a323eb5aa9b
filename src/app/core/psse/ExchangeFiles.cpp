#include "app/core/psse/ExchangeFiles.h"

#include <filesystem>

#include "app/core/psse/ExchangeHost.h"

namespace tq::exchange {

std::string ExchangeContext::CaseFile(const std::string& name) const {
    if (caseFolder.empty()) return name;
    return caseFolder + "/" + name;
}

bool IsSameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) return true;
    const auto ca = std::filesystem::weakly_canonical(a, ec);
    if (ec) return false;
    const auto cb = std::filesystem::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

void TextWriter::Create(const std::string& path) {
    Close();
    m_path = path;
    m_out.open(path, std::ios::binary | std::ios::trunc);
    if (!m_out) throw ImportError("Cannot create the file '" + path + "'.");
}

void TextWriter::WriteLine(const std::string& line) {
    if (!m_out.is_open()) return;
    m_out << line << "\r\n";
    if (!m_out) throw ImportError("Cannot write to the file '" + m_path + "'.");
}

void TextWriter::Close() {
    if (m_out.is_open()) m_out.close();
}

void LineSource::Open(const std::string& path) {
    Close();
    m_path = path;
    m_lineNumber = 0;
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
    ++m_lineNumber;
    if (AtEnd()) throw ImportError("Input past end of file");
    std::string line;
    std::getline(m_in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    m_backup.WriteLine(line);
    return line;
}

std::string LineSource::Where() const { return m_path + ", line " + std::to_string(m_lineNumber) + ": "; }

void ImportLog::Warn(const std::string& line) {
    m_file.WriteLine(line);
    ++m_count;
}

void ImportLog::Note(const std::string& line) { m_file.WriteLine(line); }

}  // namespace tq::exchange
