/*
 * Encodes 4-byte integers and floats as little-endian bytes and back, and gathers output in a
 * buffer before it reaches a file. WriteFloat32 and WriteInt32 encode into a local array and pass
 * it to WriteBuffered. Held bytes go out when the target file changes, space runs out or a flush
 * is requested.
 */
#include "common/BinaryWriters.h"

#include <cstring>

void StoreInt32LE(unsigned char* out, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    out[0] = static_cast<unsigned char>(u & 0xffu);
    out[1] = static_cast<unsigned char>((u >> 8) & 0xffu);
    out[2] = static_cast<unsigned char>((u >> 16) & 0xffu);
    out[3] = static_cast<unsigned char>((u >> 24) & 0xffu);
}

void StoreFloat32LE(unsigned char* out, float value) {
    static_assert(sizeof(float) == 4, "float must be IEEE single precision");
    std::uint32_t bits;
    // Copies the bit pattern without converting the number: 1.0f becomes 0x3F800000 and is stored
    // as 00 00 80 3F.
    std::memcpy(&bits, &value, 4);
    StoreInt32LE(out, static_cast<std::int32_t>(bits));
}

std::int32_t LoadInt32LE(const unsigned char* in) {
    const std::uint32_t u = static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
                            (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
    return static_cast<std::int32_t>(u);
}

float LoadFloat32LE(const unsigned char* in) {
    const auto bits = static_cast<std::uint32_t>(LoadInt32LE(in));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void ResultWriteBuffer::FlushWriteBuffer() {
    if (m_fill == 0) return;
    // One item of m_fill bytes is requested, so any short write returns 0. The error flag stays
    // set until ClearWriteError.
    if (m_file == nullptr || std::fwrite(m_bytes, m_fill, 1, m_file) != 1) m_writeError = true;
    m_fill = 0;
}

void ResultWriteBuffer::WriteBuffered(const void* bytes, std::size_t length, std::FILE* file, bool flushNow) {
    // Must precede the change of m_file, because the flush writes to the file remembered there.
    if (file != m_file && m_fill > 0) FlushWriteBuffer();
    // With 4092 bytes held, 4 more fit exactly and stay held; with 4094 they force a flush first.
    if (m_fill + length > kSize) FlushWriteBuffer();
    m_file = file;
    if (length > kSize) {
        if (file == nullptr || std::fwrite(bytes, length, 1, file) != 1) m_writeError = true;
        return;
    }
    if (length > 0) std::memcpy(m_bytes + m_fill, bytes, length);
    m_fill += length;
    if (flushNow) FlushWriteBuffer();
}

void WriteFloat32(ResultWriteBuffer& buffer, std::FILE* file, float value) {
    unsigned char bytes[4];
    StoreFloat32LE(bytes, value);
    buffer.WriteBuffered(bytes, 4, file, false);
}

void WriteInt32(ResultWriteBuffer& buffer, std::FILE* file, std::int32_t value) {
    unsigned char bytes[4];
    StoreInt32LE(bytes, value);
    buffer.WriteBuffered(bytes, 4, file, false);
}
