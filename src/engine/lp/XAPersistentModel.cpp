#include "engine/lp/XAPersistentModel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include <ClpPackedMatrix.hpp>
#include <ClpSimplex.hpp>
#include <CoinError.hpp>
#include <CoinFinite.hpp>
#include <CoinPackedMatrix.hpp>

namespace {

// The key of a column in its row's element index.
std::uint64_t ColumnKey(int col) { return std::uint32_t(col); }

ClpSimplex::Status NonbasicStatusFor(double lower, double upper) {
  if (lower > -COIN_DBL_MAX) return ClpSimplex::atLowerBound;
  if (upper < COIN_DBL_MAX) return ClpSimplex::atUpperBound;
  return ClpSimplex::isFree;
}

// The room the solver's matrix holds for coefficients (it keeps no reader
// for it; its own derived name reaches it).
struct MatrixRoom : CoinPackedMatrix {
  static CoinBigIndex Capacity(const CoinPackedMatrix& matrix) { return matrix.*(&MatrixRoom::maxSize_); }
};

// Whether the solver's matrix is the column-ordered one without gaps that
// the room below is kept in.
bool ColumnsWithoutGaps(const CoinPackedMatrix* matrix) {
  return matrix != nullptr && matrix->isColOrdered() && !matrix->hasGaps();
}

// The storage for `need` coefficients of a matrix that holds `size`: at
// least the matrix's size more, so appends cost in proportion to what they
// add.
CoinBigIndex RoomFor(CoinBigIndex size, long long need) {
  const long long want = need + std::max<long long>(size, 4096);
  constexpr long long most = std::numeric_limits<CoinBigIndex>::max();
  return CoinBigIndex(want <= most ? want : std::min(need, most));
}

// Makes room in the solver's column-ordered matrix, which has no gaps, for
// `elements` more coefficients and `columns` more columns (RoomFor). Every
// column keeps its place and its coefficients.
void ReserveMatrixRoom(CoinPackedMatrix& matrix, CoinBigIndex elements, int columns) {
  const int major = matrix.getMajorDim();
  const CoinBigIndex size = matrix.getNumElements();
  const bool majorRoom = major + columns <= matrix.getMaxMajorDim();
  if (size + elements <= MatrixRoom::Capacity(matrix) && majorRoom) return;
  const long long wantMajors = majorRoom ? matrix.getMaxMajorDim() : 2LL * (major + columns) + 64;
  const int majors = int(std::min<long long>(wantMajors, std::numeric_limits<int>::max()));
  matrix.reserve(std::max(majors, major + columns), RoomFor(size, (long long)size + elements));
}

// Appends `k` rows (bounds `lower`, `upper`; coefficients by row in `start`,
// `col`, `val`, columns the solver holds) to the solver's model. The solver
// would move its whole matrix into fresh storage at every append; here the
// matrix grows into room kept at its end and its columns move up in place,
// each column taking the new rows' coefficients after its own, in row order,
// as the solver's own append gives them. False (nothing done) when the matrix
// is not a column-ordered one with columns and without gaps.
bool AppendRowsInPlace(ClpSimplex& model, int k, const double* lower, const double* upper,
                       const std::vector<CoinBigIndex>& start, const std::vector<int>& col,
                       const std::vector<double>& val, std::vector<CoinBigIndex>& fill) {
  CoinPackedMatrix* const matrix = model.matrix();
  if (!ColumnsWithoutGaps(matrix) || matrix->getMajorDim() == 0) return false;
  const int major = matrix->getMajorDim();
  const CoinBigIndex added = start[std::size_t(k)];
  const int firstRow = model.numberRows();
  ReserveMatrixRoom(*matrix, added, 0);
  // The rows without coefficients: the solver's row arrays grow, the matrix
  // keeps its storage.
  fill.assign(std::size_t(k) + 1, 0);
  const int noColumn = 0;
  const double noValue = 0.0;
  model.addRows(k, lower, upper, fill.data(), &noColumn, &noValue);
  if (model.matrix() != matrix || matrix->hasGaps() || matrix->getNumElements() + added > MatrixRoom::Capacity(*matrix)) {
    throw CoinError("the matrix changed under its rows", "AppendRowsInPlace", "XAPersistentModel");
  }
  int* const index = matrix->getMutableIndices();
  double* const element = matrix->getMutableElements();
  CoinBigIndex* const colStart = matrix->getMutableVectorStarts();
  int* const length = matrix->getMutableVectorLengths();
  // The new coefficients of each column.
  fill.assign(std::size_t(major), 0);
  for (CoinBigIndex p = 0; p < added; ++p) ++fill[std::size_t(col[std::size_t(p)])];
  // The columns move up by the new coefficients of the columns before them,
  // the last first (a column never lands on one not moved yet).
  const CoinBigIndex total = matrix->getNumElements();
  colStart[major] = total + added;
  CoinBigIndex shift = added;
  for (int j = major - 1; j >= 0; --j) {
    const CoinBigIndex count = fill[std::size_t(j)];
    shift -= count;
    const CoinBigIndex from = colStart[j], to = from + shift;
    const int len = length[j];
    if (shift != 0 && len > 0) {
      std::memmove(index + to, index + from, std::size_t(len) * sizeof(int));
      std::memmove(element + to, element + from, std::size_t(len) * sizeof(double));
    }
    colStart[j] = to;
    fill[std::size_t(j)] = to + len; // where the column's new coefficients go
    length[j] = len + int(count);
  }
  for (int r = 0; r < k; ++r) {
    for (CoinBigIndex p = start[std::size_t(r)]; p < start[std::size_t(r) + 1]; ++p) {
      const CoinBigIndex at = fill[std::size_t(col[std::size_t(p)])]++;
      index[at] = firstRow + r;
      element[at] = val[std::size_t(p)];
    }
  }
  matrix->setNumElements(total + added);
  return true;
}

} // namespace

