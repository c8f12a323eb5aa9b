// A small spreadsheet model for the reports that open in the desktop's
// spreadsheet program: sheets of cells (texts or numbers) with merges, bold
// and italic rows and columns, column number formats, wrapped merged titles, centred
// columns fitted to their contents. WriteWorkbook writes it as .xlsx.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tq::exchange {

struct ReportCell {
    bool isNumber = false;
    double number = 0;
    std::string text;
};

struct ReportMerge {
    int firstRow, firstCol, lastRow, lastCol;  // 1-based, inclusive
    bool wrap = false;
};

class ReportSheet {
public:
    explicit ReportSheet(std::string name) : m_name(std::move(name)) {}
    const std::string& Name() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

    // Rows and columns are 1-based (column 1 is A).
    void SetText(int row, int col, const std::string& text);
    void SetNumber(int row, int col, double value);
    void Merge(int firstRow, int firstCol, int lastRow, int lastCol, const std::string& text, bool wrap = false);
    struct RowFont {
        bool bold = false;
        bool italic = false;
        double size = 0;  // 0: the default size
    };
    void BoldItalicRow(int row) { m_fonts[row] = RowFont{true, true, 0}; }
    void SetRowFont(int row, RowFont font) { m_fonts[row] = font; }
    RowFont FontOf(int row) const;
    // A column's font adds to the row fonts of its cells (bold or italic of
    // either; the row's size unless it has none).
    void BoldItalicColumn(int col) { m_columnFonts[col] = RowFont{true, true, 0}; }
    RowFont FontOf(int row, int col) const;
    bool HasColumnFont(int col) const { return m_columnFonts.count(col) != 0; }
    void ColumnFormat(int col, const std::string& format) { m_columnFormats[col] = format; }
    // A cell's font colour and a whole row's fill, as 0xRRGGBB.
    void SetCellColor(int row, int col, unsigned rgb) { m_cellColors[{row, col}] = rgb; }
    void SetRowFill(int row, unsigned rgb) { m_rowFills[row] = rgb; }
    // A row's font face ("": the default).
    void SetRowFontName(int row, const std::string& name) { m_fontNames[row] = name; }
    std::string FontNameOf(int row) const;
    // 0 when the cell keeps the default colour; -1 when the row has no fill.
    unsigned CellColorOf(int row, int col) const;
    long RowFillOf(int row) const;
    const std::map<int, unsigned>& RowFills() const { return m_rowFills; }

    // The cell, nullptr when empty.
    const ReportCell* Cell(int row, int col) const;
    const std::map<std::pair<int, int>, ReportCell>& Cells() const { return m_cells; }
    const std::vector<ReportMerge>& Merges() const { return m_merges; }
    bool IsBoldItalic(int row) const;
    std::string ColumnFormatOf(int col) const;
    const std::map<int, std::string>& ColumnFormats() const { return m_columnFormats; }

private:
    std::string m_name;
    std::map<std::pair<int, int>, ReportCell> m_cells;
    std::vector<ReportMerge> m_merges;
    std::map<int, RowFont> m_fonts;
    std::map<int, RowFont> m_columnFonts;
    std::map<int, std::string> m_columnFormats;
    std::map<std::pair<int, int>, unsigned> m_cellColors;
    std::map<int, unsigned> m_rowFills;
    std::map<int, std::string> m_fontNames;
};

class ReportWorkbook {
public:
    ReportSheet& AddSheet(const std::string& name);
    std::vector<ReportSheet>& Sheets() { return m_sheets; }
    const std::vector<ReportSheet>& Sheets() const { return m_sheets; }

private:
    std::vector<ReportSheet> m_sheets;
};

// Writes the workbook as <folder>/<name>.xlsx (every column centred and
// fitted to its longest text) and returns the path; throws
// std::runtime_error naming the file when it cannot be written.
std::string WriteWorkbook(const ReportWorkbook& book, const std::string& folder, const std::string& name);

// A new private folder under the system's temporary folder for a report
// that is shown and left unsaved: nothing of it goes into the case folder.
std::string NewReportFolder();

// Writes a report into `folder` (the case folder) as <name>.xlsx, or as
// "<name> (2).xlsx", "<name> (3).xlsx", ... when that file exists, so that
// the reports of earlier runs stay; returns the path written.
std::string WriteReportWorkbook(const ReportWorkbook& book, const std::string& folder, const std::string& name);

}  // namespace tq::exchange
