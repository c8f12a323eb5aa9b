// One solver model kept across the passes of one kind (the dispatch context
// keeps one for its commitment passes and one for its dispatch passes). Every
// row and column gets a handle when it is first named and keeps it for good;
// a pass describes its LP by its items alone, and at each solve the kept model
// is brought to exactly that LP:
//   - a column the pass did not name is fixed at 0 with cost 0,
//   - a row the pass did not name is free,
//   - bounds, costs and coefficients the pass did not send take their fresh
//     defaults (column [0, +inf) at cost 0, row free, coefficient 0),
//   - rows and columns seen for the first time are appended,
// and everything else changes in place, so the basis of the previous solve of
// this kind stays. A row's coefficients sent as a list (PlaceList) take one
// place in the pass; the sync then gives the solver only the list values it
// does not hold yet. A list of column bounds or costs (PlaceColumnList) takes
// one place too. Only the lp folder's sources include this header.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <CoinTypes.hpp>

#include "engine/lp/XASolverContext.h"

class ClpSimplex;

class XAPersistentModel {
public:
  XAPersistentModel();
  ~XAPersistentModel();

  // Where one item of the open pass lands: the pass positions of its row
  // (-1 for a column item) and its column (-1 for a row item), which of them
  // the pass names first here, and the handle of its element (-1 unless a
  // coefficient; its value goes to SetElementValue).
  struct PassItem {
    int row = -1, col = -1, elem = -1;
    bool rowAdded = false, colAdded = false;
  };
  // Resolves one checked item of the open pass. `rowKind` is the reserved
  // kind of the row name (1 to 4, 0: a row), `colKind` that of the column name
  // (1 to 3, 0: a column). Passes of a kind mostly send the same items in the
  // same order, so the item at the same place of the pass before is tried
  // first (its kinds and names compared); a miss looks the names up and
  // moves the place to where the pass before sent that item.
  PassItem Resolve(const XANameKey& row, const XANameKey& col, int rowKind, int colKind) {
    if (m_cursor < m_prevStream.size()) {
      // The same reserved kinds, and the same names where they are names.
      const StreamItem& guess = m_prevStream[m_cursor];
      if (guess.rowKind == rowKind && guess.colKind == colKind &&
          (rowKind != 0 || m_rowKeys[std::size_t(guess.rh)] == row) &&
          (colKind != 0 || m_colKeys[std::size_t(guess.ch)] == col)) {
        ++m_cursor;
        return Place(guess.rh, guess.ch, guess.eh, rowKind, colKind);
      }
    }
    return ResolveByLookup(row, col, rowKind, colKind);
  }
  // A column list of reserved row kind `rowKind` (1 to 4) whose table
  // positions are all resolved (PositionsResolved): its columns named in
  // the pass in order, as their items would name them, and one place in the
  // pass for the whole list. `places` receives each item's pass position of
  // its column; `named` the handles of the columns the list names first,
  // in order.
  void PlaceColumnList(int rowKind, const int* positions, int count, int* places, std::vector<int>& named);
  // Table position `pos` (checked this pass) holds the name `key` of
  // column handle `ch`: later lists find the column by position.
  void ResolvePosition(int pos, int ch, const XANameKey& key) {
    const std::size_t P = std::size_t(pos);
    if (P >= m_posHandle.size() || m_posHandle[P] >= 0) return;
    m_posHandle[P] = ch;
    m_posEntry[P] = int(m_posResolved.size());
    m_posResolved.push_back({key, pos});
  }
  // The handle of row `row` when a list of its coefficients has been recorded
  // (-1 otherwise).
  int RecordedRow(const XANameKey& row) const {
    const int rh = m_rowIndex.Find(row);
    return rh >= 0 && std::size_t(rh) < m_records.size() && !m_records[std::size_t(rh)].elems.empty() ? rh : -1;
  }
  // Row lists name their columns by position in the owner's column table.
  // Checks once per pass that the positions the model has resolved still
  // hold the names they held (a table that changed drops them all, and the
  // lists resolve their columns by name again).
  void CheckColumnTable(const std::vector<XANameEntry>& table);
  // The column handle resolved for table position `pos` (-1: none yet).
  int PositionColumn(int pos) const {
    return std::size_t(pos) < m_posHandle.size() ? m_posHandle[std::size_t(pos)] : -1;
  }
  // Every position given lies in a table of `tableSize` entries and has its
  // column handle resolved.
  bool PositionsResolved(const int* positions, int count, std::size_t tableSize) const {
    const int* const handle = m_posHandle.data();
    const std::size_t size = std::min(tableSize, m_posHandle.size());
    bool resolved = true;
    for (int k = 0; k < count; ++k) {
      const std::size_t pos = std::size_t(positions[k]);
      resolved &= pos < size && handle[pos] >= 0;
    }
    return resolved;
  }
  // The list recorded for row `rh` names exactly the table positions given.
  bool SamePositions(int rh, const int* positions, int count) const {
    const std::vector<int>& p = m_records[std::size_t(rh)].positions;
    return p.size() == std::size_t(count) &&
           (count == 0 || std::memcmp(p.data(), positions, std::size_t(count) * sizeof(int)) == 0);
  }
  // ... and the values recorded for it are exactly `values` (bit for bit).
  bool SameValues(int rh, const double* values, int count) const {
    const std::vector<double>& v = m_records[std::size_t(rh)].values;
    return v.size() == std::size_t(count) &&
           (count == 0 || std::memcmp(v.data(), values, std::size_t(count) * sizeof(double)) == 0);
  }
  // Places the list of row `rh` (a recorded row; table positions checked:
  // in the table, and a usable column name wherever PositionColumn is -1) in
  // the open pass with the effect of its items sent in order. The list
  // becomes the row's record. A list whose row no item of the pass has
  // touched is taken as a whole: one place in the pass, its columns named,
  // and its coefficients left to the sync, which skips them when the solver
  // already holds them. Sets `rowAdded` when the list names the row first in
  // the pass and appends to `namedColumns` the column handles it names first,
  // in order.
  // `samePositions` and `sameValues`: SamePositions(rh, positions, count) and
  // (with the same positions) SameValues(rh, values, count), as the caller
  // found them.
  void PlaceList(int rh, const std::vector<XANameEntry>& table, const int* positions, const double* values,
                 int count, bool samePositions, bool sameValues, bool& rowAdded, std::vector<int>& namedColumns);
  // Items placed in the open pass so far.
  std::size_t PassItems() const { return m_stream.size(); }
  // The list of row `row` (columns `cols`) will take the places from `from`
  // in the open pass: when the pass ends with exactly those items there, the
  // list is recorded as the row's.
  // `positions` are the columns' places in the column table.
  void NoteRow(std::size_t from, const XANameKey& row, const XANameKey* cols, const int* positions, int count);
  // The coefficient the open pass sends for element handle `e` (a later
  // item for the same element replaces it).
  void SetElementValue(int e, double value) { m_sentValue[std::size_t(e)] = value; }
  // Elements the open pass has sent.
  int PassElements() const { return m_passElements; }
  // Pass position of a row / column the open pass named (-1: not named).
  // Reads of columns also follow the order of the pass before: the column
  // read at the same place then is tried first.
  int FindPassRow(const XANameKey& key) const;
  int FindPassColumn(const XANameKey& key);

