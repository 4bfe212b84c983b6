// Text as the data file keeps it: UTF-8, which every SQLite reader expects
// of a text column.  Text from outside (a calendar file, a server) is
// repaired before it is stored.
#pragma once

#include <string>
#include <string_view>

namespace utf8 {

// Whether `text` is well-formed UTF-8 (no overlong form, no surrogate,
// nothing above U+10FFFF).
bool is_valid(std::string_view text);

// `text` with each byte that is not part of a well-formed character
// replaced by U+FFFD; `text` itself when it is valid.
std::string repaired(std::string_view text);

// Repairs `text` in place; whether anything was replaced.
bool repair(std::string& text);

}  // namespace utf8
