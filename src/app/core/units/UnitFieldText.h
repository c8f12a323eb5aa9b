// Stored values as the unit editors show them and typed texts as they store
// them.
#pragma once

#include <array>
#include <string>

#include "common/db/Connection.h"
#include "common/db/Value.h"

namespace tq::app::unitfields {

std::string Trim(const std::string& s);
// A stored number as a form shows it; nullText for Null.
std::string Shown(const tq::db::Value& v, const char* nullText = "");
bool IsNumber(const std::string& text);
// The text's number, 0 when it holds none.
double Number(const std::string& text);
// A typed text for a numeric column: Null when empty; a text that is no
// number is refused (std::invalid_argument) with the column it was meant for.
tq::db::Value NumberValue(const std::string& text, const char* column);

// Ends an editor's transaction level with every level opened inside it:
// commits or rolls back, and leaves `level` 0.
void EndEditLevel(tq::db::Connection& db, int& level, bool commit);

// The open unit's slots the editors keep after a save of its general fields.
void PublishGeneralFields(std::array<tq::db::Value, 16>& currentGenerator, const std::string& name,
                          const std::string& bus, const std::string& unitId, const std::string& areaName,
                          const std::string& regionName);

}  // namespace tq::app::unitfields
