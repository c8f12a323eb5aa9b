/*
 * Turns a shift-factor file into eight selectable lists and the flagged part of them back into a
 * CSV table. Load reads the header and directory through ReadDirectory, sorts the records into
 * lists and keeps the case path and counts that Write needs, so it has to run first. Callers then
 * set the report flags, and CheckFlags tells whether a table would have both rows and columns.
 * Write goes back to the file for the factors themselves, finding each by the position held in the
 * item's key, so the order of a list does not matter to it.
 */
#include "app/core/postcont/GSFReport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/core/simsetup/GeneralNumber.h"
#include "common/OleDateTime.h"
#include "common/BinaryWriters.h"
#include "common/OpenForReading.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/ReplaceFile.h"

namespace tq::app {

namespace {

// A label holding a comma or a quote is wrapped in quotes and its own quotes are doubled, so a"b
// becomes "a""b"; other labels pass unchanged.
std::string Csv(const std::string& label) {
    if (label.find_first_of(",\"") == std::string::npos) return label;
    std::string out = "\"";
    for (char c : label) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// "#0.0000": a zero (of either sign) is 0.0000; a negative factor keeps its
// sign also when it rounds to zero (-0.00003 is -0.0000).
std::string Factor(float v) {
    if (v == 0.0f) return "0.0000";
    // Room for the longest finite value: 39 digits before the point, a sign, the point, four
    // decimals and the terminator make 46 characters.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v));
    return buf;
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }


// The header and directory of a shift-factor file, record by record: the
// records before a cut are kept and the cut is told in error. The counts
// are set once the header is read; complete is true when the whole
// directory was read.
struct DirectoryRead {
    results::gsf::Counts counts;
    // Both keep the order of the file, so an element's index is its 0-based row or column there;
    // Load builds the keys from it.
    std::vector<std::vector<std::string>> rowFields, columnFields;
    bool complete = false;
    std::string error;
};

// Reads in two steps, since the length of the directory is known only from the counts in the
// header. Failures come back in error together with the records read so far, not as exceptions.
DirectoryRead ReadDirectory(const std::string& file) {
    namespace g = results::gsf;
    DirectoryRead d;
    FileReader in;
    if (!in.TryOpen(file, d.error)) return d;
    in.seekg(0, std::ios::end);
    const std::int64_t fileBytes = static_cast<std::int64_t>(in.tellg());
    in.seekg(0);
    // The header and as much of the directory as the file holds.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::min<std::int64_t>(fileBytes, g::kHeaderBytes)));
    std::size_t at = 0;
    // Hands out the next width bytes, or null when fewer remain. On null the position stays put,
    // which lets cut name the byte where the incomplete record starts. The position never passes
    // the buffer's end, so the subtraction cannot wrap.
    const auto take = [&](std::size_t width) -> const unsigned char* {
        if (bytes.size() - at < width) return nullptr;
        const unsigned char* p = bytes.data() + at;
        at += width;
        return p;
    };
    const auto cut = [&] {
        d.error = "Input past end of file: '" + file + "' ends at byte " + std::to_string(fileBytes) +
                  ", inside the record that starts at byte " + std::to_string(at) + ".";
        return d;
    };
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Null here means the file is shorter than a header; the buffer was sized to the smaller of
    // the two.
    const unsigned char* h = take(g::kHeaderBytes);
    if (!h) return cut();
    d.counts = g::Counts{LoadInt32LE(h + 8), LoadInt32LE(h + 12), LoadInt32LE(h + 16), LoadInt32LE(h + 20),
                         LoadInt32LE(h + 24), LoadInt32LE(h + 28), LoadInt32LE(h + 32), LoadInt32LE(h + 36)};
    const auto& n = d.counts;
    // A negative count would spoil the sizes and list boundaries computed from it, so the counts
    // are reset before returning.
    for (std::int32_t c : {n.B, n.I, n.C, n.N, n.J, n.D, n.P, n.A})
        if (c < 0) {
            d.counts = {};
            d.error = "'" + file + "' has a negative count in its header.";
            return d;
        }
    // The size is capped by what the file holds, so large counts in the header cannot ask for more
    // memory than that. The resize may move the buffer and invalidate h, which is why the counts
    // were copied out above; the position is an offset and stays valid.
    bytes.resize(static_cast<std::size_t>(
        g::kHeaderBytes + std::min<std::int64_t>(n.DirectoryBytes(), fileBytes - g::kHeaderBytes)));
    in.read(reinterpret_cast<char*>(bytes.data() + g::kHeaderBytes),
            static_cast<std::streamsize>(bytes.size() - g::kHeaderBytes));
    if (!in) {
        d.error = "Cannot read the directory of '" + file + "'.";
        return d;
    }
    const auto text = [](const unsigned char* p, std::size_t width) { return results::FieldText(p, width); };
    // Gives five fields in the order of the branch columns in Headers: from number, from name, to
    // number, to name, circuit. Label picks its parts by these positions.
    const auto branch = [&](const unsigned char* b) {
        return std::vector<std::string>{std::to_string(LoadInt32LE(b)), text(b + 4, g::kBusNameBytes),
                                        std::to_string(LoadInt32LE(b + 24)), text(b + 28, g::kBusNameBytes),
                                        text(b + 48, g::kCktBytes)};
    };
    const unsigned char* p = nullptr;
    // The loops must follow the order of the file: branches, interfaces, contingencies, nomograms,
    // then the injections. Records carry no type of their own here, and Load tells them apart by
    // position alone.
    for (std::int32_t i = 0; i < n.B; ++i) {
        if (!(p = take(g::kBranchIdentityBytes))) return cut();
        d.rowFields.push_back(branch(p));
    }
    for (std::int32_t i = 0; i < n.I; ++i) {
        if (!(p = take(g::kNameBytes))) return cut();
        d.rowFields.push_back({text(p, g::kNameBytes)});
    }
    // The contingency name comes before the branch fields, giving six columns and moving the from
    // number to column 1.
    for (std::int32_t i = 0; i < n.C; ++i) {
        if (!(p = take(g::kCheckLineBytes))) return cut();
        std::vector<std::string> f{text(p, g::kContingencyNameBytes)};
        for (std::string& v : branch(p + g::kContingencyNameBytes)) f.push_back(std::move(v));
        d.rowFields.push_back(std::move(f));
    }
    for (std::int32_t i = 0; i < n.N; ++i) {
        if (!(p = take(g::kNameBytes))) return cut();
        d.rowFields.push_back({text(p, g::kNameBytes)});
    }
    for (std::int32_t i = 0; i < n.J; ++i) {
        if (!(p = take(g::kInjectionBusBytes))) return cut();
        d.columnFields.push_back(
            {std::to_string(LoadInt32LE(p)), text(p + 4, g::kBusNameBytes), GeneralSingle(LoadFloat32LE(p + 24))});
    }
    // DC lines and phase shifters share one record layout and are read in one run. The sum is
    // taken in 64 bits so that two large counts cannot overflow.
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(n.D) + n.P; ++i) {
        if (!(p = take(g::kBranchIdentityBytes))) return cut();
        d.columnFields.push_back(branch(p));
    }
    for (std::int32_t i = 0; i < n.A; ++i) {
        if (!(p = take(g::kLoadAreaBytes))) return cut();
        d.columnFields.push_back({text(p, 20), text(p + 20, 20)});
    }
    // Set before the length check: a file of the wrong length still lists its whole directory, but
    // with an error that keeps Load from adopting its counts.
    d.complete = true;
    if (fileBytes != n.FileBytes())
        d.error = "'" + file + "' holds " + std::to_string(fileBytes) + " bytes where its header gives " +
                  std::to_string(n.FileBytes()) + ".";
    return d;
}

}  // namespace

// The index is not checked; list must be from 0 to 7.
const char* GSFReport::TabCaption(int list) {
    static const char* const captions[kLists] = {
        "Constraint: Branch",    "Constraint: Interface", "Constraint: Contingency",  "Constraint: Nomogram",
        "Injection: Bus",        "Injection: DC Line",    "Injection: Phase Shifter", "Injection: Area-Level Load"};
    return captions[list];
}

// Lists 0, 5 and 6 fall to the default, as branches, DC lines and phase shifters have the same
// five columns.
std::vector<std::string> GSFReport::Headers(int list) {
    switch (list) {
    case 1: return {"InterfaceName"};
    case 2: return {"Contingency Name", "FromBusID", "FromBusName", "ToBusID", "ToBusName", "CKT"};
    case 3: return {"NomogramName"};
    case 4: return {"BusID", "BusName", "KV"};
    case 7: return {"Load Area", "Region"};
    default: return {"FromBusID", "FromBusName", "ToBusID", "ToBusName", "CKT"};
    }
}

// A branch label joins the two bus numbers and the circuit and skips the names: 101, North, 205,
// South, 1 gives 101_205_1. For a contingency the branch starts one column later, after the name.
// A missing column throws from at().
std::string GSFReport::Label(int list, const GSFItem& item) {
    const auto& c = item.cols;
    auto branch = [&](std::size_t first) { return c.at(first) + "_" + c.at(first + 2) + "_" + c.at(first + 4); };
    switch (list) {
    case 0: return branch(0);
    case 1:
    case 3: return c.at(0);
    case 2: return c.at(0) + "_" + branch(1);
    case 4: return "BUS:" + c.at(0);
    case 5: return "DC:" + branch(0);
    case 6: return "PAR:" + branch(0);
    default: return "AREA:" + c.at(0);
    }
}

std::string GSFReport::LoadError(const std::string& description) {
    return "Error Occured. Err = " + description + "\r\n" +
           "The GSF is from a previous version and you need to re-run the GSF calculation.";
}

// A failed read does not end the load: the records found are still listed and the hours still
// queried, and the message is returned at the end.
std::string GSFReport::Load(db::Connection& db, const std::string& casePath) {
    m_casePath = casePath;
    for (auto& l : lists) l.clear();
    selections = {"Default"};
    std::string message;
    // The records read before a failure are listed; the failure is told.
    DirectoryRead dir = ReadDirectory((std::filesystem::path(casePath) / "GSF.bin").string());
    // Counts are kept only from a directory read whole and without error. Otherwise they go back
    // to their defaults, and Write compares the file's length with those.
    m_counts = dir.complete && dir.error.empty() ? dir.counts : results::gsf::Counts{};
    if (!dir.error.empty()) message = LoadError(dir.error);
    {
        const auto& n = dir.counts;
        const std::int64_t rowStarts[4] = {0, n.B, n.B + n.I, n.B + n.I + n.C};
        const std::int64_t colStarts[4] = {0, n.J, n.J + n.D, n.J + n.D + n.P};
        db::Statement iface(db, "SELECT InterfaceName FROM Interface WHERE InterfaceID = ?1");
        for (std::size_t r = 0; r < dir.rowFields.size(); ++r) {
            // The list is the last one that starts at or before r. With 3 branches, no interfaces,
            // 2 contingencies and 1 nomogram the starts are 0, 3, 3, 5; row 3 finds the start 5 at
            // index 3, less 1 is list 2, so the empty interface list is passed over.
            const int list = static_cast<int>(std::upper_bound(rowStarts, rowStarts + 4, static_cast<std::int64_t>(r)) -
                                              rowStarts) - 1;
            // The key is fixed before the sort below and remains the item's link to its place in
            // the file.
            GSFItem item{"C" + std::to_string(r + 1), std::move(dir.rowFields[r]), false};
            // A from number below 1 stands for an interface with the sign turned: -7 is looked up
            // as interface 7, column 1 then reads 7 and column 2 its name, or stays empty when the
            // table has no such ID.
            if (list == 2 && std::atol(item.cols.at(1).c_str()) < 1) {
                // A check line that is an interface: its identifier and name.
                const long id = -std::atol(item.cols.at(1).c_str());
                iface.Reset();
                iface.BindInt64(1, id);
                item.cols.at(1) = std::to_string(id);
                item.cols.at(2) = iface.Step() ? iface.GetText(0) : std::string();
            }
            lists[static_cast<std::size_t>(list)].push_back(std::move(item));
        }
        for (std::size_t c = 0; c < dir.columnFields.size(); ++c) {
            // Works as for the rows, but adds 3 where those subtract 1, because the injection
            // lists begin at 4: column 0 finds index 1 and goes to list 4.
            const int list = static_cast<int>(std::upper_bound(colStarts, colStarts + 4, static_cast<std::int64_t>(c)) -
                                              colStarts) + 3;
            lists[static_cast<std::size_t>(list)].push_back({"I" + std::to_string(c + 1), std::move(dir.columnFields[c]), false});
        }
        // Numbers are compared as text, so bus 1000 comes before bus 205. The stable sort leaves
        // items with equal first columns in file order.
        auto byFirst = [](const GSFItem& a, const GSFItem& b) { return a.cols.front() < b.cols.front(); };
        for (auto& l : lists)
            if (!std::is_sorted(l.begin(), l.end(), byFirst)) std::stable_sort(l.begin(), l.end(), byFirst);
    }
    db::Statement hours(db, "SELECT Date, Hour FROM GSFRecordTime ORDER BY Date, Hour");
    while (hours.Step()) {
        const OleDateTime d = hours.GetDate(0);
        // Month, day and hour get no leading zeros. Write puts this text into the file name as it
        // is, so its form must match the names of the hourly files.
        selections.push_back(std::to_string(d.GetYear()) + "-" + std::to_string(d.GetMonth()) + "-" +
                             std::to_string(d.GetDay()) + "-" + std::to_string(hours.GetInt64(1)));
    }
    return message;
}

std::string GSFReport::StatusLabel(int list) const {
    const auto& l = lists.at(static_cast<std::size_t>(list));
    const auto flagged = std::count_if(l.begin(), l.end(), [](const GSFItem& i) { return i.report; });
    return "  " + std::to_string(l.size()) + " in total , " + std::to_string(flagged) + " reported items.";
}

// Constraints are lists 0 to 3 and injections 4 to 7, and constraints are checked first. Write
// does not repeat this check.
std::string GSFReport::CheckFlags() const {
    auto any = [&](int first) {
        for (int l = first; l < first + 4; ++l)
            for (const GSFItem& i : lists[static_cast<std::size_t>(l)])
                if (i.report) return true;
        return false;
    };
    if (!any(0)) return "There is no constraint to report. Please make your selection.";
    if (!any(4)) return "There is no injection to report. Please make your selection.";
    return {};
}

// The whole table is built in memory and written last, so a failure while reading leaves the
// target file untouched.
std::string GSFReport::Write(const std::string& path, const std::string& selection,
                             const std::function<void(std::size_t done, std::size_t of)>& progress) const {
    const auto step = [&progress](std::size_t done, std::size_t of) {
        if (progress) progress(done, of);
    };
    struct Pick {
        std::int64_t index;  // 0-based row or column
        std::string label;
    };
    std::vector<Pick> rows, cols;
    // The key gives the position back: C12 loses its letter and 1 is taken off, giving row 11
    // counted from 0. Table order follows the lists, not the file.
    for (int l = 0; l < kLists; ++l)
        for (const GSFItem& i : lists[static_cast<std::size_t>(l)])
            if (i.report) (l < 4 ? rows : cols).push_back({std::atoll(i.key.c_str() + 1) - 1, Label(l, i)});

    const std::string name = selection.empty() || selection == "Default" ? "GSF.bin" : "GSF_" + selection + ".bin";
    const std::string file = (std::filesystem::path(m_casePath) / name).string();
    // The positions come from the directory of GSF.bin, so an hour's file must have the same eight
    // counts; otherwise they would point at other rows or columns.
    if (name != "GSF.bin") {
        GSFDirectory recorded;
        std::string error;
        if (!recorded.Load(file, error)) throw std::runtime_error(error);
        const auto& a = recorded.counts;
        const auto& b = m_counts;
        if (a.B != b.B || a.I != b.I || a.C != b.C || a.N != b.N || a.J != b.J || a.D != b.D || a.P != b.P ||
            a.A != b.A)
            throw std::runtime_error("'" + name + "' holds other rows or columns than GSF.bin.");
    }
    FileReader in;
    if (std::string error; !in.TryOpen(file, error)) throw std::runtime_error(error);
    // An exact length match also catches a GSF.bin that changed size after Load, before offsets
    // based on the old counts are used.
    in.seekg(0, std::ios::end);
    if (static_cast<std::int64_t>(in.tellg()) != m_counts.FileBytes())
        throw std::runtime_error("'" + file + "' does not match the layout of GSF.bin.");

    // values[r][c]: the factor of flagged row r and flagged column c.
    std::vector<std::vector<float>> values(rows.size(), std::vector<float>(cols.size()));
    // One full row is read at a time and the flagged columns are picked from it, so memory grows
    // with the selection and not with the file.
    std::vector<float> row(static_cast<std::size_t>(m_counts.Columns()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        in.seekg(m_counts.RowOffset(rows[r].index));
        in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size() * 4));
        if (!in) throw std::runtime_error("Cannot read row " + std::to_string(rows[r].index + 1) + " of '" + file + "'.");
        for (std::size_t c = 0; c < cols.size(); ++c) values[r][c] = row[static_cast<std::size_t>(cols[c].index)];
        step(r + 1, rows.size());
    }

