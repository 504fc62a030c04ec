#!/usr/bin/env python3
"""Exactness check of pict2png's SVG and PDF output against its own PNG.

For every picture (the crafted ones make_vector_pictures writes, and the
shared corpus's real pictures when it is there) it writes the PNG at 72 dpi,
the SVG and the PDF with pict2png; rasterises the SVG with rsvg-convert (at
the page's resolution) and the PDF with pdftocairo -antialias none at 72 dpi
(pdftoppm's figure is reported: it smooths fills and images at 72 dpi); and
compares each with the PNG. A picture whose SVG holds turned text is compared
with the --print PNG (the raster's turned text, where the screen shows the
stand-in bitmap). A picture whose default rendering is not at 72 dpi (its
bitmaps' own resolution) that misses at 72 dpi is decided at that resolution,
where its bitmaps are drawn one to one, and the 72-dpi figure is reported.
KNOWN names the exceptions, each reported as "known: <reason>".

  outside text  at least 99.5 % of the pixels pass, a pixel passing when some
                pixel within 1 of it (its 3 x 3 neighbourhood) in the other
                image is within 2 levels on every channel, both ways (the
                1-pixel tolerance is for anti-aliased edges);
  text areas    found by drawing the PNG again with --leave-out-text: the
                pixels that differ are the text's ink, grown by 3 pixels and
                split into connected areas; in each, the ink box (the
                bounding box of the pixels that differ from the text-free
                drawing; one like a pixel of it within 1, the tolerance of
                the rest of the page, only where the other image differs
                there too) of the rasterised document must lie within 2
                pixels of the PNG's on every side (plus 5 % of the box's width on
                the left and right, for a substituted font's glyph shapes);
  4x            the SVG rasterised at 288 dpi (and the PDF, reported), the
                crafted rectangle's four edges each at most 1.5 device
                pixels wide (pixels between 10 % and 90 % of the way from
                the white page to the black square, counted across the edge);
  words         pdftotext's text (-raw: in the order drawn) and the SVG's
                <text> elements hold every string the picture draws
                (pict2png --info --json lists them, Mac Roman decoded; not a
                drawn QuickTime image's fallback text), in the picture's
                order, whitespace aside;
  validity      every SVG parses (xml.etree) and rsvg-convert prints no
                warning; every PDF passes qpdf --check.

--self-test checks the measure itself on documents whose answer is known.
--browser N also screenshots the first N SVGs in Chromium (headless, an HTML
page embedding the SVG at its size) and compares them the same way, reported
and never failing. It prints a table and exits 1 when a check fails, 77 when
the tools it needs are missing; --report FILE writes the table as markdown.
Only the Python 3 standard library and the Debian tools named above.
"""

from __future__ import annotations

import argparse
import json
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib
from pathlib import Path
from typing import Dict, List, Optional, Sequence, Tuple

SKIP = 77
SVG_NS = "{http://www.w3.org/2000/svg}"
NEAR_LEVELS = 2
PASS_SHARE = 0.995
TEXT_GROW = 3
INK_SLACK = 2
EDGE_LIMIT = 1.5
TOOLS = ("rsvg-convert", "pdftocairo", "pdftoppm", "pdftotext", "qpdf")


class Image:
    """8-bit RGB pixels, rows top first."""

    def __init__(self, width: int, height: int, rgb: bytes) -> None:
        self.width, self.height, self.rgb = width, height, rgb

    def row(self, y: int) -> bytes:
        return self.rgb[3 * self.width * y:3 * self.width * (y + 1)]

    def at(self, x: int, y: int) -> Tuple[int, int, int]:
        i = 3 * (y * self.width + x)
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]


def read_ppm(path: Path) -> Image:
    data = path.read_bytes()
    fields: List[bytes] = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    at += 1
    if magic != b"P6" or maxval != 255:
        raise ValueError(f"{path}: not an 8-bit binary PPM")
    return Image(width, height, data[at:at + 3 * width * height])


