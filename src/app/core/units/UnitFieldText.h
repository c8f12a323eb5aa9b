// Stored values as the unit editors show them and typed texts as they store
// them.
#pragma once

#include <string>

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

}  // namespace tq::app::unitfields
