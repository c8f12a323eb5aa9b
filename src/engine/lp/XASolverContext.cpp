/*
 * Builds linear programs from named items, solves them with CLP's dual simplex and gives back
 * values and duals by name. An item is two 10-byte names and a number: a reserved name makes it a
 * bound, a fixing or a cost, and two ordinary names make it a matrix coefficient. Items collect in
 * m_cur, which each solve first brings into the CLP model, in place where possible, so that the
 * last basis can serve as the start. A plain model (m_kind below 0) is tracked here with loaded
 * counts and dirty lists, while a kept kind leaves names and coefficients to its
 * XAPersistentModel. The order of calls is Open or OpenPass, items, Solve, then the readers, which
 * refuse names that came after the last solve.
 */
#include "engine/lp/XASolverContext.h"

#include "engine/lp/XAPersistentModel.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <tuple>

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <ClpSimplex.hpp>
#include <CoinError.hpp>
#include <CoinFinite.hpp>
#include <CoinMessageHandler.hpp>
#include <CoinPackedMatrix.hpp>

#include "common/Log.h"
#include "common/OpenForWriting.h"

namespace {

constexpr double kInfinite = 1e30; // item values of this magnitude are infinite

// Every value below kInfinite in magnitude (a NaN is not): as the item check
// tests each coefficient, two values at a time where the processor can.
bool AllFinite(const double* values, int count) {
  // Both loops share k: the paired loop stops after the last full pair and the single loop takes
  // what is left, so 5 values make two pairs and one single. Without SSE2 the single loop does all
  // the work. An empty list counts as finite.
  int k = 0;
  bool finite = true;
#if defined(__SSE2__)
  // Clearing the sign bit gives the absolute value, so that one compare covers both signs.
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
  const __m128d limit = _mm_set1_pd(kInfinite);
  // Starts with all bits set, and each pair can only clear a lane. The final mask has one bit per
  // lane, so 3 means that both lanes passed every time.
  __m128d all = _mm_castsi128_pd(_mm_set1_epi64x(-1));
  for (; k + 2 <= count; k += 2) {
    const __m128d v = _mm_and_pd(_mm_loadu_pd(values + k), magnitude);
    all = _mm_and_pd(all, _mm_cmplt_pd(v, limit)); // false for NaN
  }
  finite = _mm_movemask_pd(all) == 3;
#endif
  for (; k < count; ++k) finite &= std::fabs(values[k]) < kInfinite; // false for NaN
  return finite;
}

// None has to stay 0, because Reserved adds up its matches and gets 0 when there is none. The
// values also travel as plain integers, in ItemReading and in the calls to the kept model.
enum class ReservedKind { None, Min, Max, Fix, Obj };

// The bits below the first zero byte of `word` (all of them when it has none).
inline std::uint64_t BelowFirstZeroByte(std::uint64_t word) {
  // The lowest flagged byte is the first zero byte; bytes above it may be
  // flagged wrongly, which does not matter here.
  const std::uint64_t zero = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
  // Subtracting 1 sets the bits below the lowest flag, and the mask removes the higher flags. For
  // the bytes 'A', 'B', 0 the lowest flag is bit 23, which leaves bits 0 to 22. Without a zero
  // byte the flag word is 0, and 0 - 1 gives all 64 bits.
  return (zero - 1) & ~zero;
}

// The key of the name in a 10-byte slot, up to its first NUL (without
// branches: name lengths vary from item to item).
inline XANameKey SlotKey(const char* slot) {
  // On a little-endian processor these loads put the first character in the lowest byte, the
  // layout that ReservedKey builds by hand and that the search for the first zero byte counts on.
  std::uint64_t lo = 0;
  std::uint16_t hi = 0;
  std::memcpy(&lo, slot, 8);
  std::memcpy(&hi, slot + 8, 2);
  // Bit 63 of this mask is set only when the first eight characters hold no NUL. Subtracting that
  // bit from 0 gives a mask of all ones or all zeros for the last two characters. Bytes after the
  // NUL are dropped, so leftovers from a longer name in the same slot cannot make two equal names
  // differ.
  const std::uint64_t keepLo = BelowFirstZeroByte(lo);
  // The last two characters count only when the first eight have no NUL.
  const std::uint64_t keepHi = BelowFirstZeroByte(hi) & (std::uint64_t(0) - (keepLo >> 63));
  XANameKey k;
  k.lo = lo & keepLo;
  k.hi = std::uint16_t(hi & keepHi);
  return k;
}

constexpr XANameKey ReservedKey(char a, char b, char c) {
  XANameKey k;
  k.lo = std::uint64_t(std::uint8_t(a)) | (std::uint64_t(std::uint8_t(b)) << 8) |
         (std::uint64_t(std::uint8_t(c)) << 16);
  return k;
}

inline ReservedKind Reserved(const XANameKey& k) {
  // Without branches: short names and long ones come mixed.
  constexpr std::uint64_t kMin = ReservedKey('M', 'I', 'N').lo, kMax = ReservedKey('M', 'A', 'X').lo,
                          kFix = ReservedKey('F', 'I', 'X').lo, kObj = ReservedKey('O', 'B', 'J').lo;
  // Whole words are compared, so MIN matches while MINE and min do not. At most one of the four
  // compares can hold, which makes the sum the kind of that one, or 0 for None.
  const int kind = int(k.lo == kMin) * int(ReservedKind::Min) + int(k.lo == kMax) * int(ReservedKind::Max) +
                   int(k.lo == kFix) * int(ReservedKind::Fix) + int(k.lo == kObj) * int(ReservedKind::Obj);
  return ReservedKind(k.hi == 0 ? kind : 0);
}

// The key of a name as the item path writes it into its slot and reads it
// back.
XANameKey ItemNameKey(std::string_view name) {
  char slot[kXANameWidth];
  const XANameKey text = XANameKey::FromText(name);
  std::memcpy(slot, &text.lo, 8);
  std::memcpy(slot + 8, &text.hi, 2);
  return SlotKey(slot);
}

std::string_view SlotText(const char* slot) {
  // The width has to bound the scan, since a name of ten characters fills its slot and leaves no
  // NUL.
  std::size_t n = 0;
  while (n < std::size_t(kXANameWidth) && slot[n] != '\0') ++n;
  return std::string_view(slot, n);
}

// CLP takes its largest double as "no bound", while items use 1e30 or more. Exactly 1e30 is
// already infinite here, in step with AllFinite, which asks for strictly less.
double ToBound(double v) {
  if (v >= kInfinite) return COIN_DBL_MAX;
  if (v <= -kInfinite) return -COIN_DBL_MAX;
  return v;
}

// The effect of an item of reserved row `rr` with value `v` on column `j`.
void SetColumnItem(XAModelData& cur, std::size_t j, ReservedKind rr, double v) {
  // The last item wins. A Fix writes both bounds and raises the flag, whereas Min or Max moves one
  // bound and clears it: after a Fix of 5 and a Max of 8 the column runs from 5 to 8 and no longer
  // counts as fixed by an item.
  switch (rr) {
  case ReservedKind::Min:
    cur.colLower[j] = ToBound(v);
    cur.colFixedByItem[j] = 0;
    break;
  case ReservedKind::Max:
    cur.colUpper[j] = ToBound(v);
    cur.colFixedByItem[j] = 0;
    break;
  case ReservedKind::Fix:
    cur.colLower[j] = cur.colUpper[j] = ToBound(v);
    cur.colFixedByItem[j] = 1;
    break;
  default:
    // The objective. The cost is stored as it came, without ToBound, because the callers have
    // already refused a cost that is not finite.
    cur.colCost[j] = v;
    break;
  }
}

// The items of reserved row `rr` with values `values` on the columns at
// `places`, in order (the row kind fixed where the loop is made).
template <ReservedKind rr>
void SetColumnItems(XAModelData& cur, const int* places, const double* values, int count) {
  // A column that is listed twice ends with the later value, just as it would with single items.
  for (int k = 0; k < count; ++k) SetColumnItem(cur, std::size_t(places[k]), rr, values[k]);
}

// The way back from ToBound for listings and results: the solver's own infinity, and every value
// from 1e30 up, comes out as 1e30.
double FromBound(double v) {
  if (v >= kInfinite) return kInfinite;
  if (v <= -kInfinite) return -kInfinite;
  return v;
}

// The row fills the upper 32 bits and the column the lower ones: row 2, column 3 gives
// 0x0000000200000003. Each goes through 32 unsigned bits first, because a negative column widened
// directly would spread its sign over the row half.
std::uint64_t ElemKey(int row, int col) {
  return (std::uint64_t(std::uint32_t(row)) << 32) | std::uint32_t(col);
}

// Prefers the lower bound when both are finite. A column with the default bounds of 0 and infinity
// therefore starts at its lower bound, at 0.
ClpSimplex::Status NonbasicStatusFor(double lower, double upper) {
  if (lower > -COIN_DBL_MAX) return ClpSimplex::atLowerBound;
  if (upper < COIN_DBL_MAX) return ClpSimplex::atUpperBound;
  return ClpSimplex::isFree;
}

// A nonbasic row or column whose status the dual simplex cannot start from:
// "free" or "superbasic" with a finite bound (the solver marks a variable so
// while its bounds are infinite, and the mark outlives a later bound), or at
// a bound that is infinite. It is put at its finite bound (the nearer one
// when both are finite) with its value there; the basis itself is unchanged.
// Variables without a finite bound are left as they are. True when a status
// was changed.
bool RepairNonbasicStatus(ClpSimplex::Status& status, double lower, double upper, double& value) {
  using S = ClpSimplex::Status;
  if (status == S::basic || status == S::isFixed) return false;
  const bool lowFinite = lower > -COIN_DBL_MAX, upFinite = upper < COIN_DBL_MAX;
  const bool sound = (status == S::atLowerBound && lowFinite) || (status == S::atUpperBound && upFinite);
  if (sound || (!lowFinite && !upFinite)) return false;
  // Example: a column marked free at value 7, now with bounds 0 and 10, is 7 away from the lower
  // and 3 from the upper bound, so it goes to the upper bound with value 10. A tie goes to the
  // lower bound.
  const bool toLower = lowFinite && (!upFinite || std::fabs(value - lower) <= std::fabs(value - upper));
  status = toLower ? S::atLowerBound : S::atUpperBound;
  value = toLower ? lower : upper;
  return true;
}

bool RepairNonbasicStatuses(ClpSimplex& clp) {
  // Without a status array there is no basis yet and so nothing to repair.
  if (!clp.statusArray()) return false;
  bool changed = false;
  double* x = clp.primalColumnSolution();
  for (int j = 0; j < clp.numberColumns(); ++j) {
    ClpSimplex::Status status = clp.getColumnStatus(j);
    // The value is a reference into CLP's own array and changes right here, but the status is a
    // local copy that has to be written back.
    if (RepairNonbasicStatus(status, clp.columnLower()[j], clp.columnUpper()[j], x[j])) {
      clp.setColumnStatus(j, status);
      changed = true;
    }
  }
  double* activity = clp.primalRowSolution();
  for (int i = 0; i < clp.numberRows(); ++i) {
    ClpSimplex::Status status = clp.getRowStatus(i);
    if (RepairNonbasicStatus(status, clp.rowLower()[i], clp.rowUpper()[i], activity[i])) {
      clp.setRowStatus(i, status);
      changed = true;
    }
  }
  return changed;
}

// Buffers count items from 0, messages from 1: k = 0 reads as "item 1".
std::string ItemText(int k, std::string_view row, std::string_view col) {
  return "item " + std::to_string(k + 1) + " (row \"" + std::string(row) + "\", column \"" +
         std::string(col) + "\")";
}

std::string Fmt(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

} // namespace

// ---------------------------------------------------------------- names, data

XANameKey XANameKey::FromSlot(const char* slot) { return SlotKey(slot); }

// The buffer is longer than a name and starts as zeros, so the ten bytes of a full name still have
// NULs behind them.
std::string XANameKey::Text() const {
  char buf[16] = {};
  std::memcpy(buf, &lo, 8);
  std::memcpy(buf + 8, &hi, 2);
  return std::string(SlotText(buf));
}

void XAModelData::Reserve(int rows, int columns, long long nonZeros, bool lookups) {
  // The limits are only hints for storage. Clamping keeps a negative or huge one from making
  // reserve throw or take memory out of proportion: at most 1048576 rows or columns and 4194304
  // nonzeros are reserved, and the vectors can still grow beyond that.
  const int r = std::clamp(rows, 0, 1 << 20);
  const int c = std::clamp(columns, 0, 1 << 20);
  const long long z = std::clamp<long long>(nonZeros, 0, 1 << 22);
  rowKeys.reserve(r);
  rowLower.reserve(r);
  rowUpper.reserve(r);
  colKeys.reserve(c);
  colLower.reserve(c);
  colUpper.reserve(c);
  colCost.reserve(c);
  colFixedByItem.reserve(c);
  elemRow.reserve(z);
  elemCol.reserve(z);
  elemValue.reserve(z);
  // OpenPass asks for no lookups: a kept pass finds its names through the persistent model and
  // leaves these indexes empty.
  if (!lookups) return;
  // The indexes grow as names come; the limits only start them.
  constexpr int kIndexStart = 1 << 14;
  rowIndex.Reserve(std::size_t(std::min(r, kIndexStart)));
  colIndex.Reserve(std::size_t(std::min(c, kIndexStart)));
  elemIndex.Reserve(std::size_t(std::min<long long>(z, kIndexStart)));
}

// Emptying a vector leaves its capacity, which is what the next pass reuses. An array added to
// this struct has to be cleared here as well, or entries of the last pass would stay in front of
// the new ones and the parallel arrays would no longer line up.
void XAModelData::Clear() {
  rowKeys.clear();
  rowLower.clear();
  rowUpper.clear();
  colKeys.clear();
  colLower.clear();
  colUpper.clear();
  colCost.clear();
  colFixedByItem.clear();
  rowIndex.Clear();
  colIndex.Clear();
  elemRow.clear();
  elemCol.clear();
  elemValue.clear();
  elemIndex.Clear();
}

// A negative result means that the name is absent. Only a plain model fills this index, so code
// that may run in a kept pass has to ask XASolverContext::FindRow instead.
int XAModelData::FindRow(const XANameKey& key) const {
  return rowIndex.Find(key);
}

int XAModelData::FindColumn(const XANameKey& key) const {
  return colIndex.Find(key);
}

// The order counts too: the same names sent in another order are another structure, because for a
// plain model the positions in these arrays are CLP's row and column numbers. Bounds, costs and
// coefficient values are left out, and Sync compares those one by one.
bool XAModelData::SameStructure(const XAModelData& o) const {
  return rowKeys == o.rowKeys && colKeys == o.colKeys && elemRow == o.elemRow && elemCol == o.elemCol;
}

// ---------------------------------------------------------------- context

XASolverContext::XASolverContext() = default;
XASolverContext::~XASolverContext() = default;

// Gives back 1, the failure result of the calls, so that a caller can record the code and text and
// leave in one statement.
short XASolverContext::Fail(XALP& lp, int code, std::string message) {
  lp.ParameterBlock[0] = code;
  m_lastMessage = std::move(message);
  return 1;
}

// Resets the code but not m_lastMessage, so after a success the text may still be that of an
// earlier failure.
short XASolverContext::Ok(XALP& lp) {
  lp.ParameterBlock[0] = kXAOk;
  return 0;
}

short XASolverContext::Command(XALP& lp, const XACommand& c) {
  using K = XACommand::Kind;
  // A command changes only m_settings. ApplySettings hands the values to CLP at the next solve, so
  // a command sent after a solve does not touch the results at hand. The first three kinds are
  // accepted without any effect.
  switch (c.kind) {
  case K::Visible:
  case K::Markowitz:
  case K::FeasDuals:
    return Ok(lp);
  case K::MaxCpu:
    if (c.number != 1) {
      return Fail(lp, kXABadCommand, "MaxCpu " + Fmt(c.number) + " rejected: a solve uses one thread");
    }
    return Ok(lp);
  case K::Mute:
    m_settings.mute = c.flag;
    return Ok(lp);
  case K::Maximize:
    m_settings.maximize = c.flag;
    return Ok(lp);
  case K::Eliminate:
    if (c.flag) return Fail(lp, kXABadCommand, "Eliminate rejected: presolve stays off so that duals are the model's");
    return Ok(lp);
  case K::Scale:
    m_settings.scale = c.flag;
    return Ok(lp);
  case K::IterationLimit:
    // Written as a negated range so that a NaN is refused too. The upper limit keeps the cast to
    // int defined, and a fraction is cut off: 2.7 becomes 2.
    if (!(c.number >= 1 && c.number <= double(INT_MAX))) {
      return Fail(lp, kXABadCommand, "Iteration limit " + Fmt(c.number) + " rejected: it must be at least 1");
    }
    m_settings.iterationLimit = int(c.number);
    return Ok(lp);
  case K::PrimalTolerance:
  case K::DualTolerance:
    // Both ends are excluded, and the negated form also refuses a NaN.
    if (!(c.number > 0 && c.number < 1)) {
      return Fail(lp, kXABadCommand, "Tolerance " + Fmt(c.number) + " rejected: it must lie between 0 and 1");
    }
    (c.kind == K::PrimalTolerance ? m_settings.primalTolerance : m_settings.dualTolerance) = c.number;
    return Ok(lp);
  case K::Listing: {
    // Folder and name are checked before the first setting changes, so a refused command leaves an
    // earlier listing in force. With the error code argument a failed look at the folder counts as
    // "not a directory" instead of throwing.
    std::error_code ec;
    if (c.folder.empty() || !std::filesystem::is_directory(c.folder, ec)) {
      return Fail(lp, kXABadCommand, "Listing folder \"" + c.folder + "\" does not exist");
    }
    const std::string& b = c.baseName;
    // The name is later joined to the folder and a solve number, so separators, dot names and an
    // embedded NUL are refused: with them the path could end up somewhere else than directly in
    // the folder.
    if (b.empty() || b == "." || b == ".." || b.find_first_of("/\\") != std::string::npos ||
        b.find('\0') != std::string::npos) {
      return Fail(lp, kXABadCommand, "Listing file name \"" + b + "\" rejected: it must be a plain file name");
    }
    m_settings.listing = true;
    m_settings.listingFolder = c.folder;
    m_settings.listingBase = b;
    m_settings.mute = false;
    return Ok(lp);
  }
  case K::ListingOff:
    // Mutes the solver and ends debug as well, whatever those two were before the listing began.
    m_settings.listing = false;
    m_settings.mute = true;
    m_settings.debug = false;
    return Ok(lp);
  case K::Debug:
    m_settings.debug = c.flag;
    return Ok(lp);
  }
  return Fail(lp, kXABadCommand, "Unknown setting");
}

short XASolverContext::Open(XALP& lp, int itemCount, int rowLimit, int columnLimit, int nonZeroLimit) {
  // Tested before the open model is touched, so a refused count leaves that model and its solver
  // as they were.
  if (itemCount < 0 || itemCount > int(lp.CoeffList.size())) {
    return Fail(lp, kXABadArgument,
                "Item count " + std::to_string(itemCount) + " exceeds the item buffers");
  }
  // ParkKind moves the solver into the slot of its kind and leaves m_clp empty, so the plain model
  // that follows has no basis to start from.
  if (m_kind >= 0) {
    // Leaving the kept models: the plain model starts fresh.
    ParkKind();
    m_modelOpen = false;
    m_clpMatchesCur = false;
    m_prevValid = false;
  }
  // A model that was opened but not loaded into the solver skips this block. m_prev then goes on
  // describing the model the solver really holds, which may be two openings back.
  if (m_modelOpen && m_clp && m_clpMatchesCur) {
    // The solver holds (a prefix of) the open model: keep it so that the new
    // model can start from its basis, or reuse it when the structure repeats.
    const bool exact = m_dirtyRows.empty() && m_dirtyCols.empty() && m_dirtyElems.empty() &&
                       m_loadedRows == int(m_cur.rowKeys.size()) &&
                       m_loadedCols == int(m_cur.colKeys.size()) &&
                       m_loadedElems == int(m_cur.elemRow.size());
    // The exactness test above needs m_cur whole, so the move comes after it. Names added since
    // the last load are then cut off, because the solver does not hold them. The index maps that
    // moved along may still lead to such names, which is why BuildClp checks each position it
    // finds against the length of the key list.
    m_prev = std::move(m_cur);
    m_prev.rowKeys.resize(std::size_t(m_loadedRows));
    m_prev.colKeys.resize(std::size_t(m_loadedCols));
    m_prevValid = true;
    m_prevExact = exact; // otherwise only the names serve (basis by name)
  }
  m_cur = XAModelData{};
  m_cur.Reserve(rowLimit, columnLimit, nonZeroLimit);
  m_modelOpen = true;
  m_clpMatchesCur = false;
  m_loadedRows = m_loadedCols = m_loadedElems = 0;
  ClearDirty();
  m_interiorNewElement = false;
  m_solvedRows = m_solvedCols = 0;
  // The remembered last names of AddItems have to go with the old model. Otherwise a first item
  // with the same name would take a row or column number that does not exist in the new one.
  m_lastRow = m_lastCol = -1;
  if (itemCount > 0) return AddItems(lp, itemCount);
  return Ok(lp);
}

void XASolverContext::ParkKind() {
  if (m_kind < 0) return;
  // Solver, basis flag and factorization flag belong together and move as one set, and OpenPass
  // takes them back the same way. The settings flag is only cleared: the next solver in m_clp may
  // have been set up under other settings.
  KindSlot& slot = m_slots[std::size_t(m_kind)];
  slot.clp = std::move(m_clp);
  slot.hasBasis = m_hasBasis;
  slot.keepFactorization = m_keepFactorization;
  m_hasBasis = false;
  m_keepFactorization = false;
  m_settingsApplied = false;
  m_kind = -1;
}

short XASolverContext::OpenPass(XALP& lp, int kind, int rowLimit, int columnLimit, int nonZeroLimit) {
  if (kind < 0 || kind > 15) {
    return Fail(lp, kXABadArgument, "Model kind " + std::to_string(kind) + " is outside 0 to 15");
  }
  // A further pass of the same kind skips the exchange, since its solver and flags are already in
  // place.
  if (m_kind != kind) {
    if (m_kind >= 0) {
      ParkKind();
    } else {
      // A plain model is dropped: kept models never share its solver.
      m_clp.reset();
      m_hasBasis = false;
      m_keepFactorization = false;
      m_prevValid = false;
    }
    // Slots come into being on demand: opening kind 3 first makes slots 0 to 3, but only slot 3
    // gets a model.
    if (m_slots.size() <= std::size_t(kind)) m_slots.resize(std::size_t(kind) + 1);
    KindSlot& slot = m_slots[std::size_t(kind)];
    if (!slot.model) slot.model = std::make_unique<XAPersistentModel>();
    m_clp = std::move(slot.clp);
    m_hasBasis = slot.hasBasis;
    m_keepFactorization = slot.keepFactorization;
    m_settingsApplied = false;
    m_kind = kind;
  }
  // Starts the pass in the persistent model together with the emptying of m_cur below. The two
  // number the rows and columns of a pass in step, so neither may start over without the other.
  m_slots[std::size_t(kind)].model->StartPass();
  // Passes of a kept kind reuse the model's storage: the lookup maps keep the
  // buckets they grew to (their contents never decide an order).
  m_cur.Clear();
  m_cur.Reserve(rowLimit, columnLimit, nonZeroLimit, false);
  m_modelOpen = true;
  m_clpMatchesCur = false;
  m_loadedRows = m_loadedCols = m_loadedElems = 0;
  ClearDirty();
  m_solvedRows = m_solvedCols = 0;
  m_lastRow = m_lastCol = -1;
  return Ok(lp);
}

// The number found is a place in m_cur, fit for its bound and cost arrays. CLP's arrays need it
// turned by ClpRow or ClpCol first.
int XASolverContext::FindRow(const XANameKey& key) const {
  return m_kind >= 0 ? m_slots[std::size_t(m_kind)].model->FindPassRow(key) : m_cur.FindRow(key);
}

int XASolverContext::FindColumn(const XANameKey& key) {
  return m_kind >= 0 ? m_slots[std::size_t(m_kind)].model->FindPassColumn(key) : m_cur.FindColumn(key);
}

// CLP numbers the rows of a kept model by handle, which need not equal the place in the current
// pass. In a plain model the two numbers are the same.
int XASolverContext::ClpRow(int i) const {
  return m_kind >= 0 ? m_slots[std::size_t(m_kind)].model->RowHandle(i) : i;
}

int XASolverContext::ClpCol(int j) const {
  return m_kind >= 0 ? m_slots[std::size_t(m_kind)].model->ColumnHandle(j) : j;
}

// Used after an exception, when the state of the solver is unknown. The solver, its basis flag and
// the record of the former model go together, because each makes sense only with the others. The
// items in m_cur stay, so another solve can build from them.
void XASolverContext::ForgetSolverModel() {
  m_clp.reset();
  m_clpMatchesCur = false;
  m_hasBasis = false;
  m_prevValid = false;
  if (m_kind >= 0) m_slots[std::size_t(m_kind)].model->Invalidate();
}

void XASolverContext::SyncPass() {
  bool matrixChanged = false;
  const bool hadModel = m_clp != nullptr;
  // True means that the solver model was built anew, so its settings have to be applied again. The
  // basis flag is dropped only when there was no solver before, and otherwise stays as it was.
  if (m_slots[std::size_t(m_kind)].model->Sync(m_clp, m_cur, matrixChanged)) {
    ++m_rebuilds;
    m_settingsApplied = false;
    if (!hadModel) m_hasBasis = false;
  }
  if (matrixChanged) {
    // Zero tells CLP to take nothing as unchanged, so the next solve does its full set-up. The
    // kept factorization belongs to the old matrix and has to go at the same time, or the solve
    // would start from factors that no longer fit.
    m_clp->setWhatsChanged(0);
    m_keepFactorization = false;
  }
}

void XASolverContext::ClearDirty() {
  // Only the flags of listed entries are reset, so the cost follows the number of changes and not
  // the size of the model. The lists have to be emptied after this, as they alone tell which flags
  // are set.
  for (int r : m_dirtyRows) m_rowIsDirty[std::size_t(r)] = 0;
  for (int c : m_dirtyCols) m_colIsDirty[std::size_t(c)] = 0;
  for (int e : m_dirtyElems) m_elemIsDirty[std::size_t(e)] = 0;
  m_dirtyRows.clear();
  m_dirtyCols.clear();
  m_dirtyElems.clear();
  m_interiorNewElement = false;
}

void XASolverContext::MarkRowDirty(int r) {
  // Rows beyond the loaded ones need no mark, because ApplyIncremental adds them with their
  // current bounds. When the solver holds another model, Sync compares everything or rebuilds, and
  // marks would have no use. The flag keeps a row from entering the list twice.
  if (r >= m_loadedRows || !m_clpMatchesCur) return;
  if (m_rowIsDirty.size() <= std::size_t(r)) m_rowIsDirty.resize(std::size_t(r) + 1, 0);
  if (!m_rowIsDirty[std::size_t(r)]) {
    m_rowIsDirty[std::size_t(r)] = 1;
    m_dirtyRows.push_back(r);
  }
}

void XASolverContext::MarkColDirty(int c) {
  // The same rules as for rows. One mark covers the bounds and the cost of the column, which
  // ApplyIncremental writes together.
  if (c >= m_loadedCols || !m_clpMatchesCur) return;
  if (m_colIsDirty.size() <= std::size_t(c)) m_colIsDirty.resize(std::size_t(c) + 1, 0);
  if (!m_colIsDirty[std::size_t(c)]) {
    m_colIsDirty[std::size_t(c)] = 1;
    m_dirtyCols.push_back(c);
  }
}

void XASolverContext::AppendNamed(const XANameKey& row, const XANameKey& col, bool rowAdded, bool colAdded) {
  // A new row starts without bounds and restricts nothing until a bound item arrives; a new column
  // runs from 0 to infinity at no cost. All arrays of a row or a column grow together, since one
  // index serves them all.
  if (rowAdded) {
    m_cur.rowKeys.push_back(row);
    m_cur.rowLower.push_back(-COIN_DBL_MAX);
    m_cur.rowUpper.push_back(COIN_DBL_MAX);
  }
  if (colAdded) {
    m_cur.colKeys.push_back(col);
    m_cur.colLower.push_back(0.0);
    m_cur.colUpper.push_back(COIN_DBL_MAX);
    m_cur.colCost.push_back(0.0);
    m_cur.colFixedByItem.push_back(0);
  }
}

void XASolverContext::AppendNamedColumns(const std::vector<int>& handles, const std::vector<XANameKey>& keys) {
  if (handles.empty()) return;
  // The handles point into `keys`, the name list of the whole kept model, and the new columns
  // follow the present ones in the order of the handles. The defaults have to match those of
  // AppendNamed, or a column would start differently depending on the way it came in.
  const std::size_t at = m_cur.colKeys.size(), n = handles.size();
  m_cur.colKeys.resize(at + n);
  for (std::size_t i = 0; i < n; ++i) m_cur.colKeys[at + i] = keys[std::size_t(handles[i])];
  m_cur.colLower.resize(at + n, 0.0);
  m_cur.colUpper.resize(at + n, COIN_DBL_MAX);
  m_cur.colCost.resize(at + n, 0.0);
  m_cur.colFixedByItem.resize(at + n, 0);
}

bool XASolverContext::RowListKeys(const XALP& lp, std::string_view rowName, const int* columns, int count,
                                  XANameKey& row) {
  if (!KeptPassOpen() || rowName.empty() || rowName.size() > std::size_t(kXANameWidth)) return false;
  // The keys go into a buffer that AddColumnList uses too, so they hold only until the next list
  // call.
  m_rowColumnKeys.resize(std::size_t(count));
  for (int k = 0; k < count; ++k) m_rowColumnKeys[std::size_t(k)] = SlotKey(lp.ColumnTable[std::size_t(columns[k])].name);
  row = ItemNameKey(rowName);
  return true;
}

bool XASolverContext::AddRecordedRow(XALP& lp, std::string_view rowName, const int* columns, const double* values,
                                     int count) {
  // False means that the row was not taken and is left to the item path. Every such return lies
  // before the buffered items are sent and the list is placed, so a refused row has put nothing
  // into the pass.
  if (!KeptPassOpen() || count <= 0 || rowName.empty() || rowName.size() > std::size_t(kXANameWidth)) return false;
  const XANameKey row = ItemNameKey(rowName);
  XAPersistentModel& kept = *m_slots[std::size_t(m_kind)].model;
  const int rh = kept.RecordedRow(row);
  if (rh < 0) return false;
  const std::vector<XANameEntry>& table = lp.ColumnTable;
  kept.CheckColumnTable(table);
  const bool samePositions = kept.SamePositions(rh, columns, count);
  const bool sameValues = samePositions && kept.SameValues(rh, values, count);
  // Items the item check would refuse, and bound items, go that way (the
  // values of the record passed that check).
  if (!sameValues && !AllFinite(values, count)) return false;
  const bool resolved = samePositions || kept.PositionsResolved(columns, count, table.size());
  if (!resolved) {
    // Positions the model has not resolved must name a column.
    for (int k = 0; k < count; ++k) {
      // A negative PositionColumn marks a position not yet resolved. Its name must be neither
      // empty nor reserved: a reserved column name would turn the entry into a bound of the row,
      // and this path places only coefficients.
      const int pos = columns[k];
      if (pos < 0 || std::size_t(pos) >= table.size()) return false;
      if (kept.PositionColumn(pos) >= 0) continue;
      const XANameKey key = SlotKey(table[std::size_t(pos)].name);
      if (key.lo == 0 || Reserved(key) != ReservedKind::None) return false;
    }
  }
  if (lp.NumItems > 0) lp.SendBufferedItems(); // the items before the list go first
  bool rowAdded = false;
  m_namedColumns.clear();
  kept.PlaceList(rh, table, columns, values, count, samePositions, sameValues, rowAdded, m_namedColumns);
  // The row key stands in for the column key too, which AppendNamed does not read when no column
  // is added. Names new to the pass have to enter m_cur here, because the numbers of the pass
  // index its arrays.
  if (rowAdded) AppendNamed(row, row, true, false);
  AppendNamedColumns(m_namedColumns, kept.ColumnKeys());
  Ok(lp);
  return true;
}

bool XASolverContext::AddColumnList(XALP& lp, std::string_view rowName, const int* columns, const double* values,
                                    int count) {
  if (!KeptPassOpen() || count <= 0 || rowName.empty() || rowName.size() > std::size_t(kXANameWidth)) return false;
  // Handles one reserved row over many columns, such as a whole list of upper bounds or costs. An
  // ordinary row name is refused, and as in AddRecordedRow every refusal comes before anything is
  // sent or placed.
  const XANameKey row = ItemNameKey(rowName);
  const ReservedKind rr = Reserved(row);
  if (rr == ReservedKind::None) return false;
  const std::vector<XANameEntry>& table = lp.ColumnTable;
  // A bound may be infinite and a cost may not, hence the two sorts of value check. A 1e30 in a
  // MAX list opens the upper bound, while in an OBJ list it makes this call return false.
  const bool bound = rr != ReservedKind::Obj;
  XAPersistentModel& kept = *m_slots[std::size_t(m_kind)].model;
  // Positions resolved before name their columns (the table is checked once
  // a pass); the others are read by name and resolved for the next lists.
  kept.CheckColumnTable(table);
  const bool resolved = kept.PositionsResolved(columns, count, table.size());
  // Items the item check would refuse go that way (and fail there).
  if (resolved) {
    if (bound) {
      for (int k = 0; k < count; ++k) {
        if (std::isnan(values[k])) return false;
      }
    } else if (!AllFinite(values, count)) {
      return false;
    }
  } else {
    m_rowColumnKeys.resize(std::size_t(count));
    for (int k = 0; k < count; ++k) {
      const int pos = columns[k];
      if (pos < 0 || std::size_t(pos) >= table.size()) return false;
      const XANameKey col = SlotKey(table[std::size_t(pos)].name);
      if (col.lo == 0 || Reserved(col) != ReservedKind::None || std::isnan(values[k])) return false;
      if (!bound && !(std::fabs(values[k]) < kInfinite)) return false;
      // Kept for the placing loop, which runs only once the whole list has passed its checks.
      m_rowColumnKeys[std::size_t(k)] = col;
    }
  }
  if (lp.NumItems > 0) lp.SendBufferedItems(); // the items before the list go first
  const int rowKind = int(rr);
  if (resolved) {
    // One place in the pass: the columns named first are appended in order,
    // then the items take effect in order.
    m_namedColumns.clear();
    // The places are worked out for the whole list first and the new columns appended next. Only
    // then do the arrays of m_cur reach far enough for every place in the list.
    m_listPlaces.resize(std::size_t(count));
    kept.PlaceColumnList(rowKind, columns, count, m_listPlaces.data(), m_namedColumns);
    AppendNamedColumns(m_namedColumns, kept.ColumnKeys());
    const int* const places = m_listPlaces.data();
    switch (rr) {
    case ReservedKind::Min: SetColumnItems<ReservedKind::Min>(m_cur, places, values, count); break;
    case ReservedKind::Max: SetColumnItems<ReservedKind::Max>(m_cur, places, values, count); break;
    case ReservedKind::Fix: SetColumnItems<ReservedKind::Fix>(m_cur, places, values, count); break;
    default: SetColumnItems<ReservedKind::Obj>(m_cur, places, values, count); break;
    }
  } else {
    for (int k = 0; k < count; ++k) {
      const XANameKey& col = m_rowColumnKeys[std::size_t(k)];
      // The 0 is ReservedKind::None, as reserved column names were refused above. A column new to
      // the pass has to be appended before SetColumnItem writes to its arrays.
      const XAPersistentModel::PassItem at = kept.Resolve(row, col, rowKind, 0);
      if (at.colAdded) AppendNamed(row, col, false, true);
      SetColumnItem(m_cur, std::size_t(at.col), rr, values[k]);
      kept.ResolvePosition(columns[k], kept.ColumnHandle(at.col), col);
    }
  }
  Ok(lp);
  return true;
}

void XASolverContext::NoteRow(XALP& lp, std::string_view rowName, const int* columns, int count) {
  XANameKey row;
  // Only gives the kept model word of a row whose items are still to come; nothing is sent or
  // placed here. With 40 items already in the pass and 5 in the buffer, the row is noted at place
  // 45.
  if (!RowListKeys(lp, rowName, columns, count, row)) return;
  XAPersistentModel& kept = *m_slots[std::size_t(m_kind)].model;
  // Every buffered item takes one place in the pass when it is sent.
  kept.NoteRow(kept.PassItems() + std::size_t(std::max(lp.NumItems, 0)), row, m_rowColumnKeys.data(), columns,
               count);
}

short XASolverContext::AddItems(XALP& lp, int itemCount) {
  if (!m_modelOpen) return Fail(lp, kXANoModel, "No model is open (XARCCI)");
  // The name lists hold ten characters for each item, so 3 items need 30 characters in each list
  // as well as 3 values.
  if (itemCount < 0 || std::size_t(itemCount) > lp.CoeffList.size() ||
      std::size_t(itemCount) * kXANameWidth > lp.RowNameList.size() ||
      std::size_t(itemCount) * kXANameWidth > lp.ColNameList.size()) {
    return Fail(lp, kXABadArgument,
                "Item count " + std::to_string(itemCount) + " exceeds the item buffers");
  }
  const char* rows = lp.RowNameList.data();
  const char* cols = lp.ColNameList.data();
  const double* vals = lp.CoeffList.data();

  // Check every item first, so that a bad one leaves the model as it was.
  if (m_itemReadings.size() < std::size_t(itemCount)) m_itemReadings.resize(std::size_t(itemCount));
  for (int k = 0; k < itemCount; ++k) {
    ItemReading& item = m_itemReadings[std::size_t(k)];
    item.row = SlotKey(rows + std::size_t(k) * kXANameWidth);
    item.col = SlotKey(cols + std::size_t(k) * kXANameWidth);
    const ReservedKind rr = Reserved(item.row);
    const ReservedKind rc = Reserved(item.col);
    item.rowKind = std::uint8_t(rr);
    item.colKind = std::uint8_t(rc);
    const double v = vals[k];
    // A reserved column name bounds the row, and MIN, MAX or FIX as the row name bounds the
    // column. Those values may be infinite, while coefficients and costs have to be finite. A NaN
    // is refused for all of them.
    const bool isBound = rc != ReservedKind::None || rr == ReservedKind::Min || rr == ReservedKind::Max ||
                         rr == ReservedKind::Fix;
    // The faults are gathered into one flag, and the reason is worked out only for a bad item. A
    // key whose first word is 0 belongs to an empty name, since any other name has a nonzero first
    // byte.
    const bool bad = item.row.lo == 0 || item.col.lo == 0 || (rr != ReservedKind::None && rc != ReservedKind::None) ||
                     rc == ReservedKind::Obj || std::isnan(v) || (!isBound && !(std::fabs(v) < kInfinite));
    if (!bad) continue;
    const std::string_view r = SlotText(rows + std::size_t(k) * kXANameWidth);
    const std::string_view c = SlotText(cols + std::size_t(k) * kXANameWidth);
    if (r.empty() || c.empty()) return Fail(lp, kXABadName, ItemText(k, r, c) + ": empty name");
    if (rr != ReservedKind::None && rc != ReservedKind::None) {
      return Fail(lp, kXABadName, ItemText(k, r, c) + ": both names are reserved");
    }
    if (rc == ReservedKind::Obj) {
      return Fail(lp, kXABadName, ItemText(k, r, c) + ": \"OBJ\" is not a column");
    }
    if (std::isnan(v)) return Fail(lp, kXABadValue, ItemText(k, r, c) + ": value is not a number");
    return Fail(lp, kXABadValue, ItemText(k, r, c) + ": value " + Fmt(v) + " is not finite");
  }

  const bool pass = m_kind >= 0;
  XAPersistentModel* kept = pass ? m_slots[std::size_t(m_kind)].model.get() : nullptr;
  // Positions of the plain model's names, by lookup.
  auto findOrAddRow = [&](const XANameKey& key) {
    // An item that names the same row as the one before it skips the lookup. Otherwise TryEmplace
    // is offered the next free number, and its result tells which number holds and whether it is
    // new. The memory lasts across calls, which is why opening a model resets it.
    if (m_lastRow >= 0 && key == m_lastRowKey) return std::pair<int, bool>(m_lastRow, false);
    const auto found = m_cur.rowIndex.TryEmplace(key, int(m_cur.rowKeys.size()));
    m_lastRowKey = key;
    m_lastRow = found.first;
    return found;
  };
  auto findOrAddCol = [&](const XANameKey& key) {
    if (m_lastCol >= 0 && key == m_lastColKey) return std::pair<int, bool>(m_lastCol, false);
    const auto found = m_cur.colIndex.TryEmplace(key, int(m_cur.colKeys.size()));
    m_lastColKey = key;
    m_lastCol = found.first;
    return found;
  };

  for (int k = 0; k < itemCount; ++k) {
    const ItemReading& item = m_itemReadings[std::size_t(k)];
    const double v = vals[k];
    const ReservedKind rr = ReservedKind(item.rowKind);
    const ReservedKind rc = ReservedKind(item.colKind);
    int i = -1, j = -1, e = -1;
    bool rowAdded = false, colAdded = false, elemAdded = false;
    if (pass) {
      const XAPersistentModel::PassItem at = kept->Resolve(item.row, item.col, item.rowKind, item.colKind);
      i = at.row;
      j = at.col;
      e = at.elem;
      rowAdded = at.rowAdded;
      colAdded = at.colAdded;
    } else {
      // Only ordinary names become rows or columns. The reserved side keeps -1, and the branches
      // below do not use that side as an index.
      if (rr == ReservedKind::None) std::tie(i, rowAdded) = findOrAddRow(item.row);
      if (rc == ReservedKind::None) std::tie(j, colAdded) = findOrAddCol(item.col);
    }
    // Has to come before the values are stored, because i and j may be the numbers of entries that
    // this call creates.
    if (rowAdded | colAdded) AppendNamed(item.row, item.col, rowAdded, colAdded);
    if (rr != ReservedKind::None) {
      SetColumnItem(m_cur, std::size_t(j), rr, v);
      if (!pass) MarkColDirty(j);
      continue;
    }
    if (rc != ReservedKind::None) {
      // Here the column name is the reserved one: row A with column MIN and value 50 gives row A a
      // lower bound of 50. The last branch is Fix, as OBJ in this place was refused above.
      const std::size_t I = std::size_t(i);
      if (rc == ReservedKind::Min) {
        m_cur.rowLower[I] = ToBound(v);
      } else if (rc == ReservedKind::Max) {
        m_cur.rowUpper[I] = ToBound(v);
      } else {
        m_cur.rowLower[I] = m_cur.rowUpper[I] = ToBound(v);
      }
      if (!pass) MarkRowDirty(i);
      continue;
    }
    if (pass) { // a kept model holds the coefficients of its passes
      kept->SetElementValue(e, v);
      continue;
    }
    // Each pair of row and column has one entry, and a repeated pair replaces the value instead of
    // adding to it: 2 followed by 3 leaves 3.
    std::tie(e, elemAdded) = m_cur.elemIndex.TryEmplace(ElemKey(i, j), int(m_cur.elemRow.size()));
    if (elemAdded) {
      m_cur.elemRow.push_back(i);
      m_cur.elemCol.push_back(j);
      m_cur.elemValue.push_back(v);
      // Such an element joins a row and a column the solver already holds, so it comes in neither
      // with new rows nor with new columns. The flag makes Sync rebuild the model.
      if (m_clpMatchesCur && i < m_loadedRows && j < m_loadedCols) m_interiorNewElement = true;
    } else if (m_cur.elemValue[std::size_t(e)] != v) {
      m_cur.elemValue[std::size_t(e)] = v;
      // Only elements the solver already holds are listed for a change in place. Later ones are
      // read with their current value when they are loaded.
      if (m_clpMatchesCur && e < m_loadedElems) {
        if (m_elemIsDirty.size() <= std::size_t(e)) m_elemIsDirty.resize(std::size_t(e) + 1, 0);
        if (!m_elemIsDirty[std::size_t(e)]) {
          m_elemIsDirty[std::size_t(e)] = 1;
          m_dirtyElems.push_back(e);
        }
      }
    }
  }
  return Ok(lp);
}

short XASolverContext::CheckModel(XALP& lp) {
  if (!m_modelOpen) return Fail(lp, kXANoModel, "No model is open (XARCCI)");
  return Ok(lp);
}

XAModelSize XASolverContext::ModelSize() const {
  XAModelSize s;
  if (!m_modelOpen) return s;
  s.rows = int(m_cur.rowKeys.size());
  s.columns = int(m_cur.colKeys.size());
  // A kept pass leaves the coefficient arrays of m_cur empty, so the count comes from its own
  // model. In a plain model an element sent with value 0 is counted too, although BuildClp leaves
  // it out of the matrix.
  s.nonZeros = m_kind >= 0 ? m_slots[std::size_t(m_kind)].model->PassElements() : (long long)m_cur.elemValue.size();
  return s;
}

// ---------------------------------------------------------------- loading

void XASolverContext::BuildClp(bool carryByName) {
  // Builds a complete solver model from m_cur beside the old one. The exchange comes at the end,
  // because the old model is still needed for its basis.
  const int m = int(m_cur.rowKeys.size());
  const int n = int(m_cur.colKeys.size());

  // Column-wise matrix without explicit zeros.
  std::vector<CoinBigIndex> start(std::size_t(n) + 1, 0);
  // Counts the nonzeros of column j in start[j + 1], and the running sum below turns the counts
  // into offsets: 2, 0 and 3 elements give 0, 2, 2, 5.
  for (std::size_t e = 0; e < m_cur.elemRow.size(); ++e) {
    if (m_cur.elemValue[e] != 0.0) ++start[std::size_t(m_cur.elemCol[e]) + 1];
  }
  for (int j = 0; j < n; ++j) start[std::size_t(j) + 1] += start[std::size_t(j)];
  std::vector<int> index(static_cast<std::size_t>(start[std::size_t(n)]));
  std::vector<double> value(index.size());
  {
    // A working copy of the offsets that moves on as elements are placed, while `start` stays as
    // CLP needs it. The loop has to skip exactly the zeros that the count skipped, or columns
    // would run into each other.
    std::vector<CoinBigIndex> fill(start.begin(), start.end() - 1);
    for (std::size_t e = 0; e < m_cur.elemRow.size(); ++e) {
      if (m_cur.elemValue[e] == 0.0) continue;
      const CoinBigIndex p = fill[std::size_t(m_cur.elemCol[e])]++;
      index[std::size_t(p)] = m_cur.elemRow[e];
      value[std::size_t(p)] = m_cur.elemValue[e];
    }
  }

  ++m_rebuilds;
  auto clp = std::make_unique<ClpSimplex>();
  clp->setLogLevel(0);
  clp->loadProblem(n, m, start.data(), index.data(), value.data(), m_cur.colLower.data(),
                   m_cur.colUpper.data(), m_cur.colCost.data(), m_cur.rowLower.data(),
                   m_cur.rowUpper.data());

  bool carried = false;
  if (m_clp && m_hasBasis) {
    // Start from the basis the solver holds: by name for a new model, by
    // position when the same model was rebuilt.
    const ClpSimplex& old = *m_clp;
    const int oldRows = old.numberRows();
    const int oldCols = old.numberColumns();
    // Makes the status array that the two loops below fill.
    clp->createStatus();
    for (int i = 0; i < m; ++i) {
      int o = i;
      if (carryByName) {
        o = m_prev.FindRow(m_cur.rowKeys[std::size_t(i)]);
        // The name was known but lies beyond the part that the solver had loaded, so there is no
        // status to take over.
        if (o >= int(m_prev.rowKeys.size())) o = -1;
      }
      // A row without a predecessor starts basic, and a new column below starts nonbasic at a
      // bound, so that each new row brings its own basic variable.
      clp->setRowStatus(i, (o >= 0 && o < oldRows) ? old.getRowStatus(o) : ClpSimplex::basic);
    }
    for (int j = 0; j < n; ++j) {
      int o = j;
      if (carryByName) {
        o = m_prev.FindColumn(m_cur.colKeys[std::size_t(j)]);
        if (o >= int(m_prev.colKeys.size())) o = -1;
      }
      clp->setColumnStatus(j, (o >= 0 && o < oldCols)
                                  ? old.getColumnStatus(o)
                                  : NonbasicStatusFor(clp->columnLower()[j], clp->columnUpper()[j]));
    }
    carried = true;
  }
  m_clp = std::move(clp);
  // The settings and the factorization belonged to the solver just replaced. The basis counts as
  // present only if the statuses were carried over.
  m_settingsApplied = false;
  m_hasBasis = carried;
  m_keepFactorization = false;
}

void XASolverContext::ApplyIncremental() {
  // Needs a solver that holds the first part of m_cur and no new element inside that part, which
  // Sync makes sure of. Old entries are changed first, then rows are added, then columns. New rows
  // bring only their elements in old columns, and new columns bring all of theirs, in old and new
  // rows alike, so each new element enters once.
  ClpSimplex& clp = *m_clp;
  const int m = int(m_cur.rowKeys.size());
  const int n = int(m_cur.colKeys.size());
  const int oldRows = m_loadedRows;
  const int oldCols = m_loadedCols;
  bool matrixChanged = false;

  for (int i : m_dirtyRows) clp.setRowBounds(i, m_cur.rowLower[std::size_t(i)], m_cur.rowUpper[std::size_t(i)]);
  for (int j : m_dirtyCols) {
    clp.setColumnBounds(j, m_cur.colLower[std::size_t(j)], m_cur.colUpper[std::size_t(j)]);
    clp.setObjectiveCoefficient(j, m_cur.colCost[std::size_t(j)]);
  }
  for (int e : m_dirtyElems) {
    // With `false` CLP drops a coefficient that has become 0 instead of storing an explicit zero,
    // in line with BuildClp.
    clp.modifyCoefficient(m_cur.elemRow[std::size_t(e)], m_cur.elemCol[std::size_t(e)],
                          m_cur.elemValue[std::size_t(e)], false);
    matrixChanged = true;
  }

  // Elements are stored in order of arrival, so those from this position on are the ones the
  // solver does not have yet.
  const int firstNew = m_loadedElems;
  const int elemCount = int(m_cur.elemRow.size());
  if (m > oldRows) {
    // New rows with their elements in columns the solver already holds.
    const int k = m - oldRows;
    // One walk counts and a second one fills. Both have to use the same condition, or the offsets
    // would not fit the elements that are written.
    std::vector<CoinBigIndex> start(std::size_t(k) + 1, 0);
    for (int e = firstNew; e < elemCount; ++e) {
      const int i = m_cur.elemRow[std::size_t(e)];
      if (i >= oldRows && m_cur.elemCol[std::size_t(e)] < oldCols && m_cur.elemValue[std::size_t(e)] != 0.0) {
        ++start[std::size_t(i - oldRows) + 1];
      }
    }
    for (int r = 0; r < k; ++r) start[std::size_t(r) + 1] += start[std::size_t(r)];
    std::vector<int> col(static_cast<std::size_t>(start[std::size_t(k)]));
    std::vector<double> val(col.size());
    std::vector<CoinBigIndex> fill(start.begin(), start.end() - 1);
    for (int e = firstNew; e < elemCount; ++e) {
      const int i = m_cur.elemRow[std::size_t(e)];
      if (i >= oldRows && m_cur.elemCol[std::size_t(e)] < oldCols && m_cur.elemValue[std::size_t(e)] != 0.0) {
        const CoinBigIndex p = fill[std::size_t(i - oldRows)]++;
        col[std::size_t(p)] = m_cur.elemCol[std::size_t(e)];
        val[std::size_t(p)] = m_cur.elemValue[std::size_t(e)];
      }
    }
    clp.addRows(k, m_cur.rowLower.data() + oldRows, m_cur.rowUpper.data() + oldRows, start.data(),
                col.data(), val.data());
    // A new row enters with its slack basic and a new column, further down, enters nonbasic. The
    // number of basic variables thus grows with the number of rows, and the old basis stays usable
    // as a start.
    for (int i = oldRows; i < m; ++i) clp.setRowStatus(i, ClpSimplex::basic);
    matrixChanged = true;
  }
  if (n > oldCols) {
    const int k = n - oldCols;
    std::vector<CoinBigIndex> start(std::size_t(k) + 1, 0);
    for (int e = firstNew; e < elemCount; ++e) {
      const int j = m_cur.elemCol[std::size_t(e)];
      // Unlike the count for rows, this one has no test on the row: an element of a new column in
      // a new row was left out above and enters here.
      if (j >= oldCols && m_cur.elemValue[std::size_t(e)] != 0.0) ++start[std::size_t(j - oldCols) + 1];
    }
    for (int c = 0; c < k; ++c) start[std::size_t(c) + 1] += start[std::size_t(c)];
    std::vector<int> row(static_cast<std::size_t>(start[std::size_t(k)]));
    std::vector<double> val(row.size());
    std::vector<CoinBigIndex> fill(start.begin(), start.end() - 1);
    for (int e = firstNew; e < elemCount; ++e) {
      const int j = m_cur.elemCol[std::size_t(e)];
      if (j >= oldCols && m_cur.elemValue[std::size_t(e)] != 0.0) {
        const CoinBigIndex p = fill[std::size_t(j - oldCols)]++;
        row[std::size_t(p)] = m_cur.elemRow[std::size_t(e)];
        val[std::size_t(p)] = m_cur.elemValue[std::size_t(e)];
      }
    }
    clp.addColumns(k, m_cur.colLower.data() + oldCols, m_cur.colUpper.data() + oldCols,
                   m_cur.colCost.data() + oldCols, start.data(), row.data(), val.data());
    for (int j = oldCols; j < n; ++j) {
      clp.setColumnStatus(j, NonbasicStatusFor(m_cur.colLower[std::size_t(j)], m_cur.colUpper[std::size_t(j)]));
    }
    matrixChanged = true;
  }
  // Bounds and costs are no part of the basis matrix, so a change of those alone leaves the kept
  // factorization valid.
  if (matrixChanged) {
    clp.setWhatsChanged(0);
    m_keepFactorization = false;
  }
}

void XASolverContext::Sync() {
  // True for the first load after an opening and when no solver is held. Then the former model
  // decides: with the same structure only the differences are written, otherwise the model is
  // built. A model that is already loaded gets just what came since.
  if (!m_clp || !m_clpMatchesCur) {
    if (m_clp && m_prevValid && m_prevExact && m_cur.SameStructure(m_prev)) {
      // Same rows, columns and elements as the model the solver holds: change
      // bounds, costs and coefficients in place.
      ClpSimplex& clp = *m_clp;
      const std::size_t m = m_cur.rowKeys.size();
      const std::size_t n = m_cur.colKeys.size();
      for (std::size_t i = 0; i < m; ++i) {
        if (m_cur.rowLower[i] != m_prev.rowLower[i] || m_cur.rowUpper[i] != m_prev.rowUpper[i]) {
          clp.setRowBounds(int(i), m_cur.rowLower[i], m_cur.rowUpper[i]);
        }
      }
      for (std::size_t j = 0; j < n; ++j) {
        if (m_cur.colLower[j] != m_prev.colLower[j] || m_cur.colUpper[j] != m_prev.colUpper[j]) {
          clp.setColumnBounds(int(j), m_cur.colLower[j], m_cur.colUpper[j]);
        }
        if (m_cur.colCost[j] != m_prev.colCost[j]) clp.setObjectiveCoefficient(int(j), m_cur.colCost[j]);
      }
      std::vector<std::size_t> changed;
      for (std::size_t e = 0; e < m_cur.elemValue.size(); ++e) {
        if (m_cur.elemValue[e] != m_prev.elemValue[e]) changed.push_back(e);
      }
      // Changing coefficients one at a time is allowed up to 200 or a tenth of the elements,
      // whichever is more: 1000 elements allow 200 changes, 5000 allow 500. One more brings a
      // rebuild, which takes the basis by position since the rows and columns are the same.
      if (changed.size() > std::max<std::size_t>(200, m_cur.elemValue.size() / 10)) {
        BuildClp(false); // many coefficients changed: rebuild, basis by position
      } else if (!changed.empty()) {
        for (std::size_t e : changed) {
          clp.modifyCoefficient(m_cur.elemRow[e], m_cur.elemCol[e], m_cur.elemValue[e], false);
        }
        clp.setWhatsChanged(0);
        m_keepFactorization = false;
      }
    } else {
      BuildClp(m_prevValid);
    }
    // May go only now: the comparison and the search for old statuses by name both read it.
    m_prev = XAModelData{};
    m_prevValid = false;
    m_prevExact = false;
  } else if (m_interiorNewElement) {
    BuildClp(false); // a new element inside the loaded block: rebuild, keep the basis by position
  } else {
    ApplyIncremental();
  }
  // From here the solver and m_cur agree. The loaded counts and the emptied lists are the base
  // line against which AddItems marks the next changes.
  m_clpMatchesCur = true;
  m_loadedRows = int(m_cur.rowKeys.size());
  m_loadedCols = int(m_cur.colKeys.size());
  m_loadedElems = int(m_cur.elemRow.size());
  ClearDirty();
}

void XASolverContext::ApplySettings() {
  ClpSimplex& clp = *m_clp;
  const XASettings& s = m_settings;
  // A solver that is new, or was just taken from its slot, gets its direction and tolerances
  // written even when they look the same. Later solves write only what differs.
  const bool first = !m_settingsApplied;
  const double direction = s.maximize ? -1.0 : 1.0;
  if (first || clp.optimizationDirection() != direction) {
    // Tested again because the outer branch is also entered on first use. Writing the direction
    // the solver already has does not cost it its factorization.
    if (clp.optimizationDirection() != direction) {
      clp.setWhatsChanged(0);
      m_keepFactorization = false;
    }
    clp.setOptimizationDirection(direction);
  }
  // 3 lets CLP choose the scaling by itself, 0 turns it off. A change here alters the matrix the
  // solver works with, so the old factors cannot be reused.
  const int scaling = s.scale ? 3 : 0;
  if (clp.scalingFlag() != scaling) {
    clp.scaling(scaling);
    clp.setWhatsChanged(0);
    m_keepFactorization = false;
  }
  if (first || clp.primalTolerance() != s.primalTolerance) clp.setPrimalTolerance(s.primalTolerance);
  if (first || clp.dualTolerance() != s.dualTolerance) clp.setDualTolerance(s.dualTolerance);
  // A limit of 0 or less in the settings means no limit.
  clp.setMaximumIterations(s.iterationLimit > 0 ? s.iterationLimit : INT_MAX);
  // A listing or debug keeps the solver's messages coming even while mute is on.
  clp.setLogLevel((s.mute && !s.debug && !s.listing) ? 0 : 1);
  m_appliedSettings = s;
  m_settingsApplied = true;
}

// ---------------------------------------------------------------- solving

namespace {

// The process-wide solve-time counter (relaxed atomics: only sums).
std::atomic<long long> g_coldSolves{0}, g_warmSolves{0};
std::atomic<long long> g_coldNanoseconds{0}, g_warmNanoseconds{0};

void RecordXASolveTime(bool cold, double seconds) {
  // Whole nanoseconds let plain integer adds do the work: 0.0015 seconds add 1500000.
  const long long ns = static_cast<long long>(seconds * 1e9);
  (cold ? g_coldSolves : g_warmSolves).fetch_add(1, std::memory_order_relaxed);
  (cold ? g_coldNanoseconds : g_warmNanoseconds).fetch_add(ns, std::memory_order_relaxed);
}

}  // namespace

XASolveTimes GetXASolveTimes() {
  // The four counters are read one after another without a lock, so a total taken while another
  // thread records a solve may hold its count and not yet its time.
  XASolveTimes times;
  times.coldSolves = g_coldSolves.load(std::memory_order_relaxed);
  times.coldSeconds = static_cast<double>(g_coldNanoseconds.load(std::memory_order_relaxed)) * 1e-9;
  times.warmSolves = g_warmSolves.load(std::memory_order_relaxed);
  times.warmSeconds = static_cast<double>(g_warmNanoseconds.load(std::memory_order_relaxed)) * 1e-9;
  return times;
}

double XASolverContext::FloorSolveSeconds(int kind) {
  // Times the bare dual simplex for a kept kind: a copy of its current model is solved from the
  // basis saved at the previous call, and then the present basis is saved for the next. A result
  // of -1 means no measurement: an unknown kind, no solver or basis yet, or the first call for the
  // kind. The real model is only read.
  if (kind < 0) return -1.0;
  ClpSimplex* model = nullptr;
  // The solver of the open kind is in m_clp. Its slot holds it only after ParkKind.
  if (kind == m_kind) model = m_clp.get();
  else if (std::size_t(kind) < m_slots.size()) model = m_slots[std::size_t(kind)].clp.get();
  if (!model || !model->statusArray()) return -1.0;
  if (m_floorBasis.size() <= std::size_t(kind)) m_floorBasis.resize(std::size_t(kind) + 1);
  FloorBasis& saved = m_floorBasis[std::size_t(kind)];
  const int n = model->numberColumns(), m = model->numberRows();
  double seconds = -1.0;
  if (saved.columns >= 0) {
    ClpSimplex copy(*model);
    copy.setLogLevel(0);
    // Saved statuses keep their handles; what came since starts as a slack
    // row or a column at its bound.
    const std::size_t oldN = std::size_t(saved.columns);
    // Columns come first in the saved array, then rows: 140 statuses with 100 columns leave 40
    // rows, and row 0 is at index 100.
    const std::size_t oldM = saved.status.size() - oldN;
    for (int j = 0; j < n; ++j) {
      if (std::size_t(j) < oldN) copy.setColumnStatus(j, ClpSimplex::Status(saved.status[std::size_t(j)]));
      else copy.setColumnStatus(j, NonbasicStatusFor(copy.columnLower()[j], copy.columnUpper()[j]));
    }
    for (int i = 0; i < m; ++i) {
      if (std::size_t(i) < oldM) copy.setRowStatus(i, ClpSimplex::Status(saved.status[oldN + std::size_t(i)]));
      else copy.setRowStatus(i, ClpSimplex::basic);
    }
    // Bounds may have changed since the basis was saved, so a saved status can name a bound that
    // is now infinite.
    RepairNonbasicStatuses(copy);
    const auto t0 = std::chrono::steady_clock::now();
    // Only this call lies between the two clock readings; copying the model and setting the
    // statuses are left out of the figure.
    copy.dual(0, 0);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  // The column count also marks where the rows begin in the array, so the two have to be saved
  // together.
  saved.columns = n;
  saved.status.clear();
  for (int j = 0; j < n; ++j) saved.status.push_back(static_cast<unsigned char>(model->getColumnStatus(j)));
  for (int i = 0; i < m; ++i) saved.status.push_back(static_cast<unsigned char>(model->getRowStatus(i)));
  return seconds;
}

short XASolverContext::Solve(XALP& lp, short* modelStatus, short* solutionStatus) {
  if (!modelStatus || !solutionStatus) return Fail(lp, kXABadArgument, "XASOLV needs both status outputs");
  *modelStatus = 0;
  *solutionStatus = 0;
  if (!m_modelOpen) return Fail(lp, kXANoModel, "No model is open (XARCCI)");
  // Counted before anything can fail in the solver, so a failed solve uses up its number too. The
  // number goes into the names of the listing files.
  ++m_solveNumber;
  // The readers compare with these counts. At 0 they report "not solved" until the solver has
  // given its answer.
  m_solvedRows = m_solvedCols = 0;
  m_conflictNames.clear();
  try {
    if (m_kind >= 0) {
      SyncPass();
    } else {
      Sync();
    }
    ApplySettings();
    ClpSimplex& clp = *m_clp;
    std::FILE* listingLog = nullptr;
    // Comes after the sync and the settings, so the file shows the model as it is about to be
    // solved.
    if (m_settings.listing) {
      WriteListing(m_solveNumber);
      listingLog = OpenListingLog(m_solveNumber);
      if (listingLog) clp.messageHandler()->setFilePointer(listingLog);
    }
    // Holds a reference to the file pointer, so once the normal way below has closed the file and
    // set the pointer to null, the destructor does nothing. On an exception it runs before the
    // catch block drops the solver it refers to.
    struct LogRestore {
      ClpSimplex& clp;
      std::FILE*& f;
      ~LogRestore() { // on an exception: give the solver its console back, close the file
        if (!f) return;
        clp.messageHandler()->setFilePointer(stdout);
        if (std::fclose(f) != 0) LogWarning("LP listing log could not be closed");
      }
    } restore{clp, listingLog};
    // The iteration limit is tested against this counter, so without the reset a kept solver would
    // count the iterations of earlier solves too.
    clp.setNumberIterations(0);
    // Noted now because the flag is set to true further down. It chooses the time counter and
    // rules out the second try for a solve that had no earlier basis.
    const bool cold = !m_hasBasis;
    const auto solveStarted = std::chrono::steady_clock::now();
    // Work areas stay between solves (1). The factorisation is reused when
    // the matrix and basis are as the last solve left them (2). Set-up the
    // solver can skip when the matrix is unchanged (4: no new element check
    // or row copy); every matrix change clears the solver's "unchanged" mark,
    // so a changed matrix gets the full set-up. With scaling on but no scale
    // factors held (none made yet, or the solver chose not to scale) the
    // factors are worked out again from a fresh row copy: full set-up then.
    const int skipSetUp = (clp.scalingFlag() == 0 || clp.rowScale() != nullptr) ? 4 : 0;
    if (m_hasBasis && RepairNonbasicStatuses(clp)) {
      // The repaired statuses and values are read afresh.
      clp.setWhatsChanged(0);
      m_keepFactorization = false;
    }
    if (!m_hasBasis) {
      clp.dual(0, 1);
    } else if (m_keepFactorization) {
      clp.dual(0, 1 | 2 | skipSetUp);
    } else {
      clp.dual(0, 1 | skipSetUp);
    }
    if (clp.status() == 4 || clp.status() == 5) {
      // Numerical trouble from the kept basis: once more from the slack basis.
      LogWarning("LP solve stopped with solver status " + std::to_string(clp.status()) +
                 "; solving again from the slack basis");
      // The argument also resets the solution values to suit the slack basis. What follows equals
      // a cold start: all is marked as changed, the counter starts at 0, and the options ask for
      // no reuse of factors.
      clp.allSlackBasis(true);
      clp.setWhatsChanged(0);
      clp.setNumberIterations(0);
      clp.dual(0, 1);
    }
    bool retried = false;
    // A cold solve had no earlier basis or factors that could have misled it, so its verdict
    // stands at once.
    if (!cold && (clp.status() == 1 || clp.status() == 2)) {
      retried = true;
      // No solution from the kept basis and set-up: a verdict that ends the
      // run is only given after the same LP, solved afresh in a model of its
      // own, agrees. When that model finds the optimum, its basis (only
      // basic and bound statuses) is taken over and the kept model solves
      // from it.
      CoinMessageHandler quiet;  // outlives the fresh model, which uses it to the end
      quiet.setLogLevel(0);
      ClpSimplex fresh;
      fresh.passInMessageHandler(&quiet);
      fresh.loadProblem(*clp.matrix(), clp.columnLower(), clp.columnUpper(), clp.objective(), clp.rowLower(),
                        clp.rowUpper());
      fresh.setOptimizationDirection(clp.optimizationDirection());
      fresh.setPrimalTolerance(clp.primalTolerance());
      fresh.setDualTolerance(clp.dualTolerance());
      fresh.scaling(clp.scalingFlag());
      fresh.dual();
      // Any other outcome leaves the verdict of the kept solver as it is.
      if (fresh.status() == 0) {
        clp.copyinStatus(fresh.statusArray());
        std::copy(fresh.primalColumnSolution(), fresh.primalColumnSolution() + fresh.numberColumns(),
                  clp.primalColumnSolution());
        clp.setWhatsChanged(0);
        // The count starts over, so m_lastIterations covers only this last run, while the recorded
        // time covers all tries.
        clp.setNumberIterations(0);
        clp.dual(0, 1);
      }
    }
    RecordXASolveTime(cold, std::chrono::duration<double>(std::chrono::steady_clock::now() - solveStarted).count());
    m_lastIterations = clp.numberIterations();
    // Also set when no solution was found: a solve that stopped at the iteration limit leaves a
    // basis from which the next call goes on.
    m_hasBasis = true;
    // After a second try the next solve factorizes its basis afresh.
    m_keepFactorization = !retried;
    // CLP's status 2 means dual infeasible and is reported here as unbounded; 3 means stopped at a
    // limit. The remaining statuses count as an abnormal end, after which the factorization is not
    // trusted for the next solve.
    switch (clp.status()) {
    case 0:
      *modelStatus = kXAModelOptimal;
      *solutionStatus = kXASolutionNormal;
      break;
    case 1:
      *modelStatus = kXAModelInfeasible;
      *solutionStatus = kXASolutionNormal;
      break;
    case 2:
      *modelStatus = kXAModelUnbounded;
      *solutionStatus = kXASolutionNormal;
      break;
    case 3:
      *modelStatus = kXAModelIntermediateNonOptimal;
      *solutionStatus = kXASolutionIterationLimit;
      break;
    default:
      *modelStatus = kXAModelIntermediateNonOptimal;
      *solutionStatus = kXASolutionAbnormal;
      m_keepFactorization = false;
      break;
    }
    // Set for an infeasible or stopped solve as well, so the readers then give the solver's last
    // values. Has to come before the call below, which checks its name against these counts.
    m_solvedRows = int(m_cur.rowKeys.size());
    m_solvedCols = int(m_cur.colKeys.size());
    if (clp.status() == 0) ApplySolvedResultForTest();
    if (clp.status() == 1 || clp.status() == 2) m_conflictNames = FindConflictNames(clp.status() == 2);
    if (listingLog) {
      WriteSolutionListing(listingLog, m_solveNumber, *modelStatus, *solutionStatus);
      clp.messageHandler()->setFilePointer(stdout);
      // Closing writes out what is still buffered, so a full disk may show up only here.
      const bool closed = std::fclose(listingLog) == 0;
      listingLog = nullptr;
      if (!closed) LogWarning("LP listing log " + std::to_string(m_solveNumber) + " could not be written");
    }
  } catch (const CoinError& e) {
    // The exception may have left the solver half changed, so it is dropped here, and the next
    // solve has to build a new one.
    ForgetSolverModel();
    return Fail(lp, kXASolverFailed, "Solver failed in " + e.className() + "::" + e.methodName() + ": " +
                                         e.message());
  } catch (const std::bad_alloc&) {
    ForgetSolverModel();
    return Fail(lp, kXASolverFailed, "Solver ran out of memory");
  }
  return Ok(lp);
}

// The rows and columns behind a solve without a solution, most telling
// first. Infeasible: a column or row whose lower bound lies above its upper
// bound; else a row that its columns' bounds cannot bring within its own
// bounds, with the columns whose bounds decide that; else the rows whose
// duals weigh the least violation of the rows (largest weight first) with
// the columns whose bounds close the weighted row. Unbounded: the columns of the
// solver's ray. Only after a failed solve: never on the way of a good one.
std::string XASolverContext::SolvedRowName(int i) const {
  // The number is CLP's own, so for a kept model the name comes from its list by handle and not
  // from m_cur. A number without a name still gives a readable text, such as R12.
  const auto& keys = m_kind >= 0 ? m_slots[std::size_t(m_kind)].model->RowKeys() : m_cur.rowKeys;
  return std::size_t(i) < keys.size() ? keys[std::size_t(i)].Text() : "R" + std::to_string(i);
}

std::string XASolverContext::SolvedColumnName(int j) const {
  const auto& keys = m_kind >= 0 ? m_slots[std::size_t(m_kind)].model->ColumnKeys() : m_cur.colKeys;
  return std::size_t(j) < keys.size() ? keys[std::size_t(j)].Text() : "C" + std::to_string(j);
}

namespace {

// The stand-in result of XASetSolvedResultForTest; `set` is read on every
// solve, the rest only while it is on.
struct SolvedResultForTest {
  std::atomic<bool> set{false};
  std::mutex guard;
  std::string name;
  XASolvedPart part = XASolvedPart::Value;
  double value = 0.0;
  int fromSolve = 1;
  int solves = 0;  // solves of a model holding the name since it was set
};

SolvedResultForTest& TestResult() {
  // A static inside the function is made on first use, and the language makes that safe with
  // several threads.
  static SolvedResultForTest result;
  return result;
}

} // namespace

void XASetSolvedResultForTest(const std::string& name, XASolvedPart part, double value, int fromSolve) {
  SolvedResultForTest& result = TestResult();
  std::lock_guard<std::mutex> lock(result.guard);
  result.name = name;
  result.part = part;
  result.value = value;
  result.fromSolve = fromSolve;
  result.solves = 0;
  // Written after the other fields and under the lock, so a solve that sees it on and then takes
  // the lock finds them complete. An empty name turns the replacement off.
  result.set = !name.empty();
}

void XASolverContext::ApplySolvedResultForTest() {
  SolvedResultForTest& result = TestResult();
  if (!result.set) return;
  std::lock_guard<std::mutex> lock(result.guard);
  ClpSimplex& clp = *m_clp;
  const bool dual = result.part == XASolvedPart::Dual;
  const XANameKey key = XANameKey::FromText(result.name);
  // OBJ comes first, then columns, then rows, the same order as in Activity, so a name borne by
  // both a column and a row means the column.
  const int j = result.name == "OBJ" ? -1 : FindColumn(key);
  const int i = result.name == "OBJ" || j >= 0 ? -1 : FindRow(key);
  if (result.name != "OBJ" && !(j >= 0 && j < m_solvedCols) && !(i >= 0 && i < m_solvedRows)) return;
  // Only optimal solves of a model that holds the name are counted. With fromSolve at 3 the first
  // two keep their own results, and the third and all later ones get the replacement.
  if (++result.solves < result.fromSolve) return;
  if (result.name == "OBJ") {
    clp.setObjectiveValue(result.value);
  } else if (j >= 0) {
    (dual ? clp.dualColumnSolution() : clp.primalColumnSolution())[ClpCol(j)] = result.value;
  } else {
    (dual ? clp.dualRowSolution() : clp.primalRowSolution())[ClpRow(i)] = result.value;
  }
}

std::string XASolverContext::NonFiniteResult() const {
  // Gives the first bad entry in the order objective, columns, rows, and an empty text when all is
  // finite or nothing has been solved. The loops run over all that the solver holds, which for a
  // kept model need not be just the current pass.
  if (!m_clp || m_solvedRows + m_solvedCols == 0) return {};
  const ClpSimplex& clp = *m_clp;
  if (!std::isfinite(clp.objectiveValue())) return "OBJ";
  const int columns = clp.numberColumns(), rows = clp.numberRows();
  const double* x = clp.primalColumnSolution();
  const double* d = clp.dualColumnSolution();
  for (int j = 0; j < columns; ++j)
    if (!std::isfinite(x[j]) || !std::isfinite(d[j])) return SolvedColumnName(j);
  const double* r = clp.primalRowSolution();
  const double* y = clp.dualRowSolution();
  for (int i = 0; i < rows; ++i)
    if (!std::isfinite(r[i]) || !std::isfinite(y[i])) return SolvedRowName(i);
  return {};
}

std::vector<std::string> XASolverContext::FindConflictNames(bool unbounded) const {
  constexpr std::size_t kLimit = 10;
  constexpr double kTolerance = 1e-7;
  const ClpSimplex& clp = *m_clp;
  const int rows = clp.numberRows(), columns = clp.numberColumns();
  const auto rowName = [&](int i) { return SolvedRowName(i); };
  const auto colName = [&](int j) { return SolvedColumnName(j); };
  // Bounds with the solver's "infinite" values as true infinities.
  const auto finiteOrInfinite = [](const double* v, int n) {
    // True infinities let the sums below speak for themselves: one open bound makes that end of a
    // range infinite, and the tests for finite ends then refuse it as proof of a conflict.
    std::vector<double> out(v, v + n);
    for (double& x : out) {
      if (x >= 1e30) x = HUGE_VAL;
      if (x <= -1e30) x = -HUGE_VAL;
    }
    return out;
  };
  const std::vector<double> colLower = finiteOrInfinite(clp.columnLower(), columns);
  const std::vector<double> colUpper = finiteOrInfinite(clp.columnUpper(), columns);
  const std::vector<double> rowLower = finiteOrInfinite(clp.rowLower(), rows);
  const std::vector<double> rowUpper = finiteOrInfinite(clp.rowUpper(), rows);
  const CoinPackedMatrix* matrix = clp.matrix();
  std::vector<std::string> names;
  // Weighted names, the largest weight first (ties in index order).
  const auto take = [&](std::vector<std::pair<double, int>> weighted, const auto& nameOf, std::size_t room) {
    // Sorts its own copy of the list. `room` limits what this call may add, while kLimit holds for
    // the whole answer.
    std::stable_sort(weighted.begin(), weighted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t k = 0; k < weighted.size() && k < room && names.size() < kLimit; ++k) {
      names.push_back(nameOf(weighted[k].second));
    }
  };

  if (unbounded) {
    // CLP hands the ray over as an array made with new[] that the caller has to free, or as null
    // when it has none.
    std::unique_ptr<double[]> ray(clp.unboundedRay());
    if (!ray) return names;
    std::vector<std::pair<double, int>> weighted;
    for (int j = 0; j < columns; ++j) {
      if (std::fabs(ray[j]) > kTolerance) weighted.emplace_back(std::fabs(ray[j]), j);
    }
    take(std::move(weighted), colName, kLimit);
    return names;
  }

  for (int j = 0; j < columns && names.size() < kLimit; ++j) {
    if (colLower[std::size_t(j)] > colUpper[std::size_t(j)] + kTolerance) names.push_back(colName(j));
  }
  for (int i = 0; i < rows && names.size() < kLimit; ++i) {
    if (rowLower[std::size_t(i)] > rowUpper[std::size_t(i)] + kTolerance) names.push_back(rowName(i));
  }
  // Crossed bounds explain the failure by themselves. The steps below can therefore count on every
  // lower bound lying at or under its upper bound, apart from the tolerance.
  if (!names.empty() || !matrix) return names;

  // A combination y of the rows: the columns' bounds give y A x at least
  // `low` and at most `high`; the rows' bounds let it lie between `rowLow`
  // and `rowHigh`. When the two ranges miss each other, the columns that
  // hold y A x at the near end are named with their share of it.
  const CoinBigIndex* starts = matrix->getVectorStarts();
  const int* lengths = matrix->getVectorLengths();
  const int* indices = matrix->getIndices();
  const double* elements = matrix->getElements();
  const auto conflict = [&](const std::vector<double>& y, std::vector<std::pair<double, int>>& cols) {
    double low = 0, high = 0, rowLow = 0, rowHigh = 0;
    std::vector<std::pair<int, double>> a;
    for (int j = 0; j < columns; ++j) {
      double sum = 0;
      for (CoinBigIndex k = starts[j]; k < starts[j] + lengths[j]; ++k) sum += y[std::size_t(indices[k])] * elements[k];
      // Leaving out the zeros is also needed for the arithmetic: 0 times an infinite bound would
      // be NaN and spoil both totals.
      if (std::fabs(sum) <= kTolerance) continue;
      a.emplace_back(j, sum);
      // A positive factor is least at the lower bound of the column, a negative one at the upper.
      // For 2a - 3b with a in 0 to 4 and b in 1 to 5, low is 0 - 15 = -15 and high is 8 - 3 = 5.
      low += sum > 0 ? sum * colLower[std::size_t(j)] : sum * colUpper[std::size_t(j)];
      high += sum > 0 ? sum * colUpper[std::size_t(j)] : sum * colLower[std::size_t(j)];
    }
    for (int i = 0; i < rows; ++i) {
      const double w = y[std::size_t(i)];
      if (w == 0) continue;
      // The same rule for the rows: a negative weight swaps the roles of the two bounds.
      rowLow += w > 0 ? w * rowLower[std::size_t(i)] : w * rowUpper[std::size_t(i)];
      rowHigh += w > 0 ? w * rowUpper[std::size_t(i)] : w * rowLower[std::size_t(i)];
    }
    // The margin grows with the bound: at a rowHigh of 100, low has to pass it by 0.000101. Both
    // ends must be finite, since an open one proves nothing.
    const bool tooHigh = std::isfinite(low) && std::isfinite(rowHigh) &&
                         low > rowHigh + 1e-6 * (1.0 + std::fabs(rowHigh));
    const bool tooLow = std::isfinite(high) && std::isfinite(rowLow) && high < rowLow - 1e-6 * (1.0 + std::fabs(rowLow));
    if (!tooHigh && !tooLow) return false;
    for (const auto& [j, sum] : a) {
      // When the least value is too high, positive factors sit at their lower and negative ones at
      // their upper bound; when the greatest is too low, it is the other way round. A column whose
      // bound is 0 adds nothing to the total and is not named.
      const double bound = (sum > 0) == tooHigh ? colLower[std::size_t(j)] : colUpper[std::size_t(j)];
      if (std::isfinite(bound) && std::fabs(sum * bound) > kTolerance) cols.emplace_back(std::fabs(sum * bound), j);
    }
    return true;
  };

  // One row alone out of reach of its columns' bounds: every row's range of
  // activity in one walk over the matrix, then the first such row.
  std::vector<double> activityLow(std::size_t(rows), 0.0), activityHigh(std::size_t(rows), 0.0);
  for (int j = 0; j < columns; ++j) {
    for (CoinBigIndex k = starts[j]; k < starts[j] + lengths[j]; ++k) {
      const double e = elements[k];
      const std::size_t i = std::size_t(indices[k]);
      // A stored zero times an infinite bound would give NaN, so it is left out here too.
      if (e == 0) continue;
      activityLow[i] += e > 0 ? e * colLower[std::size_t(j)] : e * colUpper[std::size_t(j)];
      activityHigh[i] += e > 0 ? e * colUpper[std::size_t(j)] : e * colLower[std::size_t(j)];
    }
  }
  std::vector<double> y(std::size_t(rows), 0.0);
  for (int i = 0; i < rows; ++i) {
    const std::size_t r = std::size_t(i);
    // The tolerance follows the lower bound, or the upper one if there is no lower. A row without
    // bounds gets an infinite scale, fails both tests and is passed over.
    const double scale = 1.0 + std::fabs(rowLower[r] == -HUGE_VAL ? rowUpper[r] : rowLower[r]);
    if (!(activityLow[r] > rowUpper[r] + 1e-6 * scale) && !(activityHigh[r] < rowLower[r] - 1e-6 * scale)) continue;
    // A single weight of 1 makes `conflict` look at this row alone. The function returns from this
    // block, so y needs no reset, and the row is named whether or not any column is.
    y[r] = 1.0;
    std::vector<std::pair<double, int>> cols;
    conflict(y, cols);
    names.push_back(rowName(i));
    take(std::move(cols), colName, kLimit);
    return names;
  }

  // Several rows together: the duals of the least violation of the rows (a
  // copy of the model that may break each row at a cost of 1 per unit, the
  // columns' own costs left out) weigh the rows into one that the columns'
  // bounds cannot satisfy.
  CoinMessageHandler quiet;  // outlives the copy, which uses it to the end
  quiet.setLogLevel(0);
  ClpSimplex elastic;  // a fresh model: the solved one's state stays with it
  elastic.passInMessageHandler(&quiet);
  const std::vector<double> noCost(std::size_t(columns), 0.0);
  elastic.loadProblem(*matrix, clp.columnLower(), clp.columnUpper(), noCost.data(), clp.rowLower(), clp.rowUpper());
  std::vector<CoinBigIndex> slackStarts(std::size_t(2 * rows) + 1);
  std::vector<int> slackRows(std::size_t(2 * rows));
  std::vector<double> slackValues(std::size_t(2 * rows)), slackLower(std::size_t(2 * rows), 0.0),
      slackUpper(std::size_t(2 * rows), COIN_DBL_MAX), slackCost(std::size_t(2 * rows), 1.0);
  // Each row gets two slacks, one that adds to it and one that takes away: slacks 0 and 1 belong
  // to row 0, slacks 6 and 7 to row 3. At a cost of 1 per unit the objective is the total
  // violation, and with them every row can be met whatever the columns do.
  for (int k = 0; k < 2 * rows; ++k) {
    slackStarts[std::size_t(k)] = k;
    slackRows[std::size_t(k)] = k / 2;
    slackValues[std::size_t(k)] = k % 2 == 0 ? 1.0 : -1.0;
  }
  slackStarts[std::size_t(2 * rows)] = 2 * rows;
  elastic.addColumns(2 * rows, slackLower.data(), slackUpper.data(), slackCost.data(), slackStarts.data(),
                     slackRows.data(), slackValues.data());
  elastic.dual();
  // Without an optimum there are no duals to weigh the rows with, and the answer stays empty.
  if (elastic.status() != 0) return names;
  const double* duals = elastic.dualRowSolution();
  std::vector<std::pair<double, int>> weightedRows;
  for (int i = 0; i < rows; ++i) {
    // Duals within the tolerance become exactly 0, so that `conflict` skips those rows and their
    // infinite bounds stay out of the totals.
    y[std::size_t(i)] = std::fabs(duals[i]) > kTolerance ? duals[i] : 0.0;
    if (y[std::size_t(i)] != 0.0) weightedRows.emplace_back(std::fabs(duals[i]), i);
  }
  std::vector<std::pair<double, int>> cols;
  // The weighted row is put to the test before anything is named. If the duals do not prove a
  // conflict, the list stays empty.
  if (!conflict(y, cols)) return names;
  // Up to half of the ten places are held for columns: with 8 columns and 9 rows, 5 of each are
  // named; with 2 columns, up to 8 rows are.
  const std::size_t colRoom = std::min(cols.size(), kLimit / 2);
  take(std::move(weightedRows), rowName, kLimit - colRoom);
  take(std::move(cols), colName, kLimit);
  return names;
}

std::string XASolverContext::ListingPath(int number) const {
  // For the base name "run" and solve 12 the model goes to run12, and OpenListingLog adds ".log"
  // for the messages and results.
  return (std::filesystem::path(m_settings.listingFolder) / (m_settings.listingBase + std::to_string(number)))
      .string();
}

void XASolverContext::WriteListing(int number) {
  ClpSimplex& clp = *m_clp;
  const std::string path = ListingPath(number);
  std::vector<std::string> rowNames, colNames;
  // The names have to follow CLP's own numbering, which for a kept model is that of its full lists
  // and not that of the current pass.
  const auto& rowKeys = m_kind >= 0 ? m_slots[std::size_t(m_kind)].model->RowKeys() : m_cur.rowKeys;
  const auto& colKeys = m_kind >= 0 ? m_slots[std::size_t(m_kind)].model->ColumnKeys() : m_cur.colKeys;
  rowNames.reserve(rowKeys.size());
  colNames.reserve(colKeys.size());
  for (const auto& k : rowKeys) rowNames.push_back(k.Text());
  for (const auto& k : colKeys) colNames.push_back(k.Text());
  clp.copyNames(rowNames, colNames);
  // The solver library writes the file itself: its name is checked (and
  // the file made) first, so that a link at the name is never written through.
  std::string openError;
  const int checked = TryOpenForWriting(path, WriteMode::Truncate, openError);
  if (checked < 0) {
    LogOpenError(openError);
    return;
  }
  ::close(checked);
  // A failure is only logged: a listing that cannot be written does not stop the solve.
  if (clp.writeMps(path.c_str(), 0, 2, 0.0) != 0) {
    LogWarning("LP listing file \"" + path + "\" could not be written");
  }
}

std::FILE* XASolverContext::OpenListingLog(int number) const {
  const std::string path = ListingPath(number) + ".log";
  std::string openError;
  // Null after a failure, which is logged here. The solve then runs without a log, and otherwise
  // the caller has to close the file.
  std::FILE* f = OpenStdioForWriting(path, "w", openError);
  if (!f) LogOpenError(openError);
  return f;
}

void XASolverContext::WriteSolutionListing(std::FILE* f, int number, short modelStatus, short solutionStatus) {
  ClpSimplex& clp = *m_clp;
  // Goes into the same file as the solver's messages, which have been written by now.
  std::fprintf(f, "\nSolve %d: model status %d, solution status %d, solver status %d, iterations %d\n",
               number, modelStatus, solutionStatus, clp.status(), clp.numberIterations());
  std::fprintf(f, "Objective %.9g (%s)\n", clp.objectiveValue(), m_settings.maximize ? "maximised" : "minimised");
  std::fprintf(f, "\nColumns: name, value, reduced cost, lower, upper, cost\n");
  const double* x = clp.primalColumnSolution();
  const double* dj = clp.dualColumnSolution();
  for (std::size_t j = 0; j < m_cur.colKeys.size(); ++j) {
    // The list covers the columns of the current pass. Value and reduced cost are read by CLP's
    // number, bounds and cost by the place in m_cur, so the two indexes must not be mixed up.
    const std::size_t c = std::size_t(ClpCol(int(j)));
    std::fprintf(f, "%-10s %.9g %.9g %.9g %.9g %.9g\n", m_cur.colKeys[j].Text().c_str(), x[c], dj[c],
                 FromBound(m_cur.colLower[j]), FromBound(m_cur.colUpper[j]), m_cur.colCost[j]);
  }
  std::fprintf(f, "\nRows: name, activity, dual, lower, upper\n");
  const double* ax = clp.primalRowSolution();
  const double* y = clp.dualRowSolution();
  for (std::size_t i = 0; i < m_cur.rowKeys.size(); ++i) {
    // The same change of number as for the columns.
    const std::size_t r = std::size_t(ClpRow(int(i)));
    std::fprintf(f, "%-10s %.9g %.9g %.9g %.9g\n", m_cur.rowKeys[i].Text().c_str(), ax[r], y[r],
                 FromBound(m_cur.rowLower[i]), FromBound(m_cur.rowUpper[i]));
  }
}

// ---------------------------------------------------------------- reading

short XASolverContext::Activity(XALP& lp, std::string_view name, double* value) {
  if (!value) return Fail(lp, kXABadArgument, "XAACTC needs an output");
  if (!m_modelOpen) return Fail(lp, kXANoModel, "No model is open (XARCCI)");
  const XANameKey key = XANameKey::FromText(name);
  // OBJ is tested before any lookup, as it names the objective and not a row or column.
  if (name == "OBJ") {
    if (!m_clp || m_solvedRows + m_solvedCols == 0) return Fail(lp, kXANoSolution, "The model has not been solved");
    *value = m_clp->objectiveValue();
    return Ok(lp);
  }
  if (const int j = FindColumn(key); j >= 0) {
    // The name exists but came after the last solve, or there has been none since the model was
    // opened. The solver has no value for it, so this is an error of its own and not an unknown
    // name.
    if (j >= m_solvedCols) return Fail(lp, kXANoSolution, "Column \"" + std::string(name) + "\" has not been solved");
    *value = m_clp->primalColumnSolution()[ClpCol(j)];
    return Ok(lp);
  }
  if (const int i = FindRow(key); i >= 0) {
    if (i >= m_solvedRows) return Fail(lp, kXANoSolution, "Row \"" + std::string(name) + "\" has not been solved");
    *value = m_clp->primalRowSolution()[ClpRow(i)];
    return Ok(lp);
  }
  return Fail(lp, kXAUnknownName, "The model has no row or column \"" + std::string(name) + "\"");
}

short XASolverContext::Dual(XALP& lp, std::string_view name, double* value) {
  if (!value) return Fail(lp, kXABadArgument, "XADUALC needs an output");
  if (!m_modelOpen) return Fail(lp, kXANoModel, "No model is open (XARCCI)");
  // Rows are searched before columns, the reverse of Activity: a name borne by both gives the
  // row's dual here and the column's value there. OBJ has no special meaning in this call.
  const XANameKey key = XANameKey::FromText(name);
  // CLP reports duals and reduced costs in the model's own sense.
  if (const int i = FindRow(key); i >= 0) {
    if (i >= m_solvedRows) return Fail(lp, kXANoSolution, "Row \"" + std::string(name) + "\" has not been solved");
    *value = m_clp->dualRowSolution()[ClpRow(i)];
    return Ok(lp);
  }
  if (const int j = FindColumn(key); j >= 0) {
    if (j >= m_solvedCols) return Fail(lp, kXANoSolution, "Column \"" + std::string(name) + "\" has not been solved");
    *value = m_clp->dualColumnSolution()[ClpCol(j)];
    return Ok(lp);
  }
  return Fail(lp, kXAUnknownName, "The model has no row or column \"" + std::string(name) + "\"");
}

short XASolverContext::ColumnResults(XALP& lp, const int* positions, int count, double* values,
                                     double* reducedCosts) {
  // Null pointers are accepted when the count is 0, as nothing is read or written then.
  if ((count > 0 && (!positions || !values || !reducedCosts)) || count < 0) {
    return Fail(lp, kXABadArgument, "XAColumnResults needs its positions and outputs");
  }
  if (!m_modelOpen) return Fail(lp, kXANoModel, "No model is open (XARCCI)");
  const std::vector<XANameEntry>& table = lp.ColumnTable;
  XAPersistentModel* const kept = m_kind >= 0 ? m_slots[std::size_t(m_kind)].model.get() : nullptr;
  if (kept) kept->CheckColumnTable(table);
  // Without a solver model nothing has been solved: the first column fails.
  const double* const x = m_clp ? m_clp->primalColumnSolution() : nullptr;
  const double* const dj = m_clp ? m_clp->dualColumnSolution() : nullptr;
  // Results are written as the loop goes, so when column k fails, the k results before it are
  // already in the outputs.
  for (int k = 0; k < count; ++k) {
    const int pos = positions[k];
    if (pos < 0 || std::size_t(pos) >= table.size()) {
      return Fail(lp, kXABadArgument, "Column position " + std::to_string(pos) + " is outside the column table");
    }
    // A position the kept model has resolved names its column by handle;
    // one found by its name is resolved for the next reads.
    const int handle = kept ? kept->PositionColumn(pos) : -1;
    int j = -1;
    if (handle >= 0) {
      // A handle stands for the column in the whole kept model, so it still has to be turned into
      // its place in this pass before it can be compared with the solved count.
      j = kept->PassColumnOfHandle(handle);
    } else {
      const XANameKey key = SlotKey(table[std::size_t(pos)].name);
      j = FindColumn(key);
      if (kept && j >= 0) kept->ResolvePosition(pos, kept->ColumnHandle(j), key);
    }
    const std::string_view name = table[std::size_t(pos)].Name();
    if (j < 0) return Fail(lp, kXAUnknownName, "The model has no column \"" + std::string(name) + "\"");
    if (j >= m_solvedCols) return Fail(lp, kXANoSolution, "Column \"" + std::string(name) + "\" has not been solved");
    const int c = ClpCol(j);
    values[k] = x[c];
    reducedCosts[k] = dj[c];
  }
  return Ok(lp);
}

short XASolverContext::Variable(XALP& lp, std::string_view column, XAVarResult* result) {
  if (!result) return Fail(lp, kXABadArgument, "XAVAR needs an output");
  if (!m_modelOpen) return Fail(lp, kXANoModel, "No model is open (XARCCI)");
  const int j = FindColumn(XANameKey::FromText(column));
  if (j < 0) return Fail(lp, kXAUnknownName, "The model has no column \"" + std::string(column) + "\"");
  if (j >= m_solvedCols) return Fail(lp, kXANoSolution, "Column \"" + std::string(column) + "\" has not been solved");
  const std::size_t J = std::size_t(j);
  // Filled apart and copied at the end. All refusals lie above, so the caller's struct changes
  // only on success.
  XAVarResult r;
  const int c = ClpCol(j);
  r.value = m_clp->primalColumnSolution()[c];
  r.reducedCost = m_clp->dualColumnSolution()[c];
  // Cost and bounds come from the items, value and reduced cost from the last solve. An item sent
  // after that solve shows up in the first pair and not in the second.
  r.cost = m_cur.colCost[J];
  r.lower = FromBound(m_cur.colLower[J]);
  r.upper = FromBound(m_cur.colUpper[J]);
  r.index = j;
  switch (m_clp->getColumnStatus(c)) {
  case ClpSimplex::basic:
    r.status |= kXAVarBasic;
    break;
  case ClpSimplex::atUpperBound:
    r.status |= kXAVarAtUpper;
    break;
  case ClpSimplex::atLowerBound:
    r.status |= kXAVarAtLower;
    break;
  // A fixed column has one value for both bounds, and it is reported as being at the lower one.
  case ClpSimplex::isFixed:
    r.status |= kXAVarAtLower;
    break;
  default:
    break;
  }
  // Equal bounds set this flag however they came about, so a MIN of 5 with a MAX of 5 is enough.
  // The flag below needs a FIX item that no later MIN or MAX has undone.
  if (m_cur.colLower[J] == m_cur.colUpper[J]) r.status |= kXAVarFixed;
  if (m_cur.colFixedByItem[J]) r.status |= kXAVarFixedByItem;
  *result = r;
  return Ok(lp);
}
