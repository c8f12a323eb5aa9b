#include "engine/network/GSFMatrix.h"

namespace {

std::atomic<std::uint64_t> s_lastStamp{0};

}  // namespace

GSFMatrix& GSFMatrix::operator=(const GSFMatrix& other) {
    if (this != &other) {
        m_rows = other.m_rows;
        m_stamp.store(other.m_stamp.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    return *this;
}

GSFMatrix& GSFMatrix::operator=(GSFMatrix&& other) noexcept {
    if (this != &other) {
        m_rows = std::move(other.m_rows);
        m_stamp.store(other.m_stamp.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
    }
    return *this;
}

std::uint64_t GSFMatrix::Stamp() const {
    std::uint64_t stamp = m_stamp.load(std::memory_order_relaxed);
    if (stamp != 0) return stamp;
    const std::uint64_t fresh = s_lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    // Two callers at once: both get the one that was stored first.
    return m_stamp.compare_exchange_strong(stamp, fresh, std::memory_order_relaxed) ? fresh : stamp;
}

void GSFMatrix::Resize(int rows, int columns) {
    Changing();
    m_rows.assign(static_cast<size_t>(rows), std::vector<float>(static_cast<size_t>(columns), 0.0f));
}
