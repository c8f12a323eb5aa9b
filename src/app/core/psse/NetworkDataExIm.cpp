// The free-format record tokenizer.
#include "app/core/psse/NetworkDataExIm.h"

#include <string_view>

namespace tq::exchange {

std::string Field::Text() const {
    switch (kind) {
    case Kind::Text: return text;
    case Kind::Zero: return "0";
    case Kind::Empty: break;
    }
    return {};
}

// Growing the set can move the slots, so a reference taken earlier must not be used after indexing
// beyond the end. A negative index lands on slot 0, which the 1-based fields leave unused.
Field& FieldSet::operator[](int k) {
    if (k < 0) k = 0;
    if (static_cast<std::size_t>(k) >= m_slots.size()) m_slots.resize(static_cast<std::size_t>(k) + 1);
    return m_slots[static_cast<std::size_t>(k)];
}

// Reading through a const set never grows it: an index out of range gives one shared empty slot.
const Field& FieldSet::operator[](int k) const {
    static const Field empty;
    if (k < 0 || static_cast<std::size_t>(k) >= m_slots.size()) return empty;
    return m_slots[static_cast<std::size_t>(k)];
}

void FieldSet::Clear() {
    for (Field& f : m_slots) f = Field{};
}

namespace NetworkDataExIm {

namespace {

std::string_view TrimView(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The token at the front of a trimmed, non-empty text and the rest after it,
// by the rules of GetNextToken (views into text, nothing copied).
void SplitToken(std::string_view text, std::string_view& token, std::string_view& rest) {
    const char first = text[0];
    if (first == ',') {
        token = {};
        rest = TrimView(text.substr(1));
        return;
    }
    if (first == '\'' || first == '"') {
        // A quote with no partner falls through to the plain rule and stays in the token: 'AB C
        // gives 'AB and leaves C.
        const std::size_t close = text.find(first, 1);
        if (close != std::string_view::npos) {
            token = text.substr(1, close - 1);
            std::string_view after = TrimView(text.substr(close + 1));
            // One comma after a quoted token goes; what follows is not trimmed again.
            if (!after.empty() && after[0] == ',') after.remove_prefix(1);
            rest = after;
            return;
        }
    }
    const std::size_t end = text.find_first_of(", ");
    if (end == std::string_view::npos) {
        token = text;
        rest = {};
        return;
    }
    token = text.substr(0, end);
    std::string_view after = TrimView(text.substr(end + 1));
    // Takes the comma of "12 , 7" together with the blank before it; otherwise the next call would
    // see an extra empty field. After "12,,7" the second comma stays, because there it does mark
    // an empty field.
    if (text[end] == ' ' && !after.empty() && after[0] == ',') after = TrimView(after.substr(1));
    rest = after;
}

}  // namespace

std::string Trim(const std::string& text) { return std::string(TrimView(text)); }

// The views point into text until both are copied, so token must be a different string from text.
void GetNextToken(std::string& text, std::string& token, std::string& rest) {
    text = Trim(text);
    if (text.empty()) {
        token.clear();
        rest.clear();
        return;
    }
    std::string_view t;
    std::string_view r;
    SplitToken(text, t, r);
    token.assign(t);
    rest.assign(r);
}

std::string ParseRecordFields(const std::string& record, FieldSet& fields, int count, int stringField) {
    std::string_view work = TrimView(record);
    std::string_view token;
    std::string_view rest;
    for (int k = 1; k <= count; ++k) {
        // A record that runs out leaves the remaining slots as they were: "1,2" with a count of 5
        // sets slots 1 and 2 only.
        if (work.empty()) return {};
        // The rest after a quoted token can start with blanks, which SplitToken would take for an
        // empty token.
        work = TrimView(work);
        if (work.empty()) {
            token = {};
            rest = {};
        } else {
            SplitToken(work, token, rest);
        }
        work = rest;
        Field& slot = fields[k];
        if (stringField != 0) {
            if (k == stringField) {
                // An empty string field leaves its slot alone, while the other slots get the
                // integer 0. With stringField 4, the record 10,,0,'1 ' stores 10, the integer 0,
                // the text 0, and "1 " with its blank.
                if (!token.empty()) slot = Field{Field::Kind::Text, std::string(token)};
            } else if (!token.empty() && token != "\t") {
                slot = Field{Field::Kind::Text, std::string(TrimView(token))};
            } else {
                slot = Field{Field::Kind::Zero, {}};
            }
        } else if (!token.empty()) {
            slot = Field{Field::Kind::Text, std::string(TrimView(token))};
        }
    }
    return std::string(work);
}

std::string DoubleApostrophes(std::string& text) {
    std::size_t p = text.find('\'');
    while (p != std::string::npos) {
        text.insert(p + 1, 1, '\'');
        // Steps over the pair just made; searching from p + 1 would find the inserted apostrophe
        // and never end.
        p = text.find('\'', p + 2);
    }
    return text;
}

}  // namespace NetworkDataExIm
}  // namespace tq::exchange