XAPersistentModel::XAPersistentModel() = default;
XAPersistentModel::~XAPersistentModel() = default;

void XAPersistentModel::StartPass() {
  RecordNotedRows();
  for (int h : m_curRowHandle) m_rowPos[std::size_t(h)] = -1;
  for (int h : m_curColHandle) m_colPos[std::size_t(h)] = -1;
  m_curRowHandle.clear();
  m_curColHandle.clear();
  ++m_passNumber;
  m_passElements = 0;
  // An empty pass keeps the guesses of the pass before.
  if (!m_stream.empty()) {
    m_stream.swap(m_prevStream);
    m_stream.clear();
    ++m_passTag;
  }
  m_cursor = 0;
  m_columnLists.clear();
  m_listHandles.clear();
  m_blockRows.clear();
  if (!m_reads.empty()) {
    m_reads.swap(m_prevReads);
    m_reads.clear();
    ++m_readTag;
  }
  m_readCursor = 0;
}

int XAPersistentModel::RowHandleOf(const XANameKey& key) {
  const auto [at, added] = m_rowIndex.TryEmplace(key, int(m_rowKeys.size()));
  if (added) {
    m_rowKeys.push_back(key);
    m_rowPos.push_back(-1);
    m_rowElems.emplace_back();
    m_rowElemIndex.emplace_back();
    m_rowItemAt.resize(m_rowItemAt.size() + 3, 0);
    m_records.emplace_back();
    m_rowOthers.emplace_back();
    m_rowBlockPass.push_back(0);
    m_rowListPass.push_back(0);
    m_rowItemPass.push_back(0);
    m_rowBlockAt.push_back(0);
    m_rowHeld.push_back(0);
    m_rowUnheld.emplace_back();
  }
  return at;
}

int XAPersistentModel::ColumnHandleOf(const XANameKey& key) {
  const auto [at, added] = m_colIndex.TryEmplace(key, int(m_colKeys.size()));
  if (added) {
    m_colKeys.push_back(key);
    m_colPos.push_back(-1);
    m_colItemAt.resize(m_colItemAt.size() + 4, 0);
    m_colFirstRead[0].push_back(0);
    m_colFirstRead[1].push_back(0);
  }
  return at;
}

int XAPersistentModel::ElementHandleOf(int row, int col) {
  const auto [at, added] = m_rowElemIndex[std::size_t(row)].TryEmplace(ColumnKey(col), int(m_elemRow.size()));
  if (added) {
    m_elemRow.push_back(row);
    m_elemCol.push_back(col);
    m_elemSent.push_back(0);
    m_sentValue.push_back(0.0);
    m_rowElems[std::size_t(row)].push_back(at);
    m_elemVisit.push_back(0);
    m_elemItemAt.push_back(0);
    m_elemSlot.push_back(-1);
    m_elemOther.push_back(0);
  }
  return at;
}

XAPersistentModel::PassItem XAPersistentModel::ResolveByLookup(const XANameKey& row, const XANameKey& col,
                                                               int rowKind, int colKind) {
  int rh = -1, ch = -1, eh = -1;
  if (rowKind == 0) rh = RowHandleOf(row);
  if (colKind == 0) ch = ColumnHandleOf(col);
  if (rh >= 0 && ch >= 0) eh = ElementHandleOf(rh, ch);
  // Where the pass before sent this item: go on from there.
  GoOnAfter(ItemAt(rowKind, colKind, rh, ch, eh));
  return Place(rh, ch, eh, rowKind, colKind);
}

void XAPersistentModel::PlaceColumnList(int rowKind, const int* positions, int count, int* places,
                                        std::vector<int>& named) {
  // The items after the list follow where they followed the column list of
  // the same row kind in the pass before (whatever its columns).
  if (m_cursor < m_prevStream.size() && m_prevStream[m_cursor].colKind == kColumnList &&
      m_prevStream[m_cursor].rowKind == rowKind) {
    ++m_cursor;
  }
  const std::size_t first = m_listHandles.size();
  m_listHandles.resize(first + std::size_t(count));
  int* const handles = m_listHandles.data() + first;
  const int* const posHandle = m_posHandle.data();
  for (int k = 0; k < count; ++k) {
    const int ch = posHandle[positions[k]];
    handles[k] = ch;
    bool added = false;
    places[k] = PlaceHandle(m_colPos, m_curColHandle, ch, added);
    if (added) named.push_back(ch);
  }
  m_stream.push_back({-1, int(m_columnLists.size()), -1, std::uint8_t(rowKind), kColumnList});
  m_columnLists.push_back({int(first), count});
}

int XAPersistentModel::FindPassRow(const XANameKey& key) const {
  const int h = m_rowIndex.Find(key);
  return h < 0 ? -1 : m_rowPos[std::size_t(h)];
}

int XAPersistentModel::FindPassColumn(const XANameKey& key) {
  int h = -1;
  const bool guessed = m_readCursor < m_prevReads.size() && m_prevReads[m_readCursor].key == key;
  if (guessed && m_prevReads[m_readCursor].handle >= 0) {
    h = m_prevReads[m_readCursor].handle;
    ++m_readCursor;
  } else {
    h = m_colIndex.Find(key);
    if (guessed) {
      ++m_readCursor;
    } else if (h >= 0) {
      // Go on from where the pass before first read this column.
      const std::uint64_t at = m_colFirstRead[(m_readTag - 1) & 1][std::size_t(h)];
      if (std::uint32_t(at >> 32) + 1 == m_readTag) m_readCursor = std::size_t(std::uint32_t(at)) + 1;
    }
  }
  if (h >= 0) {
    std::uint64_t& first = m_colFirstRead[m_readTag & 1][std::size_t(h)];
    if (std::uint32_t(first >> 32) != m_readTag) first = (std::uint64_t(m_readTag) << 32) | std::uint32_t(m_reads.size());
  }
  m_reads.push_back({key, h});
  return h < 0 ? -1 : m_colPos[std::size_t(h)];
}

