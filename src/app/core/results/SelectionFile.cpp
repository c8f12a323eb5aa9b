/*
 * Saves the selected rows of an element list as quoted text and restores them by comparing key
 * columns with the rows still available. Saving and loading both turn SelectionKeyColumns into
 * cell indexes through ColumnOf, so the order of the names there is the field order on disk, with
 * the plot mark as the last field. Loading changes the caller's model as it goes and does not roll
 * back when a later record fails.
 */
#include "app/core/results/SelectionFile.h"

#include <fstream>
#include <sstream>

#include "app/prompt/Prompt.h"

#include "common/OpenForReading.h"
#include "common/TextCase.h"
#include "common/ReplaceFile.h"

namespace tq::app {

namespace {

}  // namespace

std::string SelectionFileName(ElementKind kind) {
    switch (kind) {
        case ElementKind::Bus: return "PlotAndReport_Options_Bus.SEL";
        case ElementKind::Line: return "PlotAndReport_Options_Line.SEL";
        case ElementKind::Contingency: return "PlotAndReport_Options_Contingency.SEL";
        case ElementKind::Interface: return "PlotAndReport_Options_Interface.SEL";
        case ElementKind::Nomogram: return "PlotAndReport_Options_Nomogram.SEL";
        case ElementKind::Generator: return "PlotAndReport_Options_Gen.SEL";
        default: return {};
    }
}

// LoadSelection skips this line without comparing it, so the wording informs a person reading the
// file and has no effect on parsing.
std::string SelectionHeader(ElementKind kind) {
    switch (kind) {
        case ElementKind::Bus: return "FORMAT: BusID, Plot.";
        case ElementKind::Line: return "FORMAT: FromBusID, ToBusID, CKT, Plot.";
        case ElementKind::Contingency: return "FORMAT: ContingencyName, FromBusID, ToBusID, CKT, Plot";
        case ElementKind::Interface: return "FORMAT: InterfaceName, Plot";
        case ElementKind::Nomogram: return "FORMAT: NorgramName, Plot";
        case ElementKind::Generator: return "FORMAT: UnitName, Plot.";
        default: return {};
    }
}

// These names must be columns that ColumnOf knows for the kind. LoadSelection needs at least one
// of them: with no key to compare, the first available row would match any record.
std::vector<std::string> SelectionKeyColumns(ElementKind kind) {
    switch (kind) {
        case ElementKind::Bus: return {"ID"};
        case ElementKind::Line: return {"FrBusID", "ToBusID", "CKT"};
        case ElementKind::Contingency: return {"Con. Name", "FrBusID", "ToBusID", "CKT"};
        case ElementKind::Interface: return {"Interface Name"};
        case ElementKind::Nomogram: return {"Name"};
        case ElementKind::Generator: return {"UnitName"};
        default: return {};
    }
}

// A quote only toggles the quoted state and is itself dropped, so "A,B","Yes" gives the two fields
// A,B and Yes.
std::vector<std::string> SplitQuotedFields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    bool quoted = false, any = false;
    for (char ch : line) {
        if (ch == '"') {
            quoted = !quoted;
            any = true;
        } else if (ch == ',' && !quoted) {
            out.push_back(field);
            field.clear();
        } else if (ch != '\r' && ch != '\n') {
            field += ch;
            any = true;
        }
    }
    // An empty line yields no fields, while a trailing comma yields a final empty one: a, gives
    // two fields. A lone pair of quotes still counts as one empty field because of `any`.
    if (any || !out.empty()) out.push_back(field);
    return out;
}

bool SaveSelection(const std::string& path, const ElementListModel& model, std::string& error) {
    const ElementKind kind = model.Kind();
    std::vector<int> columns;
    for (const std::string& c : SelectionKeyColumns(kind)) columns.push_back(ColumnOf(kind, c));
    std::ostringstream out;
    out << '"' << SelectionHeader(kind) << "\"\r\n";
    for (const ElementRow& r : model.Selected()) {
        for (int c : columns) out << '"' << r.cells.at(static_cast<std::size_t>(c)) << "\",";
        out << '"' << r.plot << "\"\r\n";
    }
    // The whole text is built before this point, and a failed write arrives as an exception that
    // is turned into the error text here.
    try {
        WriteOutputFile(path, out.str());
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

bool LoadSelection(const std::string& path, ElementListModel& model, std::string& error) {
    const ElementKind kind = model.Kind();
    std::vector<int> columns;
    for (const std::string& c : SelectionKeyColumns(kind)) columns.push_back(ColumnOf(kind, c));
    FileReader in(path);
    if (!in) {
        error = in.Error();
        return false;
    }
    // Done only after the file has opened, so an unreadable file leaves the selection as it was.
    // It must precede the matching, which searches the available rows only.
    model.RemoveAll();
    std::string line;
    std::getline(in, line);  // the header, whatever it holds
    long number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (TrimCopy(line).empty()) continue;
        const std::vector<std::string> fields = SplitQuotedFields(line);
        // A line element has three keys and therefore needs four fields. Extra fields are
        // tolerated, and the mark is then still taken from the last one.
        if (fields.size() < columns.size() + 1) {
            error = path + " line " + std::to_string(number) + ": " + std::to_string(columns.size() + 1) +
                    " fields expected, " + std::to_string(fields.size()) + " found.";
            return false;
        }
        const auto& available = model.Available();
        for (std::size_t a = 0; a < available.size(); ++a) {
            bool match = true;
            for (std::size_t k = 0; k < columns.size() && match; ++k)
                match = TrimCopy(available[a].cells.at(static_cast<std::size_t>(columns[k]))) == TrimCopy(fields[k]);
            if (match) {
                // The search stops right after Select, because moving the row changes the list
                // being walked.
                model.Select(static_cast<int>(a), ToUpperAscii(TrimCopy(fields.back())) == "YES");
                break;
            }
        }
    }
    // Bus lists alone get this final step, and only once every record has been read without an
    // error.
    if (kind == ElementKind::Bus && !model.Selected().empty()) {
        model.SortSelectedByFirstColumn();
        model.DropSelectedFromAvailable();
    }
    return true;
}

std::optional<std::string> AskSelectionFile(ElementKind kind, const std::string& caseFolder, Prompt& prompt,
                                            bool saving) {
    // Both dialogs propose the same name and folder, so a selection saved under the proposed name
    // is the one suggested when loading.
    if (saving) return prompt.SaveFileDialog("Open", "(*.SEL)|*.SEL", caseFolder, SelectionFileName(kind));
    return prompt.OpenFileDialog("Open", "(*.SEL)|*.SEL", caseFolder, SelectionFileName(kind));
}

}  // namespace tq::app
