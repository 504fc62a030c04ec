#!/usr/bin/env python3
"""Whole-process start-up of several pict2png builds on the same pictures.

Usage: bench/startup.py [--fresh] RUNS PICTURE[,PICTURE...] NAME=PICT2PNG [NAME=PICT2PNG ...]

With --fresh OUT is removed (untimed) before each run, so that each run
writes a new file: replacing a file on ext4 has the file system write the
new one's blocks out at the rename (its "auto_da_alloc"), about 0.3 ms here.

Each picture through each build's `pict2png --render -o OUT PICTURE`, the
builds alternated run by run (so that the machine's load falls on all
alike), RUNS times; prints the median wall time in ms, and from `perf
stat` (5 further runs each, medians) the instructions where the machine
counts them (a virtual machine may not: "n/a"), the page faults and the
CPU time.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


NULL = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0), (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]


def wall(argv):
    """Seconds from spawn to exit: posix_spawn (vfork and exec), so that the
    interpreter's own pages cost nothing."""
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=NULL)
    os.waitpid(pid, 0)
    return time.perf_counter() - start


def instructions(argv):
    r = subprocess.run(["perf", "stat", "-x,", "-e", "instructions,page-faults,task-clock"] + argv,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    counts = {}
    for line in r.stderr.splitlines():
        parts = line.split(",")
        if len(parts) > 2:
            try:
                counts[parts[2].split(":")[0]] = float(parts[0])
            except ValueError:
                pass  # "<not supported>"
    return counts.get("instructions"), counts.get("page-faults"), counts.get("task-clock")


def main():
    args = sys.argv[1:]
    fresh = args[:1] == ["--fresh"]
    if fresh:
        args = args[1:]
    runs = int(args[0])
    pictures = args[1].split(",")
    builds = [a.split("=", 1) for a in args[2:]]
    out = os.path.join(tempfile.mkdtemp(), "out.png")
    print("| picture | build | median ms | instructions | page faults | CPU ms |")
    print("|---|---|---:|---:|---:|---:|")
    for picture in pictures:
        times = {name: [] for name, _ in builds}
        for _ in range(runs):
            for name, program in builds:
                if fresh and os.path.exists(out):
                    os.remove(out)
                times[name].append(wall([program, "--render", "-o", out, picture]))
        for name, program in builds:
            counted = [instructions([program, "--render", "-o", out, picture]) for _ in range(5)]
            column = lambda i: [c[i] for c in counted if c[i] is not None]
            whole = lambda v: f"{int(statistics.median(v)):,}" if v else "n/a"
            cpu = f"{statistics.median(column(2)):.2f}" if column(2) else "n/a"
            print(f"| {os.path.basename(picture)} | {name} | {statistics.median(times[name]) * 1000:.2f} | "
                  f"{whole(column(0))} | {whole(column(1))} | {cpu} |")


if __name__ == "__main__":
    main()
