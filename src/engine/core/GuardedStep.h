// One step of the engine's start-up, load or run, guarded as every step is:
// an exception ends the step with "Unknown exception in <activity>." (and the
// exception's own text on the next line), except that a value of the case the
// engine cannot use is logged as its own one error line. Returns 0 when the
// step returned 0, else 1.
#pragma once

#include <exception>
#include <string>

#include "common/Log.h"
#include "engine/core/CaseValueError.h"

template <class Step>
int GuardedStep(const char* activity, Step step) {
    try {
        return step() != 0 ? 1 : 0;
    } catch (const CaseValueError& error) {
        LogError(error.what());
        return 1;
    } catch (const std::exception& error) {
        LogError(std::string("Unknown exception in ") + activity + ".");
        LogError(error.what());
        return 1;
    } catch (...) {
        LogError(std::string("Unknown exception in ") + activity + ".");
        return 1;
    }
}
