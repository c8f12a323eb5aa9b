// The year's day-line files: an area load file (one year, no sections) and a
// shape or hydro curve file (optionally in year sections). Two lines per day,
// 365 or 366 days from 1 January; a file that ends early, or a line that is
// not a day line (no values from character 21, or in an area load file a
// month outside 1 to 12), fails with an error line naming the file (and the
// line). Day lines are read 999 characters at a time (a line end counts as
// one; a longer line goes on as the next day line), and the year sections of a
// shape or curve file are searched 99 characters at a time. The field width
// of a day line counts its line end where the read took one.
#pragma once

#include <array>
#include <string>
#include <vector>

// How an area's file values become its hourly loads: value x factor x
// profileScalar x monthFactors[month - 1] (in double, stored as float).
struct AreaLoadScaling {
    double factor = 1.0;
    double profileScalar = 1.0;
    std::array<double, 12> monthFactors{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

// Reads `days` days of the area load file `fileName` (relative to the case
// folder) into hourly[0 .. days x 24 - 1]; `peak` becomes the largest file
// value. 0, or 1 after the error line ("Can't open file: ", "EOF encountered
// reading load file data: ").
int ReadAreaLoadFile(const std::string& caseFolder, const std::string& fileName, int days,
                     const AreaLoadScaling& scaling, std::vector<float>& hourly, float& peak);

// What a profile file's year held.
struct YearProfile {
    std::string path;
    float peak = -9999.9f;   // largest value
    float energy = 0.0f;     // sum of the values
};

// Reads the section of `year` (else the latest earlier, else the earliest)
// of the shape or curve file `fileName` into values[0 .. days x 24 - 1].
// 0, or 1 after the error line ("Can't open file: ", "EOF encountered
// reading Shape file data: ").
int ReadProfileFileYear(const std::string& caseFolder, const std::string& fileName, int year, int days,
                        std::vector<double>& values, YearProfile& profile);
