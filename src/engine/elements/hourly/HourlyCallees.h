// The operations of other subsystems that the hourly driver, the Monte Carlo
// redraw and the hand-off call. EngineHourlyCallees calls the engine's own
// subsystems; tests give fakes.
#pragma once

class TQData;

class HourlyCallees {
public:
    virtual ~HourlyCallees() = default;
    // Ancillary services on: the peak or off-peak requirement and offer
    // tables into the current ones, and the requirements of the hour.
    virtual int UsePeakASData(TQData& data, bool peak) = 0;
    virtual int CalcASRequirement(TQData& data) = 0;
    // Commitment priority order and the statuses of the hour.
    virtual int ConstructCommitmentOrder(TQData& data) = 0;
    virtual int InitializeCommitStatus(TQData& data) = 0;
    virtual int ApplyConditionalConstraints(TQData& data) = 0;
    // The hour's line of the commitment status file (save mode).
    virtual int WriteCommitmentRecord(TQData& data) = 0;
    // Net export of every modelling island of `data` after a topology change.
    virtual int CalcIslandNetExport(TQData& data) = 0;
    // Loss model on: delivery factors and loss-adjusted shift factors of the
    // hour (both loss models where the case has a second reference bus).
    virtual int CalcDeliveryFactor(TQData& data) = 0;
    // Contingency rows of the table after a refresh (the refresh builds them
    // itself; here for a bus-load distribution switch).
    virtual int RebuildDerivedRows(TQData& data) = 0;
};

class EngineHourlyCallees : public HourlyCallees {
public:
    int UsePeakASData(TQData& data, bool peak) override;
    int CalcASRequirement(TQData& data) override;
    int ConstructCommitmentOrder(TQData& data) override;
    int InitializeCommitStatus(TQData& data) override;
    int ApplyConditionalConstraints(TQData& data) override;
    int WriteCommitmentRecord(TQData& data) override;
    int CalcIslandNetExport(TQData& data) override;
    int CalcDeliveryFactor(TQData& data) override;
    int RebuildDerivedRows(TQData& data) override;
};