def read_png(path: Path, background: int = 255) -> Image:
    """An 8-bit PNG (grey, RGB, palette, with or without alpha) over white."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    at, idat, palette, trns = 8, b"", b"", b""
    width = height = depth = kind = 0
    while at < len(data):
        length, name = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if name == b"IHDR":
            width, height, depth, kind, _c, _f, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace != 0:
                raise ValueError(f"{path}: only 8-bit, non-interlaced PNGs are read here")
        elif name == b"PLTE":
            palette = body
        elif name == b"tRNS":
            trns = body
        elif name == b"IDAT":
            idat += body
        elif name == b"IEND":
            break
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[kind]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows: List[bytearray] = []
    prev = bytearray(stride)
    for y in range(height):
        base = y * (stride + 1)
        kind_of_filter = raw[base]
        line = bytearray(raw[base + 1:base + 1 + stride])
        if kind_of_filter == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind_of_filter == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif kind_of_filter == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind_of_filter == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = prev[i]
                c = prev[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    out = bytearray(width * height * 3)
    o = 0
    for line in rows:
        for x in range(width):
            p = x * channels
            if kind == 3:
                index = line[p]
                r, g, b = palette[3 * index:3 * index + 3]
                alpha = trns[index] if index < len(trns) else 255
            elif kind in (0, 4):
                r = g = b = line[p]
                alpha = line[p + 1] if kind == 4 else 255
            else:
                r, g, b = line[p], line[p + 1], line[p + 2]
                alpha = line[p + 3] if kind == 6 else 255
            if alpha != 255:
                r = (r * alpha + background * (255 - alpha) + 127) // 255
                g = (g * alpha + background * (255 - alpha) + 127) // 255
                b = (b * alpha + background * (255 - alpha) + 127) // 255
            out[o:o + 3] = bytes((r, g, b))
            o += 3
    return Image(width, height, bytes(out))


def near(a: Tuple[int, int, int], b: Tuple[int, int, int]) -> bool:
    return abs(a[0] - b[0]) <= NEAR_LEVELS and abs(a[1] - b[1]) <= NEAR_LEVELS and abs(a[2] - b[2]) <= NEAR_LEVELS


def matched(p: Tuple[int, int, int], other: Image, x: int, y: int) -> bool:
    for dy in (0, -1, 1):
        yy = y + dy
        if yy < 0 or yy >= other.height:
            continue
        for dx in (0, -1, 1):
            xx = x + dx
            if 0 <= xx < other.width and near(p, other.at(xx, yy)):
                return True
    return False


def text_mask(full: Image, bare: Optional[Image]) -> List[bytearray]:
    """Where the text's ink is (full differs from bare), grown by TEXT_GROW."""
    mask = [bytearray(full.width) for _ in range(full.height)]
    if bare is None or (bare.width, bare.height) != (full.width, full.height):
        return mask
    ink = []
    for y in range(full.height):
        if full.row(y) == bare.row(y):
            continue
        for x in range(full.width):
            if full.at(x, y) != bare.at(x, y):
                ink.append((x, y))
    for x, y in ink:
        for yy in range(max(0, y - TEXT_GROW), min(full.height, y + TEXT_GROW + 1)):
            row = mask[yy]
            for xx in range(max(0, x - TEXT_GROW), min(full.width, x + TEXT_GROW + 1)):
                row[xx] = 1
    return mask


def areas(mask: List[bytearray]) -> List[List[Tuple[int, int]]]:
    """The mask's 8-connected areas."""
    height = len(mask)
    width = len(mask[0]) if height else 0
    seen = [bytearray(width) for _ in range(height)]
    found = []
    for y in range(height):
        for x in range(width):
            if not mask[y][x] or seen[y][x]:
                continue
            stack, area = [(x, y)], []
            seen[y][x] = 1
            while stack:
                cx, cy = stack.pop()
                area.append((cx, cy))
                for ny in (cy - 1, cy, cy + 1):
                    for nx in (cx - 1, cx, cx + 1):
                        if 0 <= ny < height and 0 <= nx < width and mask[ny][nx] and not seen[ny][nx]:
                            seen[ny][nx] = 1
                            stack.append((nx, ny))
            found.append(area)
    return found


def ink_box(image: Image, bare: Image, area: List[Tuple[int, int]],
            other: Image) -> Optional[Tuple[int, int, int, int]]:
    """The box of the pixels that differ from the text-free drawing. One
    that the text-free drawing has within 1 pixel (the tolerance of the rest
    of the page) counts only where the other image differs there too: a
    line's edge a pixel away next to a label is not ink, a glyph's stem over
    that line still is."""
    ink = [(x, y) for x, y in area if not near(image.at(x, y), bare.at(x, y)) and
           (not matched(image.at(x, y), bare, x, y) or not near(other.at(x, y), bare.at(x, y)))]
    xs = [x for x, _y in ink]
    ys = [y for _x, y in ink]
    if not xs:
        return None
    return min(xs), min(ys), max(xs), max(ys)


