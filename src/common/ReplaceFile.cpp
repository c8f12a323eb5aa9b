/*
 * Writes whole files by filling a temporary file beside the target and renaming it into place. A
 * path from outside goes first through OutputPathProblem, which resolves its links and returns
 * either a reason for refusal or an empty text. OutputFile then runs Open, Stream, Finish and
 * Commit in that order, and whatever is not committed is removed by Discard. StagedOutputFiles
 * splits the sequence, finishing each file early and renaming them all later. The list of
 * protected paths is shared by the whole process and guarded by one mutex.
 */
#include "common/ReplaceFile.h"

#include "common/OpenForWriting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <streambuf>

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool EndsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Bytes of 0x80 and above pass unchanged, so UTF-8 names stay readable; a line feed, 0x0A, becomes
// the four characters \x0A.
std::string ShownFileName(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned, since a negative char would pass the < 0x20 test and index before the
    // start of hex.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

std::string Shown(std::string_view text) { return ShownFileName(text); }

// Held for every use of the list below, because scopes may begin and end on one thread while
// another checks a path.
std::mutex g_protectedMutex;
std::vector<std::string>& ProtectedPaths() {
    static std::vector<std::string> paths;
    return paths;
}

// The path with its links resolved; a target that does not exist yet keeps
// its last component under its resolved folder.
fs::path Resolved(const fs::path& path, std::error_code& ec) {
    ec.clear();
    // Made absolute first, because weakly_canonical can return a relative path when no part of it
    // exists.
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return {};
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    if (ec) return {};
    return resolved;
}

// Compares whole path components, not characters, so /data/case2/a.csv is not inside /data/case.
// The folder itself is not inside either, as a component must be left over. Both paths have to be
// resolved beforehand.
bool Inside(const fs::path& file, const fs::path& folder) {
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (d->empty()) continue;  // a trailing separator
        if (f == file.end() || *f != *d) return false;
    }
    return f != file.end();
}

}  // namespace

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

bool IsSafeFileNamePart(std::string_view name) {
    // The empty test comes first because front() on an empty view is undefined. Two dots are
    // refused anywhere, so "a..b" fails too.
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos || name.front() == '-') return false;
    if (name.find_first_of("/\\:") != std::string_view::npos) return false;
    return !HasControlCharacter(name);
}

// equivalent() compares the files themselves, so two hard links to one file match. It needs files
// that exist; otherwise the resolved spellings are compared.
bool IsSameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    const auto ca = fs::weakly_canonical(a, ec);
    if (ec) return false;
    const auto cb = fs::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

bool IsProtectedCaseFile(const std::string& path) {
    // Only the last component is tested, in lower case, so "Case.MDB" matches ".mdb". A link under
    // another name is not seen by these name tests; OutputPathProblem therefore also passes in the
    // resolved path.
    const std::string name = Lower(fs::path(path).filename().string());
    // A database, its journal files and the desktop's list of its users.
    for (const char* tail : {".mdb", ".mdb-journal", ".mdb-wal", ".mdb-shm", ".mdb.users", ".db", ".db-journal",
                             ".sqlite"})
        if (EndsWith(name, tail)) return true;
    // The engine's control, result, status and log files, and the replay log.
    if (EndsWith(name, ".bin") || name.starts_with("tqstatus")) return true;
    static const char* const kFixed[] = {"simulationcontrol.txt", "tarvolen_log.txt", "outputrecording_log.txt",
                                         "referencebuses.txt"};
    for (const char* fixed : kFixed)
        if (name == fixed) return true;
    std::error_code ec;
    // Resolved the same way as in ProtectedFileScope, so that both sides compare equal however the
    // path was written.
    const fs::path resolved = Resolved(path, ec);
    if (ec) return false;
    std::lock_guard lock(g_protectedMutex);
    for (const std::string& held : ProtectedPaths())
        if (resolved == fs::path(held)) return true;
    return false;
}

ProtectedFileScope::ProtectedFileScope(const std::string& path) {
    std::error_code ec;
    const fs::path resolved = Resolved(path, ec);
    // Keeps the exact text put on the list, because the destructor looks it up again by value.
    m_path = ec ? path : resolved.string();
    std::lock_guard lock(g_protectedMutex);
    ProtectedPaths().push_back(m_path);
}

