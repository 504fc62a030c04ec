#!/usr/bin/env python3
"""Sizes and times of pict2png's SVG and PDF output against its PNG.

Usage: bench/vector_sizes.py PICT2PNG PICTURE_DIR WORK [RUNS]

For every picture in PICTURE_DIR (SOURCES.tsv aside), writes with pict2png,
each a whole process run RUNS times (default 5), the PNG drawn at 72 dpi
(--dpi 72), the PNG at 288 dpi (--dpi 288), the SVG and the PDF, and takes
the median wall time of each and the size of each file. A picture pict2png
does not write in a format (status other than 0 and 4) counts as missing
there, and is left out of that format's totals. Prints one tab-separated
line per picture, then the totals as a Markdown table for bench/RESULTS.md:
bytes and time of each output, and the ratios of SVG and PDF to the PNG at
72 and at 288 dpi.
"""
import os
import statistics
import subprocess
import sys
import time

OUTPUTS = (
    ("png72", ["--dpi", "72"], "png"),
    ("png288", ["--dpi", "288"], "png"),
    ("svg", [], "svg"),
    ("pdf", [], "pdf"),
)


def run(argv):
    start = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, done.returncode


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    pict2png, pictures, work = sys.argv[1], sys.argv[2], sys.argv[3]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    os.makedirs(work, exist_ok=True)
    names = sorted(n for n in os.listdir(pictures) if n != "SOURCES.tsv" and os.path.isfile(os.path.join(pictures, n)))
    totals = {key: {"bytes": 0, "seconds": 0.0, "count": 0} for key, _, _ in OUTPUTS}
    # Totals over the pictures every output was written for, so that the
    # ratios compare the same pictures.
    common = {key: {"bytes": 0, "seconds": 0.0} for key, _, _ in OUTPUTS}
    print("picture\t" + "\t".join(f"{k} bytes\t{k} s" for k, _, _ in OUTPUTS))
    for name in names:
        source = os.path.join(pictures, name)
        row = {}
        for key, options, ext in OUTPUTS:
            out = os.path.join(work, f"{name}.{key}.{ext}")
            times = []
            status = 0
            for _ in range(runs):
                seconds, status = run([pict2png, "-q", *options, source, out])
                if status not in (0, 4):
                    break
                times.append(seconds)
            if status not in (0, 4) or not os.path.isfile(out):
                row[key] = None
                continue
            row[key] = (os.path.getsize(out), statistics.median(times))
            totals[key]["bytes"] += row[key][0]
            totals[key]["seconds"] += row[key][1]
            totals[key]["count"] += 1
        if all(row[k] is not None for k, _, _ in OUTPUTS):
            for k, _, _ in OUTPUTS:
                common[k]["bytes"] += row[k][0]
                common[k]["seconds"] += row[k][1]
        cells = []
        for k, _, _ in OUTPUTS:
            cells += ["-", "-"] if row[k] is None else [str(row[k][0]), f"{row[k][1]:.3f}"]
        print(name + "\t" + "\t".join(cells))

    print()
    print("| output | pictures written | bytes | time (s) |")
    print("|---|---|---|---|")
    labels = {"png72": "PNG, 72 dpi", "png288": "PNG, 288 dpi", "svg": "SVG", "pdf": "PDF"}
    for k, _, _ in OUTPUTS:
        t = totals[k]
        print(f"| {labels[k]} | {t['count']} of {len(names)} | {t['bytes']} | {t['seconds']:.3f} |")
    print()
    print("Over the pictures written in all four:")
    print()
    print("| | SVG / PNG 72 | SVG / PNG 288 | PDF / PNG 72 | PDF / PNG 288 |")
    print("|---|---|---|---|---|")

    def ratio(a, b, what):
        return "-" if common[b][what] == 0 else f"{common[a][what] / common[b][what]:.2f}"

    for what in ("bytes", "seconds"):
        print(f"| {what} | {ratio('svg', 'png72', what)} | {ratio('svg', 'png288', what)} | "
              f"{ratio('pdf', 'png72', what)} | {ratio('pdf', 'png288', what)} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
