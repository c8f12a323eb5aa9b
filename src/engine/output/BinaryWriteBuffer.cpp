#include "engine/output/BinaryWriteBuffer.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "common/BinaryWriters.h"

namespace {

static_assert(ResultWriteBuffer::kSize == kWriteBufferSize);

struct SharedState {
    ResultWriteBuffer buffer;
    std::vector<std::FILE*> failed;  // files with a failed block write
};

// One buffer for the process, as the result files and the caches share it.
SharedState& State() {
    static SharedState state;
    return state;
}

void MarkFailed(SharedState& state, std::FILE* file) {
    if (std::find(state.failed.begin(), state.failed.end(), file) == state.failed.end()) state.failed.push_back(file);
}

// Runs one buffer operation and charges a write failure during it to the files
// whose bytes it could have written: the one held before and the target.
template <typename Operation>
void Guarded(std::FILE* target, Operation operation) {
    SharedState& state = State();
    std::FILE* held = state.buffer.HeldFile();
    const bool hadError = state.buffer.HasWriteError();
    if (hadError) state.buffer.ClearWriteError();
    operation(state.buffer);
    if (state.buffer.HasWriteError()) {
        MarkFailed(state, held);
        if (target != nullptr) MarkFailed(state, target);
        state.buffer.ClearWriteError();
    }
    if (hadError) MarkFailed(state, held);
}

}  // namespace

ResultWriteBuffer& SharedWriteBuffer() { return State().buffer; }

void WriteBuffered(const void* bytes, std::size_t length, std::FILE* file, bool flushNow) {
    Guarded(file, [&](ResultWriteBuffer& buffer) { buffer.WriteBuffered(bytes, length, file, flushNow); });
}

void FlushWriteBuffer() {
    Guarded(nullptr, [](ResultWriteBuffer& buffer) { buffer.FlushWriteBuffer(); });
}

void WriteInt32(std::FILE* file, std::int32_t value) {
    Guarded(file, [&](ResultWriteBuffer& buffer) { WriteInt32(buffer, file, value); });
}

void WriteFloat32(std::FILE* file, float value) {
    Guarded(file, [&](ResultWriteBuffer& buffer) { WriteFloat32(buffer, file, value); });
}

void WriteFloat32Values(std::FILE* file, const float* values, std::size_t count) {
    Guarded(file, [&](ResultWriteBuffer& buffer) {
        constexpr std::size_t kBlockValues = kWriteBufferSize / 4;
        unsigned char chunk[kWriteBufferSize];
        std::size_t i = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // The values that fit behind the held bytes of this file join
            // them; then every whole block but the last goes to the stream in
            // one piece, and the last (1 to 1024 values) is held. The stream
            // gets the bytes the single values would hand it, no others.
            const bool sameFile = buffer.HeldFile() == file || buffer.HeldBytes() == 0;
            const std::size_t room = sameFile ? (kWriteBufferSize - buffer.HeldBytes()) / 4 : 0;
            const std::size_t first = std::min(count, room);
            if (first > 0) buffer.WriteBuffered(values, 4 * first, file, false);
            i = first;
            if (count - i > kBlockValues) {
                const std::size_t blocks = (count - i - 1) / kBlockValues;
                buffer.WriteBuffered(values + i, 4 * kBlockValues * blocks, file, false);
                i += kBlockValues * blocks;
            }
        }
        while (i < count) {
            // As many values as fit behind the held bytes of this file; when
            // none fits, one value (the buffer writes out first, as it would
            // for a single value).
            const std::size_t room =
                buffer.HeldFile() == file || buffer.HeldBytes() == 0 ? kWriteBufferSize - buffer.HeldBytes() : kWriteBufferSize;
            const std::size_t n = std::min(count - i, std::max<std::size_t>(1, room / 4));
            if constexpr (std::endian::native == std::endian::little) {
                buffer.WriteBuffered(values + i, 4 * n, file, false);
            } else {
                for (std::size_t k = 0; k < n; ++k) StoreFloat32LE(chunk + 4 * k, values[i + k]);
                buffer.WriteBuffered(chunk, 4 * n, file, false);
            }
            i += n;
        }
    });
}

bool TakeWriteBufferError(std::FILE* file) {
    SharedState& state = State();
    if (state.buffer.HasWriteError()) {
        // Set by a writer that used the buffer directly: charge the held file.
        MarkFailed(state, state.buffer.HeldFile());
        state.buffer.ClearWriteError();
    }
    auto found = std::find(state.failed.begin(), state.failed.end(), file);
    if (found == state.failed.end()) return false;
    state.failed.erase(found);
    return true;
}