void XAPersistentModel::NoteRow(std::size_t from, const XANameKey& row, const XANameKey* cols, const int* positions,
                                int count) {
  m_notedRows.push_back({from, m_notedCols.size(), row, count});
  m_notedCols.insert(m_notedCols.end(), cols, cols + count);
  m_notedPositions.insert(m_notedPositions.end(), positions, positions + count);
}

void XAPersistentModel::RecordNotedRows() {
  for (const NotedRow& n : m_notedRows) {
    const int rh = m_rowIndex.Find(n.row);
    if (rh < 0 || n.from > m_stream.size() || m_stream.size() - n.from < std::size_t(n.count)) continue;
    bool same = true;
    for (int k = 0; k < n.count && same; ++k) {
      const StreamItem& it = m_stream[n.from + std::size_t(k)];
      same = it.rowKind == 0 && it.colKind == 0 && it.rh == rh && it.eh >= 0 &&
             m_colKeys[std::size_t(it.ch)] == m_notedCols[n.first + std::size_t(k)];
    }
    if (!same) continue;
    m_scratchElems.resize(std::size_t(n.count));
    m_scratchCols.resize(std::size_t(n.count));
    const int* positions = m_notedPositions.data() + n.first;
    for (int k = 0; k < n.count; ++k) {
      const StreamItem& it = m_stream[n.from + std::size_t(k)];
      m_scratchElems[std::size_t(k)] = it.eh;
      m_scratchCols[std::size_t(k)] = it.ch;
      // The position held this column's name when the list was noted.
      const std::size_t pos = std::size_t(positions[k]);
      if (m_posHandle.size() <= pos) {
        m_posHandle.resize(pos + 1, -1);
        m_posEntry.resize(pos + 1);
      }
      const XANameKey& key = m_colKeys[std::size_t(it.ch)];
      if (m_posHandle[pos] < 0) {
        m_posEntry[pos] = int(m_posResolved.size());
        m_posResolved.push_back({key, int(pos)});
      } else {
        m_posResolved[std::size_t(m_posEntry[pos])].key = key;
      }
      m_posHandle[pos] = it.ch;
    }
    SetRecord(rh, m_scratchElems, m_scratchCols, positions, n.count);
    m_rowHeld[std::size_t(rh)] = 0;
    RowRecord& rec = m_records[std::size_t(rh)];
    rec.values.resize(std::size_t(n.count));
    for (int k = 0; k < n.count; ++k) rec.values[std::size_t(k)] = m_sentValue[std::size_t(rec.elems[std::size_t(k)])];
  }
  m_notedRows.clear();
  m_notedCols.clear();
  m_notedPositions.clear();
}

void XAPersistentModel::CheckColumnTable(const std::vector<XANameEntry>& table) {
  if (m_posCheckedPass == m_passNumber) return;
  m_posCheckedPass = m_passNumber;
  // The names read in the order they were resolved, beside their positions.
  bool same = true;
  for (std::size_t k = 0; k < m_posResolved.size() && same; ++k) {
    const ResolvedPosition& r = m_posResolved[k];
    same = std::size_t(r.pos) < table.size() && XANameKey::FromSlot(table[std::size_t(r.pos)].name) == r.key;
  }
  if (m_posHandle.size() < table.size()) {
    m_posHandle.resize(table.size(), -1);
    m_posEntry.resize(table.size());
  }
  if (same) return;
  // Every recorded position is a resolved one: the records resolve their
  // columns by name again.
  for (const ResolvedPosition& r : m_posResolved) m_posHandle[std::size_t(r.pos)] = -1;
  m_posResolved.clear();
  for (RowRecord& rec : m_records) rec.positions.clear();
}

int XAPersistentModel::ColumnOfPosition(const std::vector<XANameEntry>& table, int pos) {
  const std::size_t P = std::size_t(pos);
  if (m_posHandle[P] >= 0) return m_posHandle[P];
  const XANameKey key = XANameKey::FromSlot(table[P].name);
  const int ch = ColumnHandleOf(key);
  m_posHandle[P] = ch;
  m_posEntry[P] = int(m_posResolved.size());
  m_posResolved.push_back({key, pos});
  return ch;
}

void XAPersistentModel::SetRecord(int rh, std::vector<int>& elems, std::vector<int>& cols, const int* positions,
                                  int count) {
  RowRecord& rec = m_records[std::size_t(rh)];
  int* const slots = m_elemSlot.data();
  for (const int e : rec.elems) slots[e] = -1;
  rec.elems.swap(elems); // `elems` now holds the old record
  rec.cols.swap(cols);
  rec.positions.assign(positions, positions + count);
  bool repeats = false;
  const int* const recElems = rec.elems.data();
  for (int k = 0; k < count; ++k) {
    int& slot = slots[recElems[k]];
    repeats |= slot >= 0;
    slot = k; // a later item for the same element holds
  }
  rec.repeats = repeats;
  // An element of the old record outside the new one may hold a value in
  // the solver: it joins the row's other elements.
  for (const int e : elems) {
    if (slots[e] < 0) AddOther(rh, e);
  }
}

void XAPersistentModel::SetRecordAlongWalk(int rh, std::vector<int>& elems, std::vector<int>& cols,
                                           const int* positions, int count) {
  RowRecord& rec = m_records[std::size_t(rh)];
  int* const slots = m_elemSlot.data();
  const int* const oldElems = rec.elems.data();
  // The new places: the dropped elements leave the record, the stretches
  // taken elsewhere move, the elements from outside join.
  for (const WalkSpan& d : m_walkDropped) {
    for (int i = d.from; i < d.to; ++i) slots[oldElems[i]] = -1;
  }
  for (const WalkRun& r : m_walkRuns) {
    if (r.k == r.j) continue;
    for (int t = 0; t < r.length; ++t) slots[oldElems[r.j + t]] = r.k + t;
  }
  for (const WalkOutside& o : m_walkOutside) slots[o.elem] = o.k;
  // The dropped elements join the row's other elements.
  for (const WalkSpan& d : m_walkDropped) {
    for (int i = d.from; i < d.to; ++i) AddOther(rh, oldElems[i]);
  }
  rec.elems.swap(elems);
  rec.cols.swap(cols);
  rec.positions.assign(positions, positions + count);
  rec.repeats = false;
}

