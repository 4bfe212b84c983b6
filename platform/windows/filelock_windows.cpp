// The lock beside a file on Windows: a byte range locked in a file of its
// own, which ends with the handle, so with the process.
#include "platform/platform.h"
#include "platform/windows/codepage.h"

namespace platform {

std::intptr_t try_lock_file(const std::string& path)
{
    HANDLE file = CreateFileW(windows::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    OVERLAPPED at{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        CloseHandle(file);
        return -1;
    }
    return reinterpret_cast<std::intptr_t>(file);
}

void unlock_file(std::intptr_t handle)
{
    if (handle == -1)
        return;
    HANDLE file = reinterpret_cast<HANDLE>(handle);
    OVERLAPPED at{};
    UnlockFileEx(file, 0, 1, 0, &at);
    CloseHandle(file);
}

}  // namespace platform
