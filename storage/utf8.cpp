#include "storage/utf8.h"

namespace utf8 {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the well-formed character at `at`, or 0 when its first
// byte is not part of one (RFC 3629, table 3-7 of the Unicode standard).
std::size_t character_length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto in = [&](std::size_t i, unsigned char low, unsigned char high) {
        return i < text.size() && byte(i) >= low && byte(i) <= high;
    };
    const unsigned char b = byte(at);
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        return in(at + 1, 0x80, 0xBF) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        const unsigned char high = b == 0xED ? 0x9F : 0xBF;  // no surrogate
        return in(at + 1, low, high) && in(at + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char low = b == 0xF0 ? 0x90 : 0x80;  // no overlong form
        const unsigned char high = b == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
        return in(at + 1, low, high) && in(at + 2, 0x80, 0xBF) && in(at + 3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

}  // namespace

bool is_valid(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = character_length(text, at);
        if (n == 0)
            return false;
        at += n;
    }
    return true;
}

std::string repaired(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = character_length(text, at);
        if (n == 0) {
            out += replacement;
            ++at;
        } else {
            out.append(text.substr(at, n));
            at += n;
        }
    }
    return out;
}

bool repair(std::string& text)
{
    if (is_valid(text))
        return false;
    text = repaired(text);
    return true;
}

}  // namespace utf8