void XAPersistentModel::Rerecord(int rh, const std::vector<XANameEntry>& table, const int* positions,
                                 const double* values, int count, bool held) {
  RowRecord& old = m_records[std::size_t(rh)];
  std::vector<int>& unheld = m_rowUnheld[std::size_t(rh)];
  unheld.clear();
  m_scratchElems.resize(std::size_t(count));
  m_scratchCols.resize(std::size_t(count));
  // Nothing below resizes the old record or the scratch lists.
  int* const newElems = m_scratchElems.data();
  int* const newCols = m_scratchCols.data();
  const int* const oldPositions = old.positions.data();
  const int* const oldElems = old.elems.data();
  const int* const oldCols = old.cols.data();
  const double* const oldValues = old.values.data();
  const std::size_t oldCount = old.positions.size();
  // A position the walk meets a few places ahead in the old record is that
  // element (every recorded position holds its record's column); with
  // repeats the lookup below finds which one.
  const std::size_t ahead = old.repeats ? 0 : 8;
  // The walk's moves, for a record update of only what moved; any element
  // of the old record met out of the walk's order, or repeats in either
  // list, and the record is set in full.
  // (A record whose positions a changed table dropped is walked by lookups
  // alone: set in full.)
  bool alongWalk = !old.repeats && oldCount == old.elems.size();
  m_walkRuns.clear();
  m_walkDropped.clear();
  m_walkOutside.clear();
  // Walks the old record along the list: the next old position is tried
  // first; an element found elsewhere in it moves the walk there. Handles
  // come into being in the order the list's items would make them.
  std::size_t j = 0;
  int k = 0;
  int prefetched = 0; // positions up to here have had their element's index place fetched
  while (k < count) {
    const int pos = positions[k];
    if (j < oldCount && oldPositions[j] == pos) {
      // A run of places that follow the old record: its elements and
      // columns copied at once, the values compared at once.
      const std::size_t most = std::min(std::size_t(count - k), oldCount - j);
      std::size_t run = 1;
      while (run + 8 <= most && std::memcmp(oldPositions + j + run, positions + k + run, 8 * sizeof(int)) == 0) {
        run += 8;
      }
      while (run < most && oldPositions[j + run] == positions[std::size_t(k) + run]) ++run;
      m_walkRuns.push_back({k, int(j), int(run)});
      std::memcpy(newElems + k, oldElems + j, run * sizeof(int));
      std::memcpy(newCols + k, oldCols + j, run * sizeof(int));
      // The solver holds the old values of the elements.
      if (held && std::memcmp(oldValues + j, values + k, run * sizeof(double)) != 0) {
        for (std::size_t t = 0; t < run; ++t) {
          if (std::memcmp(&oldValues[j + t], &values[std::size_t(k) + t], sizeof(double)) != 0) {
            unheld.push_back(k + int(t));
          }
        }
      }
      j += run;
      k += int(run);
      continue;
    }
    int eh = -1, ch = -1;
    std::size_t d = 1;
    const std::size_t last = std::min(oldCount, j + ahead + 1);
    while (j + d < last && oldPositions[j + d] != pos) ++d;
    if (j + d < last) {
      eh = oldElems[j + d];
      ch = oldCols[j + d];
      m_walkDropped.push_back({int(j), int(j + d)});
      m_walkRuns.push_back({k, int(j + d), 1});
      j += d + 1;
    } else {
      // Columns met off the old record come in stretches (a unit's blocks):
      // the index places of the next few resolved ones are fetched meanwhile.
      if (prefetched <= k) prefetched = k + 1;
      for (; prefetched < k + 5 && prefetched < count; ++prefetched) {
        const int c = m_posHandle[std::size_t(positions[prefetched])];
        if (c >= 0) m_rowElemIndex[std::size_t(rh)].Prefetch(ColumnKey(c));
      }
      ch = ColumnOfPosition(table, pos);
      eh = ElementHandleOf(rh, ch);
      const int slot = m_elemSlot[std::size_t(eh)];
      if (slot < 0) {
        m_walkOutside.push_back({k, eh});
      } else if (std::size_t(slot) >= j) { // further ahead: the walk goes on from there
        m_walkDropped.push_back({int(j), slot});
        m_walkRuns.push_back({k, slot, 1});
      } else { // behind the walk
        alongWalk = false;
      }
      if (slot >= 0 && std::size_t(slot) < oldCount) j = std::size_t(slot) + 1;
    }
    if (held) unheld.push_back(k);
    newElems[k] = eh;
    newCols[k] = ch;
    ++k;
  }
  if (j < oldCount) m_walkDropped.push_back({int(j), int(oldCount)});
  if (alongWalk) {
    // Elements from outside taken twice are a repeat: marked -3 one by one
    // (every one is -1 before), the marks taken back at the first repeat.
    int* const slots = m_elemSlot.data();
    std::size_t marked = 0;
    for (; marked < m_walkOutside.size(); ++marked) {
      int& slot = slots[m_walkOutside[marked].elem];
      if (slot != -1) break;
      slot = -3;
    }
    if (marked < m_walkOutside.size()) {
      alongWalk = false;
      for (std::size_t t = 0; t < marked; ++t) slots[m_walkOutside[t].elem] = -1;
    }
  }
  if (alongWalk) SetRecordAlongWalk(rh, m_scratchElems, m_scratchCols, positions, count);
  else SetRecord(rh, m_scratchElems, m_scratchCols, positions, count);
  old.values.assign(values, values + count);
  m_rowHeld[std::size_t(rh)] = held;
}

