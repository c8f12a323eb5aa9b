/*
 * Builds fixed-width load text for the tests, sets a study of whole years on a template case, and
 * opens the reader on its database after closing the writer.
 */
#include "SystemFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/CalendarDate.h"

std::string LineHead(int month) {
    // Twenty columns and the terminating null: month 7 gives "07" and 18 blanks.
    char head[21];
    std::snprintf(head, sizeof head, "%02d%-18s", month, "");
    return head;
}

std::string NarrowYearLines(int days, int base, const std::string& lineEnd) {
    std::string text;
    for (int n = 0; n < days * 2; ++n) {
        text += LineHead(1);
        char field[16];
        for (int k = 0; k < 12; ++k) {
            std::snprintf(field, sizeof field, "%5d", base + n);
            text += field;
        }
        text += lineEnd;
    }
    return text;
}

SystemFixture::SystemFixture() : CaseBuilder(CaseLayout::Template) {}

void SystemFixture::SetStudy(int startYear, int endYear) {
    Data().TQControl.m_startDate = CalendarDate(startYear, 1, 1);
    Data().TQControl.m_endDate = CalendarDate(endYear, 12, 31);
}

void SystemFixture::OpenReader() {
    Close();
    Data().TQControl.m_databasePath = DatabasePath();
    ASSERT_EQ(m_reader.OpenDatabase(&Data()), 0);
}
