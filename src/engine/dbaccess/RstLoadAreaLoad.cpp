/*
 * Binds the four columns of LoadAreaLoad, keyed by load area and year, with both file entries
 * exchanged as plain text; nothing here opens the files.
 */
#include "engine/dbaccess/RstLoadAreaLoad.h"

RstLoadAreaLoad::RstLoadAreaLoad(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 4;
}

std::string RstLoadAreaLoad::GetDefaultSQL() const {
    return "[LoadAreaLoad]";
}

void RstLoadAreaLoad::DoFieldExchange(FieldExchange& fx) {
    fx.Long("LoadAreaID", m_LoadAreaID);
    fx.Int("Year", m_Year);
    fx.Text("SourceLoadFiles", m_SourceLoadFiles);
    fx.Text("LoadFile", m_LoadFile);
}
