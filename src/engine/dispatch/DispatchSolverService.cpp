/*
 * Forwards the opening of the dispatch context to HOLAXA and returns its result.
 */
#include "engine/dispatch/DispatchSolverService.h"

#include "engine/dispatch/DispatchLP.h"

int DispatchSolverService::OpenDispatchContext(TQData& data) { return HOLAXA(data); }
