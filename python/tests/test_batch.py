"""The batch converter: containers expanded, outputs mirrored, the manifest,
resuming, the progress bar, and the same run on a Dask LocalCluster."""

from __future__ import annotations

import io
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

import pictfilter
from pictfilter import batch
from picture_bytes import apple_double, packed_bitmap_v1, paint_rect_v1, picture_v1, picture_v2_header, resource_fork


def _archive(root: Path) -> Path:
    """A small archive: pictures in subfolders, a container, a broken
    picture, a file that is no picture, and two names for one output."""
    top = root / "archive"
    (top / "maps" / "old").mkdir(parents=True)
    (top / "maps" / "a.pict").write_bytes(picture_v2_header(picture_v1((0, 0, 10, 20))))
    (top / "maps" / "old" / "b.pct").write_bytes(picture_v1((0, 0, 5, 5)))
    (top / "maps" / "old" / "b.pict").write_bytes(picture_v1((0, 0, 6, 6)))
    (top / "._Art").write_bytes(apple_double([(128, "Art", picture_v1((0, 0, 4, 8))), (129, "", picture_v1((0, 0, 3, 3)))]))
    (top / "broken.pict").write_bytes(b"not a picture at all")
    (top / "notes.txt").write_text("not a picture, not named as one\n")
    return top


def _manifest(out: Path):
    return [json.loads(line) for line in (out / batch.MANIFEST_NAME).read_text().splitlines()]


def test_archive_converts_mirrored_with_manifest(tmp_path: Path) -> None:
    top = _archive(tmp_path)
    out = tmp_path / "out"
    records = batch.run([top], out, progress=False)
    assert records == _manifest(out)
    summary = [(r["input"], r["resource"], r["output"], r["status"]) for r in records]
    assert summary == [
        ("archive/._Art", {"id": 128, "name": "Art"}, "archive/Art-128.png", "ok"),
        ("archive/._Art", {"id": 129, "name": ""}, "archive/Art-129.png", "ok"),
        ("archive/broken.pict", None, None, "error"),
        ("archive/maps/a.pict", None, "archive/maps/a.png", "ok"),
        ("archive/maps/old/b.pct", None, "archive/maps/old/b.pct.png", "ok"),
        ("archive/maps/old/b.pict", None, "archive/maps/old/b.pict.png", "ok"),
    ]
    assert "not a PICT picture" in records[2]["error"]  # pict2png's cause
    assert all(isinstance(r["warnings"], list) for r in records)
    with Image.open(out / "archive/maps/a.png") as png:
        assert png.size == (20, 10)
        assert np.array_equal(np.asarray(png.convert("RGB")), np.asarray(pictfilter.render(top / "maps/a.pict", mode="RGB")))


def test_second_run_resumes(tmp_path: Path) -> None:
    top = _archive(tmp_path)
    out = tmp_path / "out"
    first = batch.run([top], out, progress=False)
    stamps = {p: p.stat().st_mtime_ns for p in out.rglob("*.png")}
    (out / "archive/Art-129.png").unlink()
    # A torn last line, as a killed run leaves it.
    with open(out / batch.MANIFEST_NAME, "a") as f:
        f.write('{"input": "archive/maps/a.pi')
    second = batch.run([top], out, progress=False)
    assert second == first == _manifest(out)
    for path, stamp in stamps.items():
        if path.name != "Art-129.png":
            assert path.stat().st_mtime_ns == stamp, f"{path} was redone"
    assert (out / "archive/Art-129.png").is_file()


def test_progress_bar_only_on_a_terminal() -> None:
    class Terminal(io.StringIO):
        def isatty(self) -> bool:
            return True

    shown, hidden = Terminal(), io.StringIO()
    for stream in (shown, hidden):
        bar = batch.Progress(4, stream=stream)
        for name in "abcd":
            bar.step(name)
        bar.close()
    assert hidden.getvalue() == ""
    assert shown.getvalue().count("\r") == 4 and "4/4" in shown.getvalue()


def test_command_line(tmp_path: Path, capsys) -> None:
    top = _archive(tmp_path)
    status = batch.main([str(top / "maps"), "-o", str(tmp_path / "cli"), "--no-progress"])
    assert status == 0
    assert (tmp_path / "cli" / "maps/a.png").is_file()
    assert "3 converted, 0 skipped, 0 failed" in capsys.readouterr().err
    # Run again: what is done is counted apart from what was converted.
    assert batch.main([str(top / "maps"), "-o", str(tmp_path / "cli"), "--no-progress"]) == 0
    assert "0 converted, 3 skipped, 0 failed" in capsys.readouterr().err
    assert batch.main([str(top), "-o", str(tmp_path / "cli2"), "--no-progress"]) == 1