void XAPersistentModel::Materialize(int rh) {
  const RowRecord& rec = m_records[std::size_t(rh)];
  for (std::size_t k = 0; k < rec.elems.size(); ++k) {
    const std::size_t E = std::size_t(rec.elems[k]);
    m_elemSent[E] = m_passNumber; // counted when the list was placed
    m_sentValue[E] = rec.values[k];
  }
  m_rowBlockPass[std::size_t(rh)] = 0;
  m_rowHeld[std::size_t(rh)] = 0;
}

void XAPersistentModel::PlaceList(int rh, const std::vector<XANameEntry>& table, const int* positions,
                                  const double* values, int count, bool samePositions, bool sameValues,
                                  bool& rowAdded, std::vector<int>& namedColumns) {
  const std::size_t R = std::size_t(rh);
  if (m_rowBlockPass[R] == m_passNumber) Materialize(rh); // a second list of the row in this pass
  // Held with no change pending since: the places this list changes are
  // noted (a change not yet synced makes the whole record unheld).
  const bool held = m_rowHeld[R] && m_rowUnheld[R].empty();
  RowRecord& rec = m_records[R];
  if (!samePositions) {
    Rerecord(rh, table, positions, values, count, held);
  } else if (!sameValues) {
    m_rowHeld[R] = held;
    for (int k = 0; k < count && held; ++k) {
      if (std::memcmp(&rec.values[std::size_t(k)], &values[k], sizeof(double)) != 0) m_rowUnheld[R].push_back(k);
    }
    rec.values.assign(values, values + count);
  }
  const bool whole = !rec.repeats && m_rowItemPass[R] != m_passNumber && m_rowListPass[R] != m_passNumber;
  m_rowListPass[R] = m_passNumber;
  if (!whole) {
    // Element by element, as its items would go.
    for (int k = 0; k < count; ++k) {
      const int eh = rec.elems[std::size_t(k)];
      const int ch = rec.cols[std::size_t(k)];
      const StreamItem* guess = m_cursor < m_prevStream.size() ? &m_prevStream[m_cursor] : nullptr;
      if (guess && guess->rowKind == 0 && guess->colKind == 0 && guess->rh == rh && guess->ch == ch) {
        ++m_cursor;
      } else {
        GoOnAfter(m_elemItemAt[std::size_t(eh)]);
      }
      const PassItem at = Place(rh, ch, eh, 0, 0);
      rowAdded |= at.rowAdded;
      if (at.colAdded) namedColumns.push_back(ch);
      m_sentValue[std::size_t(eh)] = values[k];
    }
    return;
  }
  // As a whole: the row and the list's columns named, one place in the pass.
  PlaceHandle(m_rowPos, m_curRowHandle, rh, rowAdded);
  // Mostly named already (by their bounds): the test reads through locals
  // the naming cannot move.
  const int* const listCols = rec.cols.data();
  const int* const colPos = m_colPos.data();
  // First whether any is unnamed, without a branch per column (a place is
  // -1 or at least 0: the or of them all is negative when one is -1).
  int places = 0;
  for (int k = 0; k < count; ++k) places |= colPos[listCols[k]];
  for (int k = 0; k < count && places < 0; ++k) {
    const int ch = listCols[k];
    if (colPos[ch] < 0) {
      bool added = false;
      PlaceHandle(m_colPos, m_curColHandle, ch, added);
      namedColumns.push_back(ch);
    }
  }
  // The items after the list follow where they followed it in the pass
  // before (as a whole or item by item).
  if (m_cursor < m_prevStream.size() && m_prevStream[m_cursor].colKind == kWholeList &&
      m_prevStream[m_cursor].rh == rh) {
    ++m_cursor;
  } else if (std::uint32_t(m_rowBlockAt[R] >> 32) + 1 == m_passTag) {
    GoOnAfter(m_rowBlockAt[R]);
  } else {
    GoOnAfter(m_elemItemAt[std::size_t(rec.elems.back())]);
  }
  m_rowBlockAt[R] = (std::uint64_t(m_passTag) << 32) | std::uint32_t(m_stream.size());
  m_stream.push_back({rh, -1, -1, 0, kWholeList});
  m_passElements += count;
  m_rowBlockPass[R] = m_passNumber;
  m_blockRows.push_back(rh);
}

