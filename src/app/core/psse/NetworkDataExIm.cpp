// The free-format record tokenizer.
#include "app/core/psse/NetworkDataExIm.h"

namespace tq::exchange {

std::string Field::Text() const {
    switch (kind) {
    case Kind::Text: return text;
    case Kind::Zero: return "0";
    case Kind::Empty: break;
    }
    return {};
}

Field& FieldSet::operator[](int k) {
    if (k < 0) k = 0;
    if (static_cast<std::size_t>(k) >= m_slots.size()) m_slots.resize(static_cast<std::size_t>(k) + 1);
    return m_slots[static_cast<std::size_t>(k)];
}

const Field& FieldSet::operator[](int k) const {
    static const Field empty;
    if (k < 0 || static_cast<std::size_t>(k) >= m_slots.size()) return empty;
    return m_slots[static_cast<std::size_t>(k)];
}

void FieldSet::Clear() {
    for (Field& f : m_slots) f = Field{};
}

namespace NetworkDataExIm {

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

void GetNextToken(std::string& text, std::string& token, std::string& rest) {
    text = Trim(text);
    if (text.empty()) {
        token.clear();
        rest.clear();
        return;
    }
    const char first = text[0];
    if (first == ',') {
        token.clear();
        rest = Trim(text.substr(1));
        return;
    }
    if (first == '\'' || first == '"') {
        const std::size_t close = text.find(first, 1);
        if (close != std::string::npos) {
            token = text.substr(1, close - 1);
            std::string after = Trim(text.substr(close + 1));
            if (!after.empty() && after[0] == ',') after.erase(0, 1);
            rest = std::move(after);
            return;
        }
    }
    const std::size_t end = text.find_first_of(", ");
    if (end == std::string::npos) {
        token = text;
        rest.clear();
        return;
    }
    token = text.substr(0, end);
    std::string after = Trim(text.substr(end + 1));
    if (text[end] == ' ' && !after.empty() && after[0] == ',') after = Trim(after.substr(1));
    rest = std::move(after);
}

std::string ParseRecordFields(const std::string& record, FieldSet& fields, int count, int stringField) {
    std::string work = Trim(record);
    std::string token;
    std::string rest;
    for (int k = 1; k <= count; ++k) {
        if (work.empty()) return {};
        GetNextToken(work, token, rest);
        work.swap(rest);
        Field& slot = fields[k];
        if (stringField != 0) {
            if (k == stringField) {
                if (!token.empty()) slot = Field{Field::Kind::Text, token};
            } else if (!token.empty() && token != "\t") {
                slot = Field{Field::Kind::Text, Trim(token)};
            } else {
                slot = Field{Field::Kind::Zero, {}};
            }
        } else if (!token.empty()) {
            slot = Field{Field::Kind::Text, Trim(token)};
        }
    }
    return work;
}

std::string DoubleApostrophes(std::string& text) {
    std::size_t p = text.find('\'');
    while (p != std::string::npos) {
        text.insert(p + 1, 1, '\'');
        p = text.find('\'', p + 2);
    }
    return text;
}

}  // namespace NetworkDataExIm
}  // namespace tq::exchange
