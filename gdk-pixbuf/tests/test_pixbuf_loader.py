"""The PICT loader through the real tools: GdkPixbuf from python3-gi and
gdk-pixbuf-thumbnailer, against the renderer's pixels."""

from __future__ import annotations

import subprocess
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

from conftest import real_picture_params

# Thumbnails against the renderer's full-size pixels scaled by gdk-pixbuf's
# own bilinear filter, the one the thumbnailer applies: over the shared corpus
# they are equal (a mean absolute difference of 0) but for qdv_MacDraft.pict,
# 3734 x 450 made 256 x 31, where the thumbnailer's rounding of the short side
# gives 1.3 of 255. (Pillow's bilinear filter differs
# from it by up to 11 of 255 on fine line art such as tm_5.pict's, too much to
# tell a wrong picture from a differently filtered one.) A wrong, shifted or
# misscaled picture gives tens.
THUMBNAIL_MEAN_TOLERANCE = 2.0


def _pixels(pixbuf) -> np.ndarray:
    width, height, stride, channels = pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_rowstride(), pixbuf.get_n_channels()
    data = np.frombuffer(pixbuf.get_pixels(), dtype=np.uint8)
    rows = np.stack([data[y * stride:y * stride + width * channels] for y in range(height)])
    return rows.reshape(height, width, channels)


def test_loader_is_registered(GdkPixbuf) -> None:
    formats = {f.get_name(): f for f in GdkPixbuf.Pixbuf.get_formats()}
    assert "pict" in formats
    pict = formats["pict"]
    assert pict.get_mime_types() == ["image/x-pict"]
    assert set(pict.get_extensions()) == {"pict", "pct", "pic"}
    assert pict.is_scalable()


@pytest.mark.parametrize("path", real_picture_params())
def test_opens_as_the_renderer_draws(path: Path, GdkPixbuf, pictfilter) -> None:
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(str(path))
    rendered = pictfilter.render(path, mode="RGB")
    assert (pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_has_alpha()) == (rendered.width, rendered.height, False)
    assert pixbuf.get_option("x-dpi") == str(round(rendered.dpi))
    assert np.array_equal(_pixels(pixbuf), np.asarray(rendered))
    # In pieces, as viewers feed it; and only the size, as file choosers ask.
    loader = GdkPixbuf.PixbufLoader.new_with_type("pict")
    data = path.read_bytes()
    for at in range(0, len(data), 4093):
        loader.write(data[at:at + 4093])
    loader.close()
    assert np.array_equal(_pixels(loader.get_pixbuf()), np.asarray(rendered))
    _format, width, height = GdkPixbuf.Pixbuf.get_file_info(str(path))
    assert (width, height) == (rendered.width, rendered.height)


@pytest.mark.parametrize("path", real_picture_params())
def test_thumbnailer_makes_thumbnails(path: Path, GdkPixbuf, pictfilter, tmp_path: Path) -> None:
    out = tmp_path / "thumb.png"
    done = subprocess.run(["gdk-pixbuf-thumbnailer", "-s", "256", str(path), str(out)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    rendered = pictfilter.render(path, mode="RGB")
    with Image.open(out) as thumb:
        thumbnail = np.asarray(thumb.convert("RGB")).astype(np.float64)
    height, width = thumbnail.shape[:2]
    assert max(width, height) == 256
    assert abs(width / height - rendered.width / rendered.height) <= 1.0 / min(width, height) * 2 + 0.01
    from gi.repository import GLib

    full = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(rendered.tobytes()), GdkPixbuf.Colorspace.RGB, False, 8,
                                           rendered.width, rendered.height, rendered.width * 3)
    expected = _pixels(full.scale_simple(width, height, GdkPixbuf.InterpType.BILINEAR)).astype(np.float64)
    assert np.abs(thumbnail - expected).mean() <= THUMBNAIL_MEAN_TOLERANCE


def test_broken_pictures_give_a_gerror(GdkPixbuf, corpus: Path, tmp_path: Path) -> None:
    from gi.repository import GLib

    junk = tmp_path / "junk.pict"
    junk.write_bytes(b"\x00" * 10 + b"\x00\x11\x02\xff" + b"\xff" * 100)
    cut = tmp_path / "cut.pict"
    cut.write_bytes((corpus / "real" / "tm_VENUS.PCT").read_bytes()[:530])
    empty = tmp_path / "empty.pict"
    empty.write_bytes(b"")
    for path in (junk, empty):
        with pytest.raises(GLib.Error) as e:
            GdkPixbuf.Pixbuf.new_from_file(str(path))
        assert e.value.message
    # Drawn as far as they go, or refused with a GError.
    for path in (cut, *sorted((corpus / "malformed").iterdir())):
        try:
            GdkPixbuf.Pixbuf.new_from_file(str(path))
        except GLib.Error as e:
            assert e.message
    for path in (junk, cut, empty):
        out = tmp_path / (path.stem + ".png")
        done = subprocess.run(["gdk-pixbuf-thumbnailer", "-s", "256", str(path), str(out)], capture_output=True, text=True)
        assert done.returncode >= 0, f"the thumbnailer died of signal {-done.returncode} on {path.name}"
        # Under the sanitizers a fault is a message and an exit status, not a signal.
        assert "Sanitizer" not in done.stderr and "runtime error" not in done.stderr, done.stderr
    with pytest.raises(GLib.Error, match="PICT"):
        loader = GdkPixbuf.PixbufLoader.new_with_type("pict")
        loader.write(b"\x00" * 600)
        loader.close()


@pytest.mark.parametrize("path", real_picture_params())
def test_cut_pictures_never_load_as_whole(path: Path, GdkPixbuf, pictfilter) -> None:
    # Every cut every 1000 bytes fails to load; a cut the renderer draws as
    # far as it goes says where it stopped ("truncated" when the renderer
    # finds the data ending) and leaves that drawing on the loader.
    from gi.repository import GLib

    data = path.read_bytes()
    for size in range(1000, len(data), 1000):
        cut = data[:size]
        loader = GdkPixbuf.PixbufLoader.new_with_type("pict")
        with pytest.raises(GLib.Error) as e:
            loader.write(cut)
            loader.close()
        try:
            drawn = pictfilter.render(cut, mode="RGB")
        except pictfilter.PictError:
            continue
        assert drawn.stopped_at is not None, drawn.warnings
        assert f"picture stopped at byte {drawn.stopped_at}: {drawn.stop_reason}" in e.value.message
        assert ("image file is truncated" in e.value.message) == drawn.truncated
        partial = loader.get_pixbuf()
        assert partial is not None and np.array_equal(_pixels(partial), np.asarray(drawn))
