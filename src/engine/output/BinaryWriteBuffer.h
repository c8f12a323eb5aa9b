// The one process-wide 4096-byte write buffer through which every binary result
// file, the shift-factor cache and the base-flow cache are written.
//
// The buffer holds the bytes of one file at a time: appending to another file,
// or more bytes than fit, first writes out what it holds. A file's bytes are
// complete on disk only after FlushWriteBuffer, which a writer must call before
// closing a file it wrote through the buffer. The buffer is not guarded: only
// one thread at a time may write through it (the thread that writes results).
//
// A failed block write is remembered for its file until TakeWriteBufferError,
// so a writer can tell a complete file from a truncated one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class ResultWriteBuffer;

constexpr std::size_t kWriteBufferSize = 4096;

// The process's buffer (the buffer class is common's ResultWriteBuffer). Write
// through the functions below so that failures are kept per file.
ResultWriteBuffer& SharedWriteBuffer();

// Appends length bytes for file; with flushNow the buffer is written out at once.
void WriteBuffered(const void* bytes, std::size_t length, std::FILE* file, bool flushNow = false);
// Writes out whatever the buffer holds to the file it belongs to.
void FlushWriteBuffer();
// One 4-byte little-endian value through the buffer, without immediate flush.
void WriteInt32(std::FILE* file, std::int32_t value);
void WriteFloat32(std::FILE* file, float value);
// `count` float32 values for file: the same bytes, and the same blocks
// written out, as `count` calls of WriteFloat32.
void WriteFloat32Values(std::FILE* file, const float* values, std::size_t count);
// True when a block write to file failed since the last call for that file;
// clears the mark. Call it after FlushWriteBuffer and before closing the file.
bool TakeWriteBufferError(std::FILE* file);
