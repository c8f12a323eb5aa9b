// A case folder for the report tests: a case database from the template
// with its network tables emptied, SimulationControl.txt, and reading a
// written .xlsx back (python3 with zipfile and xml.etree).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/db/Connection.h"

namespace tq::app::testing {

class ReportCase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    void Exec(const std::string& sql) { db.ExecuteScript(sql); }

    std::filesystem::path folder;
    db::Connection db;
};

// The cells of each sheet of an .xlsx: sheet name -> ("B5" -> text of the
// cell, numbers as written; "B5@font" -> "b", "i" or "bi" for a bold or
// italic cell). Sheets in workbook order.
using XlsxSheets = std::vector<std::pair<std::string, std::map<std::string, std::string>>>;
XlsxSheets ReadXlsx(const std::string& path);

}  // namespace tq::app::testing
