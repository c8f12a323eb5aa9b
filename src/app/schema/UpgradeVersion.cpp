/*
 * Keeps the last two version stamps of a case as text in its parameter rows. Both readers share
 * one helper that creates a missing row, and the recorder reads the current stamp before it
 * overwrites it. Errors caught here are shown to the user and not passed on, so callers of the
 * readers must expect -1.
 */
#include "app/schema/UpgradeVersion.h"

#include "app/prompt/Prompt.h"
#include "app/schema/ParameterCatalogue.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::schema::upgrade {

namespace {

long ReadVersionRow(UpgradeContext& ctx, long id, const char* name) {
    try {
        auto value = ParameterValue(ctx, id);
        if (value) return ParseWholeNumber(*value);
        AddParameter(ctx, id, name, "1", "");
        return 1;
    } catch (const std::exception& e) {
        ctx.Prompt().MessageBox("Error in recording previous version parameters. \r\n" +
                                    std::to_string(ErrorNumber(e)) + " " + ErrorDescription(e),
                                app::MsgButtons::OK, app::MsgIcon::Exclamation);
        return -1;
    }
}

}  // namespace

long ReadCurrentVersion(UpgradeContext& ctx) { return ReadVersionRow(ctx, kVersionParameterId, "Version"); }

long ReadPreviousVersion(UpgradeContext& ctx) {
    return ReadVersionRow(ctx, kPreviousVersionParameterId, "Previous Version");
}

// With 5 in the version row and a stamp of 6, the rows become 5 and 6. The next open with 6 writes
// once more, making both 6, and only the one after that finds nothing to change.
void RecordVersionStamp(UpgradeContext& ctx, long stamp) {
    const long current = ReadCurrentVersion(ctx);
    try {
        // Rows that already hold their values are not written again, so an
        // open that changes nothing leaves the file as it was.
        if (ParameterValue(ctx, kPreviousVersionParameterId) == std::to_string(current) &&
            ParameterValue(ctx, kVersionParameterId) == std::to_string(stamp))
            return;
        // One transaction covers both rows, so the previous version never moves without the new
        // stamp.
        db::Transaction tr(ctx.Db());
        const std::string text = std::to_string(current);
        if (ParameterExists(ctx, kPreviousVersionParameterId))
            SetParameterField(ctx, kPreviousVersionParameterId, "Value", text);
        else
            AddParameter(ctx, kPreviousVersionParameterId, "Previous Version", text, "");
        // No insert is needed here, as reading the current version above creates a missing row.
        if (ParameterExists(ctx, kVersionParameterId))
            SetParameterField(ctx, kVersionParameterId, "Value", std::to_string(stamp));
        tr.Commit();
    } catch (const std::exception& e) {
        ctx.Prompt().MessageBox("Error in updating version control parameters. \r\n" + std::to_string(ErrorNumber(e)) +
                                    " " + ErrorDescription(e),
                                app::MsgButtons::OK, app::MsgIcon::Exclamation);
    }
}

}  // namespace tq::schema::upgrade