  // Brings `clp` (the model of this kind, null when it has to be built) to the
  // LP the open pass describes (`cur` holds its rows and columns by pass
  // position; its coefficients are kept here by element handle). Returns true when the solver model was (re)built: the
  // first time, or when an element appeared between a row and a column the
  // solver already held; the basis then carries over by handle. `matrixChanged`
  // reports a change of the matrix (the factorisation cannot be kept).
  // A later sync in the same pass looks only at what the items sent since
  // the sync before could have changed.
  bool Sync(std::unique_ptr<ClpSimplex>& clp, const XAModelData& cur, bool& matrixChanged);

  // Handle (solver position) of row `i` / column `j` of the open pass.
  int RowHandle(int i) const { return m_curRowHandle[std::size_t(i)]; }
  int ColumnHandle(int j) const { return m_curColHandle[std::size_t(j)]; }

  // Called when a new pass opens: handles of the pass are mapped afresh.
  void StartPass();
  // Forget the solver side (after a solver failure): the next Sync rebuilds.
  void Invalidate() {
    m_loaded = false;
    m_syncedPass = 0;
  }

  // Pass position of column handle `h` (-1: not named by the open pass).
  int PassColumnOfHandle(int h) const {
    return h >= 0 && std::size_t(h) < m_colPos.size() ? m_colPos[std::size_t(h)] : -1;
  }