def test_threads_give_what_one_thread_gives(tmp_path: Path, capsys) -> None:
    top = _archive(tmp_path)
    # More files than threads, of different sizes, so that they finish out of order.
    for i in range(12):
        (top / "many" / f"p{i:02}.pict").parent.mkdir(exist_ok=True)
        (top / "many" / f"p{i:02}.pict").write_bytes(picture_v1((0, 0, 3 + 40 * (i % 4), 5 + i), paint_rect_v1((1, 1, 2 + 40 * (i % 4), 4 + i))))
    runs = {}
    for threads in (1, 4):
        out = tmp_path / f"out{threads}"
        status = batch.main([str(top), "-o", str(out), "--no-progress", "--threads", str(threads)])
        files = {p.relative_to(out): p.read_bytes() for p in sorted(out.rglob("*")) if p.is_file()}
        runs[threads] = (status, capsys.readouterr(), files)
    assert runs[1][0] == runs[4][0] == 1  # the broken picture fails either way
    assert runs[1][1] == runs[4][1]
    assert runs[1][2] == runs[4][2]
    assert len(runs[1][2]) == 1 + 5 + 12  # the manifest and every picture


def test_dask_cluster_gives_the_same_manifest(corpus: Path, tmp_path: Path) -> None:
    distributed = pytest.importorskip("distributed")
    # The corpus copied many times over, with a container among the copies.
    source = tmp_path / "in"
    for copy in range(6):
        target = source / f"copy{copy}"
        shutil.copytree(corpus / "real", target, ignore=shutil.ignore_patterns("SOURCES.tsv"))
        (target / "._Art").write_bytes(apple_double([(128, "Art", picture_v1((0, 0, 4, 8)))]))
    alone = batch.run([source], tmp_path / "alone", progress=False)
    with distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        spread = batch.run([source], tmp_path / "cluster", client=client, progress=False)
        workers_used = len(client.scheduler_info()["workers"])
    assert workers_used == 3
    assert len(alone) == 6 * (len(list((corpus / "real").iterdir())) - 1 + 1)
    assert spread == alone
    assert (tmp_path / "alone" / batch.MANIFEST_NAME).read_bytes() == (tmp_path / "cluster" / batch.MANIFEST_NAME).read_bytes()
    for rec in alone:
        if rec["status"] == "ok":
            assert (tmp_path / "alone" / rec["output"]).read_bytes() == (tmp_path / "cluster" / rec["output"]).read_bytes()


def test_command_line_on_a_local_cluster(tmp_path: Path) -> None:
    pytest.importorskip("distributed")
    top = _archive(tmp_path)
    alone = batch.run([top], tmp_path / "alone", progress=False)
    # As a user runs it: the module as __main__, its work sent to worker processes.
    done = subprocess.run([sys.executable, "-m", "pictfilter.batch", str(top), "-o", str(tmp_path / "cli"),
                           "--workers", "2", "--no-progress"], capture_output=True, text=True, env=os.environ.copy())
    assert done.returncode == 1, done.stderr  # broken.pict
    assert "5 converted, 0 skipped, 1 failed" in done.stderr
    assert _manifest(tmp_path / "cli") == alone


def _finder_info_only() -> bytes:
    """An AppleDouble file whose one entry is Finder information: the
    companion macOS writes beside any file, holding no picture."""
    head = struct.pack(">II", 0x00051607, 0x00020000) + bytes(16) + struct.pack(">H", 1)
    return head + struct.pack(">III", 9, len(head) + 12, 32) + bytes(32)