ProtectedFileScope::~ProtectedFileScope() {
    std::lock_guard lock(g_protectedMutex);
    auto& paths = ProtectedPaths();
    // Removes one entry only: two scopes on the same file add it twice, and it stays protected
    // until both have ended.
    const auto it = std::find(paths.begin(), paths.end(), m_path);
    if (it != paths.end()) paths.erase(it);
}

// Tests the text of the name first and the disk afterwards. The first problem found is returned,
// so later tests can rely on the earlier ones.
std::string OutputPathProblem(const std::string& path, const std::vector<std::string>& allowedFolders) {
    const std::string shown = Shown(path);
    if (path.empty()) return "No output file is named.";
    if (HasControlCharacter(path)) return "The output file name \"" + shown + "\" holds a control character.";
    const fs::path target(path);
    if (!target.has_filename()) return "The output file \"" + shown + "\" names a folder, not a file.";
    const std::string name = target.filename().string();
    // has_filename() accepts "out/..", whose last component is "..", so these two names need their
    // own test.
    if (name == "." || name == "..") return "The output file \"" + shown + "\" names a folder, not a file.";
    std::error_code ec;
    const fs::path resolved = Resolved(target, ec);
    if (ec) return "The output file \"" + shown + "\" cannot be resolved: " + ec.message() + ".";
    if (!fs::is_directory(resolved.parent_path(), ec))
        return "The folder of the output file \"" + shown + "\" does not exist.";
    if (fs::is_directory(resolved, ec)) return "The output file \"" + shown + "\" is a folder.";
    // Both names count: "report.csv" linked to "case.mdb" is caught by the resolved name, and a
    // link itself called "case.mdb" by the given one.
    if (IsProtectedCaseFile(path) || IsProtectedCaseFile(resolved.string()))
        return "The output file \"" + shown + "\" is a file of the case and is not written over.";
    std::vector<std::string> folders = allowedFolders;
    // This is the folder as written, before the target's links are followed. If /out/a.csv is a
    // link to /other/b.csv, the resolved target is not inside /out and is refused.
    if (folders.empty()) folders.push_back(fs::absolute(target, ec).parent_path().string());
    for (const std::string& folder : folders) {
        // An allowed folder that cannot be resolved permits nothing, and the next one is tried.
        // Subfolders of an allowed folder are accepted as well.
        const fs::path allowed = Resolved(folder, ec);
        if (!ec && Inside(resolved, allowed)) return "";
    }
    return "The output file \"" + shown + "\" lies outside the folder " + (folders.size() == 1 ? folders[0] : "s " + [&] {
               std::string all;
               for (const auto& f : folders) all += (all.empty() ? "" : ", ") + f;
               return all;
           }()) + " it may be written to.";
}

void CheckOutputPath(const std::string& path, const std::vector<std::string>& allowedFolders) {
    const std::string problem = OutputPathProblem(path, allowedFolders);
    if (!problem.empty()) throw OutputFileError(problem);
}

OutputFile::OutputFile(const std::string& path, const std::vector<std::string>& allowedFolders) : m_path(path) {
    // Checked before Open, so a refused path leaves no temporary file behind.
    CheckOutputPath(path, allowedFolders);
    Open();
}

// The tag is private and reached through the friend ReplaceFileContents, so other callers get the
// checked constructor.
OutputFile::OutputFile(const std::string& path, OwnFile) : m_path(path) {
    if (HasControlCharacter(path))
        throw std::runtime_error("Cannot write \"" + Shown(path) + "\": the name holds a control character");
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw std::runtime_error("Cannot write \"" + path + "\": it is a folder");
    Open();
}

