#!/usr/bin/env python3
"""Login, LIST and QUIT cycles against an FTP server in active mode.

Usage: bench_client.py PORT CYCLES. Prints the seconds the cycles took."""
import ftplib
import sys
import time

port, cycles = int(sys.argv[1]), int(sys.argv[2])
start = time.perf_counter()
for _ in range(cycles):
    f = ftplib.FTP()
    f.connect('127.0.0.1', port, timeout=20)
    f.set_pasv(False)
    f.login('anonymous', 'bench@example.com')
    lines = []
    f.retrlines('LIST', lines.append)
    if len(lines) < 5:
        sys.exit('short listing: %r' % lines)
    f.quit()
print('%.6f' % (time.perf_counter() - start))
