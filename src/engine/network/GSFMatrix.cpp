#include "engine/network/GSFMatrix.h"

void GSFMatrix::Resize(int rows, int columns) {
    m_rows.assign(static_cast<size_t>(rows), std::vector<float>(static_cast<size_t>(columns), 0.0f));
}
