"""pictfilter.render and pictfilter.resources: pixels against pict2png's,
the buffer without copies, the GIL, errors for bad input."""

from __future__ import annotations

import io
import os
import subprocess
import sys
import threading
import time
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

import pictfilter
from conftest import real_picture_params
from picture_bytes import apple_double, packed_bitmap_v1, paint_rect_v1, picture_v1, picture_v2_header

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


# A picture whose pixels show where its bytes went: two black squares.
MARKED = picture_v1((0, 0, 20, 30), paint_rect_v1((2, 3, 6, 9)) + paint_rect_v1((10, 20, 18, 28)))


def _bytes_functions():
    from pictfilter import _pictfilter as native

    library = pictfilter._api._filter_library()
    return {
        "render": pictfilter.render,
        "native render": native.render,
        "measure": native.measure,
        "native render_vector": native.render_vector,
        "render_svg": pictfilter.render_svg,
        "info": pictfilter.info,
        "native info": lambda d: native.info(d, "x", library),
        "first_bitmap": lambda d: native.first_bitmap(d, library),
        "detect_file_type": native.detect_file_type,
        "read_container": native.read_container,
        "resources": pictfilter.resources,
    }


@pytest.mark.parametrize("function", list(_bytes_functions()))
def test_strided_buffers_are_refused(function: str) -> None:
    call = _bytes_functions()[function]
    doubled = bytes(b for b in MARKED for _ in range(2))  # every byte twice: [::2] is the picture
    for view in (memoryview(MARKED)[::-1], memoryview(doubled)[::2], np.frombuffer(doubled, np.uint8)[::2],
                 np.frombuffer(MARKED * 2, np.uint8).reshape(2, -1)[:, :5]):
        with pytest.raises(TypeError) as e:
            call(view)
        message = str(e.value)
        assert "contiguous" in message and "\n" not in message, message


def test_contiguous_buffers_are_read_as_bytes() -> None:
    expected = np.asarray(pictfilter.render(MARKED))
    for data in (bytearray(MARKED), memoryview(b"xy" + MARKED)[2:], np.frombuffer(MARKED, np.uint8),
                 np.frombuffer(MARKED * 2, np.uint8).reshape(2, -1)[0]):
        assert np.array_equal(np.asarray(pictfilter.render(data)), expected)


def test_argument_errors_are_one_line() -> None:
    from pictfilter import _pictfilter as native

    big = MARKED + bytes(100_000)
    cases = [
        (lambda: pictfilter.render(12345), TypeError),
        (lambda: native.render("not bytes"), TypeError),
        (lambda: native.render(big, dpi="high"), TypeError),
        (lambda: native.render(big, mode=b"RGB"), TypeError),
        (lambda: native.render(big, max_pixels=1.5), TypeError),
        (lambda: native.render(big, max_pixels=-1), ValueError),
        (lambda: native.measure(big, scale=float("inf")), ValueError),
        (lambda: native.info(big, b"name", "lib"), TypeError),
        (lambda: pictfilter.render(big, first_bitmap="yes"), TypeError),
        (lambda: pictfilter.render(big, input="headerless"), ValueError),
        (lambda: pictfilter.info(big, verbose="yes"), TypeError),
        (lambda: pictfilter.info(big, input=5), TypeError),
    ]
    for background, error in (((1.5, 2, 3), TypeError), ((1, 2, 3.0), TypeError), ((1, 2), ValueError),
                              ((1, 2, 3, 4, 5), ValueError), ((0, 256, 0), ValueError), ((-1, 0, 0), ValueError),
                              ((2**70, 0, 0), ValueError), ("abc", ValueError), (7, TypeError)):
        cases.append((lambda b=background: pictfilter.render(big, background=b), error))
    for call, error in cases:
        with pytest.raises(error) as e:
            call()
        message = str(e.value)
        assert "\n" not in message and len(message) < 200, message
    drawn = pictfilter.render(MARKED, background=(np.uint8(10), 20, 30, 40))
    assert np.asarray(drawn)[0, 0].tolist() == [10, 20, 30, 40]


def test_background_names_as_pict2png_takes_them() -> None:
    data = picture_v1((0, 0, 4, 4), paint_rect_v1((0, 0, 2, 2)))  # black on the top left
    clear = np.asarray(pictfilter.render(data, background="transparent"))
    assert tuple(clear[3, 3]) == (255, 255, 255, 0) and tuple(clear[0, 0]) == (0, 0, 0, 255)
    for name, rgba in [("black", (0, 0, 0, 255)), ("Red", (255, 0, 0, 255)), ("#10203080", (0x10, 0x20, 0x30, 0x80))]:
        assert tuple(np.asarray(pictfilter.render(data, background=name))[3, 3]) == rgba, name


