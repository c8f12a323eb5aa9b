// Rows of the hourly dispatch LP beyond the balance and the plain line
// limits: region balances with the transactions between control areas,
// thermal ramp rows, phase-shifter and DC-line control rows. Each builder adds
// its items for the current pass of one TQData and returns 0 (done) or 1
// (stop, after logging why).
#pragma once

#include <vector>

class TQData;

// ---- Regions (multiple control areas) ----
// The balance row "EBR%d" of every region that is not an external system.
int AddRegionBalanceRows(TQData& data);
// The limit rows "TRP%d" / "TRM%d" of every active transaction, with the
// costs of its flow and slack columns.
int AddTransactionLimitRows(TQData& data);

// ---- Thermal ramps ----
// The ramp row "RP%d" of every committed unit (and the curve row "RPE%d" of
// units with a ramping-rate penalty curve).
int AddRampRows(TQData& data);

// ---- Interfaces and tariffs ----
// The flow of interface `f` g hours before `hour` (1..24): this day's flows,
// or the previous day's for a reference before hour 1.
struct Interface;
float InterfaceReferenceFlow(const Interface& f, int hour, int reference);
// The ramp-step rows "IUp%d_%d" / "IDn%d_%d" of every enabled step.
int AddInterfaceRampRows(TQData& data);
// The flow rows "T%d" of the tariff branches.
int AddTariffFlowRows(TQData& data);

// ---- Nomograms ----
// The part of nomogram `k`'s explicit terms that does not depend on LP
// columns (per unit).
float CalcNomogramFixedTerm(const TQData& data, int k);
// The row "NM%d" of every nomogram with its slack "N%dP".
int AddNomogramConstraints(TQData& data);

// ---- Flow control ----
// Split rows "PS%d" and the sharing rows "PSRA%d" of parallel pairs; 1 when a
// pair's second branch has no reactance.
int AddPhaseShifterRows(TQData& data);
// Split rows "DC%d_%d" and the segment order rows of every DC line.
int AddDCLineRows(TQData& data);

// ---- Quick start and extra commitment ----
// Before the dispatch pass: saves every quick-start unit's offer and offers
// each eligible off unit its whole capacity at its full-load average cost
// (status 150).
int PrepareQuickStartUnits(TQData& data);
// After the dispatch pass: commits the candidates the LP used; one started
// below its minimum output is held at 0 with a re-solve (counted with the
// pass's solves) and stays off. Restores every quick-start unit's offer.
int QuickStartReDispatch(TQData& data);
// The units that ran at their minimum at a negative price while energy was
// spilled: m_extraCommitList of the hour, appended to m_extraCommitHistory.
// A unit's price is its generator price of the hour (`thermalLmp`, by thermal
// unit; a unit spread over several buses or areas has its own), or, without
// them, its bus's.
int IdentifyExtraCommitment(TQData& data, const std::vector<float>* thermalLmp = nullptr);
