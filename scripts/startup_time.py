#!/usr/bin/env python3
"""Measures the time from starting zoomreel to its title screen.

Runs the program on an 80x25 pseudo-terminal a number of times and prints
the median, the fastest and the slowest time until the title screen's prompt
has arrived.

    python3 scripts/startup_time.py BINARY DEMO_FOLDER [RUNS]
"""
import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import sys
import termios
import time


def one_run(binary, folder):
    start = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(folder)
        os.environ["TERM"] = "xterm-256color"
        os.environ["LC_ALL"] = "C.UTF-8"
        os.execv(binary, [binary])
    seen = b""
    elapsed = None
    answered = False
    while elapsed is None:
        ready, _, _ = select.select([fd], [], [], 5)
        if not ready:
            break
        try:
            seen += os.read(fd, 65536)
        except OSError:
            break
        # The program asks what the terminal can show; a terminal answers
        # the device attributes at once (as tmux does: no images), where a
        # bare pseudo-terminal would leave the program waiting.
        if not answered and b"\033[c" in seen:
            os.write(fd, b"\033[?1;2c")
            answered = True
        if b"Press any key" in seen:
            elapsed = (time.perf_counter() - start) * 1000
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    os.close(fd)
    return elapsed


def main():
    binary, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    times = [t for t in (one_run(binary, folder) for _ in range(runs)) if t]
    if not times:
        sys.exit("the title screen never appeared")
    print("start to title screen: median %.1f ms, fastest %.1f, slowest %.1f"
          " (%d runs)" % (statistics.median(times), min(times), max(times),
                          len(times)))


if __name__ == "__main__":
    main()
