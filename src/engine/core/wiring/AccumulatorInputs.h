// The hour's dispatch results as the output accumulator's hour inputs.
#pragma once

class TQData;
class TQOutputAccumulator;

// Copies what the hour's final dispatch solved (thermal commitment, offer
// capacity and order, shed loads, dump energy, the system energy price,
// constraint flows and the duals of their limit rows) into the accumulator's
// hour inputs, which it sizes to the owner's elements first.
void FillAccumulatorInputs(TQData& data, TQOutputAccumulator& accumulator);