class Comparison:
    def __init__(self, ok: bool, text: str) -> None:
        self.ok, self.text = ok, text


def compare(reference: Image, candidate: Image, bare: Optional[Image]) -> Comparison:
    if (reference.width, reference.height) != (candidate.width, candidate.height):
        return Comparison(False, f"size {candidate.width}x{candidate.height}, not {reference.width}x{reference.height}")
    mask = text_mask(reference, bare)
    total = failed = 0
    for y in range(reference.height):
        same_row = reference.row(y) == candidate.row(y)
        row_mask = mask[y]
        for x in range(reference.width):
            if row_mask[x]:
                continue
            total += 1
            if same_row:
                continue
            r, c = reference.at(x, y), candidate.at(x, y)
            if near(r, c):
                continue
            if not matched(r, candidate, x, y) or not matched(c, reference, x, y):
                failed += 1
    share = 1.0 if total == 0 else (total - failed) / total
    ok = share >= PASS_SHARE
    text = f"{share * 100:.2f}%"
    if bare is not None and any(any(row) for row in mask):
        bad = 0
        texts = areas(mask)
        for area in texts:
            want = ink_box(reference, bare, area, candidate)
            got = ink_box(candidate, bare, area, reference)
            if want is None:
                continue
            if got is None:
                bad += 1
                continue
            slack_h = INK_SLACK + 0.05 * (want[2] - want[0] + 1)
            if (abs(got[0] - want[0]) > slack_h or abs(got[2] - want[2]) > slack_h or
                    abs(got[1] - want[1]) > INK_SLACK or abs(got[3] - want[3]) > INK_SLACK):
                bad += 1
        text += f", text {len(texts) - bad}/{len(texts)}"
        ok = ok and bad == 0
    return Comparison(ok, text)


def edge_width(image: Image, box: Tuple[float, float, float, float]) -> float:
    """The widest of the square's four edges, crossed at their middles:
    pixels between 10 % and 90 % of the way from white to black."""
    left, top, right, bottom = (round(v) for v in box)
    mid_x, mid_y = (left + right) // 2, (top + bottom) // 2

    def grey(x: int, y: int) -> float:
        if not (0 <= x < image.width and 0 <= y < image.height):
            return 255.0
        r, g, b = image.at(x, y)
        return (r + g + b) / 3

    def between(values: Sequence[float]) -> int:
        return sum(1 for v in values if 0.1 * 255 < v < 0.9 * 255)

    if grey(mid_x, mid_y) > 0.1 * 255 or grey(left - 8, mid_y) < 0.9 * 255 or grey(right + 8, mid_y) < 0.9 * 255:
        return float("inf")  # no black square on white where it belongs
    widths = [
        between([grey(x, mid_y) for x in range(left - 6, left + 6)]),
        between([grey(x, mid_y) for x in range(right - 6, right + 6)]),
        between([grey(mid_x, y) for y in range(top - 6, top + 6)]),
        between([grey(mid_x, y) for y in range(bottom - 6, bottom + 6)]),
    ]
    return float(max(widths))


def run(command: Sequence[str], timeout: int = 300) -> subprocess.CompletedProcess:
    return subprocess.run(list(command), capture_output=True, timeout=timeout)


def words_in_order(runs: Sequence[str], text: str) -> Tuple[bool, str]:
    def squeeze(s: str) -> str:
        return "".join(c for c in s if not c.isspace() and ord(c) >= 0x20)

    haystack = squeeze(text)
    at = 0
    for i, r in enumerate(runs):
        needle = squeeze(r)
        if not needle:
            continue
        found = haystack.find(needle, at)
        if found < 0:
            return False, f"run {i + 1} of {len(runs)} missing: {r[:24]!r}"
        at = found + len(needle)
    return True, f"{len(runs)} runs"


def svg_text(path: Path) -> str:
    root = ET.parse(path).getroot()
    return "\n".join("".join(t.itertext()) for t in root.iter(SVG_NS + "text"))


