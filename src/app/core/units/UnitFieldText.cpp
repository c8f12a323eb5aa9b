#include "app/core/units/UnitFieldText.h"

#include <stdexcept>

#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "common/TextCase.h"
#include "common/db/Recordset.h"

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

std::string NotNA(const std::string& text) { return text.empty() ? "NA" : text; }

void EndEditLevel(tq::db::Connection& db, int& level, bool commit) {
    while (level > 0 && db.TransDepth() >= level) {
        if (commit)
            db.CommitTrans();
        else
            db.RollbackTrans();
    }
    level = 0;
}

void PublishGeneralFields(std::array<tq::db::Value, 16>& g, const std::string& name, const std::string& bus,
                          const std::string& unitId, const std::string& areaName, const std::string& regionName) {
    g[1] = name;
    g[2] = std::stoll(Trim(bus));
    g[3] = unitId;
    g[14] = areaName;
    g[15] = regionName;
}

bool OpenGeneralRow(tq::db::Recordset& g, tq::db::Connection& db, long long key, Prompt& prompt) {
    g.Open(db,
           "SELECT GeneratorName, LongName, LongID, BusID, GeneratorID, InitialDispatch, CommissionDate, "
           "RetirementDate, ServiceStatus, SaveToBinary, LoadAreaID FROM Generator WHERE GeneratorKey = ?1",
           {key});
    if (g.IsEOF()) {
        prompt.MessageBox("Error in database table Generator");
        return false;
    }
    return true;
}

std::optional<AreaPlace> FindAreaPlace(tq::db::Connection& db, long long areaId, Prompt& prompt, const char* title) {
    tq::db::Recordset place;
    place.Open(db,
               "SELECT Region.RegionName, LoadArea.LoadAreaName FROM Region INNER JOIN LoadArea ON Region.RegionID = "
               "LoadArea.RegionID WHERE LoadAreaID = ?1",
               {areaId});
    if (place.IsEOF()) {
        prompt.MessageBox("Cannot find load areas and Region for the AreaID!", MsgButtons::OK, MsgIcon::Information,
                          title);
        return std::nullopt;
    }
    return AreaPlace{place.GetText(1), place.GetText(0)};
}

}  // namespace tq::app::unitfields
