// ConditionalConstraintTerm: one row of a user-defined IF ... THEN constraint
// (table ConditionalConstraint), with the element it names resolved to its
// position. The dispatch interprets the texts. Plain record.
#pragma once

#include <cstdint>
#include <string>

struct ConditionalConstraintTerm {
    std::string m_ifThen;
    std::string m_equationID;
    std::string m_elementType;
    std::string m_elementAttribute;
    std::string m_elementName;
    std::int32_t m_elementIndex = 0;   // position in its list; 0 for SIMULATION and RIGHT HAND SIDE
    std::int32_t m_unitType = -1;      // GENERATOR: GeneratorType of the kind found
    double m_coefficient = 0.0;
};
