// The lock beside a file on Linux: flock on a file of its own, which ends
// with the descriptor, so with the process, however it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/platform.h"

namespace platform {

std::intptr_t try_lock_file(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void unlock_file(std::intptr_t handle)
{
    if (handle < 0)
        return;
    flock(static_cast<int>(handle), LOCK_UN);
    close(static_cast<int>(handle));
}

}  // namespace platform
