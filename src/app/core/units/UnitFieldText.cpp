#include "app/core/units/UnitFieldText.h"

#include <stdexcept>

#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "common/TextCase.h"

namespace tq::app::unitfields {

std::string Trim(const std::string& s) { return TrimCopy(s); }

std::string Shown(const tq::db::Value& v, const char* nullText) {
    switch (v.Type()) {
    case tq::db::ValueType::Null: return nullText;
    case tq::db::ValueType::Real: return GeneralSingle(static_cast<float>(v.Real()));
    default: return v.AsText();
    }
}

bool IsNumber(const std::string& text) { return IsNumericText(text); }

double Number(const std::string& text) { return IsNumber(text) ? std::stod(Trim(text)) : 0.0; }

tq::db::Value NumberValue(const std::string& text, const char* column) {
    if (Trim(text).empty()) return tq::db::Value();
    if (!IsNumber(text))
        throw std::invalid_argument("The value '" + text + "' for " + column + " is not a number.");
    return std::stod(Trim(text));
}

}  // namespace tq::app::unitfields
