#include "serial/device_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace pelmora {

const std::vector<std::string>& DeviceWatch::DeviceFolders() {
    static const std::vector<std::string> folders = {"/dev", "/dev/pts"};
    return folders;
}

DeviceWatch::DeviceWatch(std::atomic<uint8_t>& deviceChanged,
                         const std::vector<std::string>& folders)
    : deviceChanged_(deviceChanged) {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (inotify_ < 0 || wake_ < 0) return;
    for (const std::string& dir : folders) AddFolder(dir);
    thread_ = std::thread([this] { Run(); });
}

DeviceWatch::~DeviceWatch() {
    if (wake_ >= 0) {
        uint64_t one = 1;
        (void)!write(wake_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    if (inotify_ >= 0) close(inotify_);
    if (wake_ >= 0) close(wake_);
}

// A folder removed and made again is a new inode that needs a watch of its own; adding the
// same folder twice is harmless, so every call adds. IN_ATTRIB: udev gives a new node its
// group and mode after it appears, and only then can a user of that group open it.
bool DeviceWatch::AddFolder(const std::string& dir) {
    if (inotify_ < 0 || dir.empty()) return false;
    return inotify_add_watch(inotify_, dir.c_str(),
                             IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                 IN_ATTRIB) >= 0;
}

void DeviceWatch::WatchFolderOf(std::string_view portName) {
    if (portName.find('/') == std::string_view::npos) return;
    std::string_view dir = portName;
    for (;;) {
        const size_t slash = dir.rfind('/');
        // A relative path's last folder is the working one.
        dir = slash == std::string_view::npos ? std::string_view(".")
              : slash == 0                    ? std::string_view("/")
                                              : dir.substr(0, slash);
        if (AddFolder(std::string(dir)) || dir == "/" || dir == ".") return;
        if (errno != ENOENT && errno != ENOTDIR) return;
    }
}

void DeviceWatch::Run() {
    alignas(inotify_event) char buf[4096];
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        bool any = false;
        while (read(inotify_, buf, sizeof buf) > 0) any = true;
        if (!any) continue;
        NodesChanged.store(1, std::memory_order_release);
        deviceChanged_.store(1, std::memory_order_release);
    }
}

}  // namespace pelmora
