// A value as a form shows it, beside the value it was read from: saved while
// the shown value is unchanged, the stored value goes back as it was (Null,
// a double's every digit, a flag's own number), so that looking and saving
// changes nothing.
#pragma once

#include <utility>

#include "common/db/Value.h"

namespace tq::app {

template <class T>
struct KeptValue {
    T shown{};
    tq::db::Value stored;
    // The stored value while `now` is still as shown, else `edited`.
    tq::db::Value Or(const T& now, tq::db::Value edited) const { return now == shown ? stored : std::move(edited); }
};

}  // namespace tq::app
