// The network editors' forms of the desktop application, registered with the
// main window's form openers: the grid editors ("Bus", "Branch", "frmLoad"),
// the connectivity viewer, the area, region, owner, schedule and bus load
// distribution editors, the component filter ("frmFilter"), the market
// forecast update, the CSV import ("CSV2MDB") and the year shift of load
// files ("frmDatYearShift").
#pragma once

class QWidget;

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

void RegisterNetworkForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers);

}  // namespace tq::ui
