// A canonical text of a database, for comparing databases in tests and by
// hand: tables in name order, each with its columns in order (declared type,
// NOT NULL, default, key position, collation, AUTOINCREMENT), its indexes in
// name order and its rows sorted by their text. Equal databases give equal
// texts whatever order their rows were written in.
#pragma once

#include <string>

namespace tq::db {
class Connection;
}

namespace tq::schema {

// Throws db::DbError when the file cannot be opened or read.
std::string DumpDatabase(const std::string& path);
std::string DumpDatabase(const db::Connection& connection);

}  // namespace tq::schema
