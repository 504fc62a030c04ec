"""Documents as containers: the pictures of RTF documents and RTFD bundles
built here, of the six real documents of the corpus (read from there), and
the batch expanding a document as it expands a resource fork."""

from __future__ import annotations

import json
from pathlib import Path

import numpy as np
import pytest

import pictfilter
from pictfilter import batch
from picture_bytes import paint_rect_v1, picture_v1, picture_v2_header
from conftest import corpus_location


def _rtf(*pictures: bytes) -> bytes:
    groups = b"".join(b"{\\pict\\macpict\\picw8\\pich4 " + p.hex().encode() + b"}" for p in pictures)
    return b"{\\rtf1 text {\\pict\\wmetafile8 0102}" + groups + b"}"


def test_rtf_pictures_have_locators_and_render_as_plain_files(tmp_path: Path) -> None:
    a = picture_v1((0, 0, 4, 8), paint_rect_v1((0, 0, 2, 4)))
    b = picture_v1((0, 0, 3, 3))
    (tmp_path / "doc.rtf").write_bytes(_rtf(a, b))
    found = pictfilter.pictures(tmp_path / "doc.rtf")
    assert [(p.id, p.locator, p.data, p.error) for p in found] == [(2, "\\pict 2", a, None), (3, "\\pict 3", b, None)]
    assert found == pictfilter.resources(tmp_path / "doc.rtf")
    assert np.array_equal(np.asarray(pictfilter.render(found[0].data)), np.asarray(pictfilter.render(a)))
    with pytest.raises(pictfilter.PictError, match="holds 2 pictures"):
        pictfilter.render(tmp_path / "doc.rtf")
    (tmp_path / "one.rtf").write_bytes(_rtf(a))
    one = pictfilter.render(tmp_path / "one.rtf")
    assert (one.width, one.height) == (8, 4)


def test_rtfd_bundle_directory(tmp_path: Path) -> None:
    bundle = tmp_path / "Note.rtfd"
    bundle.mkdir()
    (bundle / "TXT.rtf").write_bytes(b"{\\rtf1 {{\\NeXTGraphic art.pict \\width20}}}")
    art = picture_v2_header(picture_v1((0, 0, 5, 6)))
    (bundle / "art.pict").write_bytes(art)
    (bundle / "photo.tiff").write_bytes(b"MM\x00*")
    assert [(p.locator, p.name, p.data) for p in pictfilter.pictures(bundle)] == [("art.pict", "art", art)]


_REAL = [
    ("poi_pictures.ppt", ["Pictures/34162"]),
    ("poi_numbers.ppt", ["\\005SummaryInformation/356"]),
    ("poi_atp.xls", ["\\005SummaryInformation/244"]),
    ("fc_lorem-ipsum.doc", ["\\005SummaryInformation/440"]),
    ("rtf2latex2e_equation.rtf", [f"\\pict {n}" for n in range(1, 13)]),
    ("rtf2latex2e_moreEqns.rtf", [f"\\pict {n}" for n in range(1, 5)]),
]


@pytest.mark.parametrize("name,locators", _REAL, ids=[n for n, _ in _REAL])
def test_real_documents(name: str, locators) -> None:
    path = corpus_location() / "documents" / name
    if not path.is_file():
        pytest.skip(f"no {path}")
    found = pictfilter.pictures(path)
    assert [p.locator for p in found] == locators
    for p in found:
        assert p.error is None
        assert pictfilter.render(p.data).width > 0
    if name == "poi_pictures.ppt":
        cow = corpus_location() / "real" / "tm_cow.pict"
        if cow.is_file():
            assert found[0].data == cow.read_bytes()[512:]


def test_batch_expands_documents(tmp_path: Path) -> None:
    top = tmp_path / "archive"
    top.mkdir()
    (top / "doc.rtf").write_bytes(_rtf(picture_v1((0, 0, 4, 8)), picture_v1((0, 0, 2, 2))))
    (top / "broken.rtf").write_bytes(b"{\\rtf1 {\\pict\\macpict}}")
    (top / "letter.rtf").write_bytes(b"{\\rtf1 no pictures here}")  # a document without pictures: left out
    bundle = top / "Note.rtfd"
    bundle.mkdir()
    (bundle / "TXT.rtf").write_bytes(b"{\\rtf1 {{\\NeXTGraphic art.pict \\width20}}}")
    (bundle / "art.pict").write_bytes(picture_v2_header(picture_v1((0, 0, 5, 6))))
    out = tmp_path / "out"
    records = batch.run([top], out, progress=False)
    summary = [(r["input"], r["resource"], r["output"], r["status"]) for r in records]
    assert summary == [
        ("archive/Note.rtfd", {"id": 1, "name": "art", "locator": "art.pict"}, "archive/Note-1.png", "ok"),
        ("archive/broken.rtf", {"id": 1, "name": "", "locator": "\\pict 1"}, None, "error"),
        ("archive/doc.rtf", {"id": 2, "name": "", "locator": "\\pict 2"}, "archive/doc-2.png", "ok"),
        ("archive/doc.rtf", {"id": 3, "name": "", "locator": "\\pict 3"}, "archive/doc-3.png", "ok"),
    ]
    assert "no picture data" in records[1]["error"]
    assert (out / "archive/doc-3.png").is_file()
    assert [json.loads(line)["output"] for line in (out / batch.MANIFEST_NAME).read_text().splitlines()][2:] == [
        "archive/doc-2.png", "archive/doc-3.png"]
