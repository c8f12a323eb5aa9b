// The emission data of one unit: fuel-based rates of its fuels (shown only),
// its unit-based emission curves per type, fuel and year, and its emission
// group memberships with their shares. The grids are the working state (cell
// texts); OK checks every row of both grids, then writes the memberships
// (shares normalised per emission type) and the curves in one transaction
// level; a refused row writes nothing.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

class UnitEmissionData {
public:
    struct FuelRateRow {
        std::string fuel, type;
        long long year = 0;
        float rate = 0;
    };
    // Cells: "Emission Type", "Fuel", "Year", "CostAdder", then Cap1, Rate1 ... Cap7, Rate7.
    struct CurveRow {
        std::string type, fuel, year = "0", costAdder = "0";
        std::array<std::string, 14> values;  // Cap1, Rate1, Cap2, Rate2, ...
        CurveRow() { values.fill("0"); }
    };
    struct GroupRow {
        std::string group = "None", type = "None", share = "0";
    };
    struct Group {
        long long id = 0, emissionId = 0;
        std::string name;
    };
    struct Type {
        long long id = 0;
        bool unitBased = false;
        std::string name;
    };

    static std::vector<std::string> CurveHeaders();
    static const char* Note() { return "- Year 0: Default value\r\n- Emission Unit: 1 -- lb/MWh, 2 -- lb/MMBtu"; }

    // setType 1: a thermal unit (fuels from Generator and FuelSwitch); 2: a
    // CAES unit (fuel from CAEStorage, no secondary fuel).
    UnitEmissionData(tq::db::Connection& db, Prompt& prompt, long long generatorKey, int setType);

    void Load();
    const std::string& UnitName() const { return m_unitName; }
    const std::vector<FuelRateRow>& FuelRates() const { return m_fuelRates; }
    std::vector<CurveRow>& Curves() { return m_curves; }
    std::vector<GroupRow>& GroupRows() { return m_groupRows; }
    const std::vector<Group>& Groups() const { return m_groups; }
    // "None" and every group name, for the group chooser.
    std::vector<std::string> GroupChoices() const;

    // The chooser's text goes into the row's group cell; its type cell gets
    // the group's emission type name ("None" for no group).
    void ChooseGroup(int row, const std::string& groupName);
    // "Add": a "None" row while fewer rows than groups.
    bool AddGroupRow();
    // "Delete": asks first.
    bool DeleteGroupRow(int row);
    // Checks and stores the group assignments, then checks and stores the
    // curves; false (after the message) keeps the dialog open.
    bool Ok();

private:
    std::string TypeName(long long id) const;
    std::string FuelText(int slot) const;
    bool CheckGroups(std::vector<double>& shares);
    bool CheckCurve(const CurveRow& row, int number, std::vector<double>& values);

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    long long m_key;
    int m_setType;
    std::string m_unitName;
    std::array<long long, 2> m_fuelIds{};
    std::array<std::string, 2> m_fuelNames;
    std::vector<Group> m_groups;
    std::vector<Type> m_types;
    std::vector<FuelRateRow> m_fuelRates;
    std::vector<CurveRow> m_curves;
    std::vector<GroupRow> m_groupRows;
};

}  // namespace tq::app
