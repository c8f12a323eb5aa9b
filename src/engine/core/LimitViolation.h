// One flow-limit violation found after a dispatch: a monitored line, an
// interface or a check line of a contingency whose flow left its limits. The
// dispatch turns selected violations into constraints of the next solve.
#pragma once

struct LimitViolation {
    enum Kind { None = -1, MonitoredLine = 5, Interface = 6, ContingencyCheckLine = 7 };

    int m_kind = None;          // 5 monitored line, 6 interface, 7 contingency check line
    int m_index = -1;           // line, interface or contingency index
    int m_subIndex = -1;        // check line within the contingency (kind 7), else -1
    float m_upperLimit = 0.0f;  // upper flow limit of the hour, per unit
    float m_lowerLimit = 0.0f;  // lower flow limit of the hour, per unit
    float m_amount = 0.0f;      // flow minus the limit it crossed
    bool m_isAbove = true;      // the upper limit was crossed (m_amount > 0)

    friend bool operator==(const LimitViolation&, const LimitViolation&) = default;
};
