#!/usr/bin/env python3
"""Records what vttest sends for one top-level menu, once, as test data.

vttest runs on a 24x80 pseudo-terminal (TERM=vt100); every time its output
goes quiet it is waiting for RETURN, so one segment file is written per
screen it shows: menuN/NN.bin. Bytes echoed by the pty are kept, as a
real terminal would receive them. Run:  record.py 1 2 8
"""
import fcntl, os, pty, select, struct, sys, termios

QUIET = 0.4


def record(menu):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ['TERM'] = 'vt100'
        os.execvp('vttest', ['vttest', '24x80.132'])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 24, 80, 0, 0))
    segs, cur, state = [], b'', 'menu'
    while len(segs) < 200:
        ready, _, _ = select.select([fd], [], [], QUIET)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                break
            if not data:
                break
            cur += data
            continue
        segs.append(cur)
        tail, cur = cur[-300:], b''
        if b'Enter choice number' in tail:
            os.write(fd, (menu + '\r').encode() if state == 'menu' else b'0\r')
            state = 'test' if state == 'menu' else 'exit'
        elif state == 'exit':
            break
        else:
            os.write(fd, b'\r')
    if cur:
        segs.append(cur)
    os.waitpid(pid, 0)
    return segs


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for menu in sys.argv[1:]:
        out = os.path.join(here, 'menu' + menu)
        os.makedirs(out, exist_ok=True)
        for i, seg in enumerate(record(menu)):
            with open(os.path.join(out, '%02d.bin' % i), 'wb') as f:
                f.write(seg)


if __name__ == '__main__':
    main()
