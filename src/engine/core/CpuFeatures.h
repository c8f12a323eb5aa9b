#pragma once

// Processor features the engine's hand-vectorised loops choose between at
// run time. Each caller keeps a plain path with the same operations in the
// same order, so results never depend on the answer.

// True when the processor runs AVX2 code (x86-64 builds only).
bool CpuHasAvx2();
