/*
 * Finds and describes serial ports, looking at the system afresh on each call and keeping nothing
 * but the root path. ReadPorts gathers the tty names that IsSerialPort accepts and serves both the
 * list and the presence test of short names. PortDescription climbs from a tty to its USB device
 * for the texts.
 */
#include "serial/port_discovery.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace pelmora {

namespace fs = std::filesystem;

namespace {

// A file that cannot be read gives an empty string: IsSerialPort then keeps the port, and
// PortDescription leaves that line out.
std::string ReadLine(const fs::path& p) {
    std::ifstream f(p);
    std::string s;
    if (f) std::getline(f, s);
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

bool IsSerialPort(const fs::path& entry) {
    std::error_code ec;
    if (!fs::exists(entry / "device", ec)) return false;
    // Serial-core ports report their UART type; 0 means the driver found no UART there.
    if (fs::exists(entry / "type", ec) && ReadLine(entry / "type") == "0") return false;
    return true;
}

}  // namespace

bool PortDiscovery::ReadPorts(std::vector<std::string>& list) const {
    std::error_code ec;
    fs::directory_iterator it(fs::path(sysRoot_) / "class" / "tty", ec);
    if (ec) return false;
    for (const auto& e : it) {
        if (IsSerialPort(e.path())) list.push_back(e.path().filename().string());
    }
    return true;
}

void PortDiscovery::ListSerialPorts(std::vector<std::string>& list) const {
    list.clear();
    if (ReadPorts(list) && list.empty()) list.emplace_back(kNoPortsFound);
    // Plain text order without case: ttyUSB10 comes before ttyUSB2, since '1' sorts before '2'.
    std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
}

bool PortDiscovery::PortPresent(std::string_view name) const {
    if (name.find('/') != std::string_view::npos) {
        std::error_code ec;
        return fs::exists(fs::path(name), ec);
    }
    // Uses ReadPorts rather than ListSerialPorts, so that the placeholder text cannot pass for a
    // port.
    std::vector<std::string> list;
    ReadPorts(list);
    const std::string n(name);
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& p) { return strcasecmp(p.c_str(), n.c_str()) == 0; });
}

std::string PortDiscovery::PortDescription(std::string_view name) const {
    if (name.empty() || name.find('/') != std::string_view::npos) return {};
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(sysRoot_), ec);
    // Resolves the device link to its real directory, so that parent_path climbs the device tree
    // and not the path through class/tty.
    fs::path dev =
        fs::canonical(fs::path(sysRoot_) / "class" / "tty" / std::string(name) / "device", ec);
    if (ec) return {};
    // The USB device that carries the port sits a few levels above the tty's device.
    for (int up = 0; up < 4 && dev.has_relative_path() && dev != root;
         ++up, dev = dev.parent_path()) {
        // Looks at the device directory and at most three parents; the first with either file ends
        // the search.
        if (!fs::exists(dev / "idVendor", ec) && !fs::exists(dev / "product", ec)) continue;
        std::string out;
        auto add = [&](const char* label, const char* file) {
            std::string v = ReadLine(dev / file);
            if (v.empty()) return;
            if (!out.empty()) out += "\n";
            out += label;
            out += v;
        };
        add("", "product");
        add("Manufacturer: ", "manufacturer");
        add("Serial number: ", "serial");
        return out;
    }
    return {};
}

}  // namespace pelmora
