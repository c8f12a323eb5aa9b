/*
 * Cuts paths and labelled text apart, builds number masks, checks form input and tells the user
 * when no program opened a written file. The text routines work from their arguments alone. The
 * open routines meet in ShowWrittenFile, which waits briefly for the opener and passes a failure
 * either to the caller's prompt or to one shared notice callback. That callback must be set
 * through SetWrittenFileNotices before OpenInNotepad can show anything. Failures that come after
 * the wait are collected by calling LateWrittenFileMessages.
 */
#include "app/core/shell/PublicText.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/core/shell/ChildProcess.h"
#include "app/prompt/Prompt.h"
#include "common/TextCase.h"

namespace tq::app {

std::string GetFilePath(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string GetFileName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Expects a bare file name: a dot in a folder name counts too, so "a.b/c" gives "b/c".
std::string GetFileExtension(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(dot + 1);
}

std::string RemoveNullChars(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\0') out.push_back(c);
    return out;
}

// The caller's string is changed as well: " Name : 5 " becomes "Name : 5" and the result is
// "Name". GetTextAfterColon gives " 5" for the same input, keeping the blank after the colon.
std::string GetTextBeforeColon(std::string& text) {
    text = std::string(TrimBlanks(text));
    const auto colon = text.find(':');
    if (colon == std::string::npos) return text;
    return std::string(TrimBlanks(text.substr(0, colon)));
}

std::string GetTextAfterColon(std::string& text) {
    text = std::string(TrimBlanks(text));
    const auto colon = text.find(':');
    if (colon == std::string::npos) return text;
    return text.substr(colon + 1);
}

std::vector<std::string> SplitText(const std::string& text, char delimiter) {
    // Starting with one piece means back() is valid from the first character and empty pieces
    // survive: "a,,b" gives "a", "" and "b".
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == delimiter) pieces.emplace_back();
        else pieces.back().push_back(c);
    }
    return pieces;
}

std::string BoolToYesNo(bool flag) { return flag ? "Yes" : "No"; }

bool IsYes(const std::string& text) { return text.size() == 3 && EqualsNoCase(text, "YES"); }

// A minus sign counts as a character, so -12 gives "000".
std::string GetZeroMask(long number) { return std::string(std::to_string(number).size(), '0'); }

std::string GetNumberMask(float value) {
    const long whole = static_cast<long>(std::nearbyint(static_cast<double>(value)));  // half to even
    const std::size_t length = std::to_string(whole).size();
    std::string mask;
    for (std::size_t i = 1; i <= length; ++i) {
        mask.push_back('0');
        // Shifting by length % 3 puts the short group first. For 1234.5 the value rounds to 1234,
        // length 4: i = 1 gives shifted 0 and a comma, i = 4 gives 3 but is the last digit, so the
        // mask is "0,000.00".
        const long shifted = static_cast<long>(i) - static_cast<long>(length % 3);
        if (shifted % 3 == 0 && i < length) mask.push_back(',');
    }
    return mask + ".00";
}

// When the two are equal or either is NaN the comparison is false and a is returned.
double GetMax(double a, double b) { return b > a ? b : a; }

// A last line without a line break still counts: "a\nb" and "a\nb\n" both give 2, and an empty
// file gives 0.
long CountFileLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("File not found: " + path);
    long count = 0;
    std::string line;
    while (std::getline(in, line)) ++count;
    return count;
}

bool IsFileOpen(const std::string&) { return false; }

namespace {

// Built on first use, so it can be set or read at any point of program start.
// SetWrittenFileNotices and ShowWrittenFile share this one object.
WrittenFileNotices& Notices() {
    static WrittenFileNotices notices;
    return notices;
}

// The one routine behind OpenInExcel and OpenInNotepad.
void ShowWrittenFile(const std::string& path, Prompt* prompt) {
    // An opener still busy after this wait is watched and, if it fails,
    // reported later (LateWrittenFileMessages).
    constexpr int kWaitMs = 1500;
    const std::optional<std::string> problem = OpenWithDesktopWatched(path, kWaitMs);
    // Only a non-empty reason leads to a box; no value and an empty text both end here silently.
    if (!problem || problem->empty()) return;
    const std::string text = WrittenFileMessage(path, *problem);
    // The spreadsheet opener reports its failure as "Error Occured. Error ="
    // and the description; a log has no box of its own (the program's
    // notices show it).
    if (prompt) prompt->MessageBox("Error Occured. Error =" + text, MsgButtons::OK, MsgIcon::None);
    else if (Notices().message) Notices().message(text);
}

}  // namespace

std::string WrittenFileMessage(const std::string& path, const std::string& problem) {
    return "The file was written to\n" + path + "\nbut no program opened it: " + problem + ".";
}

// Replaces the whole set, so passing one without a message silences the notices again.
void SetWrittenFileNotices(WrittenFileNotices notices) { Notices() = std::move(notices); }

std::vector<std::string> LateWrittenFileMessages() {
    std::vector<std::string> out;
    for (const LateOpenProblem& p : TakeLateOpenProblems()) out.push_back(WrittenFileMessage(p.path, p.problem));
    return out;
}

void OpenInNotepad(const std::string& path) { ShowWrittenFile(path, nullptr); }

void OpenInExcel(const std::string& path, Prompt& prompt) { ShowWrittenFile(path, &prompt); }

bool IsNumericText(const std::string& text) {
    const std::string t(TrimBlanks(text));
    if (t.empty()) return false;
    // Digits, signs, the point and an exponent only: strtod would also read
    // "inf", "nan" and hexadecimal, which are no numbers a field may hold.
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) return false;
    char* end = nullptr;
    std::strtod(t.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1e" and "1-2" leave a rest and fail,
    // and a lone "+" fails because nothing is read.
    return end == t.c_str() + t.size();
}

bool CheckNumeric(const std::string& text, Prompt& prompt) {
    if (IsNumericText(text)) return true;
    prompt.MessageBox("The field should be numeric !", MsgButtons::OK, MsgIcon::Information);
    return false;
}

bool CheckPositive(const std::string& text, Prompt& prompt) {
    if (!IsNumericText(text)) throw std::invalid_argument("Type mismatch: \"" + text + "\" is not a number");
    const float value = std::strtof(std::string(TrimBlanks(text)).c_str(), nullptr);
    // Zero passes, and so does "-0", because negative zero compares equal to zero.
    if (value >= 0.0f) return true;
    prompt.MessageBox("The field should be positive!", MsgButtons::OK, MsgIcon::Information);
    return false;
}

std::string FolderNameProblem(const std::string& name) {
    if (name.empty()) return "The name is empty.";
    if (name == "." || name == "..") return "The name \"" + name + "\" cannot be a folder name.";
    // The bytes are read as unsigned because with a signed char the bytes of non-ASCII letters
    // would be negative and fall under the control character test.
    for (unsigned char c : name) {
        if (c == '/') return "The name \"" + name + "\" holds \"/\", which a folder name cannot hold.";
        if (c < 0x20 || c == 0x7f) return "The name holds a control character, which a folder name cannot hold.";
    }
    return {};
}

std::string UnitTypeLetters(long long type) {
    switch (type) {
        case 1: return "TM";
        case 2: return "HY";
        case 3: return "PS";
        case 4: return "HR";
        case 5: return "ES";
        case 6: return "EV";
        case 8: return "CA";
        case 9: return "VB";
        // 7 has no letters and ends here like any unlisted number.
        default: return {};
    }
}

}  // namespace tq::app