void OutputFile::Open() {
    const std::string& path = m_path;
    const fs::path target(path);
    // The temporary file shares the target's folder, and so its file system, which rename needs to
    // replace the target in one step.
    const fs::path folder = target.parent_path();
    std::string base = target.filename().string();
    // Leaves room for the added process id, counter and random number within the usual 255-byte
    // limit on a file name.
    if (base.size() > 120) base.resize(120);
    static std::atomic<unsigned> counter{0};
    // One engine for each thread, as std::mt19937 may not be shared without a lock; the counter is
    // atomic for the same reason.
    thread_local std::mt19937 random{std::random_device{}()};
    m_buffer = std::make_unique<DescriptorWriteBuffer>();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For /out/a.csv, process 41, counter 0 and random number 123456 this gives
        // /out/.a.csv.41-0-123456.tmp.
        const std::string temp = (folder / ("." + base + "." + std::to_string(::getpid()) + "-" +
                                            std::to_string(counter++) + "-" + std::to_string(random() % 1000000) +
                                            ".tmp"))
                                     .string();
        // O_EXCL makes creation fail with EEXIST when the name is taken, even by a link, so no
        // existing file is opened.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // A file written again keeps its permissions.
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::fchmod(fd, st.st_mode & 07777);
            // Set only once the file has been created here, so Discard cannot unlink a file that
            // belongs to someone else.
            m_temp = temp;
            m_buffer->Attach(fd);
            // The stream does not own its buffer; m_buffer is declared before m_stream and so
            // outlives it on destruction.
            m_stream = std::make_unique<std::ostream>(m_buffer.get());
            return;
        }
        // Only a name already taken is worth another try; a missing folder or a denied permission
        // would fail again.
        if (errno != EEXIST) break;
    }
    throw std::runtime_error("Cannot create a temporary file beside \"" + Shown(path) + "\": " + std::strerror(errno));
}

OutputFile::~OutputFile() { Discard(); }

std::ostream& OutputFile::Stream() { return *m_stream; }

void OutputFile::Finish() {
    if (m_finished) return;
    // Remembered here because the buffer gives up the descriptor without closing it.
    const int fd = m_buffer->Descriptor();
    if (fd < 0) throw std::runtime_error("Cannot write \"" + Shown(m_path) + "\": the file was discarded");
    m_stream->flush();
    const bool ok = *m_stream && m_buffer->Detach() && !m_buffer->Failed();
    std::string why = m_buffer->FailureText();
    const int closed = ::close(fd);
    // The text of a failed write is kept, as it is the earlier cause.
    if (closed != 0 && why.empty()) why = std::strerror(errno);
    if (!ok || closed != 0) {
        Discard();
        throw std::runtime_error("Cannot write \"" + Shown(m_path) + "\": " + why);
    }
    m_finished = true;
}

void OutputFile::Commit() {
    Finish();
    // An empty name means the file was discarded after Finish or has already been committed.
    if (m_temp.empty()) throw std::runtime_error("Cannot write \"" + Shown(m_path) + "\": the file was discarded");
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        // Saved before Discard, whose system calls may change errno.
        const std::string why = std::strerror(errno);
        Discard();
        throw std::runtime_error("Cannot write \"" + Shown(m_path) + "\": " + why);
    }
    // The name no longer belongs to this object, so the destructor must not unlink it.
    m_temp.clear();
}

void OutputFile::Discard() noexcept {
    if (m_buffer && m_buffer->Descriptor() >= 0) {
        const int fd = m_buffer->Descriptor();
        // The result is ignored because the file is about to be removed.
        m_buffer->Detach();
        ::close(fd);
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

void WriteOutputFile(const std::string& path, std::string_view contents,
                     const std::vector<std::string>& allowedFolders) {
    // If the write or Commit throws, the destructor of out removes the temporary file.
    OutputFile out(path, allowedFolders);
    out.Stream().write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.Commit();
}

void ReplaceFileContents(const std::string& path, std::string_view contents) {
    // The application's own files: no check of the name against the case's
    // files, the same replacement as the checked outputs.
    OutputFile file(path, OutputFile::kOwnFile);
    file.Stream().write(contents.data(), static_cast<std::streamsize>(contents.size()));
    file.Commit();
}

void StagedOutputFiles::Add(const std::string& path, std::string_view contents,
                            const std::vector<std::string>& allowedFolders) {
    auto file = std::make_unique<OutputFile>(path, allowedFolders);
    file->Stream().write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Write errors such as a full disk appear here, before the caller commits its database rows.
    // The file joins the list only after this succeeds; a failed one is removed with its local
    // pointer.
    file->Finish();
    m_files.push_back(std::move(file));
}

void StagedOutputFiles::Commit() {
    // Each file is already finished, so only its rename remains, in the order of adding. If one
    // throws, the earlier ones stay in place and the list is not cleared.
    for (auto& file : m_files) file->Commit();
    m_files.clear();
}
