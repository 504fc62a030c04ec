"""pictfilter.render and pictfilter.resources: pixels against pict2png's,
the buffer without copies, the GIL, errors for bad input."""

from __future__ import annotations

import io
import subprocess
import threading
import time
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

import pictfilter
from conftest import real_picture_params
from picture_bytes import apple_double, paint_rect_v1, picture_v1, picture_v2_header

SMALL = picture_v1((0, 0, 20, 30))  # 30 x 20, nothing drawn


def _pict2png_renders(pict2png: str) -> bool:
    help_text = subprocess.run([pict2png, "--help"], capture_output=True, text=True).stdout
    return "--render" in help_text


@pytest.mark.parametrize("path", real_picture_params())
def test_corpus_pixels_equal_pict2png(path: Path, pict2png: str, tmp_path: Path) -> None:
    # pict2png draws with the renderer (--render); one that predates it gives
    # the filter's first bitmap, which equals the drawing only for pictures
    # that hold nothing else, and says so by warning about the rest.
    renders = _pict2png_renders(pict2png)
    out = tmp_path / "x.png"
    command = [pict2png, "-q", *(["--render"] if renders else []), str(path), str(out)]
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        if renders:
            pytest.fail(f"pict2png --render failed: {done.stderr}")
        pytest.skip(f"pict2png without --render refuses this picture: {done.stderr.strip()}")
    if not renders:
        info = subprocess.run([pict2png, "--info", "--json", str(path)], capture_output=True, text=True).stdout
        if '"warnings":[]' not in info:
            pytest.skip("pict2png without --render delivers only part of this picture")
    image = pictfilter.render(path, mode="RGB")
    with Image.open(out) as png:
        expected = np.asarray(png.convert("RGB"))
        png_dpi = png.info.get("dpi")
    same_size = (image.width, image.height) == (expected.shape[1], expected.shape[0])
    same = same_size and np.array_equal(np.asarray(image), expected)
    if not same and not renders:
        # Until pict2png draws with the renderer, its image is the filter's
        # first bitmap, which the renderer need not match (a mask region, a
        # bitmap finer than the frame): that is the renderer's own test.
        pytest.xfail(f"the renderer's drawing ({image.width} x {image.height}) differs from pict2png's first bitmap "
                     f"({expected.shape[1]} x {expected.shape[0]})")
    assert same_size
    assert np.array_equal(np.asarray(image), expected)
    if png_dpi and renders:  # the filter's PNG carries the PixMap's own resolution instead
        assert abs(png_dpi[0] - image.dpi) < 0.5


@pytest.mark.parametrize("path", real_picture_params())
def test_first_bitmap_equals_pict2png(path: Path, pict2png: str, tmp_path: Path) -> None:
    help_text = subprocess.run([pict2png, "--help"], capture_output=True, text=True).stdout
    first_bitmap = ["--first-bitmap"] if "--first-bitmap" in help_text else []  # else the default is the filter's view
    out = tmp_path / "x.png"
    done = subprocess.run([pict2png, *first_bitmap, str(path), str(out)], capture_output=True, text=True)
    if not out.exists():
        with pytest.raises(pictfilter.PictError) as e:
            pictfilter.render(path, first_bitmap=True)
        assert f": {e.value}" in done.stderr
        return
    image = pictfilter.render(path, first_bitmap=True, mode="RGB")
    with Image.open(out) as png:
        assert np.array_equal(np.asarray(image), np.asarray(png.convert("RGB")))
        assert png.info.get("dpi", (72, 72))[0] == pytest.approx(image.dpi, abs=0.5)
    assert bool(image.warnings) == ("warning" in done.stderr or done.returncode == 4)


def test_array_shares_the_rendered_pixels() -> None:
    image = pictfilter.render(SMALL)
    array = np.asarray(image)
    assert array.shape == (20, 30, 4) and array.dtype == np.uint8
    assert array.strides == (image.stride, 4, 1)
    assert (array == 255).all()  # opaque white before drawing
    array[3, 2] = (1, 2, 3, 4)
    row = image.tobytes()[3 * 30 * 4:4 * 30 * 4]
    assert row[2 * 4:3 * 4] == bytes([1, 2, 3, 4])
    assert image.pixels.shape == (20, 30, 4)


