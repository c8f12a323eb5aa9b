/*
 * Checks the fixed-column text of EPC records, first as whole lines built from numbered fields and
 * then field by field, including how nulls and record types without a layout are handled.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/core/pslf/EpcRecordWriter.h"

using namespace tq::exchange;

TEST(EpcRecordWriter, BusRecordLayout) {
    ExportFields f;
    f.SetText(1, "101");
    f.SetText(2, "abc");
    f.SetDouble(3, 138);
    f.SetText(4, ":");
    f.SetText(5, "1");
    f.SetSingle(6, 1.05f);
    const EpcFieldCounts counts = EpcFieldCounts::ForVersion("16");
    const std::string line = FormatEpcRecord(f, "bus", counts);
    // rfind at position 0 tests the prefix only: 101 is right-aligned in 8 columns, abc is padded
    // to 12 inside its quotes.
    EXPECT_EQ(line.rfind("     101  \"abc         \"  138.00   :   1     1.05000  ", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - 2), "  ");
    // 20 fields, each followed by two blanks.
    ExportFields empty;
    // Unset fields keep their column width as blanks, numeric ones too, so later columns do not
    // shift.
    const std::string expected = std::string(6 + 2, ' ') + "\"" + std::string(32, ' ') + "\"  " +
                                 std::string(8 + 2 + 10 + 2 + 8 + 2 + 10 + 2 + 8 + 2, ' ');
    EXPECT_EQ(FormatEpcRecord(empty, "area", counts), expected);
    EXPECT_EQ(FormatEpcRecord(f, "unknown", counts), "");
}

TEST(EpcRecordWriter, FieldTypesAndNulls) {
    struct Case {
        std::string value;
        const char* type;
        int width, decimals;
        const char* text;
    } cases[] = {{"138", "float", 6, 2, "138.00"},   {"1.05", "float", 10, 5, "   1.05000"},
                 {"abc", "string", 12, 0, "\"abc         \""}, {"123", "int", 2, 0, "123"},
                 {"", "string", 3, 0, "\"   \""},     {"x", "other", 3, 0, ""}};
    // Width is a minimum: 123 in 2 columns stays whole. A type that is not float, string or int
    // gives no text.
    for (const Case& k : cases) EXPECT_EQ(FormatEpcField({k.value, false}, k.type, k.width, k.decimals), k.text);
    ExportFields f;
    f.SetNull(1);
    EXPECT_THROW(FormatEpcRecord(f, "bus", {}), std::runtime_error);
    // Clearing first leaves position 10 as the only null.
    f.Clear();
    f.SetNull(10);  // raw position of a branch record: written as nothing
    EXPECT_NO_THROW(FormatEpcRecord(f, "branch", {}));
    EXPECT_EQ(EpcFieldCounts::ForVersion("18").load, 26);
    EXPECT_EQ(EpcFieldCounts::ForVersion("17").load, 20);
}
