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

    // Watches the folder of a port given by path (/dev/serial/by-id/..., a socat link).
    // Main thread; a short name needs nothing more than /dev.
    void WatchFolderOf(std::string_view portName);
    bool Ok() const { return inotify_ >= 0; }

  private:
    void AddFolder(const std::string& dir);
    void Run();

    std::atomic<uint8_t>& deviceChanged_;
    int inotify_ = -1;
    int wake_ = -1;  // eventfd that ends the watch thread
    std::vector<std::string> folders_;
    std::thread thread_;
};

}  // namespace pelmora
