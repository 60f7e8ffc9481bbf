#!/usr/bin/env python3
"""A small Hayes modem on one end of a pseudo-terminal pair, for the tests.

AT commands (any case) end with CR. Supported: Z, &F, E0/E1, V0/V1, Q0/Q1,
H, O, Sn=v, Xn, D[T|P]number. The number decides the result:
  ...555  CONNECT 14400          ...556  CONNECT (no speed)
  ...666  BUSY                   ...777  RINGING twice, then CONNECT 2400
  ...888  no answer (silence)    ...999  NO CARRIER
Every command line received is appended to --log (one per line, as sent).
--silent answers nothing at all (a modem that is off).
"""
import argparse
import os
import time
import tty


def run():
    ap = argparse.ArgumentParser()
    ap.add_argument("device")
    ap.add_argument("--log", required=True)
    ap.add_argument("--silent", action="store_true")
    ap.add_argument("--delay-ms", type=int, default=20)
    args = ap.parse_args()

    fd = os.open(args.device, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    state = {"echo": True, "verbose": True, "quiet": False}
    log = open(args.log, "a", buffering=1)

    def send(text):
        time.sleep(args.delay_ms / 1000.0)
        os.write(fd, text.encode("latin-1"))

    def result(word, code):
        if state["quiet"]:
            return
        send("\r\n" + word + "\r\n" if state["verbose"] else str(code) + "\r")

    def dial(number):
        digits = "".join(ch for ch in number if ch.isdigit())
        if digits.endswith("555"):
            result("CONNECT 14400", 1)
        elif digits.endswith("556"):
            result("CONNECT", 1)
        elif digits.endswith("666"):
            result("BUSY", 7)
        elif digits.endswith("777"):
            for _ in range(2):
                time.sleep(0.3)
                result("RINGING", 11)
            time.sleep(0.3)
            result("CONNECT 2400", 10)
        elif digits.endswith("999"):
            result("NO CARRIER", 3)
        # 888 and others: no answer at all

    def handle(cmd):
        u = cmd.strip().upper()
        if not u.startswith("AT"):
            return
        body = u[2:]
        i = 0
        ok = True
        while i < len(body):
            ch = body[i]
            i += 1
            if ch == "D":
                dial(body[i:])
                return
            if ch == "&":
                i += 1
                continue
            num = ""
            while i < len(body) and body[i].isdigit():
                num += body[i]
                i += 1
            if ch == "S":
                if i < len(body) and body[i] in "=?":
                    i += 1
                    while i < len(body) and body[i].isdigit():
                        i += 1
                continue
            n = int(num) if num else 0
            if ch == "E":
                state["echo"] = n != 0
            elif ch == "V":
                state["verbose"] = n != 0
            elif ch == "Q":
                state["quiet"] = n != 0
            elif ch == "Z":
                state.update(echo=True, verbose=True, quiet=False)
            elif ch in "HOXLMAI ":
                pass
            else:
                ok = False
        if ok:
            result("OK", 0)
        else:
            result("ERROR", 4)

    line = b""
    while True:
        try:
            data = os.read(fd, 256)
        except OSError:
            return
        if not data:
            return
        for b in data:
            c = bytes([b])
            if args.silent:
                continue
            if state["echo"]:
                os.write(fd, c)
            if c == b"\r":
                cmd = line.decode("latin-1")
                line = b""
                log.write(cmd + "\n")
                handle(cmd)
            elif c != b"\n":
                line += c


if __name__ == "__main__":
    run()
