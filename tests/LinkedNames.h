// Names in a case folder that lead a write to another file, for the tests
// that check no write follows them.
#pragma once

#include <filesystem>

// The names that lead a write to another file, made at `name`: kind 0 a
// symbolic link to `target` (a case database), kind 1 a symbolic link to
// `outside` (a file outside the case folder), kind 2 a second (hard) name of
// `target`.
inline constexpr int kLinkKinds = 3;
inline const char* LinkKindText(int kind) {
    static const char* const texts[kLinkKinds] = {"a link to the database", "a link outside the case",
                                                  "a second name of the database"};
    return texts[kind];
}
inline void MakeLinkAtName(int kind, const std::filesystem::path& name, const std::filesystem::path& target,
                           const std::filesystem::path& outside) {
    if (kind == 0) std::filesystem::create_symlink(target, name);
    else if (kind == 1) std::filesystem::create_symlink(outside, name);
    else std::filesystem::create_hard_link(target, name);
}
