// The hour and year writers of the result files.
#include "common/Log.h"
#include "engine/core/TQData.h"

int TQData::WriteHourlyOutput() {
    LogError("Writing hourly results is not available in this build.");
    return 1;
}

int TQData::WriteYearlySummaries() {
    LogError("Writing yearly summaries is not available in this build.");
    return 1;
}
