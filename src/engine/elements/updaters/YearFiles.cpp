#include "engine/elements/updaters/YearFiles.h"

#include <algorithm>
#include <cstddef>

#include "common/Log.h"
#include "common/CaseFiles.h"
#include "engine/dbaccess/LoadFileReader.h"

namespace {

// Characters one read takes at most (a line end counts as one) while the year
// sections are searched; day lines are read kShapeFileLineLimit at a time. A
// longer line goes on in the next read.
constexpr std::size_t kSectionScanLineLimit = 99;

bool OpenCaseFile(const std::string& caseFolder, const std::string& fileName, CaseTextFile& file, std::string& path) {
    std::string error;
    if (!ResolveCaseFile(caseFolder, fileName, path, error)) {
        LogError(error);
        return false;
    }
    if (!file.Open(path)) {
        LogError("Can't open file: " + path);
        return false;
    }
    return true;
}

enum class DayLine { Read, End, Bad };

// The next day line of `file`: its month and twelve values. A section line
// ends the data as the end of the file does. The month is checked only where
// it is used (`sections` false: an area load file, whose month picks the
// monthly factor); a shape or curve line is read whatever its month field.
DayLine ReadDayLine(CaseTextFile& file, bool sections, int& month, float values[kValuesPerLoadLine]) {
    std::string line;
    if (!file.ReadLine(line)) return DayLine::End;
    if (sections && line.find('*') != std::string::npos) return DayLine::End;
    month = LoadLineMonth(line);
    const bool badMonth = !sections && (month < 1 || month > 12);
    if (badMonth || !ParseLoadLineValues(line, values, file.LastLineEnded())) {
        LogError("Line " + std::to_string(file.LineNumber()) + " of file " + file.Path() +
                 (sections ? " is not a day line (values from character 21)."
                           : " is not a day line (a month 1 to 12 in characters 1-2 and values from character 21)."));
        return DayLine::Bad;
    }
    return DayLine::Read;
}

}  // namespace

int ReadAreaLoadFile(const std::string& caseFolder, const std::string& fileName, int days,
                     const AreaLoadScaling& scaling, std::vector<float>& hourly, float& peak) {
    CaseTextFile file;
    std::string path;
    if (!OpenCaseFile(caseFolder, fileName, file, path)) return 1;
    file.SetLineLimit(kShapeFileLineLimit);
    if (hourly.size() < static_cast<std::size_t>(kHoursInLeapYear)) hourly.resize(kHoursInLeapYear, 0.0f);
    peak = 0.0f;
    std::size_t slot = 0;
    float values[kValuesPerLoadLine];
    for (int n = 0; n < days * 2; ++n) {
        int month = 0;
        const DayLine result = ReadDayLine(file, false, month, values);
        if (result == DayLine::End) {
            LogError("EOF encountered reading load file data: " + path);
            return 1;
        }
        if (result == DayLine::Bad) return 1;
        const double monthFactor = scaling.monthFactors[static_cast<std::size_t>(month - 1)];
        for (float x : values) {
            peak = std::max(peak, x);
            hourly[slot++] = static_cast<float>(x * scaling.factor * scaling.profileScalar * monthFactor);
        }
    }
    return 0;
}

int ReadProfileFileYear(const std::string& caseFolder, const std::string& fileName, int year, int days,
                        std::vector<double>& values, YearProfile& profile) {
    CaseTextFile file;
    if (!OpenCaseFile(caseFolder, fileName, file, profile.path)) return 1;
    std::string error;
    file.SetLineLimit(kSectionScanLineLimit);
    if (!SeekYearSection(file, year, error)) {
        LogError(error);
        return 1;
    }
    file.SetLineLimit(kShapeFileLineLimit);
    if (values.size() < static_cast<std::size_t>(kHoursInLeapYear)) values.resize(kHoursInLeapYear, 0.0);
    profile.peak = -9999.9f;
    profile.energy = 0.0f;
    std::size_t slot = 0;
    float lineValues[kValuesPerLoadLine];
    for (int n = 0; n < days * 2; ++n) {
        int month = 0;
        const DayLine result = ReadDayLine(file, true, month, lineValues);
        if (result == DayLine::End) {
            LogError("EOF encountered reading Shape file data: " + profile.path);
            return 1;
        }
        if (result == DayLine::Bad) return 1;
        for (float x : lineValues) {
            values[slot++] = x;
            profile.peak = std::max(profile.peak, x);
            profile.energy += x;
        }
    }
    return 0;
}
