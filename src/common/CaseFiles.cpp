/*
 * Turns file names from the case database into paths under the case folder, tells regular files
 * from other entries, and reads text files line by line. Between reads the reader keeps the line
 * number and whether the last text reached its line end, so a line cut by the limit keeps one
 * number. Opening and rewinding reset both.
 */
#include "common/CaseFiles.h"

#include <sys/stat.h>

#include <cctype>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool ResolveCaseFile(const std::string& caseFolder, std::string_view nameFromDatabase, std::string& path,
                     std::string& error) {
    error.clear();
    path = caseFolder;
    path.append(nameFromDatabase);

    const std::string_view name = nameFromDatabase;
    // The cast keeps isalpha defined for bytes above 127. A drive prefix without a separator, such
    // as C:x, counts too.
    const bool driveLetter = name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
    if ((!name.empty() && IsSeparator(name[0])) || driveLetter) {
        error = "File name is not inside the case folder (absolute path refused): " + std::string(name);
        return false;
    }
    // Walk the components; ".." anywhere is refused.
    std::string relative;
    relative.reserve(name.size());
    size_t start = 0;
    // An empty name or a trailing separator gives one last empty part; start then passes the size
    // and ends the loop.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            error = "File name is not inside the case folder ('..' refused): " + std::string(name);
            return false;
        }
        relative.append(part);
        if (end < name.size()) relative.push_back('/');
        start = end + 1;
    }
    path = caseFolder + relative;
    return true;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
    return S_ISREG(info.st_mode);
}

bool CaseTextFile::Open(const std::string& path) {
    Close();
    m_path = path;
    // The line limit is not reset here, so it carries over to the next file.
    m_lineNumber = 0;
    m_lastLineEnded = true;
    return m_stream.open(path);
}

void CaseTextFile::Close() {
    m_stream.close();
}

bool CaseTextFile::ReadLine(std::string& line) {
    if (!m_stream.is_open()) return false;
    if (m_lineLimit == 0) {
        if (!std::getline(m_stream, line)) return false;
        m_lastLineEnded = !m_stream.eof();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++m_lineNumber;
        return true;
    }
    // A piece of at most m_lineLimit characters; a CR before the LF is not
    // counted, as a text-mode read drops it.
    line.clear();
    bool ended = false;
    bool any = false;
    while (line.size() < m_lineLimit) {
        const int c = m_stream.get();
        if (c == std::char_traits<char>::eof()) break;
        any = true;
        if (c == '\r' && m_stream.peek() == '\n') continue;
        if (c == '\n') {
            ended = true;
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    if (!any) return false;
    // A piece that goes on from a cut one belongs to the same line.
    if (m_lastLineEnded) ++m_lineNumber;
    m_lastLineEnded = ended;
    return true;
}

void CaseTextFile::Rewind() {
    if (!m_stream.is_open()) return;
    // A read that met the end leaves the stream failed, and seekg does nothing until that is
    // cleared.
    m_stream.clear();
    m_stream.seekg(0);
    m_lineNumber = 0;
    m_lastLineEnded = true;
}
