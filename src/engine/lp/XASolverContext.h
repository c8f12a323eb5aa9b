// The solver state behind one XALP context: the model as the items describe it
// (names, bounds, costs, elements) and the CLP model it is loaded into. Only the
// lp folder's sources include this header.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/lp/XA.h"

class ClpSimplex;
class XAPersistentModel;

// Names are read and written in whole words, low byte first.
static_assert(std::endian::native == std::endian::little);

// A name of up to 10 characters as two words, zero-padded.
struct XANameKey {
  std::uint64_t lo = 0;
  std::uint16_t hi = 0;
  bool operator==(const XANameKey&) const = default;

  // The key of the first 10 characters of `text`, read in whole words and
  // never past its end (no byte-wise copy: the key is read at once after).
  static XANameKey FromText(std::string_view text) {
    const char* p = text.data();
    const std::size_t n = std::min<std::size_t>(text.size(), 10);
    XANameKey k;
    if (n >= 8) {
      std::memcpy(&k.lo, p, 8);
      if (n == 10) std::memcpy(&k.hi, p + 8, 2);
      else if (n == 9) k.hi = std::uint8_t(p[8]);
    } else if (n >= 4) {
      // Two overlapping words; the shared bytes are the same.
      std::uint32_t a = 0, b = 0;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + n - 4, 4);
      k.lo = std::uint64_t(a) | (std::uint64_t(b) << (8 * (n - 4)));
    } else if (n > 0) {
      k.lo = std::uint64_t(std::uint8_t(p[0])) | (std::uint64_t(std::uint8_t(p[n / 2])) << (8 * (n / 2))) |
             (std::uint64_t(std::uint8_t(p[n - 1])) << (8 * (n - 1)));
    }
    return k;
  }
  // The same key for the name in a 10-byte slot (up to its first NUL), read
  // in whole words.
  static XANameKey FromSlot(const char* slot);
  std::string Text() const;
};

struct XANameKeyHash {
  std::size_t operator()(const XANameKey& k) const noexcept {
    std::uint64_t h = k.lo * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) ^ (std::uint64_t(k.hi) * 0xBF58476D1CE4E5B9ull);
    return std::size_t(h ^ (h >> 32));
  }
};

// Key -> position index of the item loop: open addressing in flat arrays, so
// a pass adds its names without an allocation per key and an emptied index
// keeps its room. Nothing iterates it (no order depends on it).
template <class Key, class Hash>
class XAFlatIndex {
public:
  // The position of `key`, or -1.
  int Find(const Key& key) const {
    if (m_slots.empty()) return -1;
    for (std::size_t s = Slot(key);; s = (s + 1) & m_mask) {
      const Entry& e = m_slots[s];
      if (e.value < 0) return -1;
      if (e.key == key) return e.value;
    }
  }
  // Adds key -> value when the key is absent; the key's position and whether
  // it was added.
  std::pair<int, bool> TryEmplace(const Key& key, int value) {
    if (2 * (m_size + 1) > m_slots.size()) Grow(2 * (m_size + 1));
    std::size_t s = Slot(key);
    for (; m_slots[s].value >= 0; s = (s + 1) & m_mask) {
      if (m_slots[s].key == key) return {m_slots[s].value, false};
    }
    m_slots[s].key = key;
    m_slots[s].value = value;
    ++m_size;
    return {value, true};
  }
  void Clear() {
    if (m_size == 0) return;
    for (Entry& e : m_slots) e.value = -1;
    m_size = 0;
  }
  void Reserve(std::size_t n) {
    if (2 * n > m_slots.size()) Grow(2 * n);
  }
  std::size_t Size() const { return m_size; }
  // Asks the processor for the place a Find of `key` reads first.
  void Prefetch(const Key& key) const {
    if (!m_slots.empty()) __builtin_prefetch(&m_slots[Slot(key)]);
  }

private:
  // A key beside its value: a probe reads one place.
  struct Entry {
    Key key{};
    int value = -1; // -1: empty slot
  };
  std::size_t Slot(const Key& key) const {
    std::uint64_t h = std::uint64_t(Hash{}(key));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return std::size_t(h) & m_mask;
  }
  void Grow(std::size_t atLeast) {
    std::size_t capacity = 16;
    while (capacity < atLeast) capacity *= 2;
    std::vector<Entry> slots(capacity);
    std::swap(slots, m_slots);
    m_mask = capacity - 1;
    for (const Entry& e : slots) {
      if (e.value < 0) continue;
      std::size_t t = Slot(e.key);
      while (m_slots[t].value >= 0) t = (t + 1) & m_mask;
      m_slots[t] = e;
    }
  }

  std::vector<Entry> m_slots;
  std::size_t m_size = 0;
  std::size_t m_mask = 0;
};

struct XAElemKeyHash {
  std::size_t operator()(std::uint64_t k) const noexcept { return std::size_t(k * 0x9E3779B97F4A7C15ull); }
};

