"""The Pillow plugin: Image.open by content, info["dpi"], convert, save."""

from __future__ import annotations

import io
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

import pictfilter
from conftest import real_picture_params
from picture_bytes import paint_rect_v1, picture_v1, picture_v2_header


@pytest.mark.parametrize("path", real_picture_params())
def test_every_real_picture_opens_and_saves(path: Path, tmp_path: Path) -> None:
    out = tmp_path / "x.png"
    with Image.open(path) as image:
        assert image.format == "PICT"
        rendered = pictfilter.render(path, mode="RGB")
        assert image.size == (rendered.width, rendered.height)
        assert image.info["dpi"] == (rendered.dpi, rendered.dpi)
        image.save(out)
        assert np.array_equal(np.asarray(image), np.asarray(rendered))
    with Image.open(out) as png:
        assert png.format == "PNG" and np.array_equal(np.asarray(png.convert("RGB")), np.asarray(rendered))


def test_opens_by_content_with_and_without_file_header(tmp_path: Path) -> None:
    bare = picture_v1((0, 0, 6, 9))
    for name, data in (("bare.bin", bare), ("header.dat", picture_v2_header(bare))):
        path = tmp_path / name  # no PICT extension: recognised by content
        path.write_bytes(data)
        with Image.open(path) as image:
            assert (image.format, image.mode, image.size) == ("PICT", "RGB", (9, 6))
            assert image.getpixel((0, 0)) == (255, 255, 255)
            assert image.convert("L").getpixel((8, 5)) == 255
    with Image.open(io.BytesIO(bare)) as image:
        assert image.size == (9, 6)


def test_other_formats_are_left_to_their_plugins() -> None:
    png = io.BytesIO()
    Image.new("RGB", (3, 2), (1, 2, 3)).save(png, format="PNG")
    png.seek(0)
    with Image.open(png) as image:
        assert image.format == "PNG"
    with pytest.raises(Image.UnidentifiedImageError):
        Image.open(io.BytesIO(bytes(700)))


def test_broken_picture_raises_with_its_cause() -> None:
    # The version opcode where a picture has it, but a frame without pixels.
    empty = picture_v1((5, 5, 5, 5))
    with pytest.raises(pictfilter.PictError) as e:
        Image.open(io.BytesIO(empty)).load()
    assert str(e.value)


def test_cut_picture_is_reported_as_truncated(monkeypatch: pytest.MonkeyPatch, corpus: Path) -> None:
    from PIL import ImageFile

    whole = picture_v1((0, 0, 20, 30), paint_rect_v1((2, 3, 6, 9)) + paint_rect_v1((10, 20, 18, 28)))
    venus = (corpus / "real" / "tm_VENUS.PCT").read_bytes()
    for cut in (whole[:-1], whole[:-4], venus[:600]):
        with Image.open(io.BytesIO(cut)) as image:
            with pytest.raises(OSError, match="image file is truncated"):
                image.load()
    monkeypatch.setattr(ImageFile, "LOAD_TRUNCATED_IMAGES", True)
    with Image.open(io.BytesIO(whole[:-4])) as image:
        image.load()
        assert np.array_equal(np.asarray(image), np.asarray(pictfilter.render(whole[:-4], mode="RGB")))
        assert any(w.startswith("picture stopped at byte") for w in image.info["warnings"])
    with Image.open(io.BytesIO(whole)) as image:  # whole: no warning at all
        image.load()
        assert image.info["warnings"] == []