class Picture:
    def __init__(self, name: str, path: Path, crafted: bool) -> None:
        self.name, self.path, self.crafted = name, path, crafted
        self.cells: Dict[str, str] = {}
        self.failed: List[str] = []
        self.browser: Optional[str] = None
        self.print_reference = False  # compared with the --print rendering (turned text)

    def cell(self, column: str, ok: Optional[bool], text: str, reported: bool = False) -> None:
        """A check's result; `reported` shows it without deciding anything."""
        known = KNOWN.get((self.name, column))
        if ok is False and not reported and known:
            self.cells[column] = f"known: {known}" + (f" ({text})" if text else "")
            return
        if reported:
            mark = "n/a" if ok is None else "same" if ok else "differs"
            self.cells[column] = f"{mark} {text} (reported)".replace("  ", " ")
            return
        mark = "n/a" if ok is None else "pass" if ok else "FAIL"
        self.cells[column] = mark if not text else f"{mark} {text}"
        if ok is False:
            self.failed.append(column)


COLUMNS = ("svg valid", "pdf valid", "svg 72", "pdf 72", "svg own dpi", "pdf own dpi", "svg words", "pdf words",
           "svg 4x edge", "pdf 4x edge", "pdftoppm 72 (reported)")

# Misses whose cause is a viewer's rendering rule, not our output: (picture,
# column) -> the reason, shown in the row instead of a failure. Each is also
# said in docs/rendering.md ("Vector output", "How it is checked").
KNOWN: Dict[Tuple[str, str], str] = {
    # Its four bands put 88, 88, 88 and 86 rows onto 52, 51, 51 and 50
    # points: no resolution draws them one to one, and the viewers smooth a
    # bitmap they scale where QuickDraw picks pixels (72 dpi reported).
    ("real-tm_P564B1400.pict", "svg own dpi"): "bands not one to one at any resolution; viewers smooth scaled bitmaps",
    ("real-tm_P564B1400.pict", "pdf own dpi"): "bands not one to one at any resolution; viewers smooth scaled bitmaps",
}


def turned_text(svg: Path) -> bool:
    """The SVG writes turned text (a <text> turned by its transform)."""
    try:
        root = ET.parse(svg).getroot()
    except ET.ParseError:
        return False
    return any("rotate(" in t.get("transform", "") for t in root.iter(SVG_NS + "text"))


def svg_raster(doc: Path, out: Path, width: int, height: int, page_w: float) -> Tuple[Optional[Image], str]:
    """rsvg-convert at the resolution that gives width x height pixels. The
    page is sized in points: given only -w/-h, rsvg-convert draws a
    pattern's tile at its 96-dpi size and rescales it (a tile of 8 points
    becomes 10.67 pixels, then smoothed), so the resolution is given too."""
    dpi = f"{72 * width / page_w:.6g}"
    drawn = run(["rsvg-convert", "--dpi-x", dpi, "--dpi-y", dpi, "-w", str(width), "-h", str(height),
                 "-o", str(out), str(doc)])
    warned = drawn.stderr.decode("utf-8", "replace").strip()
    return (read_png(out) if drawn.returncode == 0 else None), warned


def pdf_raster(doc: Path, out: Path, width: int, height: int) -> Optional[Image]:
    """pdftocairo without anti-aliasing, at exactly width x height pixels.
    pdftoppm (even with -aa no -aaVector no) smooths every image it
    magnifies less than four times whatever /Interpolate says, so at 72 dpi
    it blurs a bitmap drawn at its own size; pdftocairo draws it as written."""
    stem = out.with_suffix("")
    drawn = run(["pdftocairo", "-png", "-singlefile", "-antialias", "none", "-scale-to-x", str(width),
                 "-scale-to-y", str(height), str(doc), str(stem)])
    png = Path(str(stem) + ".png")
    return read_png(png) if drawn.returncode == 0 and png.is_file() else None


