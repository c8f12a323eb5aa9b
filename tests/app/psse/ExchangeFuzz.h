// One input of the exchange fuzzers and of the mutation test: the bytes are
// written as the file of an import into a case held in memory; every input
// runs inside a savepoint that is rolled back afterwards, so each starts from
// the same case. Whatever the bytes, the import must return normally, and an
// import or update that rejects them must leave the case's dump and its
// folder's files as they were (else the harness throws std::logic_error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class ExchangeTarget {
    RawImport,  // version from the first byte (26, 30, 32)
    RawReRead,  // version from the first byte (V26, V30)
    EpcImport,  // mode and version from the first byte
    EpcStore,   // version from the first byte (16, 18)
    RawReader,  // the RAW reader's sections, the change report and the update (version from the first byte)
    EpcReader,  // every section of the EPC reader and the update from an EPC file
    ACSolution,        // ACSolution.DAT of the AC step
    ContingencyReport, // a PSLF contingency report of the comparison
};

// Runs one input; returns the import's warning count (or -1 after an
// error it reported). Throws only for a fault of the harness itself.
int RunExchangeInput(ExchangeTarget target, const std::uint8_t* data, std::size_t size);
