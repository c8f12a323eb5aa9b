// Text, path and file routines the forms of every subsystem use. Paths use
// "/" as the folder separator.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tq::app {

class Prompt;

// The text up to and including the last "/"; "" when there is none.
std::string GetFilePath(const std::string& path);
// The text after the last "/"; the whole text when there is none.
std::string GetFileName(const std::string& path);
// The text after the last "."; the whole text when there is none.
std::string GetFileExtension(const std::string& fileName);
std::string RemoveNullChars(const std::string& text);
// Trims text itself of blanks, then gives the trimmed part before the first
// ":" (the whole trimmed text without one).
std::string GetTextBeforeColon(std::string& text);
// Trims text itself, then gives the part after the first ":" (not trimmed
// again), or the whole trimmed text without one.
std::string GetTextAfterColon(std::string& text);
// n delimiters give n + 1 pieces; an empty text gives one empty piece.
std::vector<std::string> SplitText(const std::string& text, char delimiter);
std::string BoolToYesNo(bool flag);
// True when the text in upper case is "YES" (no trimming).
bool IsYes(const std::string& text);
// As many "0" as the decimal text of number has characters.
std::string GetZeroMask(long number);
// "0" per digit of the value rounded half to even, grouped by "," in threes
// from the right, then ".00".
std::string GetNumberMask(float value);
double GetMax(double a, double b);
// Lines of a text file; throws std::runtime_error naming a missing file.
long CountFileLines(const std::string& path);
// Whether another program holds the file open. No platform here reports
// sharing violations, so this is false.
bool IsFileOpen(const std::string& path);
// Showing a file just written (an export, a report, a log) in the
// desktop's program for it. When no program opens the file, a box says
// where it was written and why it was not opened (the write itself
// succeeded, so this is no error). OpenInExcel shows that box through its
// prompt; OpenInNotepad, whose callers have none, through the notices.
void OpenInNotepad(const std::string& path);
void OpenInExcel(const std::string& path, Prompt& prompt);
// "The file was written to\n<path>\nbut no program opened it: <problem>."
std::string WrittenFileMessage(const std::string& path, const std::string& problem);
// How the program tells the user about a written file no program opened:
// `message` shows a box (on the window's thread). Unset, nothing is shown
// but the prompt's box. Set once at start.
struct WrittenFileNotices {
    std::function<void(const std::string&)> message;
};
void SetWrittenFileNotices(WrittenFileNotices notices);
// The boxes owed for openers that failed only after the routines above
// stopped waiting for them (the window asks now and then).
std::vector<std::string> LateWrittenFileMessages();
// Field checks: true when the trimmed text is numeric (positive: read as a
// number, at least 0). Otherwise the information box "The field should be
// numeric !" / "The field should be positive!" and false; the form selects
// the field's text and gives it the focus. CheckPositive of a non-numeric
// text throws std::invalid_argument, as callers check numeric first.
bool CheckNumeric(const std::string& text, Prompt& prompt);
bool CheckPositive(const std::string& text, Prompt& prompt);
// True when the trimmed text reads fully as a number.
bool IsNumericText(const std::string& text);

// A name that becomes a folder (workspace, project, case): refused when
// empty, "." or "..", or holding "/" or a control character. Gives the reason
// ("" when the name is fine).
std::string FolderNameProblem(const std::string& name);

// The two letters of a unit type (Generator.Type): 1 "TM", 2 "HY", 3 "PS",
// 4 "HR", 5 "ES", 6 "EV", 8 "CA", 9 "VB"; "" for any other.
std::string UnitTypeLetters(long long type);

}  // namespace tq::app