def check(picture: Picture, pict2png: str, work: Path) -> None:
    w = work / picture.name
    w.mkdir(parents=True, exist_ok=True)
    src = str(picture.path)
    info = run([pict2png, "--info", "--json", "--format", "svg", src])
    report: Dict = {}
    try:
        report = json.loads(info.stdout.decode("utf-8").splitlines()[0])
    except (ValueError, IndexError):
        pass
    if info.returncode != 0 or "document" not in report:
        for c in COLUMNS:
            picture.cell(c, False, "pict2png --info refused it")
        return
    page_w, page_h = round(report["document"]["pageWidth"]), round(report["document"]["pageHeight"])
    # The strings the picture draws (not a drawn QuickTime image's fallback text).
    runs: List[str] = report.get("text", [])

    docs: Dict[str, Path] = {}
    for fmt in ("svg", "pdf"):
        doc = w / f"page.{fmt}"
        wrote = run([pict2png, "-q", src, str(doc)])
        if wrote.returncode not in (0, 4) or not doc.is_file():
            why = wrote.stderr.decode("utf-8", "replace").strip().splitlines()
            picture.cell(f"{fmt} valid", False, "not written" + (f" ({why[-1].split(': ')[-1][:50]})" if why else ""))
            picture.cell(f"{fmt} 72", False, "not written")
            if runs:
                picture.cell(f"{fmt} words", False, "not written")
            if picture.name == "rectangle":
                picture.cell(f"{fmt} 4x edge", False if fmt == "svg" else None, "not written")
            continue
        docs[fmt] = doc

    # The vector output writes turned text turned, where the screen shows its
    # stand-in bitmap: such a picture is compared with the raster's turned
    # text, the --print rendering.
    picture.print_reference = "svg" in docs and turned_text(docs["svg"])
    reading = ["--print"] if picture.print_reference else []

    def rasters(dpi: List[str], stem: str) -> Tuple[Optional[Image], Optional[Image]]:
        full, bare_file = w / f"{stem}.ppm", w / f"{stem}-no-text.ppm"
        made = run([pict2png, "-q", *dpi, *reading, "--format", "ppm", src, str(full)])
        if made.returncode not in (0, 4):
            return None, None
        bare_image = None
        if runs and run([pict2png, "-q", *dpi, *reading, "--leave-out-text", "--format", "ppm", src,
                         str(bare_file)]).returncode in (0, 4):
            bare_image = read_ppm(bare_file)
        return read_ppm(full), bare_image

    reference, bare = rasters(["--dpi", "72"], "raster")
    if reference is None:
        for c in COLUMNS:
            picture.cell(c, False, "no PNG to compare with")
        return
    # The picture's own resolution (pict2png's default rendering, where its
    # bitmaps are drawn one to one): a bitmap drawn smaller than its pixels
    # at 72 dpi is smoothed by rsvg-convert and pdftocairo whatever
    # image-rendering or /Interpolate say, where QuickDraw picks pixels.
    own, own_bare = rasters([], "own")
    if own is not None and (own.width, own.height) == (reference.width, reference.height):
        own = own_bare = None
    own_dpi = "" if own is None else f"at {72 * own.width / page_w:.4g} dpi"

    for fmt in ("svg", "pdf"):
        if fmt not in docs:
            continue
        doc = docs[fmt]
        if fmt == "svg":
            try:
                ET.parse(doc)
                parsed, problem = True, ""
            except ET.ParseError as e:
                parsed, problem = False, str(e)
            image, warned = svg_raster(doc, w / "svg-72.png", page_w, page_h, page_w)
            picture.cell("svg valid", parsed and image is not None and not warned,
                         "" if parsed and not warned else (warned.splitlines()[0][:60] if warned else problem[:60]))
            text = svg_text(doc) if parsed else ""
            big = svg_raster(doc, w / "svg-own.png", own.width, own.height, page_w)[0] if own is not None else None
        else:
            checked = run(["qpdf", "--check", str(doc)])
            picture.cell("pdf valid", checked.returncode == 0,
                         "" if checked.returncode == 0 else checked.stdout.decode("utf-8", "replace").strip()[-60:])
            image = pdf_raster(doc, w / "pdf-72.png", page_w, page_h)
            big = pdf_raster(doc, w / "pdf-own.png", own.width, own.height) if own is not None else None
            # -raw: the strings in the order the page draws them, which is the
            # picture's order. pdftotext's default reading rebuilds lines and
            # columns from where the glyphs stand: a map's labels come out in
            # another order and turned text split into pieces ("ed rn Tu").
            text = run(["pdftotext", "-raw", "-enc", "UTF-8", str(doc), "-"]).stdout.decode("utf-8", "replace")
            ppm = w / "pdftoppm-72"
            if run(["pdftoppm", "-r", "72", "-singlefile", str(doc), str(ppm)]).returncode == 0:
                result = compare(reference, read_ppm(Path(str(ppm) + ".ppm")), bare)
                picture.cell("pdftoppm 72 (reported)", result.ok, result.text, reported=True)
        at72 = None if image is None else compare(reference, image, bare)
        at_own = None if own is None or big is None else compare(own, big, own_bare)
        # 72 dpi decides; where it misses and the picture has a resolution of
        # its own, that resolution decides and the 72-dpi figure is reported.
        own_decides = own is not None and (at72 is None or not at72.ok)
        if at72 is None:
            picture.cell(f"{fmt} 72", False, "not rasterised", reported=own_decides)
        else:
            picture.cell(f"{fmt} 72", at72.ok, at72.text + (" (--print)" if picture.print_reference else ""),
                         reported=own_decides)
        if own is not None:
            if at_own is None:
                picture.cell(f"{fmt} own dpi", False, "not rasterised", reported=not own_decides)
            else:
                picture.cell(f"{fmt} own dpi", at_own.ok, f"{at_own.text} {own_dpi}", reported=not own_decides)
        if runs:
            ok, said = words_in_order(runs, text)
            picture.cell(f"{fmt} words", ok, said)
        if picture.name == "rectangle":
            big4 = w / f"{fmt}-288"
            if fmt == "svg":
                four = svg_raster(doc, Path(str(big4) + ".png"), 4 * page_w, 4 * page_h, page_w)[0]
            else:
                r = run(["pdftoppm", "-r", "288", "-singlefile", str(doc), str(big4)])
                four = read_ppm(Path(str(big4) + ".ppm")) if r.returncode == 0 else None
            if four is None:
                picture.cell(f"{fmt} 4x edge", False, "not rasterised")
            else:
                # The square of make_vector_pictures' "rectangle": (30, 20)-(90, 80) points.
                width = edge_width(four, (4 * 30, 4 * 20, 4 * 90, 4 * 80))
                said = "no square where it belongs" if width == float("inf") else f"{width:g} px"
                picture.cell(f"{fmt} 4x edge", width <= EDGE_LIMIT if fmt == "svg" else None,
                             said + ("" if fmt == "svg" else " (reported)"))


