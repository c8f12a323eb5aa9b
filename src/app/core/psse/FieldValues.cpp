/*
 * Turns parsed slots and plain text into numbers that are known to fit their target type. A slot
 * goes through FieldNumber to ParseNumber, and the result then passes the 32-bit, 16-bit or
 * single-precision check. A value that fails throws ImportError, so nothing is clipped or wrapped
 * on the way.
 */
#include "app/core/psse/FieldValues.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/NetworkDataExIm.h"

namespace tq::exchange {

double ParseNumber(std::string_view text) {
    double value = 0.0;
    bool parsed = false;
    try {
        parsed = TryParseNumber(text, value);
    } catch (const NumberOverflow&) {
        throw ImportError("Overflow");
    }
    if (!parsed) throw ImportError("Type mismatch: '" + std::string(text) + "' is not a number");
    return value;
}

std::int32_t RoundToLong(double value) {
    const double r = std::nearbyint(value);  // the default rounding mode: half to even
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. 2147483647.5 rounds to 2147483648 and fails; 2.5 gives 2 and 3.5 gives 4.
    if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max()))
        throw ImportError("Overflow");
    return static_cast<std::int32_t>(r);
}

std::int16_t RoundToInt16(double value) {
    const double r = std::nearbyint(value);
    if (!(r >= std::numeric_limits<std::int16_t>::min() && r <= std::numeric_limits<std::int16_t>::max()))
        throw ImportError("Overflow");
    return static_cast<std::int16_t>(r);
}

double FieldNumber(const Field& field) {
    // A slot that holds no text counts as 0 and does not raise a type mismatch.
    if (field.kind != Field::Kind::Text) return 0.0;
    return ParseNumber(field.text);
}

float ToSingle(double value) {
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) throw ImportError("Overflow");
    return static_cast<float>(value);
}

float FieldSingle(const Field& field) { return ToSingle(FieldNumber(field)); }

std::int32_t FieldLong(const Field& field) { return RoundToLong(FieldNumber(field)); }
std::int16_t FieldInt16(const Field& field) { return RoundToInt16(FieldNumber(field)); }
std::string FieldTrimmed(const Field& field) { return NetworkDataExIm::Trim(field.Text()); }

std::int32_t LeadingWhole(std::string_view text) {
    try {
        return RoundToLong(LeadingNumber(text));
    } catch (const NumberOverflow&) {
        throw ImportError("Overflow");
    }
}

}  // namespace tq::exchange
