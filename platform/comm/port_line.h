// Line settings of a tty (port_line.cpp, which alone sees the kernel's termios2).
#ifndef PORT_LINE_H
#define PORT_LINE_H

#define LINE_OK 0
#define LINE_NOT_TTY (-1)
#define LINE_REFUSED (-2)
#define LINE_BAD_RATE (-3)

struct LineSettings {
    long rate;      // bits per second
    char parity;    // 'N' 'O' 'E' 'M' 'S'
    int data_bits;  // 5-8
    int stop_bits;  // 1 or 2
    bool rts_cts;
    bool xon_xoff;
    bool check_rate; // the device must keep the rate (a pseudo-terminal keeps any)
};

int line_apply(int fd, const LineSettings *ls);
int line_read(int fd, LineSettings *ls);

#endif
