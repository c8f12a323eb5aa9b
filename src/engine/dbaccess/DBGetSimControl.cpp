// DBReader::GetSimControl: the simulation parameters of table SimulationControl
// decoded into the control block, the echo file and the holidays.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/Log.h"
#include "common/SplitString.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/RstSimulationCtrl.h"
#include "engine/dbaccess/SimulationControlEcho.h"

namespace {

// The cast is needed because std::isspace is undefined for a negative value, which a byte above
// 127 becomes where char is signed.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A decimal integer as a formatted input stream reads one: blanks skipped,
// an optional sign, digits up to the first other character. False when there
// is no digit or the number does not fit 32 bits.
bool ReadInteger(std::string_view text, int& result) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    // Takes the sign and steps past it in one go, so "-12abc" goes on at the 1 and gives -12. A
    // sign without a digit right after it is refused by the next test.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Testing after each digit keeps the sum far from the long long limit, however long the
        // digit string is. INT_MAX + 1 may pass here because it is the magnitude of INT_MIN;
        // 2147483648 without a minus is then refused by the range test below.
        if (value > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return false;
    // Written only on success, so a caller's variable keeps its former value when the text is
    // refused.
    result = static_cast<int>(value);
    return true;
}

// A decimal number as a formatted input stream reads one (C locale); false
// when there is none or it is out of range.
template <class T>
bool ReadNumber(const std::string& text, T& result) {
    std::istringstream in(text);
    // The classic locale fixes the decimal point as '.', whatever global locale the process runs
    // under.
    in.imbue(std::locale::classic());
    T value{};
    in >> value;
    // Only the start of the text has to be a number: "0.5 MW" gives 0.5. Empty text and a value
    // too large for T set the fail state.
    if (in.fail() || !std::isfinite(value)) return false;
    result = value;
    return true;
}

// The integer at the start of the text after blanks; 0 when there is none.
int LeadingInteger(std::string_view text) {
    int value = 0;
    return ReadInteger(text, value) ? value : 0;
}

// Each numeric decoder returns false when the text holds no number of its
// type (nothing read, or out of the type's range); the member is then left
// as it was and the caller stops the load.
bool DecodeInteger(const std::string& text, int& member) { return ReadInteger(text, member); }
bool DecodeFloat(const std::string& text, float& member) { return ReadNumber(text, member); }

// A stream boolean: "0" or "1" as a number.
enum class FlagRead { Ok, NotANumber, NotZeroOrOne };
// The value is compared as a number, so "1", "1.0" and " 1" all give true. 0.5 is a number but no
// switch value, and gets its own result so that the error line can say which of the two went
// wrong. The member changes only on Ok.
FlagRead DecodeFlag(const std::string& text, bool& member) {
    double value = 0;
    if (!ReadNumber(text, value)) return FlagRead::NotANumber;
    if (value == 0.0) member = false;
    else if (value == 1.0) member = true;
    else return FlagRead::NotZeroOrOne;
    return FlagRead::Ok;
}

// An exact text comparison: "1.0", " 1" and empty text all count as false. Unlike DecodeFlag it
// can't refuse a row.
bool IsOne(const std::string& text) { return text == "1"; }

// Also compares the exact text, and whatever is neither "0" nor "1", empty text included, becomes
// 2. A rating row therefore can't stop the load.
int Rating(const std::string& text) {
    if (text == "0") return 0;
    if (text == "1") return 1;
    return 2;
}

// Read as a float and truncated toward zero; true when not 0.
bool DecodeTruncatedFlag(const std::string& text, bool& member) {
    float value = 0;
    if (!ReadNumber(text, value)) return false;
    // 0.9 truncates to 0 and gives false, while -1.5 truncates to -1 and gives true.
    member = std::trunc(value) != 0.0f;
    return true;
}

// Without truncation, so 0.5 gives true here but false in DecodeTruncatedFlag. Which of the two a
// parameter uses matters for fractions between -1 and 1.
bool DecodeNonzeroFlag(const std::string& text, bool& member) {
    float value = 0;
    if (!ReadNumber(text, value)) return false;
    member = value != 0.0f;
    return true;
}

// Takes the number through a float, so a fraction is accepted and cut off toward zero: "2.9" gives
// 2 and "-2.9" gives -2, where DecodeInteger would stop at the point.
bool DecodeTruncatedInteger(const std::string& text, int& member) {
    float value = 0;
    if (!ReadNumber(text, value)) return false;
    // The range is tested in double because float can't hold INT_MAX exactly: it would round up to
    // 2147483648 and let that value through to a cast whose result is undefined.
    const double truncated = std::trunc(static_cast<double>(value));
    if (truncated < INT_MIN || truncated > INT_MAX) return false;
    member = static_cast<int>(truncated);
    return true;
}

bool DecodeWidenedFloat(const std::string& text, double& member) {
    float value = 0;
    if (!ReadNumber(text, value)) return false;
    member = value;
    return true;
}

// M/D/YYYY: up to three numbers separated by '/', each from at most 7
// characters; a missing number gives 0.
CalendarDate DecodeDate(const std::string& text) {
    std::vector<std::string> parts;
    SplitString(parts, text, "/");
    // Zeros stand for the numbers that are missing. Parts after the third are ignored, and reading
    // stops at the first character that is no digit, so a year part "2023 12:00" still gives 2023.
    int numbers[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 3 && i < parts.size(); ++i)
        numbers[i] = LeadingInteger(std::string_view(parts[i]).substr(0, 7));
    // The text has the year last and the constructor takes it first: "7/4/2023" fills numbers with
    // 7, 4, 2023 and becomes CalendarDate(2023, 7, 4). No range is checked here, unlike in
    // ParseHolidayDate.
    return CalendarDate(numbers[2], numbers[0], numbers[1]);
}

// Only spaces and tabs separate words. "  7.2 beta" gives "7.2", and a blank text leaves the
// member as it was.
void DecodeFirstWord(const std::string& text, std::string& member) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return;
    const auto end = text.find_first_of(" \t", first);
    member = text.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

// Character i sets flag i, and N comes from the array itself. A shorter text leaves the remaining
// flags false and extra characters are ignored: "101" into five flags gives true, false, true,
// false, false.
template <std::size_t N>
void DecodeBits(const std::string& text, bool (&flags)[N]) {
    for (std::size_t i = 0; i < N; ++i) flags[i] = i < text.size() && text[i] == '1';
}

// The ancillary-service flags of parameter 801 and the penalties of 802-807,
// kept until every row is read.
struct AncillaryRows {
    // All off unless a row 801 turns them on.
    bool typeFlags[6] = {false, false, false, false, false, false};
    // Element k belongs to parameter 802 + k; a row that is absent leaves its 500.
    float penalties[6] = {500.0f, 500.0f, 500.0f, 500.0f, 500.0f, 500.0f};
};

// Parameter 801: exactly six characters '0' or '1'. False (after the
// console line; the log gets none) when it is not.
bool DecodeAncillaryTypes(const std::string& text, AncillaryRows& rows) {
    if (text.size() != 6) {
        LogConsole("Error: Ancillary service type index does not have 6 bits.");
        return false;
    }
    for (std::size_t k = 0; k < 6; ++k) {
        if (text[k] != '0' && text[k] != '1') {
            LogConsole("Error: Ancillary service type index contains non-binary bits.");
            return false;
        }
        // Flags before a wrong character are already set when the function gives up, which has no
        // effect because the caller then stops the load.
        rows.typeFlags[k] = text[k] == '1';
    }
    return true;
}

// A parameter that cannot be used: the error line naming it.
bool RefuseParameter(int id, const std::string& name, const std::string& text, const char* why) {
    // The result is false every time, so that a caller can log and stop in a single return
    // statement.
    LogError("parameter " + std::to_string(id) + " (" + name + ") has the value '" + text + "', " + why);
    return false;
}

// One row into the control block; false (after the error line) when the
// load must stop: a number row whose text holds no number, a 0/1 switch
// holding another number, a negative penalty, a malformed service index.
bool DecodeParameter(TQData& data, int id, const std::string& name, const std::string& v, AncillaryRows& as) {
    ::TQControl& c = data.TQControl;
    // Holds a value on its way to a setter, for the parameters that are not stored straight into a
    // member.
    int number = 0;
    // ok and flag start as success, so the rows that can't fail, and those of unknown parameters,
    // pass the checks after the switch untouched.
    bool ok = true;
    FlagRead flag = FlagRead::Ok;
    float penalty = 0;  // the value of a penalty row, checked for its sign
    switch (id) {
        case 11: c.m_startDate = DecodeDate(v); break;
        case 12: c.m_endDate = DecodeDate(v); break;
        case 16:
            ok = ReadInteger(v, number);
            // The setter runs only for a number that was read; otherwise it would be given the
            // initial 0.
            if (ok) c.SetMarketType(number);
            break;
        case 18: ok = DecodeInteger(v, c.m_noBusTypeFilter); break;
        case 19: ok = DecodeInteger(v, c.m_devStatusLimit); break;
        case 21: c.m_monteCarlo = IsOne(v); break;
        case 22: ok = DecodeInteger(v, c.m_numTrials); break;
        case 23: c.m_seedFromClock = IsOne(v); break;
        case 24: ok = DecodeInteger(v, c.m_randomSeed); break;
        // Only stored here; GetSimControl calls ApplyMonteCarloVariables once all rows are in.
        case 25: DecodeBits(v, c.m_mcVariables); break;
        case 26: ok = DecodeInteger(v, c.m_oneTransContingency); break;
        case 27: ok = DecodeInteger(v, c.m_nMinus1GenOutage); break;
        case 28: ok = DecodeInteger(v, c.m_mcTransRating); break;
        case 29: ok = DecodeInteger(v, c.m_maxHourlyGenOutages); break;
        case 30: ok = DecodeInteger(v, c.m_maxHourlyTransOutages); break;
        case 31: ok = DecodeFloat(v, c.m_loadSheddingPenalty); break;
        case 32: ok = DecodeFloat(v, c.m_penalty32); break;
        case 33: ok = DecodeInteger(v, c.m_loadUncertaintyModel); break;
        case 34: flag = DecodeFlag(v, c.m_unitCapTemperatureDeration); break;
        case 35: flag = DecodeFlag(v, c.m_interfaceLimitTransitionRate); break;
        case 40: ok = DecodeFloat(v, c.m_lineRatingMultiplier); break;
        case 41: c.m_ratingN0UC = Rating(v); break;
        case 42: c.m_ratingN1UC = Rating(v); break;
        case 43: c.m_rating43 = Rating(v); break;
        case 44: c.m_rating44 = Rating(v); break;
        case 45: c.m_ratingN0ED = Rating(v); break;
        case 46: c.m_ratingN1ED = Rating(v); break;
        case 47: c.m_rating47 = Rating(v); break;
        case 48: c.m_rating48 = Rating(v); break;
        case 49: flag = DecodeFlag(v, c.m_screenContingencies); break;
        case 50: ok = DecodeFloat(v, c.m_odfTolerance); break;
        case 51: ok = DecodeInteger(v, c.m_summerStart); break;
        case 52: ok = DecodeInteger(v, c.m_summerEnd); break;
        // Goes into TQData itself, not into the control block like its neighbours.
        case 53: ok = DecodeInteger(v, data.m_psOption); break;
        case 54: c.m_spsInPumpingMode = IsOne(v); break;
        case 55: ok = DecodeFloat(v, c.m_adjustedPumpingPrice); break;
        case 57: c.m_multiPeriod = IsOne(v); break;
        case 58: ok = DecodeInteger(v, c.m_multiPeriod58); break;
        case 61: c.m_rampConstraint = IsOne(v); break;
        case 62: c.m_quickStartUC = IsOne(v); break;
        case 63: c.m_rampConstraintInUC = IsOne(v); break;
        case 65: c.m_rampingRatePenalty = IsOne(v); break;
        case 66: ok = DecodeFloat(v, c.m_rampingPenalty66); break;
        case 67: c.m_hydroThermalCoordination = IsOne(v); break;
        case 68: ok = DecodeInteger(v, c.m_pValueControlMode); break;
        case 69: ok = DecodeInteger(v, c.m_htcIterations); break;
        case 71: c.m_commitAll = IsOne(v); break;
        // The text is kept whole, blanks included, while 9004 and 9999 keep only the first word.
        case 72: c.m_readCommitment = v; break;
        case 76: ok = DecodeTruncatedFlag(v, c.m_busLoadDistribution); break;
        case 79: c.m_updateInitialCommitment = IsOne(v); break;
        case 80: ok = DecodeInteger(v, c.m_weekdayPeakStart); break;
        case 81: ok = DecodeInteger(v, c.m_weekdayPeakEnd); break;
        case 82: ok = DecodeInteger(v, c.m_weekendPeakStart); break;
        case 83: ok = DecodeInteger(v, c.m_weekendPeakEnd); break;
        case 84:
            ok = ReadInteger(v, number);
            if (ok) c.SetFirstWeekendDay(number);
            break;
        case 91: ok = DecodeInteger(v, c.m_peakerMaxMUT); break;
        case 92: ok = DecodeInteger(v, c.m_intermediateMaxMUT); break;
        case 93: ok = DecodeFloat(v, c.m_baseLoadCFTarget); break;
        case 94: ok = DecodeFloat(v, c.m_intermediateCFTarget); break;
        case 95: ok = DecodeFloat(v, c.m_peakerCFTarget); break;
        case 96: c.m_flag96 = IsOne(v); break;
        case 101: ok = DecodeFloat(v, c.m_baseMVA); break;
        case 102: ok = DecodeInteger(v, c.m_param102); break;
        case 201: DecodeBits(v, c.m_outputGenerator); break;
        case 202: DecodeBits(v, c.m_outputBus); break;
        case 203: DecodeBits(v, c.m_outputBranch); break;
        case 204: DecodeBits(v, c.m_outputContingencyLine); break;
        case 205: DecodeBits(v, c.m_outputAreaRegionZone); break;
        case 301:
            // Preloaded with the present value because the setter is called even when the read
            // fails. It then gets the old value back, and the load stops at the check of ok below.
            number = c.m_lookAheadHours;
            ok = DecodeInteger(v, number);
            c.SetLookAheadHours(number);
            break;
        case 401: {
            float value = 0;
            ok = ReadNumber(v, value);
            if (ok) c.SetUseLossModel(value);
            break;
        }
        case 402:
            ok = DecodeFloat(v, c.m_lossParam402);
            // The sign is dropped instead of refused: -0.5 is stored as 0.5.
            c.m_lossParam402 = std::fabs(c.m_lossParam402);
            break;
        case 403: ok = DecodeTruncatedFlag(v, c.m_distributedReference); break;
        case 404: ok = DecodeTruncatedFlag(v, c.m_recalcLossMatrix); break;
        case 405: ok = DecodeWidenedFloat(v, c.m_lossQuadraticFactor); break;
        case 406: ok = DecodeWidenedFloat(v, c.m_lossLinearFactor); break;
        case 407: flag = DecodeFlag(v, c.m_removeLossesInLoads); break;
        case 408: ok = DecodeFloat(v, c.m_lossParam408); break;
        case 409: ok = DecodeNonzeroFlag(v, c.m_updateGSFHourly); break;
        case 410: ok = DecodeNonzeroFlag(v, c.m_generatorExempt); break;
        case 411: ok = DecodeNonzeroFlag(v, c.m_reserveDistribution); break;
        case 430: ok = DecodeTruncatedFlag(v, c.m_enableSpillage); break;
        case 431: ok = DecodeTruncatedFlag(v, c.m_bankHydroSpillage); break;
        case 432: ok = DecodeTruncatedInteger(v, c.m_hydroDispatchFlag); break;
        case 440: ok = DecodeTruncatedFlag(v, c.m_resetBaseFlowToZero); break;
        case 501: ok = DecodeTruncatedInteger(v, c.m_multipleControlAreas); break;
        case 502: ok = DecodeFloat(v, c.m_multiAreaPenalty); break;
        case 601: ok = DecodeFloat(v, c.m_param601); break;
        case 611: ok = DecodeInteger(v, c.m_dcLineControl); break;
        case 615: flag = DecodeFlag(v, c.m_parStartPrevAngle); break;
        case 701: ok = DecodeTruncatedInteger(v, c.m_modelEmission); break;
        case 702: ok = DecodeInteger(v, c.m_emissionGroupMode); break;
        case 703: ok = DecodeInteger(v, c.m_maxEmissionIterations); break;
        case 704: ok = DecodeTruncatedFlag(v, c.m_marginalEmission); break;
        case 731: ok = DecodeFloat(v, c.m_bidMarkupA); break;
        case 732: ok = DecodeFloat(v, c.m_bidMarkupB); break;
        case 733: ok = DecodeFloat(v, c.m_bidMarkupC); break;
        case 734: ok = DecodeFloat(v, c.m_bidMarkupD); break;
        case 735: ok = DecodeFloat(v, c.m_bidMarkupE); break;
        // Returns at once because DecodeAncillaryTypes has already written its console line; going
        // on to RefuseParameter would add a line to the log.
        case 801: return DecodeAncillaryTypes(v, as);
        case 802: case 803: case 804: case 805: case 806: case 807:
            // id - 802 maps 802 to 807 onto elements 0 to 5, so another case label here would need
            // a larger array.
            ok = DecodeFloat(v, as.penalties[id - 802]);
            penalty = as.penalties[id - 802];
            break;
        case 810: ok = DecodeInteger(v, c.m_rampMinutesRDR); break;
        case 811: ok = DecodeInteger(v, c.m_rampMinutesFDR); break;
        case 812: ok = DecodeInteger(v, c.m_rampMinutesRUR); break;
        case 813: ok = DecodeInteger(v, c.m_rampMinutesSR); break;
        case 814: ok = DecodeInteger(v, c.m_rampMinutesNSR); break;
        case 815: ok = DecodeInteger(v, c.m_rampMinutesFUR); break;
        case 1001: flag = DecodeFlag(v, c.m_flag1001); break;
        case 1002: ok = DecodeFloat(v, c.m_gsfThreshold); break;
        case 1011: flag = DecodeFlag(v, c.m_flag1011); break;
        case 1021: flag = DecodeFlag(v, c.m_fuelSwitching); break;
        case 1101: flag = DecodeFlag(v, c.m_bidMarkupModel); break;
        case 1105: flag = DecodeFlag(v, c.m_saveAllToBinary); break;
        case 1106: flag = DecodeFlag(v, c.m_lookAheadLogic); break;
        case 1107: flag = DecodeFlag(v, c.m_spin30Min); break;
        case 1108:
            // Preloaded for the same reason as for parameter 301.
            number = c.m_lookAheadDays;
            ok = DecodeInteger(v, number);
            c.SetLookAheadDays(number);
            break;
        case 1109: flag = DecodeFlag(v, c.m_congestionPriority); break;
        case 1113: ok = DecodeInteger(v, c.m_lookAheadBaseLoadMUT); break;
        case 1114: ok = DecodeInteger(v, c.m_lookAheadBaseLoadMDT); break;
        case 1115: ok = DecodeInteger(v, c.m_lookAheadPeakerMUT); break;
        case 1116: ok = DecodeInteger(v, c.m_lookAheadPeakerMDT); break;
        case 1200: c.m_saveGeneratorKey = IsOne(v); break;
        case 9001: ok = DecodeInteger(v, c.m_xaDebugLevel); break;
        case 9002:
            ok = DecodeFloat(v, c.m_param9002);
            // A negative value is raised to 0, where a negative penalty would stop the load.
            if (c.m_param9002 < 0.0f) c.m_param9002 = 0.0f;
            break;
        case 9003: c.SetXaDebugFromDate(DecodeDate(v)); break;
        case 9004: DecodeFirstWord(v, c.m_xaDebugFolder); break;
        case 9005: ok = DecodeInteger(v, c.m_xaDebugFromHour); break;
        case 9006: c.m_xaDebugToDate = DecodeDate(v); break;
        case 9007: ok = DecodeInteger(v, c.m_xaDebugToHour); break;
        case 9008: ok = DecodeInteger(v, c.m_param9008); break;
        case 9999: DecodeFirstWord(v, c.m_version); break;
        // 705, 706, 901 to 907, 1110, 1111 and 1112 are known and ignored:
        // their texts are read and dropped, like those of unknown rows.
        default: break;
    }
    // Comes before the sign check, so a text without a number is reported as such and a value left
    // from before is not judged in its place.
    if (!ok || flag == FlagRead::NotANumber) return RefuseParameter(id, name, v, "which is not a number");
    if (flag == FlagRead::NotZeroOrOne) return RefuseParameter(id, name, v, "which is neither 0 nor 1");
    // Picks up the penalties that were decoded straight into control block members; 802 to 807
    // have set the variable already. A new penalty parameter needs a case here as well, or its
    // sign goes unchecked.
    switch (id) {
        case 31: penalty = c.m_loadSheddingPenalty; break;
        case 32: penalty = c.m_penalty32; break;
        case 66: penalty = c.m_rampingPenalty66; break;
        case 502: penalty = c.m_multiAreaPenalty; break;
        case 601: penalty = c.m_param601; break;
        default: break;
    }
    // Zero is accepted, and it is also what the variable holds for rows that are no penalty.
    if (penalty < 0.0f) return RefuseParameter(id, name, v, "and a penalty cannot be negative");
    return true;
}

// A holiday's Date text: M/D/YYYY, or YYYY-MM-DD with an optional time.
bool ParseHolidayDate(const std::string& text, CalendarDate& date) {
    int year = 0, month = 0, day = 0;
    // For "2024-12-25" the first pattern reads 2024 into month and stops at the '-', with one
    // match instead of three. The second pattern then overwrites all three numbers. What follows
    // the day, such as a time, is not looked at.
    if (std::sscanf(text.c_str(), "%d/%d/%d", &month, &day, &year) != 3 &&
        std::sscanf(text.c_str(), "%d-%d-%d", &year, &month, &day) != 3)
        return false;
    // The month is tested first, so DaysInMonth is called only with 1 to 12. The lower bound on
    // the year refuses two-digit years: "1/1/24" is no date here.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || year < 100 || year > 9999)
        return false;
    date = CalendarDate(year, month, day);
    return true;
}

// Reports a bad date by an exception and not by a return code, so it leaves GetSimControl as well.
// The dates are added to the list without clearing it first.
void ReadHolidays(DBReader& reader, TQData& data) {
    EngineRecordset holidays(reader.Database());
    holidays.Open("SELECT Date FROM Holiday");
    while (!holidays.IsEOF()) {
        const std::string text = holidays.GetFieldValue("Date").AsText();
        CalendarDate date;
        if (!ParseHolidayDate(text, date))
            throw std::runtime_error("Table Holiday: the date \"" + text + "\" is not a date.");
        data.TQControl.Holidays.push_back(date);
        holidays.MoveNext();
    }
}

}  // namespace