  int Rows() const { return int(m_rowKeys.size()); }
  int Columns() const { return int(m_colKeys.size()); }
  const std::vector<XANameKey>& RowKeys() const { return m_rowKeys; }
  const std::vector<XANameKey>& ColumnKeys() const { return m_colKeys; }

private:
  // A fresh solver model of the kept bounds, costs and elements (the basis
  // carried over by handle).
  void Build(std::unique_ptr<ClpSimplex>& clp);
  // Brings the solver model to the open pass from the sync before in the
  // same pass, by the items placed since; false (nothing changed) when the
  // full sync is needed: new handles, or an element appearing or vanishing.
  bool SyncSincePrevious(ClpSimplex& model, const XAModelData& cur, bool& matrixChanged);
  // Sends m_changedElems to the solver in element order and keeps them as
  // held; true when there was any.
  bool SendChangedElements(ClpSimplex& model);
  // Marks what the open pass has sent so far as synced.
  void MarkSynced() {
    m_syncedPass = m_passNumber;
    m_syncedItems = m_stream.size();
    m_syncedRows = m_curRowHandle.size();
    m_syncedCols = m_curColHandle.size();
  }
  int RowHandleOf(const XANameKey& key);
  int ColumnHandleOf(const XANameKey& key);
  int ElementHandleOf(int row, int col);
  // The record of an item's identity: of a row item in m_rowItemAt, of a
  // column item in m_colItemAt (a slot per reserved kind), of an element in
  // m_elemItemAt, by handle.
  std::uint64_t& ItemAt(int rowKind, int colKind, int rh, int ch, int eh) {
    if (rowKind != 0) return m_colItemAt[std::size_t(ch) * 4 + std::size_t(rowKind - 1)];
    if (colKind != 0) return m_rowItemAt[std::size_t(rh) * 3 + std::size_t(colKind - 1)];
    return m_elemItemAt[std::size_t(eh)];
  }
  PassItem ResolveByLookup(const XANameKey& row, const XANameKey& col, int rowKind, int colKind);
  // The column handle of table position `pos` (named in `table`), resolved
  // and kept for the position.
  int ColumnOfPosition(const std::vector<XANameEntry>& table, int pos);
  // Makes `elems` (columns `cols`, table positions `positions`) the record
  // of row `rh` (`elems` and `cols` are taken, the old ones left in them).
  // What the solver is known to hold is the caller's to say.
  void SetRecord(int rh, std::vector<int>& elems, std::vector<int>& cols, const int* positions, int count);
  // SetRecord after a walk of Rerecord over an old record without repeats
  // that kept its elements in order and took no element twice: only the
  // places the walk moved, dropped or took from outside the old record are
  // written (m_walkRuns, m_walkDropped, m_walkOutside).
  void SetRecordAlongWalk(int rh, std::vector<int>& elems, std::vector<int>& cols, const int* positions, int count);
  // A list of row `rh` with other positions than its record: each item
  // resolved as Resolve would resolve it, the record's own elements found
  // by position without a lookup. The list's values become the record's;
  // when `held`, the places whose element or value is new are noted as
  // not held.
  void Rerecord(int rh, const std::vector<XANameEntry>& table, const int* positions, const double* values,
                int count, bool held);
  // The list row `rh` placed as a whole in the open pass is given to its
  // elements one by one (an item or another list of the pass touches it).
  void Materialize(int rh);
  // The coefficient the open pass gives element `e` (0: none).
  double SentValue(int e) const {
    const std::size_t E = std::size_t(e);
    if (m_elemSent[E] == m_passNumber) return m_sentValue[E];
    const int r = m_elemRow[E];
    if (m_rowBlockPass[std::size_t(r)] == m_passNumber && m_elemSlot[E] >= 0) {
      return m_records[std::size_t(r)].values[std::size_t(m_elemSlot[E])];
    }
    return 0.0;
  }
  // Moves the place to just after an item's identity record `at` when the
  // pass before sent that item (an item it did not send leaves it as it is).
  void GoOnAfter(std::uint64_t at) {
    if (std::uint32_t(at >> 32) + 1 == m_passTag) m_cursor = std::size_t(std::uint32_t(at)) + 1;
  }
  // Records the item in the open pass's stream and places its handles in
  // the pass.
  [[gnu::always_inline]] PassItem Place(int rh, int ch, int eh, int rowKind, int colKind) {
    if (eh >= 0) {
      // An item of a row the pass has placed a list of as a whole, naming
      // an element of that list: the list goes element by element first.
      if (m_elemSlot[std::size_t(eh)] >= 0) {
        if (m_rowBlockPass[std::size_t(rh)] == m_passNumber) Materialize(rh);
      } else {
        AddOther(rh, eh); // it may take a value outside the row's record
      }
      m_rowItemPass[std::size_t(rh)] = m_passNumber;
    }
    ItemAt(rowKind, colKind, rh, ch, eh) = (std::uint64_t(m_passTag) << 32) | std::uint32_t(m_stream.size());
    m_stream.push_back({rh, ch, eh, std::uint8_t(rowKind), std::uint8_t(colKind)});
    PassItem p;
    if (rh >= 0) p.row = PlaceHandle(m_rowPos, m_curRowHandle, rh, p.rowAdded);
    if (ch >= 0) p.col = PlaceHandle(m_colPos, m_curColHandle, ch, p.colAdded);
    if (eh >= 0) {
      if (m_elemSent[std::size_t(eh)] != m_passNumber) {
        m_elemSent[std::size_t(eh)] = m_passNumber;
        ++m_passElements;
      }
      p.elem = eh;
    }
    return p;
  }
  // The pass position of handle `h`, appended to the pass when it is new.
  [[gnu::always_inline]] static int PlaceHandle(std::vector<int>& pos, std::vector<int>& handles, int h,
                                                bool& added) {
    int& at = pos[std::size_t(h)];
    if (at < 0) {
      at = int(handles.size());
      handles.push_back(h);
      added = true;
    }
    return at;
  }

