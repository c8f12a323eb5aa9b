/*
 * Holds the sheets of a report in memory and writes them as an xlsx file through libxlsxwriter.
 * Cells, fonts, colours and fills are kept apart by row and column, counted from 1, and come
 * together only when WriteWorkbook looks them up for each cell. WriteReportWorkbook first finds a
 * file name that is not taken and then hands over to WriteWorkbook, which builds the file under a
 * temporary name and commits it only after the library has closed it without error.
 */
#include "app/core/pslf/ReportWorkbook.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <tuple>

#include <stdlib.h>

#include <xlsxwriter.h>

#include "app/core/psse/FieldValues.h"
#include "common/ReplaceFile.h"

namespace tq::exchange {

// Replaces the whole cell, so a number set there before is gone, and with it the column's number
// format.
void ReportSheet::SetText(int row, int col, const std::string& text) {
    ReportCell cell;
    cell.text = text;
    m_cells[{row, col}] = std::move(cell);
}

void ReportSheet::SetNumber(int row, int col, double value) {
    ReportCell cell;
    cell.isNumber = true;
    cell.number = value;
    m_cells[{row, col}] = std::move(cell);
}

// The text is stored in the top left cell, where WriteWorkbook fetches it for the range; text in
// the other cells of the range is not written.
void ReportSheet::Merge(int firstRow, int firstCol, int lastRow, int lastCol, const std::string& text, bool wrap) {
    m_merges.push_back({firstRow, firstCol, lastRow, lastCol, wrap});
    SetText(firstRow, firstCol, text);
}

const ReportCell* ReportSheet::Cell(int row, int col) const {
    const auto found = m_cells.find({row, col});
    return found == m_cells.end() ? nullptr : &found->second;
}

ReportSheet::RowFont ReportSheet::FontOf(int row) const {
    const auto found = m_fonts.find(row);
    return found == m_fonts.end() ? RowFont{} : found->second;
}

// Bold and italic add up, while a row's own size goes before the column's: a bold row without a
// size and an italic column of size 14 give bold italic 14.
ReportSheet::RowFont ReportSheet::FontOf(int row, int col) const {
    RowFont f = FontOf(row);
    const auto found = m_columnFonts.find(col);
    if (found == m_columnFonts.end()) return f;
    f.bold = f.bold || found->second.bold;
    f.italic = f.italic || found->second.italic;
    if (f.size <= 0) f.size = found->second.size;
    return f;
}

bool ReportSheet::IsBoldItalic(int row) const {
    const RowFont f = FontOf(row);
    return f.bold && f.italic;
}

std::string ReportSheet::ColumnFormatOf(int col) const {
    const auto found = m_columnFormats.find(col);
    return found == m_columnFormats.end() ? std::string() : found->second;
}

unsigned ReportSheet::CellColorOf(int row, int col) const {
    const auto found = m_cellColors.find({row, col});
    return found == m_cellColors.end() ? 0u : found->second;
}

std::string ReportSheet::FontNameOf(int row) const {
    const auto found = m_fontNames.find(row);
    return found == m_fontNames.end() ? std::string() : found->second;
}

// No fill is -1 and not 0, because 0 is itself a colour that can be filled with.
long ReportSheet::RowFillOf(int row) const {
    const auto found = m_rowFills.find(row);
    return found == m_rowFills.end() ? -1 : static_cast<long>(found->second);
}

ReportSheet& ReportWorkbook::AddSheet(const std::string& name) {
    m_sheets.emplace_back(name);
    return m_sheets.back();
}


namespace {

bool InMerge(const ReportSheet& sheet, int row, int col) {
    for (const auto& m : sheet.Merges())
        if (row >= m.firstRow && row <= m.lastRow && col >= m.firstCol && col <= m.lastCol) return true;
    return false;
}

}  // namespace

std::string WriteWorkbook(const ReportWorkbook& book, const std::string& folder, const std::string& name) {
    const std::string path = (std::filesystem::path(folder) / (name + ".xlsx")).string();
    // The workbook is written under the output's temporary name and put into
    // place when complete.
    OutputFile output(path);
    output.Finish();
    lxw_workbook* wb = workbook_new(output.TemporaryPath().c_str());
    if (wb == nullptr) throw std::runtime_error("Cannot create the workbook '" + path + "'.");
    // Formats by (bold, italic, size, wrap, number format, font name, font
    // colour, fill); all centred.
    std::map<std::tuple<bool, bool, double, bool, std::string, std::string, unsigned, long>, lxw_format*> formats;
    // Makes one library format for each distinct combination and reuses it; the workbook owns the
    // formats and frees them on closing. A new property must join the key too, or cells that
    // differ only in it would share the format made first.
    auto format = [&](ReportSheet::RowFont font, bool wrap, const std::string& number, unsigned color = 0,
                      long fill = -1, const std::string& name = {}) {
        auto& f = formats[{font.bold, font.italic, font.size, wrap, number, name, color, fill}];
        if (f == nullptr) {
            f = workbook_add_format(wb);
            format_set_align(f, LXW_ALIGN_CENTER);
            if (font.bold) format_set_bold(f);
            if (font.italic) format_set_italic(f);
            if (font.size > 0) format_set_font_size(f, font.size);
            if (!name.empty()) format_set_font_name(f, name.c_str());
            if (color != 0) format_set_font_color(f, static_cast<lxw_color_t>(color));
            if (fill >= 0) {
                format_set_pattern(f, LXW_PATTERN_SOLID);
                format_set_bg_color(f, static_cast<lxw_color_t>(fill));
            }
            // The library keeps horizontal and vertical alignment apart, so this second call
            // leaves the centring above in force.
            if (wrap) {
                format_set_text_wrap(f);
                format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            }
            if (!number.empty()) format_set_num_format(f, number.c_str());
        }
        return f;
    };
    for (const ReportSheet& sheet : book.Sheets()) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.Name().c_str());
        std::map<int, std::size_t> widths;
        for (const auto& [at, cell] : sheet.Cells()) {
            const auto [row, col] = at;
            // The merge call below writes this text. Skipping it here also keeps a long heading
            // from widening its first column.
            if (InMerge(sheet, row, col)) continue;
            const std::string number = cell.isNumber ? sheet.ColumnFormatOf(col) : std::string();
            lxw_format* f = format(sheet.FontOf(row, col), false, number, sheet.CellColorOf(row, col), sheet.RowFillOf(row),
                                   sheet.FontNameOf(row));
            const auto r = static_cast<lxw_row_t>(row - 1);
            const auto c = static_cast<lxw_col_t>(col - 1);
            if (cell.isNumber) worksheet_write_number(ws, r, c, cell.number, f);
            else worksheet_write_string(ws, r, c, cell.text.c_str(), f);
            // A number is measured in its plain text form, not as the column's number format will
            // show it.
            const std::size_t length = cell.isNumber ? NumberText(cell.number).size() : cell.text.size();
            widths[col] = std::max(widths[col], length);
        }
        // The row format carries the fill across cells that hold nothing; written cells have the
        // same fill in their own format.
        for (const auto& [row, fill] : sheet.RowFills())
            worksheet_set_row(ws, static_cast<lxw_row_t>(row - 1), LXW_DEF_ROW_HEIGHT,
                              format(sheet.FontOf(row), false, {}, 0, static_cast<long>(fill)));
        for (const auto& m : sheet.Merges()) {
            const ReportCell* cell = sheet.Cell(m.firstRow, m.firstCol);
            worksheet_merge_range(ws, static_cast<lxw_row_t>(m.firstRow - 1), static_cast<lxw_col_t>(m.firstCol - 1),
                                  static_cast<lxw_row_t>(m.lastRow - 1), static_cast<lxw_col_t>(m.lastCol - 1),
                                  cell != nullptr ? cell->text.c_str() : "", format(sheet.FontOf(m.firstRow, m.firstCol), m.wrap, {}));
        }
        // A longest entry of 12 characters gives a width of 14. Row 0 lies above the first sheet
        // row, so the lookup is meant to yield the column's font alone. Columns with no cell
        // outside a merge keep the default width.
        for (const auto& [col, width] : widths)
            worksheet_set_column(ws, static_cast<lxw_col_t>(col - 1), static_cast<lxw_col_t>(col - 1),
                                 static_cast<double>(width) + 2,
                                 sheet.HasColumnFont(col) ? format(sheet.FontOf(0, col), false, {}) : nullptr);
    }
    // The file is put together and written only here, and the workbook is freed even on failure,
    // so wb must not be used afterwards. Throwing before Commit leaves the temporary file out of
    // its final place.
    const lxw_error error = workbook_close(wb);
    if (error != LXW_NO_ERROR)
        throw std::runtime_error("Cannot write the workbook '" + path + "': " + lxw_strerror(error));
    output.Commit();
    return path;
}

std::string NewReportFolder() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, which then
    // holds the name of the folder created.
    std::string pattern = (std::filesystem::temp_directory_path() / "tq_report_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("Cannot create a temporary folder.");
    return pattern;
}

// With "Report" taken, the names tried are "Report (2)", "Report (3)" and so on. Through ec, a
// failed existence check counts as not found and ends the search instead of throwing.
std::string WriteReportWorkbook(const ReportWorkbook& book, const std::string& folder, const std::string& name) {
    std::string free = name;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(std::filesystem::path(folder) / (free + ".xlsx"), ec); ++n)
        free = name + " (" + std::to_string(n) + ")";
    return WriteWorkbook(book, folder, free);
}

}  // namespace tq::exchange
