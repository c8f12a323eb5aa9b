// What the benchmarks on a large imported grid share: milliseconds between
// two instants, an exchange host that keeps quiet but for messages (to
// standard error), and a MATPOWER case imported into a case database as a
// version-30 RAW file.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "MatpowerCase.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ImportPSSE.h"
#include "common/db/Connection.h"

namespace imported_grid {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

class QuietHost : public tq::exchange::ExchangeHost {
public:
    void ShowStatus(const std::string&) override {}
    void ShowMessage(const std::string& text, tq::app::MsgIcon = tq::app::MsgIcon::None) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
};

// `mpc` written to `raw` (version 30) and imported into `db`, the case
// database of `folder`. False when the import failed.
inline bool ImportRaw30(tq::db::Connection& db, const std::string& folder, const matpower::Case& mpc,
                        const std::string& raw) {
    std::ofstream(raw, std::ios::binary) << matpower::ToRaw30(mpc);
    QuietHost host;
    tq::exchange::ExchangeContext context{db, folder, host};
    tq::exchange::ImportPSSE import(context);
    import.ImportPSSERAW(raw, "30");
    return !import.Failed();
}

}  // namespace imported_grid
