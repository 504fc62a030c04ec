"""pictfilter.info: what pict2png --info --json prints, as a dict."""

from __future__ import annotations

import json
import subprocess
from pathlib import Path

import pytest

import pictfilter
from conftest import real_picture_params
from picture_bytes import apple_double, picture_v1


def _pict2png_json(pict2png: str, path: Path, *options: str) -> list:
    done = subprocess.run([pict2png, "--info", "--json", *options, str(path)], capture_output=True, text=True)
    return [json.loads(line) for line in done.stdout.splitlines()]


@pytest.mark.parametrize("path", real_picture_params())
def test_equals_pict2png_json(path: Path, pict2png: str) -> None:
    assert [pictfilter.info(path)] == _pict2png_json(pict2png, path)
    assert [pictfilter.info(str(path), verbose=True)] == _pict2png_json(pict2png, path, "-v")


def test_refusals_and_resources_as_pict2png_reports_them(pict2png: str, tmp_path: Path) -> None:
    junk = tmp_path / "junk.pict"
    junk.write_bytes(b"\x89PNG\r\n\x1a\n" + bytes(100))
    assert [pictfilter.info(junk)] == _pict2png_json(pict2png, junk)
    container = tmp_path / "._Art"
    container.write_bytes(apple_double([(128, "Art", picture_v1((0, 0, 4, 8)))]))
    assert [pictfilter.info(container)] == _pict2png_json(pict2png, container)
    # A document's picture and a container without pictures: pict2png's
    # members and causes, from the selection both share.
    document = tmp_path / "one.rtf"
    document.write_bytes(b"{\\rtf1 {\\pict\\macpict " + picture_v1((0, 0, 4, 8)).hex().encode() + b"}}")
    assert [pictfilter.info(document)] == _pict2png_json(pict2png, document)
    for name, data in (("empty.rtf", b"{\\rtf1 no pictures}"), ("broken.rtf", b"{\\rtf1 {\\pict\\macpict}}")):
        (tmp_path / name).write_bytes(data)
        refused = _pict2png_json(pict2png, tmp_path / name)
        with pytest.raises(pictfilter.PictError) as raised:
            pictfilter.info(tmp_path / name)
        assert [str(raised.value)] == [f"{r['file']}: {r['error']}" for r in refused]
    with pytest.raises(FileNotFoundError):
        pictfilter.info(tmp_path / "missing.pict")


def test_statuses_are_named_as_pict2png_exits(pict2png: str, tmp_path: Path) -> None:
    # The names stand for pict2png's own exit statuses, the larger the worse.
    junk = tmp_path / "junk.pict"
    junk.write_bytes(b"\x89PNG\r\n\x1a\n" + bytes(100))
    refused = subprocess.run([pict2png, str(junk), "-o", str(tmp_path / "out.png")], capture_output=True)
    assert refused.returncode == pictfilter.Status.NO_BITMAP
    assert pictfilter.info(junk)["status"] == pictfilter.Status.NO_BITMAP
    good = tmp_path / "good.pict"
    good.write_bytes(picture_v1((0, 0, 4, 8)))
    assert pictfilter.info(good)["status"] == pictfilter.Status.OK
    assert list(pictfilter.Status) == sorted(pictfilter.Status)
    assert [s.name for s in pictfilter.Status][:3] == ["OK", "STRICT_WARNING", "USAGE"]
