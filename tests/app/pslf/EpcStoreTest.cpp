// The EPC record store: header lines, joined records, key columns and groups.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/psse/ExchangeCase.h"
#include "app/psse/ExchangeFuzz.h"
#include "common/db/Connection.h"

using namespace tq::exchange;

namespace {

const char* kHeader = "title\nIt's a test\n!\ncomments\nnone\n!\nsolution parameters\nsbase 100.0\n!\n";

std::string Zeros(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += " 0";
    return t;
}

// Transformer record: from, to, ckt, star bus (field 16), third bus (field 19).
std::string Xfmr(int from, int to, int star, int third) {
    return std::to_string(from) + " \"A\" 100 " + std::to_string(to) + " \"B\" 100 \"1 \" \"\" : 1 0 " +
           std::to_string(star) + " \"S\" 0 0 " + std::to_string(star) + " \"S\" 0 " + std::to_string(third) + " \"C\" 0" +
           Zeros(70) + "\n";
}

void Store(ExchangeCase& c, const std::string& text, const std::string& name = "ref.epc") {
    ImportPSLF_Old store(c.context);
    store.SavePSLFEpcRecords(c.Write(name, text), "16");
    EXPECT_FALSE(store.Failed()) << store.ErrorMessage();
}

}  // namespace

TEST(EpcStore, HeaderRecordsAndGroups) {
    ExchangeCase c;
    // Branches 100-900, 200-900 (not 300-900) exist in the case.
    c.Db().Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT) VALUES (1, 100, 900, '1'), (2, 200, 900, '1')");
    const std::string text = std::string(kHeader) +
                             "bus data [2]\n101 \"A\" 138 : 1 /\n 0 1\n102 \"B'S\" 138 : 1 0 1\n"
                             "transformer data [5]\n" +
                             Xfmr(1, 2, 0, 0) + Xfmr(3, 4, 0, 0) + Xfmr(5, 6, 0, 0) + Xfmr(7, 8, 0, 0) +
                             Xfmr(100, 200, 900, 300) +
                             "shunt data [1]\n1 2 3\nqtable data [1]\nq\nmystery data [1]\nm\n"
                             "interface branch data [1]\nib\ndc bus data [1]\ndb\nend\nignored\n";
    Store(c, text);
    EXPECT_EQ(c.Rows("SELECT RowNumber, Value FROM EPC_GenInfo ORDER BY RowNumber"),
              "1|title\n2|It s a test\n3|!\n4|comments\n5|none\n6|!\n7|solution parameters\n8|sbase 100.0\n9|!\n");
    EXPECT_EQ(c.Rows("SELECT BusID, Record FROM EPC_Bus ORDER BY BusID"),
              "101|101 \"A\" 138 : 1   0 1\n102|102 \"B S\" 138 : 1 0 1\n");
    EXPECT_EQ(c.Rows("SELECT BrName, WindingID FROM EPC_Transformer WHERE XfrmID = 5 ORDER BY WindingID"),
              "100_900_1|1\n200_900_1|2\n|3\n");
    EXPECT_EQ(c.Count("EPC_Transformer", "WindingID = 0"), 4);
    EXPECT_EQ(c.Rows("SELECT RecordGroup, Record FROM EPC_Others ORDER BY rowid"),
              "shunt|1 2 3\nqtable|q\n|m\ninterface branch|ib\ndc bus|db\n");
    // A second store keeps only its own file.
    Store(c, std::string(kHeader) + "bus data [1]\n7 \"X\" 1 : 1\nend\n", "second.epc");
    EXPECT_EQ(c.Count("EPC_Bus"), 1);
    EXPECT_EQ(c.Count("EPC_Transformer"), 0);
    EXPECT_EQ(c.Count("EPC_Others"), 0);
}

TEST(EpcStore, GeneratorsLoadsAndBranches) {
    ExchangeCase c;
    c.Db().Execute("INSERT INTO Generator (GeneratorKey, BusID, GeneratorID, GeneratorName) VALUES "
                   "(1, 10, '1', 'G10A'), (2, 10, '2', 'G10B'), (3, 20, '1', 'G20')");
    const std::string text = std::string(kHeader) +
                             "generator data [3]\n10 \"A\" 1 \"2\" \"\" 0 1 :\n10 \"A\" 1 \"9\" \"\" 0 1 :\n"
                             "30 \"C\" 1 \"1\" \"\" 0 1 :\n"
                             "load data [2]\n10 \"A\" 1 \"L1\" : 1\n11 \"A\" 1 \"L'\" : 1\n"
                             "branch data [2]\n-10 \"A\" 1 20 \"B\" 1 \"2 \" 3 : 1\n"
                             "10 \"A\" 1 21 \"B\" 1 \"2'\" 1 : 1\nend\n";
    Store(c, text);
    EXPECT_EQ(c.Rows("SELECT Name, GeneratorID, BusID FROM EPC_Generator ORDER BY rowid"), "G10B|2|10\nG10A|9|10\n|1|30\n");
    // Identifiers keep an apostrophe (the export finds the case's load and
    // branch by them); only the record text has it blanked.
    EXPECT_EQ(c.Rows("SELECT BusID, LoadID, Record FROM EPC_Load ORDER BY rowid"),
              "10|L1|10 \"A\" 1 \"L1\" : 1\n11|L'|11 \"A\" 1 \"L \" : 1\n");
    EXPECT_EQ(c.Rows("SELECT FromBus, ToBus, CKT, Section FROM EPC_Branch ORDER BY rowid"), "-10|20|2|3\n10|21|2'|1\n");
}