def test_resume_redoes_other_options_and_changed_inputs(tmp_path: Path) -> None:
    top = _archive(tmp_path)
    out = tmp_path / "out"
    first = batch.run([top / "maps"], out, progress=False)
    assert first.converted == 3 and first.skipped == 0 and first.failed == 0
    assert first[0]["options"] == {"dpi": None, "scale": None, "background": None, "firstBitmap": False}
    assert len(first[0]["sha256"]) == 64
    again = batch.run([top / "maps"], out, progress=False)
    assert (again.converted, again.skipped) == (0, 3)
    # Each other option redoes every output, and says so in the manifest.
    for change, field, value in [({"dpi": 144}, "dpi", 144), ({"scale": 2.0}, "scale", 2.0),
                                 ({"background": "black"}, "background", "black"),
                                 ({"first_bitmap": True}, "firstBitmap", True)]:
        redone = batch.run([top / "maps"], out, progress=False, **change)
        # (The first bitmap of pictures without one fails: redone all the same.)
        assert (redone.converted + redone.failed, redone.skipped) == (3, 0), change
        assert all(r["options"][field] == value for r in redone), change
    assert batch.run([top / "maps"], out, progress=False).converted == 3
    # New bytes in one input redo that one only.
    (top / "maps" / "a.pict").write_bytes(picture_v2_header(picture_v1((0, 0, 12, 20))))
    changed = batch.run([top / "maps"], out, progress=False)
    assert (changed.converted, changed.skipped) == (1, 2)
    before = {r["input"]: r["sha256"] for r in first}
    assert [r["input"] for r in changed if r["sha256"] != before[r["input"]]] == ["maps/a.pict"]
    with Image.open(out / "maps/a.png") as png:
        assert png.size == (20, 12)


def test_names_as_pict2png_gives_them(tmp_path: Path) -> None:
    (tmp_path / "deep").mkdir()
    (tmp_path / "a").mkdir()
    (tmp_path / "b").mkdir()
    fork = resource_fork([(128, "Art", picture_v1((0, 0, 4, 8)))])
    (tmp_path / "Art.rsrc").write_bytes(fork)
    (tmp_path / "deep" / "Other.rsrc").write_bytes(fork)
    # Two inputs of one name in different folders.
    (tmp_path / "a" / "x.pict").write_bytes(picture_v1((0, 0, 5, 5)))
    (tmp_path / "b" / "x.pict").write_bytes(picture_v1((0, 0, 6, 6)))
    # A picture with its AppleDouble companion, and a Finder-information
    # companion beside a file that is no picture.
    (tmp_path / "c").mkdir()
    (tmp_path / "c" / "Map.pict").write_bytes(picture_v1((0, 0, 3, 3)))
    (tmp_path / "c" / "._Map.pict").write_bytes(apple_double([(130, "", picture_v1((0, 0, 2, 2)))]))
    (tmp_path / "c" / "notes.txt").write_text("text")
    (tmp_path / "c" / "._notes.txt").write_bytes(_finder_info_only())
    out = tmp_path / "out"
    records = batch.run([tmp_path / "Art.rsrc", tmp_path / "deep" / "Other.rsrc", tmp_path / "a" / "x.pict",
                         tmp_path / "b" / "x.pict", tmp_path / "c"], out, progress=False)
    assert [(r["input"], r["output"], r["status"]) for r in records] == [
        ("Art.rsrc", "Art-128.png", "ok"),
        ("deep/Other.rsrc", "deep/Other-128.png", "ok"),
        ("a/x.pict", "a/x.png", "ok"),
        ("b/x.pict", "b/x.png", "ok"),
        ("c/Map.pict", "c/Map.png", "ok"),
        ("c/._Map.pict", "c/Map-130.png", "ok"),
    ]
    for r in records:
        assert (out / r["output"]).is_file()


def _stop_after_first_line(cmd, manifest: Path, cwd: Path, env) -> subprocess.CompletedProcess:
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and proc.poll() is None:
        if manifest.is_file() and manifest.stat().st_size > 0:
            break
        time.sleep(0.05)
    proc.send_signal(signal.SIGINT)
    out, err = proc.communicate(timeout=60)
    return subprocess.CompletedProcess(cmd, proc.returncode, out, err)


@pytest.mark.parametrize("cluster", [[], ["--workers", "2"]], ids=["alone", "local cluster"])
def test_ctrl_c_is_one_line_and_status_130(tmp_path: Path, cluster) -> None:
    if cluster:
        pytest.importorskip("distributed")
    source = tmp_path / "in"
    source.mkdir()
    big = picture_v2_header(picture_v1((0, 0, 2000, 2000), paint_rect_v1((0, 0, 2000, 2000))))
    for i in range(400):
        (source / f"p{i:03}.pict").write_bytes(big)
    out = tmp_path / "out"
    done = _stop_after_first_line([sys.executable, "-m", "pictfilter.batch", str(source), "-o", str(out), "--no-progress"]
                                  + cluster, out / batch.MANIFEST_NAME, tmp_path, os.environ.copy())
    assert done.returncode == 130, done.stderr
    lines = [line for line in done.stderr.splitlines() if line.strip()]
    assert lines == ["pictfilter.batch: interrupted; run again to resume"], done.stderr


