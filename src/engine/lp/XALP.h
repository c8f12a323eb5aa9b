// XALP: the context record of one linear program solved through the XA layer
// (engine/lp/XA.h). A TQData holds three of them: `xalp` (dispatch model),
// `HydroXALP` (hydro model) and `CAES_XALP` (compressed-air storage model).
//
// The record keeps the item convention's buffers, the model limits, the
// reserved names and the name tables of its owner, and owns the solver state
// (a pimpl; no solver headers here). A context is never copied: every copy of
// a TQData starts a context of its own.
//
// The violation history of the dispatch model (m_violationHistory) is kept by
// TQData next to the LimitViolation record, not here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class XASolverContext;

// Width of a name slot: a name of 1 to 10 characters, NUL-terminated when shorter.
inline constexpr int kXANameWidth = 10;

// One entry of a column-name or row-name table.
struct XANameEntry {
  char name[kXANameWidth] = {};
  // Set through XALP::MarkColumnInUse / MarkRowInUse only: ClearInUseFlags
  // resets the flags set that way.
  std::uint8_t inUse = 0;
  std::uint8_t length = 0; // characters of the name (kept by SetName)

  // The name as text (at most 10 characters).
  std::string_view Name() const { return std::string_view(name, length); }
  // Stores `text` (at most 10 characters; longer text throws std::length_error).
  void SetName(std::string_view text);
};

class XALP {
public:
  XALP();
  ~XALP();
  XALP(const XALP&) = delete;
  XALP& operator=(const XALP&) = delete;

  // Index of each reserved name in ReservedNames.
  enum Reserved { kMin = 0, kMax = 1, kFix = 2, kObj = 3, kEba = 4 };

  // Parameter block. The first word holds the code of the last call (0: none,
  // see XAErrorCode in XA.h); it starts at 20210.
  std::int32_t ParameterBlock[32] = {};

  // Item buffers: slot i holds the row name at RowNameList[10 i], the column
  // name at ColNameList[10 i] and the value at CoeffList[i].
  std::vector<char> RowNameList;
  std::vector<char> ColNameList;
  std::vector<double> CoeffList;

  int NumItems = 0;         // items in the buffers, not yet sent
  int TotNumItems = 0;      // items added since the model was opened
  int MaxNumItemToAdd = 0;  // capacity of the buffers in items
  int MaxNumRows = 1;       // estimated rows of a model of this context
  int MaxNumCols = 1;       // estimated columns
  int MaxNonZeros = 1000;   // estimated non-zeros; TotNumItems may not reach it
  int SolverMemory = 50000; // memory figure handed to XAINIT, thousands of bytes

  // "MIN", "MAX", "FIX", "OBJ", "EBA" in 10-byte slots, in this order.
  char ReservedNames[5][kXANameWidth] = {};

  std::vector<XANameEntry> ColumnTable;
  std::vector<XANameEntry> RowTable;
  // Where each group of the owner's columns and rows begins in the tables.
  std::vector<int> ColumnGroupStart;
  std::vector<int> RowGroupStart;

  int SolveCount = 0; // solver runs of this model
  // A transfer of items failed since the model was opened: the model is not
  // what its items describe and must not be solved.
  bool TransferFailed = false;

  // The reserved name at `which` as text.
  std::string_view ReservedName(Reserved which) const;
  // The code the last call left in the parameter block.
  int ErrorCode() const { return ParameterBlock[0]; }

  // Sizes the three item buffers for MaxNumItemToAdd items (the column-name
  // buffer to at least 100000 characters). Throws std::bad_alloc on failure,
  // leaving the buffers that were already sized.
  void AllocateRowNameList();
  void AllocateColNameList();
  void AllocateCoeffList();
  // The three allocations in their order (column names, row names, values);
  // a failure logs the message given for that buffer as an error and returns
  // false.
  bool AllocateItemBuffers(const char* columnNamesError, const char* rowNamesError, const char* valuesError);