// The model as sent: rows and columns in order of first appearance, elements
// in order of first appearance. Infinite bounds are held as +-COIN_DBL_MAX.
struct XAModelData {
  std::vector<XANameKey> rowKeys;
  std::vector<double> rowLower, rowUpper;
  std::vector<XANameKey> colKeys;
  std::vector<double> colLower, colUpper, colCost;
  std::vector<std::uint8_t> colFixedByItem;
  XAFlatIndex<XANameKey, XANameKeyHash> rowIndex, colIndex; // plain models only

  // Elements of a plain model (a pass's are kept in its kept model).
  std::vector<int> elemRow, elemCol;
  std::vector<double> elemValue;
  XAFlatIndex<std::uint64_t, XAElemKeyHash> elemIndex;

  // Room for the limits; the lookup maps too unless `lookups` is false (a
  // map's buckets are cleared in full at every Clear).
  void Reserve(int rows, int columns, long long nonZeros, bool lookups = true);
  // Empties the model and keeps its storage (vectors and the maps' buckets)
  // for the next one of its kind.
  void Clear();
  int FindRow(const XANameKey& key) const;
  int FindColumn(const XANameKey& key) const;
  bool SameStructure(const XAModelData& other) const;
};

struct XASettings {
  bool maximize = false;
  bool mute = true;
  bool scale = true;
  bool debug = false;
  int iterationLimit = 0; // 0: no limit
  double primalTolerance = 1e-7;
  double dualTolerance = 1e-7;
  bool listing = false;
  std::string listingFolder;
  std::string listingBase;
};

// Process-wide solve-time counter of the dual simplex calls, for the
// whole-run benchmarks: cold solves start without a basis, warm ones from the
// model's previous basis. Sums only; never read by the engine's results.
struct XASolveTimes {
  long long coldSolves = 0;
  double coldSeconds = 0.0;
  long long warmSolves = 0;
  double warmSeconds = 0.0;
};
XASolveTimes GetXASolveTimes();

class XASolverContext {
public:
  XASolverContext();
  ~XASolverContext();

  // Sets the code and text of the last call (kXAOk clears the text).
  short Fail(XALP& lp, int code, std::string message);
  short Ok(XALP& lp);

  short Command(XALP& lp, const XACommand& command);
  short Open(XALP& lp, int itemCount, int rowLimit, int columnLimit, int nonZeroLimit);
  // Opens a new empty pass on the kept model of kind `kind` (0 to 15).
  short OpenPass(XALP& lp, int kind, int rowLimit, int columnLimit, int nonZeroLimit);
  short AddItems(XALP& lp, int itemCount);
  // The coefficients of one row as a list (columns are positions in
  // lp.ColumnTable, values in order), on a kept model whose row has a
  // recorded list: the buffered items are sent and the list is placed with
  // the effect of its items (true); false changes nothing (a row without a
  // record, a value or column name the item check would refuse).
  bool AddRecordedRow(XALP& lp, std::string_view row, const int* columns, const double* values, int count);
  // Items of the reserved row `rowName` (MIN, MAX, FIX or OBJ) for the
  // columns at positions `columns` of lp.ColumnTable, on an open kept pass:
  // the buffered items are sent and the items take effect in order, as
  // AddItems would give them (true); false changes nothing (another row
  // name, or an item the item check would refuse).
  bool AddColumnList(XALP& lp, std::string_view rowName, const int* columns, const double* values, int count);
  // A row's list about to go through the item buffers: once its items are in
  // (at the end of the pass), it is recorded for AddRecordedRow.
  void NoteRow(XALP& lp, std::string_view row, const int* columns, int count);
  // A pass on a kept model is open.
  bool KeptPassOpen() const { return m_modelOpen && m_kind >= 0; }
  short CheckModel(XALP& lp);
  short Solve(XALP& lp, short* modelStatus, short* solutionStatus);
  short Activity(XALP& lp, std::string_view name, double* value);
  short Dual(XALP& lp, std::string_view name, double* value);
  short Variable(XALP& lp, std::string_view column, XAVarResult* result);
  // XAColumnResults.
  short ColumnResults(XALP& lp, const int* positions, int count, double* values, double* reducedCosts);

