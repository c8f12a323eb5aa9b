/*
 * Logs the named reader as unavailable and returns 1.
 */
#include "engine/dbaccess/ReaderPlaceholder.h"

#include <string>

#include "common/Log.h"

int ReaderNotAvailable(const char* reader) {
    LogError(std::string(reader) + " is not available in this build.");
    return 1;
}
