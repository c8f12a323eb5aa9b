// The parameter checks: one value against what its parameter allows, the
// configuration form refusing a typed value before anything is saved, and
// the data check before a run listing the stored values the engine would
// refuse.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "SimsetupFixture.h"
#include "app/core/simsetup/ParameterChecks.h"
#include "app/core/simsetup/PreDataCheck.h"
#include "app/core/simsetup/SettingDialogs.h"
#include "app/core/simsetup/SimulationConfig.h"
#include "app/schema/ParameterCatalogue.h"
#include "common/db/Connection.h"

namespace tq::app::testing {
namespace {

using ParameterChecks = SimsetupFixture;

// One row of the table below. The message is compared in full, so a changed wording, parameter
// name or range shows up here.
struct Refusal {
    long id;
    const char* value;
    const char* message;  // "" accepted
};

// The rows probe the limits: parameter 40 accepts 1.2 and refuses 1.3, while parameter 50 excludes
// its ends and refuses 1. Some refusals are not about the range: 1e400 is too large for a double
// and counts as not a number, and 231 lies between 101 and 1231 but would be February 31. Blanks
// around a number are accepted, as in ' 0 '.
const Refusal kValues[] = {
    {31, "-5000",
     "Parameter 31 (Load Shedding Penalty) has the value '-5000', which is out of range. Allowed: a number >= 0 "
     "(in $/MWh; >=0)."},
    {31, "abc",
     "Parameter 31 (Load Shedding Penalty) has the value 'abc', which is not a number. Allowed: a number >= 0 "
     "(in $/MWh; >=0)."},
    {31, "1e400",
     "Parameter 31 (Load Shedding Penalty) has the value '1e400', which is not a number. Allowed: a number >= 0 "
     "(in $/MWh; >=0)."},
    {31, "", "Parameter 31 (Load Shedding Penalty) has the value '', which is not a number. Allowed: a number >= 0 "
             "(in $/MWh; >=0)."},
    {49, "2",
     "Parameter 49 (Screen Contingency Constraints) has the value '2', which is not allowed. Allowed: 0 or 1 "
     "(0=No,1=Yes)."},
    {801, "11111",
     "Parameter 801 (Ancillary Service Type Index) has the value '11111', which is not allowed. Allowed: exactly 6 "
     "characters, each 0 or 1 (follow the order of RD(0),FD(1),RU(2),SR(3),NSR(4),FU(5))."},
    {805, "-1",
     "Parameter 805 (Penalty for Ancillary service -3) has the value '-1', which is out of range. Allowed: a number "
     ">= 0 (spinning reserce)."},
    {40, "1.3",
     "Parameter 40 (Line Rating Multiplier) has the value '1.3', which is out of range. Allowed: a number from 0.5 "
     "to 1.2 (0.5 to 1.2)."},
    {50, "1",
     "Parameter 50 (ODF Tolerance) has the value '1', which is out of range. Allowed: a number > 0 and < 1 (>0.0 and "
     "< 1.0)."},
    {1108, "2.5",
     "Parameter 1108 (Look Ahead Days) has the value '2.5', which is not a whole number. Allowed: a whole number from "
     "0 to 8."},
    {1108, "8", ""},
    {26, "12", ""},
    {25, "11010", ""},
    {51, "231",
     "Parameter 51 (Summer Start) has the value '231', which is not a date. Allowed: a whole number from 101 to 1231 "
     "(Coded date, from 101 to 1231)."},
    {31, " 0 ", ""},
    {40, "1.2", ""},
    {49, "1", ""},
    {801, "010100", ""},
    {11, "abc", ""},  // dates are the form's own pickers
    {72, "commit.SAV", ""},
};

TEST_F(ParameterChecks, EachValueAgainstItsParameter) {
    for (const Refusal& r : kValues) {
        const auto refusal = CheckParameterValue(r.id, r.value);
        // An accepted value gives an empty optional, which value_or turns into the "" of the
        // table, so one comparison serves both outcomes.
        EXPECT_EQ(refusal.value_or(""), r.message) << r.id << " = '" << r.value << "'";
    }
    // A row's own name is shown when given.
    EXPECT_EQ(CheckParameterValue(31, "x", "Penalty").value_or("").rfind("Parameter 31 (Penalty) has", 0), 0u);
}

// Every catalogue default passes its own rule, so a new case is never refused.
TEST_F(ParameterChecks, CatalogueDefaultsPass) {
    for (const schema::ParameterDef& def : schema::ParameterCatalogue())
        EXPECT_FALSE(CheckParameterValue(def.id, def.value)) << def.id << " = '" << def.value << "'";
}

// What the setting dialogs store at the ends of their ranges passes the
// check before a run, so a saved dialog never blocks a run.
TEST_F(ParameterChecks, WhatTheSettingDialogsStorePasses) {
    db::Connection& db = context.CaseConnection;
    FillCleanCase();
    MonteCarloSettings mc;
    mc.Load(db);
    mc.components = {true, true, true, false, true};
    mc.oneTransCont = mc.oneGenCont = true;
    mc.maxTransOutage = "32767";
    mc.maxGenOutage = "12";
    mc.maxTransOutageHourly = mc.maxGenOutageHourly = "3";
    mc.tqRating = false;
    mc.ratingIndex = 2;
    mc.loadUncertainty = 2;
    // Save gives back an error when it refuses. The assertion stops the test then, as the final
    // check would otherwise look at values that were not stored.
    ASSERT_FALSE(mc.Save(db));
    LookAheadSettings la;
    la.Load(db);
    // Index 8 is the upper end of parameter 1108, which allows whole numbers from 0 to 8.
    la.daysIndex = 8;
    ASSERT_FALSE(la.Save(db));
    HTCSettings htc;
    htc.Load(db);
    htc.methodIndex = 1;
    htc.iterationIndex = 1;
    htc.Save(db);
    ASRampingSettings as;
    as.Load(db);
    as.minutes = {"1", "1", "60", "60", "60", "60"};
    ASSERT_FALSE(as.Save(db));
    SimulationConfig cfg;
    cfg.Load(db);
    cfg.Set("cmbPSOption", "3");
    cfg.Set("cmbLookAhead", "2");
    cfg.Set("ComboHydroDispatchFlag", "2");
    cfg.Set("cmbUseEmOption", "3");
    cfg.Set("cmbEmissionGroup", "3");
    // Validate stands before Save, because a refused form must not reach the database.
    ASSERT_FALSE(cfg.Validate(context.CasePath));
    cfg.Save(db);
    // Looks at what all five dialogs stored together; the list has one text for each refused
    // value, so it has to be empty.
    EXPECT_EQ(CheckStoredParameters(db), std::vector<std::string>{});
}

TEST_F(ParameterChecks, TheFormRefusesATypedValueAndSavesNothing) {
    SimulationConfig base;
    base.Load(context.CaseConnection);
    // Four of the cases below try to change row 31, so its content is kept here and compared once
    // all of them have been refused.
    const std::string before = Row(31);
    struct Case {
        const char* control;
        long id;
        const char* value;
    } cases[] = {
        {"txtLoadSheddingPenalty", 31, "-5000"}, {"txtLoadSheddingPenalty", 31, "abc"},
        {"txtLoadSheddingPenalty", 31, "1e400"}, {"txtLoadSheddingPenalty", 31, ""},
        {"txtLoadSheddingPenalty2", 32, "-1"},   {"txtLineRatingMultiplier", 40, "2"},
        {"txtODFtol", 50, "0"},                  {"txtASPenalty3", 805, "-500"},
        {"txtEmissionMaxIter", 703, "0"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of base, so exactly one control is wrong and no
        // earlier bad value can cause the error.
        SimulationConfig cfg = base;
        cfg.Set(c.control, c.value);
        const auto error = cfg.Validate(context.CasePath);
        ASSERT_TRUE(error) << c.control << " = '" << c.value << "'";
        // The form has to pass on the text of CheckParameterValue word for word, and focus has to
        // name the control that was changed.
        EXPECT_EQ(error->message, CheckParameterValue(c.id, c.value).value_or("")) << c.control;
        EXPECT_EQ(error->focus, c.control);
        EXPECT_EQ(error->icon, MsgIcon::Exclamation);
    }
    // A list left without a selection is refused as the value it would save.
    for (const auto& [control, id, value] : std::vector<std::tuple<const char*, long, const char*>>{
             {"cmbLineRating0", 41, "-1"}, {"cmbPSOption", 53, "0"}, {"ComboHydroDispatchFlag", 432, "-1"}}) {
        SimulationConfig cfg = base;
        // Here -1 means no selection. The value checked is then 0 for cmbPSOption and -1 for the
        // two others, so a list position is not in every case the stored value.
        cfg.Set(control, "-1");
        const auto error = cfg.Validate(context.CasePath);
        ASSERT_TRUE(error) << control;
        EXPECT_EQ(error->message, CheckParameterValue(id, value).value_or("")) << control;
    }
    EXPECT_EQ(Row(31), before);
    // The untouched form passes, which shows that the refusals above came from the changed
    // controls.
    EXPECT_FALSE(base.Validate(context.CasePath)) << base.Validate(context.CasePath)->message;
}

TEST_F(ParameterChecks, TheRunCheckListsStoredValuesTheEngineWouldRefuse) {
    FillCleanCase();
    // The two bad values go straight into the database, past the form that would refuse them.
    SetRow(31, "Load Shedding Penalty", "-5000");
    SetRow(49, "Screen Contingency Constraints", "2");
    EXPECT_FALSE(CheckInputData(context.CaseConnection, context.CasePath));
    const std::string log = ReadFile(context.CasePath + "/PreDataCheck.txt");
    // The log has to end with exactly these lines: the section titles, then one quoted line for
    // each bad value, 31 before 49. A further refused parameter would change this end and fail the
    // test.
    const std::string tail = "\"Check regions......\"\r\n\"Check simulation parameters......\"\r\n\"" +
                             *CheckParameterValue(31, "-5000") + "\"\r\n\"" + *CheckParameterValue(49, "2") +
                             "\"\r\n";
    // Without this stop a log shorter than the tail would make the subtraction below wrap round.
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
}

}  // namespace
}  // namespace tq::app::testing
