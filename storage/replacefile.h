// A file read whole, and one written whole or not at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The file's bytes, or nothing when there is no regular file to read.
std::optional<std::string> file_bytes(const std::string& path);

// Writes `bytes` beside `path` and renames the result over it, so the file
// is either the old one or the complete new one, never half of either.  A
// file the user made read-only is left as it is.  Raises std::runtime_error
// "Unable to write to <path>".
void replace_file(const std::string& path, std::string_view bytes);
