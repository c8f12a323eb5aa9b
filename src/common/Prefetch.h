// Asking for the cache lines of a record's fields ahead of their use.
#pragma once

// Asks for the cache line of each field given. A loop that reads a few
// fields of each of many large records calls it for a record some places
// ahead, so that the misses of several records overlap.
template <class... Field>
inline void PrefetchFields(const Field*... fields) {
    (__builtin_prefetch(fields), ...);
}
