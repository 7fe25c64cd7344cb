// Loaded into lrzsz's rx and sx in the transfer tests: they flush their tty when they exit,
// which on a pseudo-terminal can throw away their last ACK before the far end has read it; and
// rx purges its input right after each ACK (an ioctl of its own), which on a pty can throw away
// the next block of a sender that answers at once, before rx got round to the purge. On a real
// line the block is still on the wire then.
#include <asm/ioctls.h>  // TCFLSH, without the declaration of ioctl that this file replaces
#include <dlfcn.h>
#include <stdarg.h>
#include <termios.h>

extern "C" int tcflush(int, int) {
    return 0;
}

extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (request == TCFLSH) return 0;
    using Ioctl = int (*)(int, unsigned long, void*);
    static const Ioctl real = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
    return real(fd, request, arg);
}
