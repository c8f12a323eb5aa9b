// tqschema: creates the template databases and prints a canonical text of any
// database. Used by the tests and by the build, which places the templates in
// the install folder.
//
//   tqschema create-case <folder>     writes "TQ Case Template.mdb" and Shape_None.dat
//   tqschema create-system <file>     writes a system database ("TQ System.mdb")
//   tqschema create-project <file>    writes a project database ("TQ Project.mdb")
//   tqschema dump <database>          prints tables, columns and sorted rows
//   tqschema single-columns           prints "<table>.<column>", one a line, for
//                                     every single-precision column of a case
//   tqschema upgrade <database> [<data folder> [<project folder>]]
//                                     brings a case database to the current layout;
//                                     the data folder holds the system database,
//                                     the project folder the scenario files;
//                                     refused (exit 1, naming the holder) while a
//                                     study or another program holds the case
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "app/schema/CaseSchema.h"
#include "app/schema/DatabaseDump.h"
#include "app/schema/TemplateDatabases.h"
#include "app/schema/UpdateCaseDatabase.h"
#include "common/CaseLock.h"

namespace {

int Usage() {
    std::cerr << "usage: tqschema create-case <folder> | create-system <file> | create-project <file> | dump <database> | "
                 "single-columns | upgrade <database> [<data folder> [<project folder>]]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "single-columns") {
        for (const tq::schema::TableDef& table : tq::schema::CaseTables())
            for (const tq::schema::ColumnDef& column : table.columns)
                if (column.type == tq::schema::FieldType::Single) std::cout << table.name << "." << column.name << "\n";
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    if (argc < 3 || argc > 5 || (argc > 3 && std::string(argv[1]) != "upgrade")) return Usage();
    const std::string command = argv[1];
    const std::string target = argv[2];
    try {
        if (command == "create-case") {
            tq::schema::CreateCaseDatabase(target);
        } else if (command == "create-system") {
            tq::schema::CreateSystemDatabase(target);
        } else if (command == "create-project") {
            tq::schema::CreateProjectDatabase(target);
        } else if (command == "dump") {
            std::cout << tq::schema::DumpDatabase(target);
            std::cout.flush();
            if (!std::cout) {
                std::cerr << "tqschema: cannot write the dump\n";
                return 1;
            }
        } else if (command == "upgrade") {
            // Never under a running study or another program changing the case.
            CaseHold hold;
            std::string refusal;
            if (!hold.TakeIfThere(target, "tqschema upgrade", "tqschema upgrade", refusal)) {
                std::cerr << refusal << "\n";
                return 1;
            }
            tq::schema::UpgradeFolders folders;
            if (argc > 3) folders.dataFolder = argv[3];
            if (argc > 4) folders.projectFolder = argv[4];
            const auto result = tq::schema::UpgradeCaseFile(target, 2, folders, true);
            for (const auto& message : result.messages) std::cerr << message << "\n";
            if (result.outcome != tq::schema::UpgradeOutcome::Completed) {
                std::cerr << "tqschema: " << tq::schema::UpgradeOutcomeText(result.outcome) << "\n";
                return 1;
            }
        } else {
            return Usage();
        }
    } catch (const std::exception& e) {
        std::cerr << "tqschema: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