def test_dask_worker_in_another_folder_with_relative_paths(tmp_path: Path) -> None:
    pytest.importorskip("distributed")
    from distributed import Client

    client_dir, worker_dir = tmp_path / "client", tmp_path / "worker"
    client_dir.mkdir()
    worker_dir.mkdir()
    _archive(client_dir)
    scheduler_file = tmp_path / "scheduler.json"
    env = os.environ.copy()
    # The same Python as the package's, for the scheduler and the worker.
    scheduler = subprocess.Popen([sys.executable, "-m", "dask", "scheduler", "--scheduler-file", str(scheduler_file),
                                  "--port", "0", "--no-dashboard"], cwd=worker_dir, env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    worker = None
    try:
        deadline = time.monotonic() + 60
        while not scheduler_file.is_file() and time.monotonic() < deadline:
            time.sleep(0.1)
        worker = subprocess.Popen([sys.executable, "-m", "dask", "worker", "--scheduler-file", str(scheduler_file),
                                   "--nworkers", "1", "--nthreads", "1", "--no-dashboard"], cwd=worker_dir, env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cwd = os.getcwd()
        os.chdir(client_dir)
        try:
            with Client(scheduler_file=str(scheduler_file), timeout=60) as client:
                client.wait_for_workers(1, timeout=60)
                records = batch.run(["archive", "archive/missing.pict"], "out", client=client, progress=False)
        finally:
            os.chdir(cwd)
    finally:
        for p in (worker, scheduler):
            if p is not None:
                p.terminate()
                p.wait(timeout=30)
    ok = [r for r in records if r["status"] == "ok"]
    assert len(ok) == 5
    for r in ok:
        assert (client_dir / "out" / r["output"]).is_file(), r
    assert not list(worker_dir.rglob("*.png"))
    missing = [r for r in records if r["input"] == "archive/missing.pict"]
    assert missing[0]["status"] == "error"
    assert missing[0]["error"] == str(client_dir / "archive" / "missing.pict") + ": No such file or directory"


def _pngs(folder: Path) -> dict:
    return {p.relative_to(folder).as_posix(): p.read_bytes() for p in sorted(folder.rglob("*.png"))}


def _as_pict2png_writes(pict2png: str, inputs, tmp_path: Path, *options: str, **batch_options) -> None:
    """The batch's PNGs are pict2png -d's, by name and byte for byte."""
    ours, theirs = tmp_path / "batch", tmp_path / "pict2png"
    batch.run(inputs, ours, progress=False, **batch_options)
    theirs.mkdir()
    subprocess.run([pict2png, "-q", "-d", str(theirs), *options, *map(str, inputs)], capture_output=True)
    assert _pngs(theirs), "pict2png wrote nothing"
    assert _pngs(ours).keys() == _pngs(theirs).keys()
    for name, data in _pngs(theirs).items():
        assert _pngs(ours)[name] == data, name


@pytest.mark.parametrize("options,batch_options", [((), {}), (("--background", "transparent"), {"background": "transparent"}),
                                                   (("--first-bitmap",), {"first_bitmap": True})],
                         ids=["default", "transparent", "first bitmap"])
def test_pngs_are_the_ones_pict2png_writes(pict2png: str, tmp_path: Path, options, batch_options) -> None:
    # A drawing (the renderer's canvas, as a palette), a lone bitmap (the
    # filter's rows), a container's resources and a document's pictures.
    src = tmp_path / "in"
    src.mkdir()
    bits = packed_bitmap_v1(16, [bytes([0xF0, 0x0F]), bytes([0x55, 0xAA]), bytes([0xFF, 0x00])])
    inputs = {
        "drawing.pict": picture_v2_header(picture_v1((0, 0, 10, 20), paint_rect_v1((2, 3, 8, 9)))),
        "bits.pict": picture_v1((0, 0, 3, 16), bits),
        "._Art": apple_double([(128, "Art", picture_v1((0, 0, 4, 8), paint_rect_v1((0, 0, 2, 2)))),
                               (129, "", picture_v1((0, 0, 3, 16), bits))]),
        "doc.rtf": b"{\\rtf1 {\\pict\\macpict " + picture_v1((0, 0, 5, 6)).hex().encode() + b"}}",
    }
    for name, data in inputs.items():
        (src / name).write_bytes(data)
    _as_pict2png_writes(pict2png, [src / name for name in inputs], tmp_path, *options, **batch_options)


def test_real_pictures_as_pict2png_writes_them(pict2png: str, corpus: Path, tmp_path: Path) -> None:
    pictures = sorted(p for p in (corpus / "real").iterdir() if p.is_file() and p.name != "SOURCES.tsv")
    _as_pict2png_writes(pict2png, pictures, tmp_path)
