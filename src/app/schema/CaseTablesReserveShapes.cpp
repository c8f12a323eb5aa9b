// Ancillary-service requirement and reserve shape tables.
#include "app/schema/CaseTablesUnits.h"

namespace tq::schema::units {

std::vector<TableDef> ReserveShapeTables() {
    std::vector<TableDef> tables;
    tables.push_back(Table("AreaRegionReserveShape", 20160501,
        AutoNumber("ID"),
        Text("ShapeName", 50),
        Text("ShapeFile", 50)));
    // ShapeAdderID defaults to 1, the ID that ReserveShapeSeeds() gives to the "None" shape, so a
    // row that names no shape still refers to a seeded one. ShapeAdderFlag starts as No to match.
    tables.push_back(Table("AreaRegionAS", 20160501,
        Long("ID"),
        Long("Type").Def("1"),
        Long("ASType").Def("1"),
        YesNo("EnforceReserve").Def("0"),
        Single("BaseLoadPercent").Def("0.0"),
        Single("GenerationPercent").Def("0.0"),
        Single("MWReserve").Def("0.0"),
        YesNo("LargestOnLineUnit").Def("0"),
        Single("CapMultiplier").Def("0.0"),
        YesNo("ShapeAdderFlag").Def("0"),
        Single("ShapeAdderMultiplier").Def("0.0"),
        Long("ShapeAdderID").Def("1")));
    return tables;
}

// The ID is written out although the column is an AutoNumber, because the default of
// AreaRegionAS.ShapeAdderID relies on it being 1.
std::vector<SeedRows> ReserveShapeSeeds() {
    // The "None" shape; its file Shape_None.dat is written with every new case.
    return {{"AreaRegionReserveShape", {"ID", "ShapeName", "ShapeFile"}, {{"1", "None", "Shape_None.dat"}}}};
}

}  // namespace tq::schema::units