  // Handles.
  std::vector<XANameKey> m_rowKeys, m_colKeys;
  XAFlatIndex<XANameKey, XANameKeyHash> m_rowIndex, m_colIndex;
  std::vector<int> m_elemRow, m_elemCol;
  std::vector<std::vector<int>> m_rowElems; // the elements of each row
  // Per row handle, its elements by column handle. An index per row keeps
  // the places a row's items look up close together (a violation row of a
  // large grid brings thousands of elements at once) and grows with its row
  // alone.
  std::vector<XAFlatIndex<std::uint64_t, XAElemKeyHash>> m_rowElemIndex;

  // What the solver model holds (valid for the first m_loadedRows/... entries).
  std::vector<double> m_rowLower, m_rowUpper, m_colLower, m_colUpper, m_colCost, m_elemValue;
  // Scratch of a build and of rows appended in place.
  std::vector<CoinBigIndex> m_buildFill;
  // Coefficients of elements the solver holds that this sync changes.
  struct ChangedElement {
    int elem;
    double value;
  };
  std::vector<ChangedElement> m_changedElems;
  bool m_loaded = false;
  int m_loadedRows = 0, m_loadedCols = 0, m_loadedElems = 0;
  // The last sync: its pass number (0: none since the solver model changed
  // hands), the items of the stream and the pass rows and columns it saw.
  std::uint32_t m_syncedPass = 0;
  std::size_t m_syncedItems = 0, m_syncedRows = 0, m_syncedCols = 0;
  // Per element handle, the stamp of the sync that last looked at it.
  std::vector<std::uint32_t> m_elemVisit;
  std::uint32_t m_visitStamp = 0;

  // Handles of the open pass's rows and columns (by their position in the
  // pass), and the position of each handle in the open pass (-1: not named
  // by it).
  std::vector<int> m_curRowHandle, m_curColHandle;
  std::vector<int> m_rowPos, m_colPos;
  // Per element handle: the number of the last pass that sent it, and the
  // value that pass sent.
  std::vector<std::uint32_t> m_elemSent;
  std::vector<double> m_sentValue;
  std::uint32_t m_passNumber = 1; // of the open pass (every pass counts)
  int m_passElements = 0;

  // The items of the open pass and of the pass before, in order: the
  // handles they resolved to and the reserved kinds of their names. A row
  // list placed as a whole takes one place (column kind kWholeList, its row
  // handle only).
  static constexpr std::uint8_t kWholeList = 0xFF;
  // A column list placed as a whole: its reserved row kind, column kind
  // kColumnList and, in place of a column handle, its entry in m_columnLists.
  static constexpr std::uint8_t kColumnList = 0xFE;
  struct StreamItem {
    int rh = -1, ch = -1, eh = -1;
    std::uint8_t rowKind = 0, colKind = 0;
  };
  std::vector<StreamItem> m_stream, m_prevStream;
  // The column lists of the open pass: where each one's column handles begin
  // in m_listHandles, and how many.
  struct ColumnList {
    int first = 0, count = 0;
  };
  std::vector<ColumnList> m_columnLists;
  std::vector<int> m_listHandles;
  std::size_t m_cursor = 0; // the place in m_prevStream the next item is tried at
  // Per item identity: (pass tag << 32) | its place in that pass's stream.
  std::vector<std::uint64_t> m_rowItemAt, m_colItemAt, m_elemItemAt;
  std::uint32_t m_passTag = 1; // tag of the open pass's stream