def browser_shot(picture: Picture, work: Path, chromium: str) -> None:
    w = work / picture.name
    doc = w / "page.svg"
    if not doc.is_file():
        picture.browser = "no SVG"
        return
    reference = read_ppm(w / "raster.ppm")
    bare = read_ppm(w / "raster-no-text.ppm") if (w / "raster-no-text.ppm").is_file() else None
    html = w / "page.html"
    html.write_text(f'<!DOCTYPE html><html><body style="margin:0;background:#fff">'
                    f'<img src="page.svg" width="{reference.width}" height="{reference.height}" '
                    f'style="display:block"></body></html>', "utf-8")
    shot = w / "chromium.png"
    with tempfile.TemporaryDirectory() as profile:
        r = run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                 "--force-device-scale-factor=1", f"--user-data-dir={profile}",
                 f"--window-size={max(reference.width, 800)},{max(reference.height, 600)}", f"--screenshot={shot}",
                 html.resolve().as_uri()], timeout=120)
    if r.returncode != 0 or not shot.is_file():
        picture.browser = "no screenshot"
        return
    # A window smaller than headless Chromium's least size is not taken as
    # asked: the page is drawn larger and the shot cut from it. So the
    # window is at least 800 x 600 and the picture cut from its top left.
    shot_image = read_png(shot)
    if shot_image.width < reference.width or shot_image.height < reference.height:
        picture.browser = "screenshot too small"
        return
    image = Image(reference.width, reference.height, b"".join(
        shot_image.row(y)[:3 * reference.width] for y in range(reference.height)))
    result = compare(reference, image, bare)
    picture.browser = ("pass " if result.ok else "differs ") + result.text


