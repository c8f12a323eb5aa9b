// A case with rows for every unit-data exchange kind, and a prompt that
// answers every box without a script (Yes to the confirmation, No to every
// later question, the given file to every file dialog).
#pragma once

#include "app/core/csvx/Catalogue.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"

#include <string>
#include <vector>

namespace tq::test {

void FillUnitCase(db::Connection& db);
// Rows for the network, constraint and market (ancillary service, CRR) kinds.
void FillNetworkCase(db::Connection& db);
void FillConstraintCase(db::Connection& db);
void FillMarketCase(db::Connection& db);

// The catalogue entries of the unit-data kinds (categories Generator to
// Virtual Bid, Fuel and Emission), in catalogue order.
std::vector<const csvx::CatalogueEntry*> UnitKindEntries();

class AnsweringPrompt : public app::Prompt {
public:
    std::string file;
    std::vector<std::string> messages;
    app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon,
                              const std::string&) override;
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> OpenFileDialog(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override {
        return file;
    }
    std::optional<std::string> SaveFileDialog(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override {
        return file;
    }
    std::optional<std::string> FolderDialog(const std::string&, const std::string&) override { return std::nullopt; }
};

}  // namespace tq::test