// Every 100th record of a section is counted on the status panel, a
// transformer record without a star bus field (not stored) among them.
TEST(EpcStore, EveryHundredthRecordIsCountedStoredOrNot) {
    ExchangeCase c;
    std::string records;
    for (int i = 0; i < 99; ++i) records += Xfmr(1, 2, 0, 0);
    records += "3 \"A\" 100 4 \"B\" 100 \"1 \" \"\" : 1 0\n";  // ends before field 16
    Store(c, std::string(kHeader) + "transformer data [100]\n" + records + "end\n");
    EXPECT_EQ(c.Count("EPC_Transformer"), 99);
    const auto& s = c.host.statuses;
    EXPECT_NE(std::find(s.begin(), s.end(), "Importing transformer data... 100"), s.end());
}

TEST(EpcStore, ErrorsEndTheStoreOnce) {
    // A failed header or section line stores nothing; a section cut short by
    // the end of the file keeps the records before the break, shows the
    // error alone and leaves the log empty.
    struct Case {
        std::string text;
        bool failed;
        int buses;
        int headerLines;
        std::size_t messages;
    } cases[] = {{"title\nno end of the header\n", true, 0, 0, 1},
                 {std::string(kHeader) + "bus data [3]\n1 \"A\" 1 : 1\n", false, 1, 9, 1},  // section cut short
                 {std::string(kHeader) + "bus data [3]\n1 \"A\" 1 : 1\n2 \"B\" 1 : 1\nend\n", false, 3, 9, 0},  // "end" read as the third record
                 {std::string(kHeader) + "bus data [2\n", true, 0, 0, 1}};
    for (const Case& k : cases) {
        ExchangeCase c;
        ImportPSLF_Old store(c.context);
        store.SavePSLFEpcRecords(c.Write("ref.epc", k.text), "16");
        EXPECT_EQ(store.Failed(), k.failed) << k.text;
        EXPECT_EQ(c.Count("EPC_Bus"), k.buses) << k.text;
        EXPECT_EQ(c.Count("EPC_GenInfo"), k.headerLines) << k.text;
        ASSERT_EQ(c.host.messages.size(), k.messages) << k.text;
        if (!k.failed && k.messages > 0) {
            EXPECT_EQ(c.host.messages[0].find("Error"), std::string::npos) << c.host.messages[0];
            EXPECT_EQ(c.Read(kPslfLogName), "");
        }
    }
    // The backup copy's name is refused before the tables are emptied.
    ExchangeCase c;
    Store(c, std::string(kHeader) + "bus data [1]\n7 \"X\" 1 : 1\nend\n");
    ImportPSLF_Old store(c.context);
    store.SavePSLFEpcRecords(c.Write(kPslfBackupName, "x"), "16");
    EXPECT_TRUE(store.Failed());
    EXPECT_EQ(c.Count("EPC_Bus"), 1);
}

// A key longer than its column holds fails its record: the message tells
// the error alone, the record is not stored and the store goes on.
TEST(EpcStore, AKeyLongerThanItsColumnFailsItsRecordOnly) {
    ExchangeCase c;
    const std::string text = std::string(kHeader) +
                             "branch data [2]\n1 \"A\" 1 2 \"B\" 1 \"ABC\" 1 : 1\n1 \"A\" 1 2 \"B\" 1 \"AB\" 1 : 1\n"
                             "load data [2]\n10 \"A\" 1 \"L12\" : 1\n10 \"A\" 1 \"L1\" : 1\n"
                             "generator data [2]\n10 \"A\" 1 \"G2345678901\" \"\" 0 1 :\n10 \"A\" 1 \"G234567890\" \"\" 0 1 :\n"
                             "end\n";
    Store(c, text);
    EXPECT_EQ(c.Rows("SELECT CKT FROM EPC_Branch"), "AB\n");
    EXPECT_EQ(c.Rows("SELECT LoadID FROM EPC_Load"), "L1\n");
    EXPECT_EQ(c.Rows("SELECT GeneratorID FROM EPC_Generator"), "G234567890\n");
    ASSERT_EQ(c.host.messages.size(), 3u);
    for (const auto& m : c.host.messages) EXPECT_NE(m.find("is too small to accept"), std::string::npos) << m;
    // A header line longer than the 255 characters of its column stops the store.
    ExchangeCase h;
    ImportPSLF_Old store(h.context);
    store.SavePSLFEpcRecords(h.Write("ref.epc", "title\n" + std::string(256, 'x') + "\n!\n" +
                                                    "solution parameters\n!\nend\n"),
                             "16");
    EXPECT_TRUE(store.Failed());
    ASSERT_EQ(h.host.messages.size(), 1u);
    EXPECT_EQ(h.host.messages[0].rfind("Error Occured when importing ", 0), 0u) << h.host.messages[0];
}

TEST(EpcStore, MangledFilesEndNormally) {
    // Cut and damaged copies of a small reference file through the fuzz harness.
    const std::string good = std::string("\x01") + kHeader +
                             "bus data [2]\n101 \"A\" 138 : 1 /\n 0 1\n102 \"B\" 138 : 1 0 1\n"
                             "transformer data [1]\n" + Xfmr(100, 200, 900, 300) + "end\n";
    for (std::size_t cut = 1; cut < good.size(); cut += 7) {
        std::string bytes = good.substr(0, cut);
        EXPECT_NO_THROW(RunExchangeInput(ExchangeTarget::EpcStore, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         bytes.size()));
        bytes = good;
        bytes[cut] = bytes[cut] == '[' ? ']' : '[';
        EXPECT_NO_THROW(RunExchangeInput(ExchangeTarget::EpcStore, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         bytes.size()));
    }
}
