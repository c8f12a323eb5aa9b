#include "app/core/csvx/NetworkKinds.h"

namespace tq::csvx {

void RegisterNetworkKinds(Catalogue& c) {
    RegisterBusKinds(c);
    RegisterBranchKinds(c);
    RegisterBranchScheduleKinds(c);
    RegisterBranchGroupKinds(c);
    RegisterAreaKinds(c);
}

void StopWithReexport(ImportSession& s, const std::exception& error, const std::vector<std::string>& record,
                      std::size_t logged, const std::string& words, const std::string& title,
                      const std::string& questionTitle) {
    std::string what = error.what();
    if (what.rfind(s.file.FileName() + " line ", 0) != 0) what = s.file.Where() + ", " + what;
    if (record.size() >= logged && logged > 0)
        s.log.Quoted(std::vector<std::string>(record.begin(), record.begin() + static_cast<long>(logged) - 1),
                     record[logged - 1]);
    if (s.progress.State().visible) s.progress.Finish();
    s.log.Close();
    s.env.prompt.MessageBox("System error: " + what + ".\r\nYou may re-export data using the menu of Export|" + words + ".",
                            app::MsgButtons::OK, app::MsgIcon::Information, title);
    if (s.env.prompt.MessageBox(s.spec.rejected, app::MsgButtons::YesNo, app::MsgIcon::Critical, questionTitle) ==
            app::MsgResult::Yes &&
        s.env.openInNotepad)
        s.env.openInNotepad(s.log.Path());
    throw ImportStop{};
}

}  // namespace tq::csvx
