// The executable's path on Windows.
#include "platform/platform.h"
#include "platform/windows/codepage.h"

namespace platform {

std::string executable_path()
{
    // A path that does not fit comes back cut short, and the call then returns the full buffer
    // size. Hence the loop doubles from MAX_PATH until the length returned is smaller than the
    // buffer.
    std::wstring path(MAX_PATH, L'\0');
    DWORD n = 0;
    while ((n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) == path.size())
        path.resize(path.size() * 2);
    // The count excludes the terminating null. A failed call returns 0 and so gives an empty path.
    path.resize(n);
    return windows::narrow(path);
}

char path_separator() noexcept { return '\\'; }

bool is_read_only_file(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(windows::widen(path).c_str());
    // A missing or unreadable path and a directory both give false.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The folder's access rules are what counts, and only a try tells them: a
// file that closes deleted is made there.
bool is_writable_folder(const std::string& path)
{
    // The process id in the name keeps two processes probing the same folder apart. CREATE_NEW
    // fails rather than open a file already there.
    std::wstring probe = windows::widen(path);
    if (!probe.empty() && probe.back() != L'\\')
        probe += L'\\';
    probe += L".velkin-write-test-" + std::to_wstring(GetCurrentProcessId());
    // DELETE_ON_CLOSE removes the probe at CloseHandle, so a successful test leaves nothing
    // behind.
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

std::string home_folder()
{
    // An unset variable gives an empty home.
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    std::string home = profile ? windows::narrow(profile) : std::string();
    // Trailing separators go, but a length of 3 stops the loop, so "C:\Users\me\" becomes
    // "C:\Users\me" while "C:\" stays whole.
    while (home.size() > 3 && (home.back() == '\\' || home.back() == '/'))
        home.pop_back();
    return home;
}

}  // namespace platform