bool XAPersistentModel::SyncSincePrevious(ClpSimplex& model, const XAModelData& cur, bool& matrixChanged) {
  // The solver holds every handle; the rows, columns and elements the pass
  // had named at the sync before are as that sync left them, so only these
  // can differ now: rows and columns first named since (every element of a
  // new row; the elements of a new column in named rows), and the rows,
  // columns and elements of the items sent since.
  if (++m_visitStamp == 0) {
    std::fill(m_elemVisit.begin(), m_elemVisit.end(), 0u);
    m_visitStamp = 1;
  }
  m_changedElems.clear();
  auto visit = [&](int e) {
    const std::size_t E = std::size_t(e);
    if (m_elemVisit[E] == m_visitStamp) return true;
    m_elemVisit[E] = m_visitStamp;
    const std::size_t R = std::size_t(m_elemRow[E]);
    if (m_rowBlockPass[R] != m_passNumber) m_rowHeld[R] = 0; // not a list placed as a whole
    const double had = m_elemValue[E];
    const double want = m_colPos[std::size_t(m_elemCol[E])] >= 0 ? SentValue(e) : had;
    if ((had == 0.0) != (want == 0.0)) return false; // the pattern changes: rebuild
    if (want != had) m_changedElems.push_back({e, want});
    return true;
  };
  for (std::size_t p = m_syncedRows; p < m_curRowHandle.size(); ++p) {
    for (const int e : m_rowElems[std::size_t(m_curRowHandle[p])]) {
      if (!visit(e)) return false;
    }
  }
  for (std::size_t p = m_syncedCols; p < m_curColHandle.size(); ++p) {
    // The new column's elements in the named rows (found by their rows: a
    // later sync of a pass meets few new columns).
    const int c = m_curColHandle[p];
    for (const int r : m_curRowHandle) {
      const int e = m_rowElemIndex[std::size_t(r)].Find(ColumnKey(c));
      if (e >= 0 && !visit(e)) return false;
    }
  }
  for (std::size_t k = m_syncedItems; k < m_stream.size(); ++k) {
    const StreamItem& it = m_stream[k];
    if (it.colKind == kWholeList) {
      if (m_rowBlockPass[std::size_t(it.rh)] != m_passNumber) continue; // gone element by element since
      for (const int e : m_records[std::size_t(it.rh)].elems) {
        if (!visit(e)) return false;
      }
    } else if (it.eh >= 0 && !visit(it.eh)) {
      return false;
    }
  }

  // Bounds and costs: of the new rows and columns and of the bound and cost
  // items since.
  auto syncRow = [&](int h) {
    const std::size_t H = std::size_t(h), p = std::size_t(m_rowPos[H]);
    if (cur.rowLower[p] != m_rowLower[H] || cur.rowUpper[p] != m_rowUpper[H]) {
      m_rowLower[H] = cur.rowLower[p];
      m_rowUpper[H] = cur.rowUpper[p];
      model.setRowBounds(h, m_rowLower[H], m_rowUpper[H]);
    }
  };
  auto syncColumn = [&](int h) {
    const std::size_t H = std::size_t(h), p = std::size_t(m_colPos[H]);
    if (cur.colLower[p] != m_colLower[H] || cur.colUpper[p] != m_colUpper[H]) {
      m_colLower[H] = cur.colLower[p];
      m_colUpper[H] = cur.colUpper[p];
      model.setColumnBounds(h, m_colLower[H], m_colUpper[H]);
    }
    if (cur.colCost[p] != m_colCost[H]) {
      m_colCost[H] = cur.colCost[p];
      model.setObjectiveCoefficient(h, m_colCost[H]);
    }
  };
  for (std::size_t p = m_syncedRows; p < m_curRowHandle.size(); ++p) syncRow(m_curRowHandle[p]);
  for (std::size_t p = m_syncedCols; p < m_curColHandle.size(); ++p) syncColumn(m_curColHandle[p]);
  for (std::size_t k = m_syncedItems; k < m_stream.size(); ++k) {
    const StreamItem& it = m_stream[k];
    if (it.colKind == kColumnList) {
      const ColumnList& list = m_columnLists[std::size_t(it.ch)];
      for (int t = 0; t < list.count; ++t) syncColumn(m_listHandles[std::size_t(list.first + t)]);
    } else if (it.rowKind != 0) syncColumn(it.ch);
    else if (it.colKind != 0 && it.colKind != kWholeList) syncRow(it.rh);
  }

  matrixChanged = SendChangedElements(model);
  return true;
}

bool XAPersistentModel::SendChangedElements(ClpSimplex& model) {
  // The solver's calls in element order.
  std::sort(m_changedElems.begin(), m_changedElems.end(),
            [](const ChangedElement& a, const ChangedElement& b) { return a.elem < b.elem; });
  for (const ChangedElement& ch : m_changedElems) {
    const std::size_t E = std::size_t(ch.elem);
    model.modifyCoefficient(m_elemRow[E], m_elemCol[E], ch.value, false);
    m_elemValue[E] = ch.value;
  }
  return !m_changedElems.empty();
}