def self_test(pict2png: str, maker: str, work: Path) -> int:
    """The measure itself, on documents whose answer is known: the PNG
    embedded in an SVG passes; shifted by 3 pixels, or without its text, it
    fails; a vector square is sharp at 288 dpi and the PNG scaled up is not;
    words found in order and not out of it."""
    import base64

    crafted = work / "crafted-pictures"
    if run([maker, str(crafted)]).returncode != 0:
        print("vector-check: the crafted pictures could not be written", file=sys.stderr)
        return 1
    failures: List[str] = []

    def expect(what: str, got: bool, want: bool, detail: str = "") -> None:
        print(f"{'ok  ' if got == want else 'FAIL'} {what}: {'passes' if got else 'fails'}"
              f"{f' ({detail})' if detail else ''}, as it should{'' if got == want else ' not'}")
        if got != want:
            failures.append(what)

    def rasters(name: str) -> Tuple[Image, Optional[Image], Path]:
        source = crafted / f"{name}.pict"
        w = work / f"self-{name}"
        w.mkdir(parents=True, exist_ok=True)
        run([pict2png, "-q", "--dpi", "72", "--format", "ppm", str(source), str(w / "raster.ppm")])
        run([pict2png, "-q", "--dpi", "72", "--leave-out-text", "--format", "ppm", str(source), str(w / "bare.ppm")])
        run([pict2png, "-q", "--dpi", "72", str(source), str(w / "raster.png")])
        return read_ppm(w / "raster.ppm"), read_ppm(w / "bare.ppm"), w

    def embedded(w: Path, png: Path, width: int, height: int, scale: int, smooth: bool) -> Optional[Image]:
        data = base64.b64encode(png.read_bytes()).decode("ascii")
        style = "" if smooth else ' style="image-rendering:optimizeSpeed"'
        svg = w / f"embedded-{scale}-{int(smooth)}.svg"
        svg.write_text(f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
                       f'width="{width}" height="{height}" viewBox="0 0 {width} {height}">'
                       f'<rect width="{width}" height="{height}" fill="#fff"/>'
                       f'<image width="{width}" height="{height}"{style} xlink:href="data:image/png;base64,{data}"/>'
                       f'</svg>', "utf-8")
        out = Path(str(svg) + ".png")
        if run(["rsvg-convert", "-w", str(width * scale), "-h", str(height * scale), "-o", str(out), str(svg)]).returncode:
            return None
        return read_png(out)

    def shifted(image: Image, d: int) -> Image:
        rows = [bytes([255] * 3 * d) + image.row(y)[:3 * (image.width - d)] for y in range(image.height)]
        return Image(image.width, image.height, b"".join(rows))

    reference, _bare, w = rasters("curves")
    same = embedded(w, w / "raster.png", reference.width, reference.height, 1, False)
    expect("the PNG itself, through rsvg", same is not None and compare(reference, same, None).ok, True)
    expect("shifted by 1 pixel", compare(reference, shifted(reference, 1), None).ok, True)
    result = compare(reference, shifted(reference, 3), None)
    expect("shifted by 3 pixels", result.ok, False, result.text)

    reference, bare, w = rasters("text")
    result = compare(reference, reference, bare)
    expect("the text picture itself", result.ok, True, result.text)
    result = compare(reference, bare, bare)
    expect("the text picture without its text", result.ok, False, result.text)
    moved = Image(reference.width, reference.height, b"".join(
        reference.row(y - 4) if y >= 4 else bytes([255] * 3 * reference.width) for y in range(reference.height)))
    result = compare(reference, moved, bare)
    expect("the text picture moved down 4 pixels", result.ok, False, result.text)

    reference, _bare, w = rasters("rectangle")
    square = w / "square.svg"
    square.write_text('<svg xmlns="http://www.w3.org/2000/svg" width="120" height="100" viewBox="0 0 120 100">'
                      '<rect width="120" height="100" fill="#fff"/><rect x="30" y="20" width="60" height="60"/></svg>',
                      "utf-8")
    run(["rsvg-convert", "-w", "480", "-h", "400", "-o", str(w / "square.png"), str(square)])
    width = edge_width(read_png(w / "square.png"), (120, 80, 360, 320))
    expect("a vector square at 288 dpi", width <= EDGE_LIMIT, True, f"{width:g} px")
    scaled = embedded(w, w / "raster.png", reference.width, reference.height, 4, True)
    width = edge_width(scaled, (120, 80, 360, 320)) if scaled is not None else float("inf")
    expect("the 72-dpi PNG scaled to 288 dpi", width <= EDGE_LIMIT, False, f"{width:g} px")

    # A label beside a map line: the line a pixel off in the text area is
    # no ink, and the label moved is still found out.
    def synthetic(line_x: int, ink_y: int, with_ink: bool) -> Image:
        px = bytearray([255] * 3 * 40 * 30)
        for y in range(30):
            px[3 * (y * 40 + line_x):3 * (y * 40 + line_x) + 3] = b"\0\0\0"
        if with_ink:
            for y in range(ink_y, ink_y + 6):
                for x in range(13, 25):
                    px[3 * (y * 40 + x):3 * (y * 40 + x) + 3] = b"\x40\x40\x40"
        return Image(40, 30, bytes(px))

    line_bare = synthetic(11, 0, False)
    label = synthetic(11, 10, True)
    result = compare(label, synthetic(12, 10, True), line_bare)
    expect("a line a pixel off beside a label", result.ok, True, result.text)
    result = compare(label, synthetic(12, 14, True), line_bare)
    expect("the label moved down 4 pixels beside it", result.ok, False, result.text)
    expect("turned words one glyph a line", words_in_order(["Turned", "Level"], "T\nu\nr\nn\ne\nd\nLevel")[0], True)
    expect("words in order", words_in_order(["Sales", "Café naïve"], "Sales\nCafé\n naïve")[0], True)
    expect("words out of order", words_in_order(["Café", "Sales"], "Sales Café")[0], False)
    print(f"vector-check: the measure {'holds' if not failures else 'is broken: ' + ', '.join(failures)}")
    return 1 if failures else 0


