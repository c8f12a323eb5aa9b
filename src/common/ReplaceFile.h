// Writes a whole file so that readers see either the old contents or the new:
// the text goes to "<path>.tmp" first, which then replaces the file. On any
// failure the old file is left as it was and std::runtime_error names the file.
#pragma once

#include <string>
#include <string_view>

void ReplaceFileContents(const std::string& path, std::string_view contents);
