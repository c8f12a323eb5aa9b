// The version rows of a case: 9999 "Version" (the stamp recorded last) and
// 9998 "Previous Version" (what 9999 held before). Internal to the upgrade.
#pragma once

#include "app/schema/UpgradeContext.h"

namespace tq::schema::upgrade {

// The row's value as a whole number; a missing row is created with "1" and
// gives 1. On any error the reader's message is shown and -1 returned.
long ReadCurrentVersion(UpgradeContext& ctx);
long ReadPreviousVersion(UpgradeContext& ctx);

// Moves the value of 9999 into 9998 and writes stamp into 9999. Failures are
// shown in the recorder's message and do not end the upgrade.
void RecordVersionStamp(UpgradeContext& ctx, long stamp);

}  // namespace tq::schema::upgrade