    std::string out =
        "Generation Shift Factors\r\n"
        "Note 1: The GSF corresponding to Area-Level Load presented here is based on the assumption that all loads "
        "are modeled at the bus level.\r\n"
        "Note 2: The GSF corresponding Nomogram is based on interfaces only. Generator and load coefficients are not "
        "considered.\r\n\r\n";
    // Factors stay indexed by constraint first whichever way the table is turned; with injections
    // down the side the two indexes are swapped when a cell is written.
    const auto& across = constraintsAsRows ? cols : rows;
    const auto& down = constraintsAsRows ? rows : cols;
    out += ",";
    for (const Pick& p : across) out += Csv(p.label) + ",";
    out += "\r\n";
    for (std::size_t d = 0; d < down.size(); ++d) {
        out += Csv(down[d].label) + ",";
        for (std::size_t a = 0; a < across.size(); ++a)
            out += Factor(constraintsAsRows ? values[d][a] : values[a][d]) + ",";
        out += "\r\n";
        step(d + 1, down.size());
    }
    WriteOutputFile(path, out);
    // The file is already written in full here; the warning does not shorten it.
    if (across.size() <= 256) return {};
    const std::string n = std::to_string(across.size());
    return constraintsAsRows ? "There are " + n + " injections. Excel can display no more than 256 columns.\r\n" +
                                   "Some injections will not be displayed in spreadsheet. "
                             : "There are " + n + " constarints. Excel can display no more than 256 columns.\r\n" +
                                   "Some constraints will not be displayed in spreadsheet. ";
}

