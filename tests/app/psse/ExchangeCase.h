// A fresh case (the template database in a temporary folder) for the exchange
// tests, with a host that records status texts and message boxes instead of
// showing them.
#pragma once

#include <string>
#include <vector>

#include "app/core/psse/ExchangeHost.h"
#include "common/db/Value.h"
#include "engine/fixtures/CaseBuilder.h"

class RecordingHost : public tq::exchange::ExchangeHost {
public:
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }
    void ShowMessage(const std::string& text, tq::app::MsgIcon icon = tq::app::MsgIcon::None) override {
        messages.push_back(text);
        icons.push_back(icon);
    }
    void PointerBack() override { pointerBackAt.push_back(messages.size()); }
    void HideStatus() override {
        ++hidden;
        messagesBeforeHide = messages.size();
    }
    std::vector<std::string> statuses;
    int hidden = 0;
    std::size_t messagesBeforeHide = 0;  // messages shown when the panel was last hidden
    std::vector<std::string> messages;
    std::vector<tq::app::MsgIcon> icons;  // one per message
    std::vector<std::size_t> pointerBackAt;  // messages shown when the pointer was put back
};

class ExchangeCase {
public:
    ExchangeCase();

    CaseBuilder builder;
    RecordingHost host;
    tq::exchange::ExchangeContext context;

    tq::db::Connection& Db() { return builder.Db(); }
    // Writes a file into the case folder and returns its path.
    std::string Write(const std::string& name, const std::string& text);
    std::string Read(const std::string& name) const;
    // The first value of a query (Null when no row).
    tq::db::Value Scalar(const std::string& sql, const tq::db::Params& params = {});
    long long Count(const std::string& table, const std::string& where = "");
    // Every row of a query, columns joined by '|', rows by '\n'.
    std::string Rows(const std::string& sql);
};

// The lines of a text, without their LF or CR LF ends.
std::vector<std::string> TextLines(const std::string& text);

// The RTS-GMLC RAW files of the shared data, "" when absent.
std::string SharedRawFile(const std::string& name);
