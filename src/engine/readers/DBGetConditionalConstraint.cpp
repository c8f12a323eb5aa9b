// Conditional constraints: the rows of the user-defined IF ... THEN
// constraints with the elements they name resolved, grouped by name.
#include <string>
#include <unordered_map>

#include "common/Log.h"
#include "common/SplitString.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/readers/ConstraintLookups.h"

namespace {

// "BRANCH" names: FromBus_ToBus_CKT, exact.
int FindBranchByName(const TQData& data, const std::string& name) {
    std::vector<std::string> pieces;
    SplitString(pieces, name, "_");
    if (pieces.size() < 3) return -1;
    int fromBus = 0, toBus = 0;
    try {
        size_t used = 0;
        fromBus = std::stoi(pieces[0], &used);
        if (used != pieces[0].size()) return -1;
        toBus = std::stoi(pieces[1], &used);
        if (used != pieces[1].size()) return -1;
    } catch (const std::exception&) {
        return -1;   // not a number: names no branch
    }
    for (size_t b = 0; b < data.BranchV.size(); ++b) {
        const Branch& branch = data.BranchV[b];
        if (branch.FromBus == fromBus && branch.ToBus == toBus && branch.CKT == pieces[2]) return static_cast<int>(b);
    }
    return -1;
}

// Resolves a term's element; false when it names nothing that was loaded.
bool Resolve(const TQData& data, ConditionalConstraintTerm& term) {
    const std::string& type = term.m_elementType;
    const std::string& name = term.m_elementName;
    if (type == "GENERATOR") {
        bool found = false;
        for (int kind : {1, 2, 3, 4, 5, 6, 8}) {
            const int position = UnitPositionByName(data, kind, name);
            if (position >= 0) {
                term.m_elementIndex = position;
                term.m_unitType = kind;
                found = true;
            }
        }
        return found;
    }
    int position = -1;
    if (type == "AREA") {
        for (int a = 0; a < LoadAreaCount(data) && position < 0; ++a)
            if (LoadAreaNameAt(data, a) == name) position = a;
    } else if (type == "INTERFACE") {
        for (size_t i = 0; i < data.InterfaceV.size() && position < 0; ++i)
            if (data.InterfaceV[i].m_interfaceName == name) position = static_cast<int>(i);
    } else if (type == "NOMOGRAM") {
        for (size_t i = 0; i < data.NomogramV.size() && position < 0; ++i)
            if (data.NomogramV[i].m_name == name) position = static_cast<int>(i);
    } else if (type == "BRANCH") {
        position = FindBranchByName(data, name);
    } else if (type == "SIMULATION") {
        position = 0;
    } else {
        return false;
    }
    if (position < 0) return false;
    term.m_elementIndex = position;
    return true;
}

}  // namespace

int DBReader::GetConditionalConstraint(TQData* data) {
    EngineRecordset rs(Database());
    rs.Open(std::string("SELECT * ") + "FROM ConditionalConstraint " +
            "Order By Name, IFTHEN, EquationID, ElementType, ElementAttribute, ElementName");
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string name = rs.GetFieldValue("Name").AsText();
        ConditionalConstraintTerm term;
        term.m_ifThen = rs.GetFieldValue("IFTHEN").AsText();
        term.m_equationID = rs.GetFieldValue("EquationID").AsText();
        term.m_elementType = rs.GetFieldValue("ElementType").AsText();
        term.m_elementAttribute = rs.GetFieldValue("ElementAttribute").AsText();
        term.m_elementName = rs.GetFieldValue("ElementName").AsText();
        term.m_coefficient = rs.GetFieldValue("Coefficient").AsDouble();
        if (term.m_elementType != "RIGHT HAND SIDE" && !Resolve(*data, term)) {
            LogQuiet("An element in condition constraint can not be found: " + term.m_elementName);
            rs.Close();
            return 1;
        }
        data->m_conditionalConstraints[name].push_back(std::move(term));
    }
    rs.Close();
    for (const auto& [name, terms] : data->m_conditionalConstraints) {
        std::vector<std::string>& ids = data->m_conditionalEquationIDs[name];
        for (const ConditionalConstraintTerm& term : terms) {
            if (term.m_ifThen != "IF" && term.m_ifThen != "SUM") continue;
            bool known = false;
            for (const std::string& id : ids) known = known || id == term.m_equationID;
            if (!known) ids.push_back(term.m_equationID);
        }
    }
    return 0;
}