def test_options_reach_the_renderer() -> None:
    assert (pictfilter.render(SMALL, scale=2).width, pictfilter.render(SMALL, scale=2).height) == (60, 40)
    at_144 = pictfilter.render(SMALL, dpi=144)
    assert (at_144.width, at_144.dpi) == (60, 144)
    rgb = pictfilter.render(SMALL, mode="RGB", background=(10, 20, 30))
    assert rgb.channels == 3 and np.asarray(rgb)[0, 0].tolist() == [10, 20, 30]
    assert pictfilter.render(picture_v2_header(SMALL)).width == 30
    assert pictfilter.render(io.BytesIO(SMALL)).frame == (0, 0, 20, 30)
    with pytest.raises(pictfilter.TooLargeError):
        pictfilter.render(SMALL, max_pixels=100)
    with pytest.raises(pictfilter.PictError):  # the filter delivers no bitmap of a picture without one
        pictfilter.render(SMALL, first_bitmap=True)
    for bad in ({"mode": "CMYK"}, {"dpi": 0}, {"scale": -1}, {"background": (1, 2)},
                {"first_bitmap": True, "dpi": 100}):
        with pytest.raises(ValueError):
            pictfilter.render(SMALL, **bad)


def test_bad_input_raises_never_crashes(corpus: Path) -> None:
    for data in (b"", b"abc", b"\x89PNG\r\n\x1a\n" + bytes(100), bytes(600)):
        with pytest.raises(pictfilter.NotAPictureError) as e:
            pictfilter.render(data)
        assert str(e.value) and e.value.status == 1
    with pytest.raises(FileNotFoundError):
        pictfilter.render(corpus / "no-such-file.pict")
    for path in sorted((corpus / "malformed").iterdir()):
        try:
            pictfilter.render(path)
        except pictfilter.PictError as e:
            assert str(e)
    # Every cut of a real picture: drawn as far as it goes, or refused.
    whole = (corpus / "real" / "tm_VENUS.PCT").read_bytes()
    for size in range(0, len(whole), max(1, len(whole) // 97)):
        try:
            pictfilter.render(whole[:size])
        except pictfilter.PictError:
            pass


def test_refusal_gives_pict2png_cause(pict2png: str, tmp_path: Path) -> None:
    junk = tmp_path / "junk.pict"
    junk.write_bytes(b"\x89PNG\r\n\x1a\n" + bytes(100))
    if not _pict2png_renders(pict2png):
        pytest.skip("pict2png does not draw with the renderer yet")
    with pytest.raises(pictfilter.NotAPictureError) as e:
        pictfilter.render(junk)
    done = subprocess.run([pict2png, "--render", str(junk), str(tmp_path / "j.png")], capture_output=True, text=True)
    assert str(e.value) in done.stderr


def test_gil_is_released_while_drawing() -> None:
    # Find a scale at which one render takes a while (the canvas filled 50
    # times, well within the default canvas limit), then check that another
    # Python thread runs during it.
    busy = picture_v1((0, 0, 20, 30), paint_rect_v1((0, 0, 20, 30)) * 50)
    scale = 4.0
    while True:
        start = time.perf_counter()
        pictfilter.render(busy, scale=scale)
        if time.perf_counter() - start > 0.15 or scale > 200:
            break
        scale *= 1.6
    span = {}

    def draw() -> None:
        span["start"] = time.perf_counter()
        pictfilter.render(busy, scale=scale)
        span["end"] = time.perf_counter()

    worker = threading.Thread(target=draw)
    ticks = []
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
        time.sleep(0.001)
    worker.join()
    inside = [t for t in ticks if span["start"] + 0.03 < t < span["end"] - 0.03]
    assert inside, f"no Python ran during a {span['end'] - span['start']:.3f} s render"


def test_resources_of_a_container(tmp_path: Path) -> None:
    art = picture_v1((0, 0, 8, 16), paint_rect_v1((0, 0, 4, 4)))
    other = picture_v1((0, 0, 4, 4))
    container = tmp_path / "._Art"
    container.write_bytes(apple_double([(128, "Art é", art), (-3, "", other)]))
    found = pictfilter.resources(container)
    assert [(r.id, r.name, r.data, r.error) for r in found] == [(128, "Art é", art, None), (-3, "", other, None)]
    assert pictfilter.render(found[0].data, input="bare").width == 16
    with pytest.raises(pictfilter.PictError, match="holds 2 pictures"):
        pictfilter.render(container)
    single = tmp_path / "one.rsrc"
    single.write_bytes(apple_double([(200, "x", art)])[26 + 12:])  # the bare resource fork
    assert pictfilter.render(single).width == 16
    assert pictfilter.resources(io.BytesIO(SMALL)) == []


def test_types_are_shipped() -> None:
    package = Path(pictfilter.__file__).parent
    assert (package / "py.typed").is_file()
    stub = (package / "_pictfilter.pyi").read_text()
    public = [n for n in dir(pictfilter._pictfilter) if not n.startswith("_")]
    declared = ("def {}(", "class {}(", "class {}:", "\n{}: ")
    missing = [n for n in public if not any(form.format(n) in stub for form in declared)]
    assert not missing, f"not in _pictfilter.pyi: {missing}"
