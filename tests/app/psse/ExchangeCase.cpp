/*
 * Backs the exchange tests with a case in a temporary folder: files go in and come out by name
 * through the builder's file store, and the tables are queried through the same database
 * connection the context was given. The two free functions locate shared RAW data and split report
 * text.
 */
#include "app/psse/ExchangeCase.h"

#include <filesystem>
#include <sstream>

#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace {
// Keeps a lone "/", since the loop stops at one character: "/tmp/x//" becomes "/tmp/x".
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}
}  // namespace

// The context is declared last in the class, so builder and host already exist when it is made
// from them.
ExchangeCase::ExchangeCase() : context{builder.Db(), WithoutTrailingSlash(builder.Folder()), host} {}

std::string ExchangeCase::Write(const std::string& name, const std::string& text) {
    builder.Files().Write(name, text);
    return builder.Files().File(name);
}

std::string ExchangeCase::Read(const std::string& name) const {
    // A missing file and an empty one both read as "".
    return builder.Files().Exists(name) ? builder.Files().Read(name) : std::string();
}

tq::db::Value ExchangeCase::Scalar(const std::string& sql, const tq::db::Params& params) {
    return Db().Scalar(sql, params);
}

long long ExchangeCase::Count(const std::string& table, const std::string& where) {
    return Db().Scalar("SELECT COUNT(*) FROM " + table + (where.empty() ? "" : " WHERE " + where)).AsInt64();
}

std::string ExchangeCase::Rows(const std::string& sql) {
    tq::db::Statement st = Db().Prepare(sql);
    std::string out;
    while (st.Step()) {
        for (int c = 0; c < st.ColumnCount(); ++c) {
            if (c > 0) out += '|';
            out += st.IsNull(c) ? "NULL" : st.GetValue(c).AsText();
        }
        out += '\n';
    }
    return out;
}

std::string SharedRawFile(const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::path(TQ_SHARED_DATA_DIR) / "rts-gmlc" / "FormattedData" / "PSSE" / name;
    return std::filesystem::exists(path) ? path.string() : std::string();
}

std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // getline leaves the CR of a CR LF end: "a\r\n" gives "a".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}
