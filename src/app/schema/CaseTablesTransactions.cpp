// Scheduled transaction and wheeling charge tables.
#include "app/schema/CaseTablesUnits.h"

namespace tq::schema::units {

// A TransInternalP2P row names its two sides by group. For GenGroupID 4, the members are the
// TransInternalP2P_GenGroup rows with 4, one per generator, and the name is in
// TransInternalP2P_GenGroup_Def; load groups work the same way.
std::vector<TableDef> TransactionTables() {
    std::vector<TableDef> tables;
    // The 'N/A' default keeps its quotes inside the C++ string because Def() takes an SQL literal.
    tables.push_back(Table("TransMultiControlArea", 20031205,
        Long("TransID"),
        Text("TransName", 50),
        Text("Seller", 50),
        Text("Buyer", 50),
        Date("BeginDate"),
        Int("BeginHour"),
        Date("EndDate"),
        Int("EndHour"),
        Text("Comments", 250).Def("'N/A'"),
        Single("AmountMin"),
        Single("AmountMax"),
        Single("ContractPrice"),
        Single("WheelingCharge")));
    tables.push_back(Table("TransInternalP2P", 20031205,
        Long("TransID"),
        Text("TransName", 50),
        Int("TransType"),
        Long("GenGroupID"),
        Long("LoadGroupID"),
        Date("BeginDate"),
        Int("BeginHour"),
        Date("EndDate"),
        Int("EndHour"),
        Single("AmountMin"),
        Single("AmountMax"),
        Single("ContractPrice")));
    tables.push_back(Table("TransInternalP2P_GenGroup", 20031205,
        Long("GenGroupID"),
        Long("GeneratorKey")));
    tables.push_back(Table("TransInternalP2P_LoadGroup", 20031205,
        Long("LoadGroupID"),
        Long("BusID"),
        Text("LoadID", 2)));
    // The group name tables have a later stamp than the member tables, so a database between the
    // two stamps has groups but no names for them.
    tables.push_back(Table("TransInternalP2P_GenGroup_Def", 20041015,
        Long("GenGroupID"),
        Text("GenGroupName", 50)));
    tables.push_back(Table("TransInternalP2P_LoadGroup_Def", 20041015,
        Long("LoadGroupID"),
        Text("LoadGroupName", 50)));
    // Each direction has three tariffs; the second and third come with an MW column, the first has
    // none. IfExempt is the one flag here that starts as Yes (-1).
    tables.push_back(Table("WheelingCharge", 20160501,
        AutoNumber("ID"),
        Text("Name", 50),
        YesNo("Monitored").Def("0"),
        YesNo("IfExempt").Def("-1"),
        Single("ForwardTariff").Def("0.0"),
        Single("BackwardTariff").Def("0.0"),
        YesNo("Commitment").Def("0"),
        Single("ForwardMW2").Def("0.0"),
        Single("BackwardMW2").Def("0.0"),
        Single("ForwardTariff2").Def("0.0"),
        Single("BackwardTariff2").Def("0.0"),
        Single("ForwardMW3").Def("0.0"),
        Single("BackwardMW3").Def("0.0"),
        Single("ForwardTariff3").Def("0.0"),
        Single("BackwardTariff3").Def("0.0"),
        Text("Type", 50).Def("'Wheeling'"),
        YesNo("Dispatch").Def("0")));
    // ID repeats the number of a WheelingCharge row and may occur several times, so one charge can
    // cover several areas or regions.
    tables.push_back(Table("WheelingChargeDefinition", 20160501,
        Long("ID"),
        Long("Type"),
        Long("AreaRegionID")));
    tables.push_back(Table("WheelingExempt", 20160501,
        Long("ID"),
        Long("GeneratorKey"),
        Single("ExemptPercentage")));
    return tables;
}

}  // namespace tq::schema::units
