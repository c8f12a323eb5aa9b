/*
 * Resets the accumulators of a study and writes its text summary for interfaces or nomograms.
 * StudyOutput writes one trial per call, with one table per hour class and the figures formatted
 * by PlainFigureText. Since it carries earlier sections over from the existing file, trials have
 * to be written in ascending order, beginning with trial 1, which discards any previous content.
 */
#include "app/core/results/StudySummary.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "common/OpenForReading.h"
#include "common/ReplaceFile.h"

namespace tq::app {

void MonthAccumulator::Clear() {
    // Filling in place keeps the length of each entry, so the accumulator can be used again
    // without being resized.
    for (auto& s : sums) std::fill(s.begin(), s.end(), 0.0);
    hours.fill(0);
    congestedHours.fill(0);
}

// The name is left alone, so a cleared entry still belongs to its element.
void ElementTotals::Clear() {
    for (auto& f : figures) f.fill(0.0);
    for (long& h : hours) h = 0;
}

void ClearAll(std::vector<MonthAccumulator>& months) {
    for (auto& m : months) m.Clear();
}

void ClearAll(std::vector<ElementTotals>& totals) {
    for (auto& t : totals) t.Clear();
}

std::string FigureText(double value) {
    char buf[40];
    // The comparison also catches negative zero, which would otherwise print as "-0". Large or
    // tiny values may still come out with an exponent, such as 1e+20.
    std::snprintf(buf, sizeof buf, "%.15g", value == 0.0 ? 0.0 : value);
    return buf;
}

std::string PlainFigureText(double value) {
    // Infinities and NaN have no digits or exponent to take apart below.
    if (!std::isfinite(value)) return FigureText(value);
    if (value == 0.0) return "0";
    // The 15 significant digits and the exponent, then the digits placed
    // around the decimal point without an exponent.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const std::string text = buf;
    const std::size_t e = text.find('e');
    const bool negative = text[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // stoi accepts the sign and leading zeros, so "+03" becomes 3.
    const int exponent = std::stoi(text.substr(e + 1));
    std::string out = negative ? "-" : "";
    // 0.00125 has digits 125 and exponent -3, so two zeros follow the point.
    if (exponent < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        // 1234.5 has digits 12345 and exponent 3, so four digits stand before the point. For 1e20
        // the single digit is padded with twenty zeros instead.
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits + std::string(whole - digits.size(), '0');
        } else {
            out += digits.substr(0, whole) + "." + digits.substr(whole);
        }
    }
    return out;
}

bool StudyOutput(ElementKind kind, int trial, int trials, const std::string& path, int sy, int sm, int sd, int ey,
                 int em, int ed, const std::vector<ElementTotals>& totals, std::string& error) {
    // Trial 1 starts the file; a later trial's section is added to what the
    // earlier trials wrote, and the whole file is replaced.
    std::string out;
    // A missing file is an error here, not a fresh start. Writing the same later trial twice would
    // add its section twice.
    if (trial != 1) {
        FileReader earlier(path);
        if (!earlier) {
            error = "Can't open " + path;
            return false;
        }
        out.assign(std::istreambuf_iterator<char>(earlier), std::istreambuf_iterator<char>());
    }
    const auto line = [&](const std::string& text) { out += text + "\r\n"; };
    const std::string rule = "===============================";
    if (trial >= 2) line("");
    // A single-trial study gets no banner; trial 1 of several gets one without the blank line that
    // separates later trials.
    if (trial >= 2 || trials > 1) {
        line(rule);
        line("Monte Carlo Simulation Draw #" + std::to_string(trial));
        line(rule);
    }
    const bool interface = kind == ElementKind::Interface;
    line(interface ? "Interface Study Summary" : "Nomogram Study Summary");
    line("(From " + std::to_string(sm) + "/" + std::to_string(sd) + "/" + std::to_string(sy) + " to " +
         std::to_string(em) + "/" + std::to_string(ed) + "/" + std::to_string(ey) + ")");
    line("");
    const char* headings[kHourClasses] = {"=====================On-Peak and Off-Peak Mixed======================",
                                          "=====================On-Peak Only======================",
                                          "=====================Off-Peak Only======================"};
    for (int c = 0; c < kHourClasses; ++c) {
        line(headings[c]);
        line(std::string(interface ? "Interface Name" : "Nomogram Name") +
             ",Average Power Flow (MW),Shadow Price ($/MW),Congestion Cost (k$),Congestion Hours (Hrs),Loading Factor");
        for (const ElementTotals& t : totals) {
            std::string l = t.name;
            // Figures are written in stored order, which must match the column names in the
            // heading line above.
            for (double f : t.figures[static_cast<std::size_t>(c)]) l += "," + PlainFigureText(f);
            line(l);
        }
        line("");
    }
    // Nothing reaches the disk until the complete text is ready.
    try {
        WriteOutputFile(path, out);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

std::string StudyOutputErrorText(ElementKind kind, const std::string& description) {
    return std::string(kind == ElementKind::Interface ? "Error occured in PlotInterface:StudyOutput()."
                                                      : "Error occured in PlotNomogram:StudyOutput().") +
           "\r\nErr=" + description;
}

}  // namespace tq::app