// Records unflagged items too, with No. The key must stay the first field and the flag the last,
// since the replay finds them by the first and last comma. Of the path only the file name is
// recorded, without its folder.
std::string GSFReport::RecordingBlock(const std::string& exportName, const std::string& path) const {
    static const char* const headings[kLists] = {
        "@Constraint Branch:", "@Constraint Interface:",   "@Constraint Contingency:",    "@Constraint Nomogram:",
        "@Injection Bus:",     "@Injection DC Line:",      "@Injection Phase Shifter:",   "@Injection Area-Level Load:"};
    std::string out = "<GSF Start>\r\n";
    out += "\t@Reporting Format:\r\n\t\t";
    out += constraintsAsRows ? "Constraints as Rows" : "Injections as Rows";
    out += "\r\n\t@Export:\r\n\t\t" + exportName + "\r\n";
    out += "\t@File Name:\r\n\t\t" + FileName(path) + "\r\n";
    for (int l = 0; l < kLists; ++l) {
        out += std::string("\t") + headings[l] + "\r\n";
        for (const GSFItem& i : lists[static_cast<std::size_t>(l)]) {
            out += "\t\t" + i.key + "\t,\t\t" + i.cols.at(0) + "\t,";
            for (std::size_t c = 1; c < i.cols.size(); ++c) out += i.cols[c] + "\t,";
            out += i.report ? "Yes" : "No";
            out += "\r\n";
        }
    }
    return out + "<GSF End>\r\n";
}

}  // namespace tq::app
