// Little-endian 4-byte values of the binary result files and the shared output
// buffer every byte of those files goes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Little-endian encodings, whatever the machine's byte order.
void StoreInt32LE(unsigned char* out, std::int32_t value);
void StoreFloat32LE(unsigned char* out, float value);
std::int32_t LoadInt32LE(const unsigned char* in);
float LoadFloat32LE(const unsigned char* in);

// A 4096-byte output buffer shared by the binary result files. Bytes are held
// on behalf of one file at a time: bytes for another file, or bytes that would
// not fit, first write out what is held. The owner flushes before it closes a
// file that may have bytes held (the buffer never touches a file otherwise).
class ResultWriteBuffer {
public:
    static constexpr std::size_t kSize = 4096;

    ResultWriteBuffer() = default;
    ResultWriteBuffer(const ResultWriteBuffer&) = delete;
    ResultWriteBuffer& operator=(const ResultWriteBuffer&) = delete;

    // Appends `length` bytes for `file`; with `flushNow` the held bytes,
    // these included, are written at once. A block longer than the buffer is
    // written straight through after the held bytes.
    void WriteBuffered(const void* bytes, std::size_t length, std::FILE* file, bool flushNow);
    // Writes out whatever is held and empties the buffer.
    void FlushWriteBuffer();

    std::size_t HeldBytes() const { return m_fill; }
    std::FILE* HeldFile() const { return m_file; }
    // True once a write of held bytes came up short (disk full, closed file).
    bool HasWriteError() const { return m_writeError; }
    void ClearWriteError() { m_writeError = false; }

private:
    unsigned char m_bytes[kSize];
    std::size_t m_fill = 0;
    std::FILE* m_file = nullptr;
    bool m_writeError = false;
};

// Append one 4-byte little-endian value through the buffer, without a flush.
void WriteFloat32(ResultWriteBuffer& buffer, std::FILE* file, float value);
void WriteInt32(ResultWriteBuffer& buffer, std::FILE* file, std::int32_t value);