  // Per row handle, the list last recorded for it: its elements, their
  // columns and table positions, and the values last placed (as a whole or
  // recorded); `repeats` when an element comes twice.
  struct RowRecord {
    std::vector<int> elems, cols, positions;
    std::vector<double> values;
    bool repeats = false;
  };
  std::vector<RowRecord> m_records;
  // Per element handle, its place in its row's record (-1: not in it).
  std::vector<int> m_elemSlot;
  // Per row handle, the elements outside its record that may hold a value
  // in the solver or be sent by the open pass: every one sent while outside
  // the record, and every one the record dropped; an element the record
  // takes in stays until a sync passes over it, and one that holds 0 and is
  // not sent leaves at a sync. Every other element of the row outside the
  // record holds 0 and is not sent, so a sync of a list placed as a whole
  // passes over these alone. m_elemOther marks the elements listed.
  // Each listed element is kept beside its column: a sync passes over one
  // whose column the pass does not name (it keeps its value) by the column
  // alone.
  struct OtherElement {
    int elem, col;
  };
  std::vector<std::vector<OtherElement>> m_rowOthers;
  std::vector<std::uint8_t> m_elemOther;
  void AddOther(int rh, int e) {
    std::uint8_t& listed = m_elemOther[std::size_t(e)];
    if (listed) return;
    listed = 1;
    m_rowOthers[std::size_t(rh)].push_back({e, m_elemCol[std::size_t(e)]});
  }
  // Per row handle: the pass that placed its list as a whole (its elements
  // then take the record's values), the pass that placed a list of it at
  // all, the pass that sent an item for one of its elements, and where in
  // its pass's stream the whole list went ((tag << 32) | place).
  std::vector<std::uint32_t> m_rowBlockPass, m_rowListPass, m_rowItemPass;
  std::vector<std::uint64_t> m_rowBlockAt;
  // Per row handle: the solver holds the record's values for the record's
  // elements, but for the places in m_rowUnheld (set by a sync of a list
  // placed as a whole; a list placed again notes the places it changes, and
  // a row whose elements take their values otherwise is no longer held).
  std::vector<std::uint8_t> m_rowHeld;
  std::vector<std::vector<int>> m_rowUnheld;
  // Rows placed as a whole in the open pass.
  std::vector<int> m_blockRows;
  // Marks the lists placed as a whole as held by the solver (after a sync).
  void MarkListsHeld() {
    for (const int r : m_blockRows) {
      if (m_rowBlockPass[std::size_t(r)] == m_passNumber) {
        m_rowHeld[std::size_t(r)] = 1;
        m_rowUnheld[std::size_t(r)].clear();
      }
    }
  }
  // Table positions resolved to column handles (-1: none), the positions
  // resolved with the names they held then (in the order resolved), and the
  // pass that last checked them.
  std::vector<int> m_posHandle;
  struct ResolvedPosition {
    XANameKey key;
    int pos = 0;
  };
  std::vector<ResolvedPosition> m_posResolved;
  std::vector<int> m_posEntry; // per resolved position, its entry in m_posResolved
  std::uint32_t m_posCheckedPass = 0;
  std::vector<int> m_scratchElems, m_scratchCols; // of Rerecord and RecordNotedRows
  // What a walk of Rerecord did: stretches of the old record taken at new
  // places (new place, old place, length), stretches of it dropped (from, to),
  // and elements from outside it (new place, element).
  struct WalkRun {
    int k, j, length;
  };
  struct WalkSpan {
    int from, to;
  };
  struct WalkOutside {
    int k, elem;
  };
  std::vector<WalkRun> m_walkRuns;
  std::vector<WalkSpan> m_walkDropped;
  std::vector<WalkOutside> m_walkOutside;
  // Lists noted in the open pass (their columns in m_notedCols, their table
  // positions in m_notedPositions).
  struct NotedRow {
    std::size_t from = 0, first = 0;
    XANameKey row;
    int count = 0;
  };
  std::vector<NotedRow> m_notedRows;
  std::vector<XANameKey> m_notedCols;
  std::vector<int> m_notedPositions;
  // Records the noted lists that the open pass's items match.
  void RecordNotedRows();

  // The column reads of the open pass and of the pass before (handle -1: no
  // such column), the place of the next read in m_prevReads, and per column
  // handle (read tag << 32) | its first place among the reads of that pass,
  // for the pass of an odd and of an even tag (a pass may read its columns
  // several times over: a miss goes on from the first read of the column).
  struct ReadItem {
    XANameKey key;
    int handle = -1;
  };
  std::vector<ReadItem> m_reads, m_prevReads;
  std::size_t m_readCursor = 0;
  std::vector<std::uint64_t> m_colFirstRead[2];
  std::uint32_t m_readTag = 1;
};