  const std::string& LastMessage() const { return m_lastMessage; }
  // After a solve that found no solution: the names of the rows and columns
  // that conflict (infeasible) or run away (unbounded), at most ten; empty
  // after any other solve.
  const std::vector<std::string>& ConflictNames() const { return m_conflictNames; }
  // After a solve: the name of the first column, then row, whose value or
  // dual is not a finite number ("OBJ" for the objective); empty when every
  // one is finite.
  std::string NonFiniteResult() const;
  // Leaves the test's stand-in result (XASetSolvedResultForTest) in the
  // solution of an optimal solve.
  void ApplySolvedResultForTest();
  XAModelSize ModelSize() const;
  int LastIterations() const { return m_lastIterations; }
  int Rebuilds() const { return m_rebuilds; }
  // Benchmarks: seconds of one re-solve of the kept model of `kind` as it
  // stands, on a copy, from the basis it had at the previous call for that
  // kind (-1 when there is no model, or no earlier call).
  double FloorSolveSeconds(int kind);

private:
  // Loads the current model into CLP: in place when it extends or changes the
  // loaded one, by a rebuild (keeping the basis) when its structure changed.
  void Sync();
  void SyncPass(); // Sync of a pass on a kept model
  // Parks the active kept model in its slot (no model is active afterwards).
  void ParkKind();
  // Position of a named row / column in the open model (-1: not named).
  int FindRow(const XANameKey& key) const;
  int FindColumn(const XANameKey& key);
  // Solver position of row i / column j of the open model.
  int ClpRow(int i) const;
  int ClpCol(int j) const;
  void ForgetSolverModel();
  void BuildClp(bool carryByName);
  void ApplyIncremental();
  void ApplySettings();
  std::string ListingPath(int number) const;
  void WriteListing(int number); // the model as MPS, before the solve
  std::FILE* OpenListingLog(int number) const;
  void WriteSolutionListing(std::FILE* f, int number, short modelStatus, short solutionStatus);
  std::vector<std::string> FindConflictNames(bool unbounded) const;
  // Names of the solver's row i and column j of the last solve.
  std::string SolvedRowName(int i) const;
  std::string SolvedColumnName(int j) const;
  void ClearDirty();
  void MarkRowDirty(int r);
  void MarkColDirty(int c);
  // The keys the item path reads for a row's name (into `row`) and the
  // columns of its list (into m_rowColumnKeys); false, with nothing read,
  // when no kept pass is open or the name is not 1 to 10 characters.
  bool RowListKeys(const XALP& lp, std::string_view rowName, const int* columns, int count, XANameKey& row);
  // Appends the row / column an item names first in the open model.
  void AppendNamed(const XANameKey& row, const XANameKey& col, bool rowAdded, bool colAdded);
  // Appends the columns of handles `handles` (their names in `keys`), named
  // first in the open model in this order.
  void AppendNamedColumns(const std::vector<int>& handles, const std::vector<XANameKey>& keys);

  std::unique_ptr<ClpSimplex> m_clp;
  XASettings m_settings;
  XASettings m_appliedSettings;
  bool m_settingsApplied = false;

  bool m_modelOpen = false;
  XAModelData m_cur;  // the open model
  XAModelData m_prev; // the model m_clp holds when a new one was opened (m_prevValid)
  bool m_prevValid = false;
  bool m_prevExact = false; // m_prev is exactly what the solver holds

  // How much of m_cur the CLP model holds (when m_clpMatchesCur).
  bool m_clpMatchesCur = false;
  int m_loadedRows = 0, m_loadedCols = 0, m_loadedElems = 0;
  std::vector<int> m_dirtyRows, m_dirtyCols, m_dirtyElems;
  std::vector<std::uint8_t> m_rowIsDirty, m_colIsDirty, m_elemIsDirty;
  bool m_interiorNewElement = false;

  // Rows and columns of m_cur that the last solve covers.
  int m_solvedRows = 0, m_solvedCols = 0;
  bool m_hasBasis = false;
  bool m_keepFactorization = false;

  // Last looked-up names (items often repeat a row or column).
  XANameKey m_lastRowKey, m_lastColKey;
  int m_lastRow = -1, m_lastCol = -1;
  // The item loop's reading of each item of a call (name lengths and reserved
  // kinds), kept from its check to its use.
  struct ItemReading {
    XANameKey row, col;
    std::uint8_t rowKind = 0, colKind = 0;
  };
  std::vector<ItemReading> m_itemReadings;
  std::vector<XANameKey> m_rowColumnKeys; // scratch of NoteRow and AddColumnList
  std::vector<int> m_namedColumns;        // scratch of AddRecordedRow and AddColumnList
  std::vector<int> m_listPlaces;          // scratch of AddColumnList

  // Kept models of the pass kinds; m_kind is the active one (-1: none, the
  // open model is a plain one).
  struct KindSlot {
    std::unique_ptr<XAPersistentModel> model;
    std::unique_ptr<ClpSimplex> clp;
    bool hasBasis = false;
    bool keepFactorization = false;
  };
  std::vector<KindSlot> m_slots;
  int m_kind = -1;
  int m_rebuilds = 0;
  struct FloorBasis {
    int columns = -1;                   // -1: none yet
    std::vector<unsigned char> status;  // column statuses, then row statuses
  };
  std::vector<FloorBasis> m_floorBasis; // per kind

  int m_solveNumber = 0;
  int m_lastIterations = 0;
  std::string m_lastMessage;
  std::vector<std::string> m_conflictNames;
};
