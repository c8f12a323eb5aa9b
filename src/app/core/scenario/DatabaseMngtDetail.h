// Pieces the scenario engines share: quoting of names that come from the
// metadata, change-table reading, read-only attachment of a database.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/core/scenario/DatabaseMngt.h"
#include "common/db/Connection.h"

namespace tq::app::scenario_detail {

// "schema"."name": both from the schema declaration, the catalog or the metadata.
std::string Qualified(std::string_view schema, std::string_view name);
std::string Quote(std::string_view name);

// Attaches the database at path under alias and refuses, from then on, every
// statement of the connection that would change it.
void AttachReadOnly(db::Connection& connection, const std::string& path, const std::string& alias);
void Detach(db::Connection& connection, const std::string& alias) noexcept;

// AttachReadOnly for the life of the object.
class ReadOnlyAttachment {
public:
    ReadOnlyAttachment(db::Connection& connection, const std::string& path, const std::string& alias)
        : m_connection(connection), m_alias(alias) {
        AttachReadOnly(connection, path, alias);
    }
    ~ReadOnlyAttachment() { Detach(m_connection, m_alias); }
    ReadOnlyAttachment(const ReadOnlyAttachment&) = delete;
    ReadOnlyAttachment& operator=(const ReadOnlyAttachment&) = delete;

private:
    db::Connection& m_connection;
    std::string m_alias;
};

// True when schema holds a table of exactly that name.
bool HasTable(db::Connection& connection, std::string_view schema, std::string_view table);
// Column names of schema.table in their order.
std::vector<std::string> TableColumns(db::Connection& connection, std::string_view schema, std::string_view table);

// Every row of schema.table, in stored order.
std::vector<ChangeRow> ReadRows(db::Connection& connection, const std::string& sql, const db::Params& params = {});

// The application's staging table "<table>_Temp_CM" (TEMP) of the target
// connection, for the change table "<table>_" of the scenario attached as
// "scenario": for every change row's identity, the rows its look-up finds in
// the whole staging view, in the view's order.
void CreateStagingOfChanges(db::Connection& target, const std::string& table, const ColumnCompareInfo& cc);

// True when the text equals the other without regard to ASCII case.
bool SameName(std::string_view a, std::string_view b);

// A value as the logs show it ("" for Null).
std::string LogText(const db::Value& value);

}  // namespace tq::app::scenario_detail
