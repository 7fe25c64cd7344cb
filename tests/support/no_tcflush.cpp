// Loaded into lrzsz's rx and sx in the transfer tests: they flush their tty when they exit,
// which on a pseudo-terminal can throw away their last ACK before the far end has read it.
#include <termios.h>

extern "C" int tcflush(int, int) {
    return 0;
}