def table(pictures: Sequence[Picture], browser: bool) -> List[str]:
    head = ["picture", *COLUMNS] + (["chromium (reported)"] if browser else [])
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for p in pictures:
        cells = [p.name] + [p.cells.get(c, "n/a") for c in COLUMNS]
        if browser:
            cells.append(p.browser or "")
        lines.append("| " + " | ".join(cells) + " |")
    return lines


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pict2png", required=True)
    parser.add_argument("--maker", help="make_vector_pictures, which writes the crafted pictures")
    parser.add_argument("--crafted", help="a directory of crafted pictures already written")
    parser.add_argument("--corpus", help="the shared corpus's real/ directory (skipped when absent)")
    parser.add_argument("--work", help="where the outputs go (default: a temporary directory)")
    parser.add_argument("--report", help="write the table as markdown to this file")
    parser.add_argument("--browser", type=int, default=0, metavar="N",
                        help="screenshot the first N SVGs with chromium and compare them too (reported)")
    parser.add_argument("--only", action="append", default=[], help="check only pictures of this name")
    parser.add_argument("--self-test", action="store_true",
                        help="check the measure on documents whose answer is known (needs --maker)")
    args = parser.parse_args()

    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print(f"vector-check: skipped, missing {', '.join(missing)} (scripts/install-deps.sh linux)")
        return SKIP
    work = Path(args.work) if args.work else Path(tempfile.mkdtemp(prefix="vector-check-"))
    work.mkdir(parents=True, exist_ok=True)
    if args.self_test:
        if not args.maker:
            parser.error("--self-test needs --maker")
        return self_test(args.pict2png, args.maker, work)
    pictures: List[Picture] = []
    crafted = Path(args.crafted) if args.crafted else None
    if args.maker:
        crafted = work / "crafted-pictures"
        if run([args.maker, str(crafted)]).returncode != 0:
            print("vector-check: the crafted pictures could not be written", file=sys.stderr)
            return 1
    if crafted is not None:
        pictures += [Picture(p.stem, p, True) for p in sorted(crafted.glob("*.pict"))]
    if args.corpus:
        real = Path(args.corpus)
        if (real / "SOURCES.tsv").is_file():
            pictures += [Picture("real-" + p.name, p, False) for p in sorted(real.iterdir())
                         if p.is_file() and p.name != "SOURCES.tsv"]
        else:
            print(f"vector-check: corpus not found at {real}: crafted pictures only")
    if args.only:
        pictures = [p for p in pictures if p.name in args.only or p.path.name in args.only]
    if not pictures:
        print("vector-check: no picture to check", file=sys.stderr)
        return 1
    for p in pictures:
        check(p, args.pict2png, work)
    chromium = shutil.which("chromium") if args.browser else None
    if args.browser and chromium is None:
        print("vector-check: chromium not found; --browser skipped")
    if chromium:
        for p in pictures[:args.browser]:
            browser_shot(p, work, chromium)
    lines = table(pictures, chromium is not None)
    print("\n".join(lines))
    failed = [p for p in pictures if p.failed]
    summary = (f"{len(pictures) - len(failed)} of {len(pictures)} pictures pass every check"
               + ("" if not failed else "; failing: " + ", ".join(f"{p.name} ({', '.join(p.failed)})" for p in failed)))
    print(summary)
    if args.report:
        Path(args.report).write_text("\n".join(lines) + "\n\n" + summary + "\n", "utf-8")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
