/*
 * Maps the dated windows of branches onto members, each window bounded by a date and hour pair at
 * either end.
 */
#include "engine/dbaccess/RstBranchMER.h"

RstBranchMER::RstBranchMER(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 6;
}

std::string RstBranchMER::GetDefaultSQL() const {
    // Filters on the branch's own Status but not on its end buses, so a row can name a branch that
    // RstBranch leaves out.
    return "SELECT BranchMER.BranchID, BranchMER.Mode, BranchMER.Date1, BranchMER.Hour1, BranchMER.Date2, BranchMER.Hour2 FROM BranchMER INNER JOIN Branch ON BranchMER.BranchID = Branch.BranchID WHERE Branch.Status <> 0";
}

void RstBranchMER::DoFieldExchange(FieldExchange& fx) {
    fx.Long("BranchID", m_BranchID);
    fx.Long("Mode", m_Mode);
    fx.Date("Date1", m_Date1);
    fx.Long("Hour1", m_Hour1);
    fx.Date("Date2", m_Date2);
    fx.Long("Hour2", m_Hour2);
}