bool XAPersistentModel::Sync(std::unique_ptr<ClpSimplex>& clp, const XAModelData& cur, bool& matrixChanged) {
  matrixChanged = false;
  const std::size_t m = m_rowKeys.size(), n = m_colKeys.size(), z = m_elemRow.size();
  if (clp && m_loaded && m_syncedPass == m_passNumber && m == std::size_t(m_loadedRows) &&
      n == std::size_t(m_loadedCols) && z == std::size_t(m_loadedElems) &&
      SyncSincePrevious(*clp, cur, matrixChanged)) {
    MarkSynced();
    MarkListsHeld();
    return false;
  }
  const std::size_t loadedElems = std::size_t(m_loadedElems);

  // Coefficients: between a named row and a named column the pass's value or
  // 0; elsewhere (a free row or a column fixed at 0) they do not act, so the
  // solver keeps what it holds: only the elements of the named rows are
  // visited. An element appearing or vanishing inside the block the solver
  // holds changes the matrix's pattern: rebuild (rare once the model has
  // grown). Elements the solver does not hold yet start at 0.
  bool rebuild = !clp || !m_loaded;
  m_elemValue.resize(z);
  std::fill(m_elemValue.begin() + std::ptrdiff_t(loadedElems), m_elemValue.end(), 0.0);
  m_changedElems.clear();
  // The element loops below read through plain pointers (the vectors do not
  // change size in them).
  const int* const elemCol = m_elemCol.data();
  double* const elemValue = m_elemValue.data();
  const int* const colPos = m_colPos.data();
  const std::uint32_t* const elemSent = m_elemSent.data();
  const double* const sentValue = m_sentValue.data();
  const std::uint32_t passNumber = m_passNumber;
  const int* const elemSlot = m_elemSlot.data();
  std::uint8_t* const elemOther = m_elemOther.data();
  const int loadedCols = m_loadedCols;
  bool patternChanged = false;
  for (const int r : m_curRowHandle) {
    const bool rowHeld = r < m_loadedRows;
    auto visit = [&](int e, double sent) __attribute__((always_inline)) {
      const std::size_t E = std::size_t(e);
      const int c = elemCol[E];
      const double had = elemValue[E];
      // A sent element's column is named.
      const double want = colPos[c] >= 0 ? sent : had;
      patternChanged |= rowHeld & (c < loadedCols) & ((had == 0.0) != (want == 0.0));
      if (want != had) {
        if (E < loadedElems) m_changedElems.push_back({e, want});
        else elemValue[E] = want;
      }
    };
    auto stamped = [&](int e) __attribute__((always_inline)) {
      return elemSent[e] == passNumber ? sentValue[e] : 0.0;
    };
    if (m_rowBlockPass[std::size_t(r)] == m_passNumber) {
      // A list placed as a whole: its elements take the record's values,
      // which the solver already holds when they did not change.
      const RowRecord& rec = m_records[std::size_t(r)];
      if (!m_rowHeld[std::size_t(r)]) {
        for (std::size_t k = 0; k < rec.elems.size(); ++k) visit(rec.elems[k], rec.values[k]);
      } else {
        for (const int k : m_rowUnheld[std::size_t(r)]) visit(rec.elems[std::size_t(k)], rec.values[std::size_t(k)]);
      }
      // The row's other elements that may hold a value or were sent: an
      // element the record has taken in since is visited there; one that
      // holds 0 and keeps it leaves the list.
      // One in a column the pass does not name keeps its value.
      std::vector<OtherElement>& others = m_rowOthers[std::size_t(r)];
      std::size_t kept = 0;
      for (const OtherElement o : others) {
        const std::size_t E = std::size_t(o.elem);
        if (colPos[o.col] < 0) {
          others[kept++] = o;
          continue;
        }
        if (elemSlot[E] < 0) {
          const double sent = stamped(o.elem);
          const bool zero = elemValue[E] == 0.0 && sent == 0.0;
          visit(o.elem, sent);
          if (!zero) {
            others[kept++] = o;
            continue;
          }
        }
        elemOther[E] = 0;
      }
      others.resize(kept);
    } else {
      for (const int e : m_rowElems[std::size_t(r)]) visit(e, stamped(e));
      m_rowHeld[std::size_t(r)] = 0; // its record's elements may take other values
    }
  }
  rebuild |= patternChanged;

  // Defaults of what the pass did not name: free rows, columns fixed at 0.
  // What the solver holds is told of each change, in order (a rebuild loads
  // them all); the new rows and columns take theirs when they are added.
  ClpSimplex* const held = rebuild ? nullptr : clp.get();
  const std::size_t heldRows = held ? std::size_t(m_loadedRows) : 0;
  const std::size_t heldCols = held ? std::size_t(m_loadedCols) : 0;
  m_rowLower.resize(m);
  m_rowUpper.resize(m);
  for (std::size_t h = 0; h < m; ++h) {
    const int p = m_rowPos[h];
    const double lower = p >= 0 ? cur.rowLower[std::size_t(p)] : -COIN_DBL_MAX;
    const double upper = p >= 0 ? cur.rowUpper[std::size_t(p)] : COIN_DBL_MAX;
    if (h < heldRows && (lower != m_rowLower[h] || upper != m_rowUpper[h])) held->setRowBounds(int(h), lower, upper);
    m_rowLower[h] = lower;
    m_rowUpper[h] = upper;
  }
  m_colLower.resize(n);
  m_colUpper.resize(n);
  m_colCost.resize(n);
  for (std::size_t h = 0; h < n; ++h) {
    const int p = m_colPos[h];
    const double lower = p >= 0 ? cur.colLower[std::size_t(p)] : 0.0;
    const double upper = p >= 0 ? cur.colUpper[std::size_t(p)] : 0.0;
    const double cost = p >= 0 ? cur.colCost[std::size_t(p)] : 0.0;
    if (h < heldCols) {
      if (lower != m_colLower[h] || upper != m_colUpper[h]) held->setColumnBounds(int(h), lower, upper);
      if (cost != m_colCost[h]) held->setObjectiveCoefficient(int(h), cost);
    }
    m_colLower[h] = lower;
    m_colUpper[h] = upper;
    m_colCost[h] = cost;
  }

  if (rebuild) {
    for (const ChangedElement& ch : m_changedElems) m_elemValue[std::size_t(ch.elem)] = ch.value;
    Build(clp);
    MarkSynced();
    MarkListsHeld();
    matrixChanged = true;
    return true;
  }

  ClpSimplex& model = *held;
  // The changed elements lie in the block the solver held: the new rows and
  // columns below do not read them. Handles only grow, so an element of a
  // row or column the solver does not hold yet was made after its last load:
  // the new rows and columns look at those elements alone.
  matrixChanged = SendChangedElements(model);

  const int oldRows = m_loadedRows, oldCols = m_loadedCols;
  if (int(m) > oldRows) {
    // New rows with their elements in columns the solver already holds.
    const int k = int(m) - oldRows;
    std::vector<CoinBigIndex> start(std::size_t(k) + 1, 0);
    for (std::size_t e = loadedElems; e < z; ++e) {
      if (m_elemRow[e] >= oldRows && m_elemCol[e] < oldCols && m_elemValue[e] != 0.0) {
        ++start[std::size_t(m_elemRow[e] - oldRows) + 1];
      }
    }
    for (int r = 0; r < k; ++r) start[std::size_t(r) + 1] += start[std::size_t(r)];
    std::vector<int> col(static_cast<std::size_t>(start[std::size_t(k)]));
    std::vector<double> val(col.size());
    std::vector<CoinBigIndex> fill(start.begin(), start.end() - 1);
    for (std::size_t e = loadedElems; e < z; ++e) {
      if (m_elemRow[e] >= oldRows && m_elemCol[e] < oldCols && m_elemValue[e] != 0.0) {
        const CoinBigIndex p = fill[std::size_t(m_elemRow[e] - oldRows)]++;
        col[std::size_t(p)] = m_elemCol[e];
        val[std::size_t(p)] = m_elemValue[e];
      }
    }
    if (!AppendRowsInPlace(model, k, m_rowLower.data() + oldRows, m_rowUpper.data() + oldRows, start, col, val,
                           m_buildFill)) {
      model.addRows(k, m_rowLower.data() + oldRows, m_rowUpper.data() + oldRows, start.data(), col.data(),
                    val.data());
    }
    for (int i = oldRows; i < int(m); ++i) model.setRowStatus(i, ClpSimplex::basic);
    matrixChanged = true;
  }
  if (int(n) > oldCols) {
    const int k = int(n) - oldCols;
    std::vector<CoinBigIndex> start(std::size_t(k) + 1, 0);
    for (std::size_t e = loadedElems; e < z; ++e) {
      if (m_elemCol[e] >= oldCols && m_elemValue[e] != 0.0) ++start[std::size_t(m_elemCol[e] - oldCols) + 1];
    }
    for (int c = 0; c < k; ++c) start[std::size_t(c) + 1] += start[std::size_t(c)];
    std::vector<int> row(static_cast<std::size_t>(start[std::size_t(k)]));
    std::vector<double> val(row.size());
    std::vector<CoinBigIndex> fill(start.begin(), start.end() - 1);
    for (std::size_t e = loadedElems; e < z; ++e) {
      if (m_elemCol[e] >= oldCols && m_elemValue[e] != 0.0) {
        const CoinBigIndex p = fill[std::size_t(m_elemCol[e] - oldCols)]++;
        row[std::size_t(p)] = m_elemRow[e];
        val[std::size_t(p)] = m_elemValue[e];
      }
    }
    // After the last column: room kept at the end takes them in place.
    if (ColumnsWithoutGaps(model.matrix())) ReserveMatrixRoom(*model.matrix(), start[std::size_t(k)], k);
    model.addColumns(k, m_colLower.data() + oldCols, m_colUpper.data() + oldCols, m_colCost.data() + oldCols,
                     start.data(), row.data(), val.data());
    for (int j = oldCols; j < int(n); ++j) {
      model.setColumnStatus(j, NonbasicStatusFor(m_colLower[std::size_t(j)], m_colUpper[std::size_t(j)]));
    }
    matrixChanged = true;
  }
  m_loadedRows = int(m);
  m_loadedCols = int(n);
  m_loadedElems = int(z);
  MarkSynced();
  MarkListsHeld();
  return false;
}

