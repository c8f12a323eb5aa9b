/*
 * Reads a semicolon-separated contingency report and writes a workbook comparing the violations of
 * two of its base cases. A read fills the violations, the diverged contingencies and the list of
 * distinct base cases; ticked runs parallel to that list, index for index, so the two must change
 * together. The tick handler allows at most two ticks, and the report takes them in list order as
 * its left and right side. Helpers throw with the place of the error, and the form's methods turn
 * that into a message box.
 */
#include "app/core/pslf/ComparePSLFCont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "app/core/psse/FieldValues.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/prompt/Prompt.h"
#include "common/OpenForReading.h"

namespace tq::exchange {

namespace {

using NetworkDataExIm::Trim;

// Compared with the whole trimmed second field, so this exact text decides whether a row is read
// as a diverged case or as a violation.
const char* kDiverged = "DIVERGE Excessive P/Q mismatch";

// Empty fields are kept, since the reader goes by position: "a;;b;" gives "a", "", "b" and "".
std::vector<std::string> SplitSemicolons(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = line.find(';', start);
        out.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// A number field; empty reads as 0 where allowed.
double Number(const std::string& text, bool emptyIsZero, int field, long line) {
    // The field number in the message is the caller's index into the split line and counts from 0,
    // so "field 3" is the fourth one.
    const std::string t = Trim(text);
    double v = 0;
    if (t.empty() && emptyIsZero) return 0;
    if (!TryParseNumber(t, v))
        throw std::runtime_error("line " + std::to_string(line) + ", field " + std::to_string(field) + ": '" + t +
                                 "' is not a number");
    return v;
}

std::string Fixed2(double v) {
    char buffer[64];
    // Figures go into the sheet as text, so that 5 shows as "5.00" and 103.456 as "103.46".
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

std::string DateText(const std::tm& t) {
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%A, %b %d %Y", &t);
    std::string text = buffer;
    // "mmm d": no leading zero on the day.
    const std::size_t comma = text.find(", ");
    // Counts from the comma: two characters for ", ", three for the month, one space, then the day
    // at +6. "Friday, Mar 05" becomes "Friday, Mar 5". This rests on month abbreviations of three
    // characters.
    if (comma != std::string::npos && text.size() > comma + 6 && text[comma + 6] == '0') text.erase(comma + 6, 1);
    return text;
}

// One line of the report. The pointers lead into the form's violations, which must not change
// while rows are in use. key is never null: it is the side that exists, or a when both do.
// difference is true only when both sides are set.
struct Row {
    const ContingencyViolation* key;
    const ContingencyViolation* a;  // nullptr: only in B
    const ContingencyViolation* b;  // nullptr: only in A
    bool difference;
};

}  // namespace

ComparePSLFContForm::ComparePSLFContForm(std::string caseFolder, app::Prompt& prompt)
    : m_caseFolder(std::move(caseFolder)), m_prompt(prompt) {}

void ComparePSLFContForm::Load() {
    fileName.clear();
    diffLimit = "3";
}

bool ComparePSLFContForm::AcceptsKey(char key) {
    // 8 is Backspace and 127 Delete, so the text stays editable. This filters single keys only;
    // two points can still be typed, which is why GenerateReport parses the limit itself.
    return (key >= '0' && key <= '9') || key == '.' || key == 8 || key == 127;
}

void ComparePSLFContForm::SelectFile() {
    try {
        const auto chosen = m_prompt.OpenFileDialog("File Selection", "txt(*.txt)|*.txt", m_caseFolder);
        // Cancelling leaves the file name and the lists of the last read as they were.
        if (!chosen) return;
        fileName = *chosen;
        baseCases.clear();
        ticked.clear();
        // The result is not needed here: a failed read has already shown its own message and
        // emptied the lists.
        ReadContingencyReport(fileName);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::string("ReadFile Error: ") + e.what());
    }
}

bool ComparePSLFContForm::ReadContingencyReport(const std::string& path) {
    violations.clear();
    diverged.clear();
    baseCases.clear();
    ticked.clear();
    // Collected locally and handed to baseCases only after the whole file was read, so a failed
    // read offers no cases to tick.
    std::vector<std::string> cases;
    Hourglass(true);
    try {
        FileReader in(path);
        if (!in) throw std::runtime_error("cannot open '" + path + "'");
        std::string line;
        long number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The first blank line ends the report; whatever follows it is not read.
            if (Trim(line).empty()) break;
            const std::vector<std::string> f = SplitSemicolons(line);
            // The base case is the fifteenth field, index 14, and every kind of row needs it.
            if (f.size() < 15)
                throw std::runtime_error(path + ", line " + std::to_string(number) + ": fewer than 15 fields");
            const std::string baseCase = Trim(f[14]);
            // Diverged rows are split off before any number is parsed; only their contingency and
            // base case are kept.
            if (Trim(f[1]) == kDiverged) {
                diverged.push_back({Trim(f[0]), baseCase});
            } else {
                ContingencyViolation v;
                v.contingency = Trim(f[0]);
                v.equipment = Trim(f[1]);
                v.rating = Trim(f[2]);
                v.loading = ToSingle(Number(f[3], false, 3, number));
                v.area = RoundToInt16(Number(f[4], false, 4, number));
                // The value is not kept. The call is there for its check: text that is not a
                // number fails the whole file, while an empty field passes. The loop over four
                // more fields below does the same.
                RoundToInt16(Number(f[5], true, 5, number));
                v.amps = ToSingle(Number(f[6], false, 6, number));
                v.mva = ToSingle(Number(f[7], false, 7, number));
                for (int k : {8, 11, 12, 13}) ToSingle(Number(f[static_cast<std::size_t>(k)], true, k, number));
                v.baseCase = baseCase;
                violations.push_back(std::move(v));
            }
            // Cases are listed in order of first appearance. One that only has diverged rows is
            // listed too; an empty name is not, which GenerateReport relies on.
            if (!baseCase.empty() && std::find(cases.begin(), cases.end(), baseCase) == cases.end())
                cases.push_back(baseCase);
        }
    } catch (const std::exception& e) {
        Hourglass(false);
        // Rows read before the error are dropped, so that no report can be made from part of a
        // file.
        violations.clear();
        diverged.clear();
        m_prompt.MessageBox(std::string("Reading File Error: ") + e.what());
        return false;
    }
    Hourglass(false);
    baseCases = cases;
    ticked.assign(baseCases.size(), false);
    return true;
}

void ComparePSLFContForm::CheckBaseCase(std::size_t index, bool checked) {
    if (index >= ticked.size()) return;
    ticked[index] = checked;
    // The new tick is already counted here. With 0 and 2 ticked, ticking 4 makes three, so the
    // message appears and 4 is cleared again. Nothing is returned, so a view has to reread ticked
    // to show this.
    if (std::count(ticked.begin(), ticked.end(), true) >= 3) {
        m_prompt.MessageBox("Only two cases can be selected to make comparison.", app::MsgButtons::OK,
                            app::MsgIcon::Exclamation);
        ticked[index] = false;
    }
}

bool ComparePSLFContForm::GenerateReport() {
    // The lower bound is taken first: one that is not a number is told
    // before the ticks are looked at.
    double limit = 0;
    if (!TryParseNumber(diffLimit, limit)) {
        m_prompt.MessageBox("Generate Report Error: '" + diffLimit + "' is not a number");
        return false;
    }
    std::string a, b;
    for (std::size_t k = 0; k < ticked.size(); ++k) {
        if (!ticked[k]) continue;
        // An empty a means that no tick was met yet, which works because listed names are never
        // empty. The first ticked case becomes a, the next b.
        if (a.empty()) a = baseCases[k];
        else b = baseCases[k];
    }
    if (a.empty() || b.empty()) {
        m_prompt.MessageBox("Please select two basecases to make the comparison.", app::MsgButtons::OK,
                            app::MsgIcon::Exclamation);
        return false;
    }
    Hourglass(true);
    try {
        std::vector<const ContingencyViolation*> va, vb;
        for (const auto& v : violations) {
            if (v.baseCase == a) va.push_back(&v);
            if (v.baseCase == b) vb.push_back(&v);
        }
        // Two violations match on equipment and contingency; rating and area play no part.
        auto same = [](const ContingencyViolation* x, const ContingencyViolation* y) {
            return x->equipment == y->equipment && x->contingency == y->contingency;
        };
        std::vector<Row> rows;
        // Each matching pair is tested, so two equal keys in a and one in b can give two rows.
        // With limit 3, loadings 104 and 101 are kept, while 103.5 and 101 are left out. Such a
        // close pair does not come back as a one-sided row either, since the next two loops test
        // the match alone.
        for (const auto* x : va)
            for (const auto* y : vb)
                if (same(x, y) && std::fabs(x->loading - y->loading) >= limit) rows.push_back({x, x, y, true});
        for (const auto* x : va)
            if (std::none_of(vb.begin(), vb.end(), [&](const auto* y) { return same(x, y); }))
                rows.push_back({x, x, nullptr, false});
        for (const auto* y : vb)
            if (std::none_of(va.begin(), va.end(), [&](const auto* x) { return same(x, y); }))
                rows.push_back({y, nullptr, y, false});
        // Areas keep the order in which the rows first name them and are not sorted, so areas with
        // paired rows come first.
        std::vector<std::int16_t> areas;
        for (const Row& r : rows)
            if (std::find(areas.begin(), areas.end(), r.key->area) == areas.end()) areas.push_back(r.key->area);

        // Starts from an empty book, so that a second report does not add to the sheets of the
        // first.
        m_book = ReportWorkbook();
        ReportSheet& sheet = m_book.AddSheet("Comparison");
        sheet.SetText(1, 1, "Comparison of " + a + "  /  " + b);
        sheet.SetRowFont(1, {true, false, 12});
        sheet.Merge(3, 3, 3, 6, a);
        sheet.Merge(3, 8, 3, 11, b);
        // Columns 7 and 12 stay blank as gaps. The two blocks start at 3 and 8, the columns passed
        // to side below and spanned by the merged case names above.
        const std::pair<int, const char*> headings[] = {
            {1, "Critical Equipment"}, {2, "Area"}, {3, "Rating"}, {4, "Amps"},      {5, "MVA"},    {6, "Loading %"},
            {8, "Rating"},             {9, "Amps"}, {10, "MVA"},   {11, "Loading %"}, {13, "Delta %"}, {14, "Contingency"}};
        for (const auto& [col, text] : headings) sheet.SetText(4, col, text);
        sheet.BoldItalicRow(3);
        sheet.BoldItalicRow(4);
        int row = 5;
        // Takes row by reference and so writes to the line the loops have reached. A missing side
        // gets an empty rating and "0.00" in its three figures.
        auto side = [&](const ContingencyViolation* v, int col) {
            sheet.SetText(row, col, v != nullptr ? v->rating : "");
            sheet.SetText(row, col + 1, Fixed2(v != nullptr ? v->amps : 0));
            sheet.SetText(row, col + 2, Fixed2(v != nullptr ? v->mva : 0));
            sheet.SetText(row, col + 3, Fixed2(v != nullptr ? v->loading : 0));
        };
        for (const std::int16_t area : areas) {
            // Within an area the pairs come first, then the violations found in one case only.
            for (const bool difference : {true, false}) {
                for (const Row& r : rows) {
                    if (r.key->area != area || r.difference != difference) continue;
                    sheet.SetText(row, 1, r.key->equipment);
                    sheet.SetNumber(row, 2, r.key->area);
                    side(r.a, 3);
                    side(r.b, 8);
                    // Both pointers are followed only when difference is true; a one-sided row has
                    // a null on one side.
                    sheet.SetText(row, 13, difference ? Fixed2(std::fabs(r.a->loading - r.b->loading)) : "N/A");
                    sheet.SetText(row, 14, r.key->contingency);
                    ++row;
                }
            }
        }
        row += 2;
        sheet.SetText(row, 1, "Note: Only differences greater than " + NumberText(limit) + "% between " + a + " & " +
                                  b + " reported.");
        sheet.SetRowFont(row, {false, true, 0});
        ++row;
        std::tm now{};
        // today, when set, supplies the date in place of the system clock.
        if (today) now = today();
        else {
            const std::time_t t = std::time(nullptr);
            localtime_r(&t, &now);
        }
        sheet.SetText(row, 1, DateText(now));
        sheet.SetRowFont(row, {false, true, 0});
        row += 2;
        sheet.SetText(row, 1, "Contingency List For DIVERGE Excessive P/Q mismatch ");
        sheet.SetRowFont(row, {true, false, 0});
        // row is raised before each entry, so the list starts right below its heading. Diverged
        // contingencies of the other base cases are left out.
        for (const auto& d : diverged)
            if (d.baseCase == a || d.baseCase == b) sheet.SetText(++row, 1, d.contingency + " of " + d.baseCase);
        m_written = WriteWorkbook(m_book, NewReportFolder(), "PSLF Contingency Comparison");
    } catch (const std::exception& e) {
        Hourglass(false);
        m_prompt.MessageBox(std::string("Generate Report Error: ") + e.what());
        return false;
    }
    // Reached only once the workbook is written, since a failure leaves through the catch above.
    // The callback may be unset.
    if (openReport) openReport(m_written);
    Hourglass(false);
    return true;
}

}  // namespace tq::exchange
