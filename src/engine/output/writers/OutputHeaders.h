// The directory writers of the result files, one per layout; each writes the
// count and the entries of its recorded set through the shared write buffer.
// The CSV column lines go straight to their streams. All return 0.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

class TQData;

// A fixed-width text field: the first `width` bytes of the text, zero-filled.
void WriteTextField(std::FILE* file, std::string_view text, std::size_t width);

int WriteBusDirectory(TQData& data, std::FILE* file);
int WriteGeneratorDirectory(TQData& data, std::FILE* file);
int WriteBranchDirectory(TQData& data, std::FILE* file);
int WriteInterfaceDirectory(TQData& data, std::FILE* file);
int WriteContingencyDirectory(TQData& data, std::FILE* file);
int WriteNomogramDirectory(TQData& data, std::FILE* file);
int WriteAreaDirectory(TQData& data, std::FILE* file);
int WriteRegionDirectory(TQData& data, std::FILE* file);
int WriteCombinedAreaRegionDirectory(TQData& data, std::FILE* file);
int WritePricingZoneDirectory(TQData& data, std::FILE* file);
int WriteOwnerDirectory(TQData& data, std::FILE* file);
int WriteSystemDirectory(TQData& data, std::FILE* file);
int WriteShifterDirectory(TQData& data, std::FILE* file);
int WriteDCLineDirectory(TQData& data, std::FILE* file);
int WriteTransInternalP2PDirectory(TQData& data, std::FILE* file);

int WriteTransMultiMarketHeader(std::FILE* file);
int WriteBidMarkupHeader(std::FILE* file);
int WriteThermalExtraCommitHeader(std::FILE* file);
int WriteThermalCommitRecordHeader(std::FILE* file);
// The recorded thermal units into the commitment status file (saving runs).
int WriteCommitmentUnitList(TQData& data);