void XAPersistentModel::Build(std::unique_ptr<ClpSimplex>& clp) {
  const int m = int(m_rowKeys.size());
  const int n = int(m_colKeys.size());
  const std::size_t z = m_elemRow.size();
  // The column-ordered matrix, made in storage the solver takes over as it
  // is (a large model's matrix is not copied twice more), with room kept
  // for the rows to come as ReserveMatrixRoom keeps it.
  // The loops read and write through plain pointers: stores through a
  // vector's element would make the compiler fetch every vector's data
  // pointer again at each element.
  const double* const elemValue = m_elemValue.data();
  const int* const elemCol = m_elemCol.data();
  const int* const elemRow = m_elemRow.data();
  std::unique_ptr<CoinBigIndex[]> start(new CoinBigIndex[std::size_t(n) + 1]());
  {
    CoinBigIndex* const count = start.get() + 1;
    for (std::size_t e = 0; e < z; ++e) {
      if (elemValue[e] != 0.0) ++count[elemCol[e]];
    }
  }
  for (int j = 0; j < n; ++j) start[std::size_t(j) + 1] += start[std::size_t(j)];
  const CoinBigIndex size = start[std::size_t(n)];
  const CoinBigIndex capacity = RoomFor(size, size);
  std::unique_ptr<int[]> index(new int[std::size_t(capacity)]);
  std::unique_ptr<double[]> value(new double[std::size_t(capacity)]);
  {
    std::vector<CoinBigIndex>& fillKept = m_buildFill;
    fillKept.assign(start.get(), start.get() + n);
    CoinBigIndex* const fill = fillKept.data();
    int* const indexAt = index.get();
    double* const valueAt = value.get();
    for (std::size_t e = 0; e < z; ++e) {
      const double v = elemValue[e];
      if (v == 0.0) continue;
      const CoinBigIndex p = fill[elemCol[e]]++;
      indexAt[p] = elemRow[e];
      valueAt[p] = v;
    }
  }
  auto matrix = std::make_unique<CoinPackedMatrix>();
  {
    double* elements = value.release();
    int* rows = index.release();
    CoinBigIndex* starts = start.release();
    int* lengths = nullptr; // from the starts
    matrix->assignMatrix(true, m, n, size, elements, rows, starts, lengths, n, capacity);
  }
  auto fresh = std::make_unique<ClpSimplex>();
  fresh->setLogLevel(0);
  // Bounds and costs with a matrix of the model's size and no coefficients;
  // then the matrix itself.
  m_buildFill.assign(std::size_t(n) + 1, 0);
  const int noRow = 0;
  const double noValue = 0.0;
  fresh->loadProblem(n, m, m_buildFill.data(), &noRow, &noValue, m_colLower.data(), m_colUpper.data(),
                     m_colCost.data(), m_rowLower.data(), m_rowUpper.data());
  auto packed = std::make_unique<ClpPackedMatrix>(matrix.get());
  matrix.release(); // the packed matrix owns it
  fresh->replaceMatrix(packed.release(), true);
  if (clp && m_loaded) {
    // Handles never move: the basis carries over by position.
    const ClpSimplex& old = *clp;
    fresh->createStatus();
    for (int i = 0; i < m; ++i) {
      fresh->setRowStatus(i, i < old.numberRows() ? old.getRowStatus(i) : ClpSimplex::basic);
    }
    for (int j = 0; j < n; ++j) {
      fresh->setColumnStatus(j, j < old.numberColumns()
                                    ? old.getColumnStatus(j)
                                    : NonbasicStatusFor(m_colLower[std::size_t(j)], m_colUpper[std::size_t(j)]));
    }
  }
  clp = std::move(fresh);
  m_loadedRows = m;
  m_loadedCols = n;
  m_loadedElems = int(z);
  m_loaded = true;
}
