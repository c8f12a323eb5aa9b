/*
 * Reduces a name to a key for comparing names by their look. ASCII names take a short path; others
 * are decoded, normalised and case-folded, then stripped of format characters while letters are
 * mapped to Latin, and trimmed last. Where ICU reports a failure, the step concerned leaves the
 * text as it was, so a key still comes out.
 */
#include "common/NameKey.h"

#include "common/TextCase.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/uspoof.h>
#include <unicode/utf8.h>

#include <memory>

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The text as Unicode: UTF-8 when it is valid UTF-8, else Latin-1.
icu::UnicodeString Decoded(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    bool valid = true;
    for (int32_t i = 0; i < length && valid;) {
        UChar32 c = 0;
        // U8_NEXT moves i past the sequence and sets c negative where it is ill-formed.
        U8_NEXT(bytes, i, length, c);
        valid = c >= 0;
    }
    if (valid) return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length));
    icu::UnicodeString latin1;
    // Latin-1 bytes equal their code points: byte E9 becomes U+00E9.
    for (int32_t i = 0; i < length; ++i) latin1.append(static_cast<UChar32>(bytes[i]));
    return latin1;
}

struct SpoofCloser {
    void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};

// The confusables data of the Unicode security mechanisms (one checker,
// used only for skeletons, which do not change it).
const USpoofChecker* Confusables() {
    // Made on first use, once even with several threads. A failure is kept as null, and AsLatin
    // then returns letters unchanged.
    static const std::unique_ptr<USpoofChecker, SpoofCloser> checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<USpoofChecker, SpoofCloser> made(uspoof_open(&status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return checker.get();
}

// The Latin letter or digit a Cyrillic or Greek letter is confusable with
// (lower case), or the letter itself when it looks like none.
UChar32 AsLatin(UChar32 c) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    if (U_FAILURE(status) || (script != USCRIPT_CYRILLIC && script != USCRIPT_GREEK)) return c;
    const USpoofChecker* checker = Confusables();
    if (!checker) return c;
    icu::UnicodeString skeleton;
    uspoof_getSkeletonUnicodeString(checker, 0, icu::UnicodeString(c), skeleton, &status);
    // A skeleton of several units is no single Latin letter or digit, so the letter stays.
    if (U_FAILURE(status) || skeleton.length() != 1) return c;
    const UChar latin = skeleton.charAt(0);
    if (latin >= 'A' && latin <= 'Z') return latin - 'A' + 'a';
    if ((latin >= 'a' && latin <= 'z') || (latin >= '0' && latin <= '9')) return latin;
    return c;
}

}  // namespace

std::string LookAlikeKey(std::string_view name) {
    if (IsAscii(name)) return ToLowerAscii(TrimChars(name, " \t"));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkcCasefold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    icu::UnicodeString text = Decoded(name);
    if (U_SUCCESS(status)) {
        icu::UnicodeString folded = nfkcCasefold->normalize(text, status);
        if (U_SUCCESS(status)) text = folded;
    }
    icu::UnicodeString kept;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        // A character beyond U+FFFF takes two units.
        i += U16_LENGTH(c);
        if (u_charType(c) == U_FORMAT_CHAR) continue;
        // Case folding has to come first: Cyrillic U+0410 is U+0430 by now and maps to a, the key
        // an ASCII A gets.
        kept.append(AsLatin(c));
    }
    std::string out;
    kept.toUTF8String(out);
    // Trimmed only now, since no-break spaces have become blanks and removed format characters may
    // have stood outside the blanks.
    return std::string(TrimChars(out, " \t"));
}
