/*
 * Stores float rows that copies of a table share until one of them is written, and numbers the
 * contents so callers can tell when they may have changed. Accessors that hand out a writable row
 * zero the stamp, then give the slot a values object of its own if another holder remains. The own
 * flag is the quick test; when it is down, the use count is read under a lock. Fresh stamps come
 * from one process-wide counter, so unrelated tables do not draw the same number.
 */
#include "engine/network/GSFMatrix.h"

#include <cstdint>
#include <mutex>

namespace {

std::atomic<std::uint64_t> s_lastStamp{0};

// Making a shared row a table's own happens once per row and copy; threads
// doing it to the same slot take the same lock.
std::mutex& SlotLock(const void* slot) {
    // The lock is picked by the slot's address: 0x1230 shifted right by 4 is 291, and 291 % 64
    // gives lock 35. Slots that land on the same lock only wait for each other, as no second slot
    // lock is taken while one is held.
    static std::mutex locks[64];
    return locks[(reinterpret_cast<std::uintptr_t>(slot) >> 4) % 64];
}

}  // namespace

GSFMatrix::Slot::Slot() : m_values(std::make_shared<Values>()) {}

GSFMatrix::Slot::Slot(Values values) : m_values(std::make_shared<Values>(std::move(values))) {}

GSFMatrix::Slot::Slot(const Slot& other) : m_values(other.m_values), m_own(false) {
    other.m_own.store(false, std::memory_order_relaxed);
}

// A move leaves the number of holders as it was, so the flag travels along. Being noexcept lets a
// growing vector move its slots; copying them would clear their flags.
GSFMatrix::Slot::Slot(Slot&& other) noexcept
    : m_values(std::move(other.m_values)), m_own(other.m_own.load(std::memory_order_relaxed)) {
    other.m_values = nullptr;
}

GSFMatrix::Slot& GSFMatrix::Slot::operator=(const Slot& other) {
    if (this != &other) {
        m_values = other.m_values;
        other.m_own.store(false, std::memory_order_relaxed);
        m_own.store(false, std::memory_order_relaxed);
    }
    return *this;
}

GSFMatrix::Slot& GSFMatrix::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        m_values = std::move(other.m_values);
        m_own.store(other.m_own.load(std::memory_order_relaxed), std::memory_order_relaxed);
        other.m_values = nullptr;
    }
    return *this;
}

GSFMatrix::Values& GSFMatrix::MakeOwn(Slot& slot) {
    std::lock_guard<std::mutex> lock(SlotLock(&slot));
    // Tested again under the lock: a thread that waited here must use the object the first one
    // made, or the two would write into different copies.
    if (!slot.m_own.load(std::memory_order_acquire)) {
        if (slot.m_values.use_count() == 1) {
            // The other holders let go: what they did with the values happened before.
            std::atomic_thread_fence(std::memory_order_acquire);
        } else {
            slot.m_values = std::make_shared<Values>(*slot.m_values);
        }
        // Set after m_values is final; the release pairs with the acquire loads, so a thread that
        // sees the flag also sees the new pointer.
        slot.m_own.store(true, std::memory_order_release);
    }
    return *slot.m_values;
}

// A copy takes its source's stamp, handed out now when the source has none,
// so that copies made before anything read the stamp still share it.
GSFMatrix::GSFMatrix(const GSFMatrix& other) : m_rows(other.m_rows), m_stamp(other.Stamp()) {}

GSFMatrix& GSFMatrix::operator=(const GSFMatrix& other) {
    if (this != &other) {
        m_rows = other.m_rows;
        m_stamp.store(other.Stamp(), std::memory_order_relaxed);
    }
    return *this;
}

GSFMatrix& GSFMatrix::operator=(GSFMatrix&& other) noexcept {
    if (this != &other) {
        m_rows = std::move(other.m_rows);
        // The stamp goes with the rows. The source gives it up, as it no longer holds those
        // values.
        m_stamp.store(other.m_stamp.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
    }
    return *this;
}

GSFMatrix::Values& GSFMatrix::RowToOverwrite(int r) {
    Slot& slot = Changing().m_rows[static_cast<std::size_t>(r)];
    if (slot.m_own.load(std::memory_order_acquire)) return *slot.m_values;
    std::lock_guard<std::mutex> lock(SlotLock(&slot));
    if (!slot.m_own.load(std::memory_order_acquire)) {
        if (slot.m_values.use_count() == 1) {
            std::atomic_thread_fence(std::memory_order_acquire);
        } else {
            // The caller gets a vector of size 0 here but one of the old length on the other
            // paths, so it has to set the size itself.
            slot.m_values = std::make_shared<Values>();
        }
        slot.m_own.store(true, std::memory_order_release);
    }
    return *slot.m_values;
}

void GSFMatrix::ShareRow(int r, const GSFMatrix& source, int sourceRow) {
    Slot& slot = Changing().m_rows[static_cast<std::size_t>(r)];
    const Slot& from = source.m_rows[static_cast<std::size_t>(sourceRow)];
    if (&slot == &from || slot.m_values == from.m_values) return;
    slot = from;
}

void GSFMatrix::Resize(int rows, int columns) {
    Changing();
    m_rows.clear();
    m_rows.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) m_rows.emplace_back(Values(static_cast<std::size_t>(columns), 0.0f));
}

void GSFMatrix::ResizeRows(int rows) { Changing().m_rows.resize(static_cast<std::size_t>(rows)); }

void GSFMatrix::Assign(std::vector<Values> rows) {
    Changing();
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (Values& row : rows) m_rows.emplace_back(std::move(row));
}

std::vector<GSFMatrix::Values> GSFMatrix::TakeRows() {
    Changing();
    std::vector<Values> rows;
    rows.reserve(m_rows.size());
    // A shared row is copied before its values are moved out, otherwise the other tables holding
    // it would find it empty.
    for (Slot& slot : m_rows) rows.push_back(std::move(OwnRow(slot)));
    m_rows.clear();
    return rows;
}

bool GSFMatrix::SharesRow(int r, const GSFMatrix& other, int otherRow) const {
    return m_rows[static_cast<std::size_t>(r)].m_values == other.m_rows[static_cast<std::size_t>(otherRow)].m_values;
}

bool GSFMatrix::operator==(const GSFMatrix& other) const {
    if (m_rows.size() != other.m_rows.size()) return false;
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        // The same object counts as equal unread, even with a NaN in it; separate rows holding a
        // NaN compare as different.
        if (m_rows[r].m_values != other.m_rows[r].m_values && *m_rows[r].m_values != *other.m_rows[r].m_values) return false;
    }
    return true;
}

std::uint64_t GSFMatrix::Stamp() const {
    std::uint64_t stamp = m_stamp.load(std::memory_order_relaxed);
    if (stamp != 0) return stamp;
    // The strong form is needed: a spurious failure would leave stamp at 0 and return it. The
    // loser's number is dropped, which only leaves a gap.
    const std::uint64_t fresh = s_lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    // Two callers at once: both get the one that was stored first.
    return m_stamp.compare_exchange_strong(stamp, fresh, std::memory_order_relaxed) ? fresh : stamp;
}
