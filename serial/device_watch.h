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
    // Watches /dev and /dev/pts when they exist; more folders through WatchFolderOf.
    explicit DeviceWatch(std::atomic<uint8_t>& deviceChanged, bool watchDev = true);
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
