// Line settings of a tty through termios2, which takes any rate (BOTHER):
// the dialogs offer 14400, 56000, 128000 and 256000, which have no B constant.
// This file alone includes the kernel's termios header (it clashes with libc's).
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "port_line.h"

int line_apply(int fd, const LineSettings *ls)
{
    struct termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0)
        return LINE_NOT_TTY;
    // Raw: no line editing, no translation, no signals.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY |
                   INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= CREAD | CLOCAL | HUPCL;
    switch (ls->data_bits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
    }
    switch (ls->parity) {
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'E': t.c_cflag |= PARENB; break;
    case 'M': t.c_cflag |= PARENB | CMSPAR | PARODD; break;  // mark: the parity bit always 1
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;           // space: always 0
    default: break;
    }
    if (ls->stop_bits == 2)
        t.c_cflag |= CSTOPB;
    if (ls->rts_cts)
        t.c_cflag |= CRTSCTS;
    if (ls->xon_xoff)
        t.c_iflag |= IXON | IXOFF;
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = t.c_ospeed = (speed_t)ls->rate;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (ioctl(fd, TCSETS2, &t) != 0)
        return LINE_REFUSED;
    // A driver may round the rate or ignore it: read back what it took.
    struct termios2 back;
    if (ioctl(fd, TCGETS2, &back) != 0)
        return LINE_REFUSED;
    long got = (long)back.c_ospeed;
    long diff = got > ls->rate ? got - ls->rate : ls->rate - got;
    if (ls->check_rate && diff * 50 > ls->rate)  // more than 2 % off
        return LINE_BAD_RATE;
    return LINE_OK;
}

int line_read(int fd, LineSettings *ls)
{
    struct termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0)
        return LINE_NOT_TTY;
    ls->rate = (long)t.c_ospeed;
    switch (t.c_cflag & CSIZE) {
    case CS5: ls->data_bits = 5; break;
    case CS6: ls->data_bits = 6; break;
    case CS7: ls->data_bits = 7; break;
    default: ls->data_bits = 8; break;
    }
    if (!(t.c_cflag & PARENB))
        ls->parity = 'N';
    else if (t.c_cflag & CMSPAR)
        ls->parity = (t.c_cflag & PARODD) ? 'M' : 'S';
    else
        ls->parity = (t.c_cflag & PARODD) ? 'O' : 'E';
    ls->stop_bits = (t.c_cflag & CSTOPB) ? 2 : 1;
    ls->rts_cts = (t.c_cflag & CRTSCTS) != 0;
    ls->xon_xoff = (t.c_iflag & IXON) != 0;
    return LINE_OK;
}