// Decodes the rows one by one, writes the echo, and only then runs the steps that depend on
// several rows. Returns 1 for an empty table or at the first refused row; errors of the database
// and of the holiday dates leave as exceptions.
int DBReader::GetSimControl(TQData* data) {
    ::TQControl& control = data->TQControl;
    RstSimulationCtrl rows(*m_database);
    // Must be set before Open, which builds the ORDER BY from it. The order also decides which row
    // is named when several are bad: the one with the lowest ID.
    rows.m_strSort = "ParameterID";
    rows.Open();
    if (GetRecordCount(rows) == 0) {
        LogError("SimulationControl table empty.");
        return 1;
    }
    rows.MoveLast();
    const int rowCount = GetRecordCount(rows);
    // MoveLast has run the statement to its end, so without this step the loop would see only the
    // last row.
    rows.MoveFirst();

    // Lives outside the loop because its values come from up to seven rows and are handed over
    // together afterwards.
    AncillaryRows ancillary;
    while (!rows.IsEOF()) {
        // The rows before a refused one have already changed the control block, so after a return
        // of 1 its contents are only partly loaded.
        if (!DecodeParameter(*data, rows.m_ParameterID, rows.m_Name, rows.m_Value, ancillary)) return 1;
        rows.MoveNext();
    }

    // Must come before Close, because the echo is given the recordset itself.
    WriteSimulationControlEcho(control.m_caseFolder, rows, rowCount);
    rows.Close();

    // Waits until all rows are read: inside the loop, a later row 403 could switch the flag on
    // again.
    if (!control.m_useLossModel) control.m_distributedReference = false;
    LogInfo("Data extraction on simulation control successful.");
    control.ComputeStudyHours();
    // Called even without any row 801 to 807; the types are then all off and the penalties 500.
    control.SetAncillaryServiceTypes(ancillary.typeFlags, ancillary.penalties);
    control.ApplyMonteCarloVariables();

    ReadHolidays(*this, *data);
    return 0;
}