  // Stores one item in slot `slot` of the buffers (names of at most 10
  // characters; a longer or empty name throws std::length_error).
  void StoreItem(int slot, std::string_view row, std::string_view column, double value);
  // The buffer step of the item convention: when the buffers are full, sends
  // them (XARCCM; a failure is reported with the tag "Finalize()") and starts
  // again at slot 0; then stores the item and counts it in NumItems and
  // TotNumItems.
  void AppendItem(std::string_view row, std::string_view column, double value);
  // The item step of a model's owner: when TotNumItems has reached
  // MaxNonZeros, outside multi-period mode writes "TotNumItems=<n>,
  // MaxNonZeros=<m>" to the log, logs the error "XA buffer overflown" and ends
  // the process with exit code 1; in multi-period mode sets TotNumItems back to
  // MaxNonZeros and goes on. Then AppendItem.
  void AddItem(std::string_view row, std::string_view column, double value, bool multiPeriod) {
    if (TotNumItems >= MaxNonZeros) ItemLimitReached(multiPeriod);
    AppendItem(row, column, value);
  }
  // The coefficients of one row, by column position in ColumnTable, with the
  // same effect as an AddItem for each in order. On a kept model, a row that
  // sent a list this way in an earlier pass has its list placed after the
  // buffered items are sent, without a pass through the item buffers: the
  // same positions as its list before cost no lookup, and values the solver
  // already holds are not sent to it again.
  void AddRowItems(std::string_view row, const int* columns, const double* values, int count, bool multiPeriod);
  // Items of one reserved row (MIN, MAX, FIX or OBJ) for columns by position
  // in ColumnTable, with the same effect as an AddItem for each in order. On
  // a kept model the buffered items are sent and the list goes straight to
  // the model, without a pass through the item buffers.
  void AddColumnItems(Reserved which, const int* columns, const double* values, int count, bool multiPeriod);
  // Sends the buffered items (XARCCM; a failure is reported with the tag
  // "Finalize()") and empties the buffers.
  void SendBufferedItems();
  // Row and column name of buffered slot `slot`.
  std::string_view SlotRowName(int slot) const;
  std::string_view SlotColumnName(int slot) const;

  // Sets the in-use flag of the column / row at table position `position`.
  void MarkColumnInUse(int position) { MarkInUse(ColumnTable, m_usedColumns, position); }
  void MarkRowInUse(int position) { MarkInUse(RowTable, m_usedRows, position); }
  // Clears the in-use flag of every entry of both name tables (the flags
  // set since the last clear are reset; the others are clear).
  void ClearInUseFlags();

  // The error report of every caller of the layer: logs
  // "XA encountered error at <tag>. Code=<code> " as an error, then XAMSG.
  void ReportError(std::string_view tag);

  // Solver state (XA.cpp); null until XAINIT.
  XASolverContext* Solver() const { return m_solver.get(); }
  std::unique_ptr<XASolverContext>& SolverSlot() { return m_solver; }

private:
  // The item limit step of AddItem (ends the process outside multi-period mode).
  void ItemLimitReached(bool multiPeriod);
  static void MarkInUse(std::vector<XANameEntry>& table, std::vector<int>& used, int position) {
    std::uint8_t& flag = table[std::size_t(position)].inUse;
    if (flag == 0) {
      flag = 1;
      used.push_back(position);
    }
  }

  // Positions whose in-use flag was set since the last clear.
  std::vector<int> m_usedColumns, m_usedRows;
  // The storage of the column runs, lent to each XAColumnRuns in turn (the
  // passes send runs of about the same length every time).
  friend class XAColumnRuns;
  std::vector<int> m_runColumns;
  std::vector<double> m_runValues;

  std::unique_ptr<XASolverContext> m_solver;
};

// Bound and cost items of columns gathered into runs of one reserved row
// and sent as lists (AddColumnItems), in the order they came: a run ends
// when an item of another row comes, and at Flush. Nothing else may be sent
// to the model between an Add and the Flush after it.
class XAColumnRuns {
public:
  // Takes the context's run storage for its life (a second set of runs on
  // the same context meanwhile starts with storage of its own).
  XAColumnRuns(XALP& lp, bool multiPeriod) : m_lp(lp), m_multiPeriod(multiPeriod) {
    m_columns.swap(lp.m_runColumns);
    m_values.swap(lp.m_runValues);
  }
  ~XAColumnRuns() {
    m_columns.clear();
    m_values.clear();
    m_columns.swap(m_lp.m_runColumns);
    m_values.swap(m_lp.m_runValues);
  }
  XAColumnRuns(const XAColumnRuns&) = delete;
  XAColumnRuns& operator=(const XAColumnRuns&) = delete;
  // An item (which, column, value); a negative column sends nothing.
  void Add(XALP::Reserved which, int column, double value) {
    if (column < 0) return;
    if (which != m_which) Flush();
    m_which = which;
    m_columns.push_back(column);
    m_values.push_back(value);
  }
  void Flush();

private:
  XALP& m_lp;
  bool m_multiPeriod;
  XALP::Reserved m_which = XALP::kMin;
  std::vector<int> m_columns;
  std::vector<double> m_values;
};

// The solver memory figure for an estimate (thousands of bytes): below 40000
// gives 50000; otherwise a warning "Estimated memory requirement exceeds
// 200 MB" (500 MB, 1000 MB) is logged and the figure is 200000 below 200000,
// 500000 below 500000, else 1000000.
int XAMemoryTier(int estimate);
