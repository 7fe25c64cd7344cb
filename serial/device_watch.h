// Raises DeviceChanged when device nodes come and go. Linux has no device-change window
// message: an inotify watch on /dev (and on the folder of a port given by path) stands in.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pelmora {

class DeviceWatch {
  public:
    // Where serial devices appear: /dev and /dev/pts.
    static const std::vector<std::string>& DeviceFolders();

    // Watches the given folders that exist; more through WatchFolderOf.
    DeviceWatch(std::atomic<uint8_t>& deviceChanged, const std::vector<std::string>& folders);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // Watches the folder of a port given by path (/dev/serial/by-id/..., a socat link), or,
    // while that folder does not exist, the nearest one above it that does: its creation is a
    // change too, and the next call watches it. Main thread; a short name needs nothing more
    // than /dev.
    void WatchFolderOf(std::string_view portName);
    bool Ok() const { return inotify_ >= 0; }

    // Raised with deviceChanged at every change; the main thread's wait for a lost port takes
    // it, so the serial thread's device check and that wait never take each other's news.
    std::atomic<uint8_t> NodesChanged{0};

  private:
    bool AddFolder(const std::string& dir);
    void Run();

    std::atomic<uint8_t>& deviceChanged_;
    int inotify_ = -1;
    int wake_ = -1;  // eventfd that ends the watch thread
    std::thread thread_;
};

}  // namespace pelmora
