// Rates without a termios constant go through termios2 (BOTHER). Kept apart from termios.h,
// whose definitions clash with the kernel's.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace platform {

bool serialSetCustomBaud(int fd, int rate)
{
    struct termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;
    t.c_cflag &= ~CBAUD;
    t.c_cflag |= BOTHER;
    t.c_ispeed = static_cast<speed_t>(rate);
    t.c_ospeed = static_cast<speed_t>(rate);
    return ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace platform
