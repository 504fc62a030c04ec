"""pictfilter.render_svg, render_pdf and render_vector: the same document as
pict2png writes, the words kept, and render()'s argument checks and errors."""

from __future__ import annotations

import subprocess
import xml.etree.ElementTree as ET
from pathlib import Path

import pytest

import pictfilter
from picture_bytes import paint_rect_v1, picture_v1, picture_v2_header

# LongText (0x28): the pen's new place (v, h), then the counted Mac Roman
# text; 0x8E is é.
WORDS = picture_v1((0, 0, 40, 90), paint_rect_v1((2, 2, 10, 20)) + b"\x28\x00\x1e\x00\x04\x06Caf\x8e &")


def _pdf_built() -> bool:
    try:
        pictfilter.render_pdf(WORDS)
    except pictfilter.PictError as e:
        if "PDF" not in str(e):
            raise
        return False
    return True


def test_svg_is_a_page_of_the_frame_with_the_words() -> None:
    svg = pictfilter.render_svg(WORDS)
    root = ET.fromstring(svg.encode("utf-8"))
    assert root.tag == "{http://www.w3.org/2000/svg}svg"
    assert root.get("viewBox", "").split() == ["0", "0", "90", "40"]
    words = "".join("".join(t.itertext()) for t in root.iter("{http://www.w3.org/2000/svg}text"))
    assert "Café &" in words
    assert pictfilter.render_vector(WORDS) == svg.encode("utf-8")
    # The same bytes, by a path, behind a file header, and as pict2png's.
    assert pictfilter.render_svg(memoryview(picture_v2_header(WORDS))) == svg


def test_svg_equals_pict2png_output(pict2png: str, tmp_path: Path) -> None:
    source = tmp_path / "w.pict"
    source.write_bytes(WORDS)
    out = tmp_path / "w.svg"
    done = subprocess.run([pict2png, str(source), str(out)], capture_output=True, text=True)
    if done.returncode == 2 and "svg" in done.stderr:
        pytest.skip("pict2png predates SVG output")
    assert done.returncode == 0, done.stderr
    assert out.read_text("utf-8") == pictfilter.render_svg(source)
    assert pictfilter.render_svg(source, print=True, background="black").startswith("<")


def test_pdf_is_written_or_refused_by_the_build() -> None:
    if not _pdf_built():
        with pytest.raises(pictfilter.PictError, match="PDF"):
            pictfilter.render_vector(WORDS, "pdf")
        pytest.skip("this build writes no PDF")
    pdf = pictfilter.render_pdf(WORDS)
    assert pdf.startswith(b"%PDF-") and b"%%EOF" in pdf[-32:]


def test_refusals_and_argument_errors_are_renders() -> None:
    big = WORDS + bytes(10_000)
    cases = [
        (lambda: pictfilter.render_svg(b"\x89PNG\r\n\x1a\n" + bytes(100)), pictfilter.NotAPictureError),
        (lambda: pictfilter.render_svg(picture_v1((5, 5, 5, 9))), pictfilter.EmptyFrameError),
        (lambda: pictfilter.render_svg(WORDS, max_pixels=100), pictfilter.TooLargeError),
        (lambda: pictfilter.render_pdf(WORDS, max_pixels=100), pictfilter.TooLargeError),
        (lambda: pictfilter.render_svg(12345), TypeError),
        (lambda: pictfilter.render_svg(memoryview(big)[::2]), TypeError),
        (lambda: pictfilter.render_svg(big, input="headerless"), ValueError),
        (lambda: pictfilter.render_svg(big, print="yes"), TypeError),
        (lambda: pictfilter.render_svg(big, background=(1, 2)), ValueError),
        (lambda: pictfilter.render_svg(big, max_pixels=-1), ValueError),
        (lambda: pictfilter.render_vector(big, "png"), ValueError),
        (lambda: pictfilter.render_vector(big, format=5), TypeError),
        (lambda: pictfilter.render_svg(big, dpi=300), TypeError),  # a page has no resolution
    ]
    for call, error in cases:
        with pytest.raises(error) as e:
            call()
        assert "\n" not in str(e.value), str(e.value)
    # The message render() gives for the same refusal.
    with pytest.raises(pictfilter.TooLargeError) as raster:
        pictfilter.render(WORDS, max_pixels=100)
    with pytest.raises(pictfilter.TooLargeError) as vector:
        pictfilter.render_svg(WORDS, max_pixels=100)
    assert str(vector.value) == str(raster.value)
