// Delivery factors of the hour with the loss model on: what the loss model
// reads of the data object's hour (DeliveryFactorInputs), the hourly update
// (both loss models where the case has a second reference bus, then the
// loss-adjusted shift factors) and the recalculation after the first
// dispatch of the study.
#pragma once

class TQData;
struct DeliveryFactorInputs;

// The inputs of LossModel::CalcDeliveryFactor from the data object's clock,
// its dispatch records (bus and column injections, bus loads, DC-line and
// phase-shifter flows) and its run state. `hourly` is true for the hourly
// update, false for the recalculation after a dispatch.
DeliveryFactorInputs DeliveryFactorInputsOf(const TQData& data, bool hourly);

// The hourly update: with a second reference bus, the second loss model's
// factors (and shift factors with parameter 409) on the second network state,
// then the first loss model's factors, the zeroed loss estimates at the first
// hour of the study when asked, and the loss-adjusted shift factors with
// parameter 409. The load areas' factors go to their dispatch records. 0, or 1
// after an error line.
int CalcHourlyDeliveryFactors(TQData& data);

// After a solve at the start-date hour: the first loss model's delivery
// factors only (the shift factors stay). 0, or 1 after an error line.
int CalcDispatchDeliveryFactors(TQData& data);
