// Monte Carlo load uncertainty patterns of the load areas and the
// probabilities of the pattern names. Database errors reach the caller.
#include <string>
#include <unordered_map>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"

// Appends each pattern row to its load area, so the areas must be loaded first. An empty table is
// normal: it is logged and returns 0.
int DBReader::GetLoadAreaLoadPattern(TQData* data) {
    EngineRecordset patternSet(*m_database);
    patternSet.Open("SELECT * From LoadAreaLoadPattern");
    if (patternSet.IsEOF()) {
        LogInfo("No area load uncertainty pattern is found.");
        return 0;
    }
    // The first area of each name (names compare exactly).
    std::unordered_map<std::string, size_t> areaByName;
    // On a repeated name emplace keeps the earlier position, so later areas of that name receive
    // no patterns.
    for (size_t a = 0; a < data->LoadAreaV.size(); ++a) areaByName.emplace(data->LoadAreaV[a].m_loadAreaName, a);

    for (; !patternSet.IsEOF(); patternSet.MoveNext()) {
        const auto found = areaByName.find(patternSet.GetFieldValue("AreaName").AsText());
        // A pattern for an area that is not loaded is passed over without a log line.
        if (found == areaByName.end()) continue;
        LoadPattern pattern;
        // The columns count from 1 and the array from 0: m = 0 reads M1 and m = 11 reads M12.
        for (int m = 0; m < 12; ++m)
            pattern.m_monthlyMultipliers[static_cast<size_t>(m)] =
                static_cast<float>(patternSet.GetNumber("M" + std::to_string(m + 1)));
        pattern.m_patternName = patternSet.GetFieldValue("PatternName").AsText();
        data->LoadAreaV[found->second].m_loadPatterns.push_back(std::move(pattern));
    }
    return 0;
}

// Probabilities are kept in one list for the whole case, by pattern name. They are stored as read:
// neither their sum nor the existence of a pattern of that name is checked here.
int DBReader::GetLoadAreaLoadPatternProb(TQData* data) {
    EngineRecordset probabilitySet(*m_database);
    probabilitySet.Open("SELECT * From LoadAreaLoadPatternProb");
    if (probabilitySet.IsEOF()) {
        LogInfo("No area load uncertainty pattern probability is found.");
        return 0;
    }
    for (; !probabilitySet.IsEOF(); probabilitySet.MoveNext()) {
        LoadPatternProbability probability;
        probability.m_patternName = probabilitySet.GetFieldValue("PatternName").AsText();
        probability.m_probability = static_cast<float>(probabilitySet.GetNumber("Probability"));
        data->m_loadPatternProbabilities.push_back(std::move(probability));
    }
    return 0;
}
