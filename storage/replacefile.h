// A file written whole or not at all.
#pragma once

#include <string>
#include <string_view>

// Writes `bytes` beside `path` and renames the result over it, so the file
// is either the old one or the complete new one, never half of either.  A
// file the user made read-only is left as it is.  Raises std::runtime_error
// "Unable to write to <path>".
void replace_file(const std::string& path, std::string_view bytes);
