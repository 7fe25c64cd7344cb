// termios2 lives in the kernel headers, which clash with glibc's <termios.h>.
#include <asm/termbits.h>
#include <errno.h>
#include <sys/ioctl.h>

#include "serial/posix_port.h"

namespace pelmora {

int SetCustomBaud(PortFd fd, int32_t baud) {
    struct termios2 t2;
    if (ioctl(fd, TCGETS2, &t2) != 0) return errno;
    t2.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t2.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t2.c_ispeed = static_cast<speed_t>(baud);
    t2.c_ospeed = static_cast<speed_t>(baud);
    if (ioctl(fd, TCSETS2, &t2) != 0) return errno;
    return 0;
}

}  // namespace pelmora
