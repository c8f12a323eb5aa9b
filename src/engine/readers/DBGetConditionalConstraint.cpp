// Conditional constraints: the rows of the user-defined IF ... THEN
// constraints with the elements they name resolved, grouped by name.
#include <optional>
#include <string>
#include <unordered_map>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/readers/ConstraintLookups.h"

namespace {

// Resolves a term's element; false when it names nothing that was loaded.
bool Resolve(const ElementNameLookup& elements, ConditionalConstraintTerm& term) {
    const std::string& type = term.m_elementType;
    const std::string& name = term.m_elementName;
    if (type == "GENERATOR") {
        // The index means something only together with the unit kind, so the two are stored as a
        // pair.
        const UnitRef unit = elements.Units().FindInLastKind(name);
        if (unit.m_index < 0) return false;
        term.m_elementIndex = unit.m_index;
        term.m_unitType = unit.m_kind;
        return true;
    }
    int position = -1;
    // SIMULATION refers to the run as a whole and has no name to look up, so it resolves to 0. An
    // unknown type leaves -1 and fails just like an unknown name.
    if (type == "AREA") position = elements.FindLoadArea(name);
    else if (type == "INTERFACE") position = elements.FindInterface(name);
    else if (type == "NOMOGRAM") position = elements.FindNomogram(name);
    else if (type == "BRANCH") position = elements.FindBranch(name);
    else if (type == "SIMULATION") position = 0;
    if (position < 0) return false;
    term.m_elementIndex = position;
    return true;
}

}  // namespace

// Reads the terms into a map by constraint name, then derives each constraint's list of equation
// IDs from the stored terms. The elements the terms refer to must be loaded first, because one
// unresolved name ends the load with 1.
int DBReader::GetConditionalConstraint(TQData* data) {
    EngineRecordset rs(Database());
    rs.Open(std::string("SELECT * ") + "FROM ConditionalConstraint " +
            "Order By Name, IFTHEN, EquationID, ElementType, ElementAttribute, ElementName");
    std::optional<ElementNameLookup> elements;  // indexed at the first row
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (!elements) elements.emplace(*data);
        const std::string name = rs.GetFieldValue("Name").AsText();
        ConditionalConstraintTerm term;
        term.m_ifThen = rs.GetFieldValue("IFTHEN").AsText();
        term.m_equationID = rs.GetFieldValue("EquationID").AsText();
        term.m_elementType = rs.GetFieldValue("ElementType").AsText();
        term.m_elementAttribute = rs.GetFieldValue("ElementAttribute").AsText();
        term.m_elementName = rs.GetFieldValue("ElementName").AsText();
        term.m_coefficient = rs.GetNumber("Coefficient");
        // A right-hand side is a plain number without an element, so it skips the lookup. Other
        // terms must resolve, as a constraint short of one term would state a different condition.
        if (term.m_elementType != "RIGHT HAND SIDE" && !Resolve(*elements, term)) {
            LogQuiet("An element in condition constraint can not be found: " + term.m_elementName);
            rs.Close();
            return 1;
        }
        // Appending keeps the query's order within each constraint.
        data->m_conditionalConstraints[name].push_back(std::move(term));
    }
    rs.Close();
    for (const auto& [name, terms] : data->m_conditionalConstraints) {
        // The list holds distinct IDs in order of first appearance, from IF and SUM terms alone.
        // Terms IF 1, IF 1, IF 2 and THEN 3 give the IDs 1 and 2.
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
