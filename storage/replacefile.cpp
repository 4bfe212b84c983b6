/*
 * Reads a file whole into memory, and replaces a file by writing the new bytes to a sibling named
 * with a .new suffix and renaming that over the target. Every failure on the write path raises one
 * runtime_error naming the target, not the sibling, and the sibling is removed when the write or
 * the rename fails.
 */
#include "storage/replacefile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void unable_to_write(const std::string& path) { throw std::runtime_error("Unable to write to " + path); }

}  // namespace

std::optional<std::string> file_bytes(const std::string& path)
{
    std::error_code ec;
    // A missing path, a folder or an error from the check itself all give nothing rather than
    // raising.
    if (!fs::is_regular_file(fs::path(path), ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (in.bad())
        return std::nullopt;
    return bytes;
}

void replace_file(const std::string& path, std::string_view bytes)
{
    // The rename would put a new, writable file in place of one the user
    // made read-only to pin it.
    if (platform::is_read_only_file(path))
        unable_to_write(path);
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            unable_to_write(path);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        // Checked after the flush so that a failed write of buffered bytes is caught before the
        // rename; the stream is closed first so the partial file can be removed.
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(fs::path(temp), ignored);
            unable_to_write(path);
        }
    }
    std::error_code ec;
    fs::rename(fs::path(temp), fs::path(path), ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(fs::path(temp), ignored);
        unable_to_write(path);
    }
}
