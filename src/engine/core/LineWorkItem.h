// One item of work of a data object's line-flow worker pools.
#pragma once

class TQData;

struct LineWorkItem {
    TQData* m_data = nullptr;     // the data object the worker reads
    int m_lineIndex = 0;          // line (branch) index
    int m_contingencyIndex = -1;  // contingency index, -1 for the base case
    int m_intArg = 0;             // meaning set by the pool's work
    float m_floatArg = 0.0f;      // meaning set by the pool's work
    float* m_result = nullptr;    // the item's result slot; only its worker writes it
    int m_intArg2 = 0;            // meaning set by the pool's work
};
