/*
 * Builds small sysfs trees in a temporary folder and checks which serial ports are found in them,
 * whether a named port counts as present, and what text describes it. Each tree is complete before
 * a PortDiscovery is pointed at its root, so results don't depend on the machine's own hardware.
 * Ports given by path are the exception: those are checked against real device nodes.
 */
#include "serial/port_discovery.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/pty_fixture.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// A small sysfs: class/tty entries linking into a devices tree, as the kernel lays it out.
struct FakeSys {
    test::TempDir dir;
    fs::path Root() const { return dir.path; }
    // An empty device leaves out the "device" link, as for a virtual console; a null type leaves
    // out the "type" file.
    void Tty(const std::string& name, const std::string& device, const char* type = nullptr) {
        fs::path entry = Root() / "class/tty" / name;
        fs::create_directories(entry);
        if (!device.empty()) {
            fs::create_directories(Root() / device);
            fs::create_directory_symlink(Root() / device, entry / "device");
        }
        if (type) std::ofstream(entry / "type") << type << "\n";
    }
    // The folder must already exist, normally through an earlier Tty call: ofstream creates no
    // directories, and a failed open goes unreported here.
    void File(const std::string& path, const std::string& text) {
        std::ofstream(Root() / path) << text << "\n";
    }
};

TEST(PortDiscovery, ListsTtysWithARealDeviceSortedWithoutCase) {
    FakeSys sys;
    sys.Tty("ttyUSB0", "devices/usb1/1-1/1-1:1.0/ttyUSB0");
    sys.Tty("ttyACM10", "devices/usb1/1-2/1-2:1.0");
    sys.Tty("ttyACM2", "devices/usb1/1-3/1-3:1.0");
    sys.Tty("ttyS0", "devices/platform/serial8250/ttyS0", "4");
    sys.Tty("ttyS1", "devices/platform/serial8250/ttyS1", "0");  // no UART
    sys.Tty("ttyAMA0", "devices/platform/uart0", "1");
    sys.Tty("tty1", "");  // virtual console
    sys.Tty("console", "");
    PortDiscovery d(sys.dir.path);
    // The stale entry must vanish: listing replaces the contents instead of appending.
    std::vector<std::string> list{"stale"};
    d.ListSerialPorts(list);
    // Digits compare as characters, so ttyACM10 sorts before ttyACM2.
    EXPECT_EQ(list,
              (std::vector<std::string>{"ttyACM10", "ttyACM2", "ttyAMA0", "ttyS0", "ttyUSB0"}));

    EXPECT_TRUE(d.PortPresent("ttyusb0"));
    EXPECT_TRUE(d.PortPresent("ttyS0"));
    EXPECT_FALSE(d.PortPresent("ttyS1"));
    EXPECT_FALSE(d.PortPresent("tty1"));
    EXPECT_FALSE(d.PortPresent(kNoPortsFound));
}

TEST(PortDiscovery, PlaceholderOnlyWhenTheClassIsReadableButEmpty) {
    FakeSys sys;
    sys.Tty("tty1", "");
    std::vector<std::string> list;
    PortDiscovery(sys.dir.path).ListSerialPorts(list);
    EXPECT_EQ(list, (std::vector<std::string>{std::string(kNoPortsFound)}));
    // The list still holds the placeholder from the call above, so an unreadable class must clear
    // it too.
    PortDiscovery(sys.dir.path + "/nothing-here").ListSerialPorts(list);
    EXPECT_TRUE(list.empty());
}

TEST(PortDiscovery, PortsByPathArePresentWhileTheirNodeExists) {
    test::PtyPair pty;
    // With no sysfs at this root, only the path's own node can make a port present.
    PortDiscovery d("/nonexistent");
    EXPECT_TRUE(d.PortPresent(pty.slavePath));
    EXPECT_FALSE(d.PortPresent("/dev/pelmora-no-such-port"));
}

TEST(PortDiscovery, DescribesUsbPortsFromTheirDevice) {
    FakeSys sys;
    sys.Tty("ttyUSB0", "devices/usb1/1-1/1-1:1.0/ttyUSB0");
    // These attributes sit two levels above the folder that ttyUSB0's device link points to.
    sys.File("devices/usb1/1-1/idVendor", "0403");
    sys.File("devices/usb1/1-1/product", "FT232R USB UART");
    sys.File("devices/usb1/1-1/manufacturer", "FTDI");
    sys.File("devices/usb1/1-1/serial", "A50285BI");
    sys.Tty("ttyS0", "devices/platform/serial8250/ttyS0", "4");
    PortDiscovery d(sys.dir.path);
    EXPECT_EQ(d.PortDescription("ttyUSB0"),
              "FT232R USB UART\nManufacturer: FTDI\nSerial number: A50285BI");
    EXPECT_EQ(d.PortDescription("ttyS0"), "");
    EXPECT_EQ(d.PortDescription("ttyUSB9"), "");
}

}  // namespace
}  // namespace pelmora
