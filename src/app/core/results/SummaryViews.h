// The chart, export and statistics procedures of the unit view
// ("Generator") and of the aggregate views (areas .. combined areas/
// regions), shared by the forms and the macro replay. They take the view's
// state as the network-element procedures do (ViewState, ViewServices);
// the aggregate view's kind comes with its settings.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/results/ElementViews.h"
#include "app/core/results/ExpandedVariables.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

// Names of the monitored emission types, by ID.
std::vector<std::string> MonitoredEmissionNames(db::Connection& db);

// The label of expanded variable x with the box captions of the view:
// the caption, "<emission type> Amt" / " Cost", or "<AS short name> " +
// caption.
std::string SlotLabel(const ExpandedVariables& vars, int x, const std::vector<std::string>& emissionNames,
                      const std::vector<std::string>& captions);

class AggregateFile;
class TimeOfUse;

// The several-variable aggregate export of one trial: "Date, Hour, TOU,
// Name" and a label per slot ("LMP - Energy ($/MWh)" after variable 2 when
// at least three slots hold 2, 17 and 18; for areas ", Total Generation
// Revenue (k$)" and ", Total Load Payment (k$)" when 6 or 8 come with the
// AS served amounts and prices), then per hour a line per directory
// element matched to a row, values rounded to 2 decimals. False with
// `error` when a record cannot be read. `progress` gets the hours read of
// all after every hour.
bool AggregateVariablesText(const AggregateFile& file, const std::vector<std::string>& rowNames,
                            const std::vector<int>& slots, const std::vector<std::string>& labels,
                            std::int64_t firstRecord, long hours, const OleDateTime& start,
                            const TimeOfUse& timeOfUse, std::string& text, std::string& error,
                            const std::function<void(std::int64_t, std::int64_t)>& progress = {});

namespace generator_view {

// "Plot": the refusals in the form's order, the recording block, then one
// variable of up to ten marked units or up to six variables of one unit.
bool Plot(const ViewState& view, ViewServices& services);
// "Hourly Export": one variable of one trial in the chosen layout, one
// variable over all trials (statistics, optionally every trial's values),
// or several variables of one trial.
bool ExportHourly(const ViewState& view, ViewServices& services, std::string* written = nullptr);
// The proposed export name: "HourlyData_Generator_<year>[_<trial>].csv".
std::string ProposedHourlyName(const ViewState& view);
// "Monthly Export" (monthly), "Yearly Export" and "Study Export" (study) of
// the selected units; one file per study year for the monthly and yearly
// exports. `written`: the chosen file.
bool ExportSummary(const ViewState& view, ViewServices& services, bool monthly, bool study,
                   std::string* written = nullptr);

}  // namespace generator_view

namespace aggregate_view {

// The view's kind (settings.aggregate; the area kind when none is set).
const AggregateKind& KindOf(const ViewState& view);

// "Plot": one variable of up to ten marked rows, or up to ten slots of one.
// `exchangeChecked`: the exchange box, which refuses the chart.
bool Plot(const ViewState& view, ViewServices& services, bool exchangeChecked = false);
// "Hourly Export": the exchange (exchangeChecked), one variable of one
// trial, or over all trials with the statistics file, every trial's values
// (`allTrialsValues`; in automatic output the replay's flag) and, for
// unserved load, "Unserved_Load_Stat_<KindName>.csv".
bool ExportHourly(const ViewState& view, ViewServices& services, bool exchangeChecked,
                  std::string* written = nullptr, std::optional<bool> allTrialsValues = std::nullopt);
// The energy exchange of one area or region with its neighbours.
bool ExportExchange(const ViewState& view, ViewServices& services, std::string* written = nullptr);

// The Monte Carlo statistics of one variable of one marked row over all
// trials ("Plot Histogram", "Plot Hourly Statistics", "Plot Variation").
bool PlotHistogram(const ViewState& view, ViewServices& services);
bool PlotHourlyStatistics(const ViewState& view, ViewServices& services);
bool PlotVariation(const ViewState& view, ViewServices& services);

// "Monthly Export", "Yearly Export" and "Study Export" of the selected rows.
bool ExportSummary(const ViewState& view, ViewServices& services, bool monthly, bool study,
                   std::string* written = nullptr);

}  // namespace aggregate_view

}  // namespace tq::app