def test_cut_pictures_are_drawn_as_far_as_they_go_and_say_so() -> None:
    whole = pictfilter.render(MARKED)
    assert (whole.truncated, whole.stopped_at, whole.stop_reason) == (False, None, None)
    first_rect_end = 10 + 2 + 9  # size word, frame, version, one PaintRect
    for cut, drawn_black in ((len(MARKED) - 1, 2), (len(MARKED) - 4, 1), (first_rect_end + 3, 1), (14, 0)):
        image = pictfilter.render(MARKED[:cut])
        assert image.truncated and image.stop_reason.startswith("the data ends"), image.warnings
        assert f"picture stopped at byte {image.stopped_at}: {image.stop_reason}" in image.warnings
        pixels = np.asarray(image)
        assert [pixels[4, 5, 0] == 0, pixels[14, 24, 0] == 0].count(True) == drawn_black


def test_first_bitmap_is_bounded_and_taken_into_memory() -> None:
    width, rows = 16384, 4100  # 2^26 + 4096 pixels: past the default limit
    row = bytes([0xF0]) * (width // 8)
    data = picture_v1((0, 0, rows, width), packed_bitmap_v1(width, [row] * rows))
    with pytest.raises(pictfilter.TooLargeError, match="16384 x 4100"):
        pictfilter.render(data, first_bitmap=True)
    with pytest.raises(pictfilter.TooLargeError):
        pictfilter.render(data, first_bitmap=True, max_pixels=1000)
    small = picture_v1((0, 0, 3, 24), packed_bitmap_v1(24, [b"\xf0\x0f\x81"] * 3))
    for mode in ("RGBA", "RGB"):
        bitmap = pictfilter.render(small, first_bitmap=True, mode=mode)
        assert np.array_equal(np.asarray(bitmap), np.asarray(pictfilter.render(small, mode=mode)))
        assert not bitmap.truncated


def test_input_is_read_up_to_pict2png_cap(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    assert pictfilter._api._INPUT_LIMIT == 256 << 20
    huge = tmp_path / "huge.pict"
    with open(huge, "wb") as f:
        f.truncate((256 << 20) + 1)  # sparse: only its size is looked at
    with pytest.raises(pictfilter.PictError, match="more than 256 MiB"):
        pictfilter.render(huge)
    monkeypatch.setattr(pictfilter._api, "_INPUT_LIMIT", len(MARKED) - 1)
    for source in (io.BytesIO(MARKED), tmp_path / "small.pict"):
        if isinstance(source, Path):
            source.write_bytes(MARKED)
        with pytest.raises(pictfilter.PictError, match="the cap of any input read whole"):
            pictfilter.info(source)
    monkeypatch.setattr(pictfilter._api, "_INPUT_LIMIT", len(MARKED))
    assert pictfilter.render(io.BytesIO(MARKED)).width == 30


_PEAK = """
import sys, warnings
sys.path.insert(0, sys.argv[1])
from picture_bytes import paint_rect_v1, picture_v1, packed_bitmap_v1
import pictfilter
warnings.simplefilter("ignore")
case, side = sys.argv[2], int(sys.argv[3])
if case == "bitmap":
    data = picture_v1((0, 0, side, side), packed_bitmap_v1(side, [bytes(side // 8)] * side))
    pictfilter.render(data, first_bitmap=True)
elif case == "pillow":
    import io
    from PIL import Image
    with Image.open(io.BytesIO(picture_v1((0, 0, side, side), paint_rect_v1((1, 1, 9, 9))))) as image:
        image.load()
else:
    pictfilter.render(picture_v1((0, 0, side, side), paint_rect_v1((1, 1, 9, 9))))
# This process's own peak (ru_maxrss would count the parent's, from before exec).
print(next(int(line.split()[1]) for line in open("/proc/self/status") if line.startswith("VmHWM:")) * 1024)
"""


@pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""), reason="the sanitizers' allocator keeps freed memory")
@pytest.mark.skipif(not Path("/proc/self/status").is_file(), reason="no /proc/self/status to read the peak from")
def test_pillow_and_first_bitmap_hold_one_canvas() -> None:
    # Peak memory of a child process, each against render()'s one RGBA canvas
    # of the same size (64 MiB): a copy of the pixels would add half of it.
    side = 4096
    canvas = side * side * 4
    here = str(Path(__file__).parent)

    def peak(case: str) -> int:
        done = subprocess.run([sys.executable, "-c", _PEAK, here, case, str(side)], capture_output=True, text=True,
                              check=True)
        return int(done.stdout.split()[-1])

    baseline = peak("render")
    for case in ("pillow", "bitmap"):
        assert peak(case) < baseline + canvas // 3, case


def test_print_reads_the_picture_as_a_printer_did() -> None:
    # PnMode 23, then a paintRect: a screen draws nothing in pattern mode 23,
    # a PostScript printer draws it as srcCopy.
    picture = picture_v1((0, 0, 2, 2), b"\x08\x00\x17" + paint_rect_v1((0, 0, 2, 2)))
    assert np.asarray(pictfilter.render(picture, mode="RGB"))[0, 0].tolist() == [255, 255, 255]
    assert np.asarray(pictfilter.render(picture, mode="RGB", print=True))[0, 0].tolist() == [0, 0, 0]
    with pytest.raises(ValueError):
        pictfilter.render(picture, first_bitmap=True, print=True)
