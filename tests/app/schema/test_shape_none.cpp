/*
 * Checks the all-zero shape file that WriteShapeNoneFile puts into a folder: its exact byte
 * layout, the replacement of an older file, and the error for a missing folder. Each test works in
 * a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TestFiles.h"
#include "app/schema/ShapeNoneFile.h"

namespace fs = std::filesystem;

namespace {

class ShapeNoneFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder name, so tests running at the same time do not
        // share one. Removing it first clears what an aborted run left.
        dir_ = fs::temp_directory_path() /
               ("tq_shape_none_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Read() const { return ReadWholeFile(dir_ / "Shape_None.dat"); }
    fs::path dir_;
};

}  // namespace

TEST_F(ShapeNoneFileTest, HasTheEeiLayoutOfTheLeapYear2008) {
    tq::schema::WriteShapeNoneFile(dir_.string());
    const std::string text = Read();
    // 366 days with two lines each give 732 lines, and 80 characters plus CR and LF make 82 bytes:
    // 732 * 82 = 60024.
    ASSERT_EQ(text.size(), 60024u);
    const std::string zeros(60, '0');
    const std::string blanks(13, ' ');
    std::size_t lines = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += 82, ++lines) {
        const std::string line = text.substr(pos, 80);
        ASSERT_EQ(text.substr(pos + 80, 2), "\r\n") << "line " << lines + 1;
        EXPECT_EQ(line.substr(4, 2), "08");
        // Even indexes are the first half of a day and odd ones the second, so index 731 is the
        // second line of 31 December.
        EXPECT_EQ(line[6], lines % 2 == 0 ? '1' : '2');
        EXPECT_EQ(line.substr(7, 13), blanks);
        EXPECT_EQ(line.substr(20), zeros);
    }
    EXPECT_EQ(lines, 732u);
    EXPECT_EQ(text.substr(0, 80), "0101081" + blanks + zeros);
    EXPECT_EQ(text.substr(731 * 82, 7), "1231082");
    EXPECT_NE(text.find("0229081"), std::string::npos);  // 29 February
    EXPECT_EQ(text.find("0230081"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "Shape_None.dat.tmp"));
}

TEST_F(ShapeNoneFileTest, ReplacesAnExistingFile) {
    std::ofstream(dir_ / "Shape_None.dat") << "old";
    tq::schema::WriteShapeNoneFile(dir_.string());
    EXPECT_EQ(Read().size(), 60024u);
}

TEST_F(ShapeNoneFileTest, MissingFolderIsAnErrorNamingTheFile) {
    const fs::path missing = dir_ / "no such folder";
    try {
        tq::schema::WriteShapeNoneFile(missing.string());
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Shape_None.dat"), std::string::npos) << e.what();
    }
}
