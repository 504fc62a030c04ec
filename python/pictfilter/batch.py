"""Batch conversion of PICT archives to PNG, on one machine or a Dask cluster.

    python3 -m pictfilter.batch ARCHIVE... -o OUT [--scheduler tcp://host:8786]

Every input file (directories are walked) is converted: a picture gives one
PNG, a Mac container (AppleDouble, resource fork, MacBinary, BinHex) one PNG
for its data fork when that is a picture and one per 'PICT' resource
(``NAME-ID.png``, as pict2png names them), a document (Word, PowerPoint,
Excel, RTF, an RTFD bundle's directory) one per picture it holds
(``NAME-N.png``, N its number); a walked document without pictures is
left out, as a file that is no picture is. Outputs mirror the inputs'
directory tree under OUT. ``OUT/manifest.jsonl`` gets one JSON object per
picture: input, resource, output, status, warnings (and error). A second run
skips every picture the manifest lists as done whose PNG exists, so an
interrupted run resumes. With a scheduler address (or ``--workers N`` for a
local cluster) the files are converted by the cluster's workers, which must
see the same file system; the manifest is the same as on one machine.
"""

from __future__ import annotations

import argparse
import json
import os
import sys
import tempfile
from pathlib import Path
from typing import Any, Dict, Iterable, Iterator, List, NamedTuple, Optional, Sequence, Set, TextIO

from . import _api, _pictfilter
from ._pictfilter import PictError

MANIFEST_NAME = "manifest.jsonl"
_PICT_EXTENSIONS = {".pict", ".pct", ".pic"}


class FileJob(NamedTuple):
    """One input file and where its outputs go."""

    path: str  # to open
    input: str  # as the manifest names it: relative to the walked directory's parent
    output_stem: str  # output path without ".png", relative to the output directory


def _base_name(name: str) -> str:
    # pict2png's rule: no extension, no "._" of an AppleDouble file.
    stem, ext = os.path.splitext(name)
    base = stem if ext and stem else name
    return base[2:] if len(base) > 2 and base.startswith("._") else base


def _walk(directory: Path) -> Iterator[Path]:
    for root, dirs, files in os.walk(directory):
        dirs.sort()
        # An RTFD bundle is one document, not a folder to walk.
        bundles = [d for d in dirs if _api.is_rtfd_bundle(Path(root) / d)]
        dirs[:] = [d for d in dirs if d not in bundles]
        for name in sorted(files + bundles):
            yield Path(root) / name


def _wanted_in_walk(path: Path) -> bool:
    """In a walked directory: pictures, containers and files named as
    pictures (so that a broken one is reported); other files are left out."""
    if path.suffix.lower() in _PICT_EXTENSIONS or path.name.startswith("._") or path.is_dir():
        return True
    try:
        with open(path, "rb") as f:
            head = f.read(2048)
    except OSError:
        return True  # reported as unreadable
    if _pictfilter.detect_file_type(head)[0]:
        return True
    try:
        size = path.stat().st_size
    except OSError:
        return True
    if size > _api._INPUT_LIMIT:
        return False
    with open(path, "rb") as f:
        found = _pictfilter.read_container(f.read())
    # A document without pictures (a letter, a spreadsheet) is no picture file.
    return found is not None and (bool(found[2]) or bool(found[3]) or found[0] not in _api._DOCUMENT_KINDS)


def plan(inputs: Sequence[str | os.PathLike]) -> List[FileJob]:
    """The files to convert, in a fixed order. Inputs that share an output
    name in one directory get the whole input name ("a.pct.png")."""
    found: List[tuple] = []
    for given in inputs:
        p = Path(given)
        if p.is_dir():
            top = p.resolve().name or "root"
            for f in _walk(p):
                if _wanted_in_walk(f):
                    rel = Path(top) / f.relative_to(p)
                    found.append((str(f), rel.as_posix()))
        else:
            found.append((str(p), p.name))
    stems: Dict[str, int] = {}
    for _path, rel in found:
        stem = str(Path(rel).parent / _base_name(Path(rel).name))
        stems[stem] = stems.get(stem, 0) + 1
    jobs = []
    taken: Set[str] = set()
    for path, rel in found:
        stem = str(Path(rel).parent / _base_name(Path(rel).name))
        if stems[stem] > 1:
            stem = rel
        unique, n = stem, 1
        while unique in taken:  # the same name given twice from two places
            n += 1
            unique = f"{stem}~{n}"
        taken.add(unique)
        jobs.append(FileJob(path, rel, Path(unique).as_posix()))
    return jobs


def _done_by_stem(finished: Iterable[str]) -> Dict[str, List[str]]:
    """Finished outputs by the output stem of the file they came from
    ("a/Art-128.png" may be of "a/Art" or of "a/Art-128")."""
    by_stem: Dict[str, List[str]] = {}
    for output in finished:
        stem = output[:-4] if output.endswith(".png") else output
        by_stem.setdefault(stem, []).append(output)
        head, sep, _ = stem.rpartition("-")
        if sep:
            by_stem.setdefault(head, []).append(output)
    return by_stem


def _record(job: FileJob, resource: Optional[_api.Resource], output: Optional[str], status: str,
            warnings: Sequence[str] = (), error: Optional[str] = None) -> Dict[str, Any]:
    rec: Dict[str, Any] = {
        "input": job.input,
        "resource": None if resource is None else {"id": resource.id, "name": resource.name,
                                                    **({"locator": resource.locator} if resource.locator else {})},
        "output": output,
        "status": status,
        "warnings": list(warnings),
    }
    if error is not None:
        rec["error"] = error
    return rec


def _write_png(rendered, path: Path) -> None:
    from PIL import Image

    image = Image.frombytes(rendered.mode, (rendered.width, rendered.height), rendered.tobytes())
    path.parent.mkdir(parents=True, exist_ok=True)
    # Written beside its place and renamed, so that an existing PNG is always whole.
    fd, tmp = tempfile.mkstemp(prefix="." + path.name + ".", suffix=".tmp", dir=path.parent)
    try:
        with os.fdopen(fd, "wb") as f:
            image.save(f, format="PNG", dpi=(rendered.dpi, rendered.dpi))
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


def convert_file(job: FileJob, out_dir: str, done: Iterable[str] = (), dpi: Optional[float] = None) -> List[Dict[str, Any]]:
    """Converts every picture of one input file; returns their manifest
    records. Outputs named in `done` (relative to `out_dir`) are not redone:
    their records are None, for the caller to keep its own."""
    done = set(done)
    try:
        if _api.is_rtfd_bundle(job.path):
            pictures = _api.pictures_of_bundle(job.path)
        else:
            data, _name = _api.read_source(job.path)
            pictures = _api.pictures_in(data, job.input)
    except (OSError, PictError) as e:
        cause = e.strerror if isinstance(e, OSError) and e.strerror else str(e)
        return [_record(job, None, None, "error", error=cause)]
    records = []
    for picture in pictures:
        r = picture.resource
        output = job.output_stem + ("" if r is None else f"-{r.id}") + ".png"
        if output in done:
            records.append({"output": output, "status": "skipped"})
            continue
        if r is not None and r.error:
            records.append(_record(job, r, None, "error", error=r.error))
            continue
        try:
            rendered = _pictfilter.render(picture.data, dpi=dpi, mode="RGB", input=picture.input)
            _write_png(rendered, Path(out_dir) / output)
        except (PictError, MemoryError, OSError) as e:
            cause = e.strerror if isinstance(e, OSError) and e.strerror else str(e) or type(e).__name__
            records.append(_record(job, r, None, "error", error=cause))
            continue
        records.append(_record(job, r, output, "ok", rendered.warnings))
    return records


def read_manifest(path: Path) -> Dict[str, Dict[str, Any]]:
    """The finished pictures of an earlier run, by output: records with
    status ok whose PNG exists. A torn last line is ignored."""
    finished: Dict[str, Dict[str, Any]] = {}
    try:
        lines = path.read_text(encoding="utf-8").splitlines()
    except FileNotFoundError:
        return finished
    for line in lines:
        try:
            rec = json.loads(line)
        except json.JSONDecodeError:
            continue
        if rec.get("status") == "ok" and rec.get("output") and (path.parent / rec["output"]).is_file():
            finished[rec["output"]] = rec
    return finished


class Progress:
    """A one-line bar on a terminal; nothing elsewhere."""

    def __init__(self, total: int, stream: TextIO = sys.stderr, enabled: Optional[bool] = None):
        self.total, self.count, self.stream = total, 0, stream
        self.enabled = stream.isatty() if enabled is None else enabled

    def step(self, label: str = "") -> None:
        self.count += 1
        if not self.enabled:
            return
        width = 30
        filled = width * self.count // max(self.total, 1)
        text = f"\r[{'#' * filled}{'.' * (width - filled)}] {self.count}/{self.total} {label[-40:]:<40}"
        self.stream.write(text)
        self.stream.flush()

    def close(self) -> None:
        if self.enabled:
            self.stream.write("\n")
            self.stream.flush()


def run(inputs: Sequence[str | os.PathLike], out_dir: str | os.PathLike, *, client: Any = None,
        manifest: Optional[str | os.PathLike] = None, dpi: Optional[float] = None,
        progress: Optional[bool] = None) -> List[Dict[str, Any]]:
    """Converts `inputs` into `out_dir`; returns the manifest's records in
    input order. With a ``distributed.Client`` the files are converted on its
    workers."""
    out = Path(out_dir)
    out.mkdir(parents=True, exist_ok=True)
    manifest_path = Path(manifest) if manifest is not None else out / MANIFEST_NAME
    finished = read_manifest(manifest_path)
    jobs = plan(inputs)
    results: List[Optional[List[Dict[str, Any]]]] = [None] * len(jobs)
    bar = Progress(len(jobs), enabled=progress)
    with open(manifest_path, "a", encoding="utf-8") as log:

        def collect(index: int, records: List[Dict[str, Any]]) -> None:
            kept = []
            for rec in records:
                if rec.get("status") == "skipped":
                    kept.append(finished[rec["output"]])
                    continue
                log.write(json.dumps(rec, ensure_ascii=False) + "\n")
                kept.append(rec)
            log.flush()
            results[index] = kept
            bar.step(jobs[index].input)

        by_stem = _done_by_stem(finished)
        if client is None:
            for i, job in enumerate(jobs):
                collect(i, convert_file(job, str(out), by_stem.get(job.output_stem, ()), dpi))
        else:
            from distributed import as_completed

            futures = [client.submit(convert_file, job, str(out), by_stem.get(job.output_stem, []), dpi, pure=False)
                       for job in jobs]
            index = {f.key: i for i, f in enumerate(futures)}
            for future in as_completed(futures):
                collect(index[future.key], future.result())
    bar.close()
    records = [rec for group in results for rec in (group or [])]
    # The whole manifest once more, in input order and one line per picture,
    # so that runs in any order or in any number of parts end the same.
    tmp = manifest_path.with_name(manifest_path.name + ".tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        for rec in records:
            f.write(json.dumps(rec, ensure_ascii=False) + "\n")
    os.replace(tmp, manifest_path)
    return records


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m pictfilter.batch",
                                     description="Convert PICT pictures and Mac containers to PNG, mirroring directories.")
    parser.add_argument("inputs", nargs="+", help="files and directories")
    parser.add_argument("-o", "--output-dir", required=True)
    parser.add_argument("--manifest", help=f"default: OUTPUT_DIR/{MANIFEST_NAME}")
    parser.add_argument("--dpi", type=float)
    parser.add_argument("--scheduler", help="a Dask scheduler's address: convert on its workers")
    parser.add_argument("--workers", type=int, help="convert on a local Dask cluster of this many processes")
    parser.add_argument("--no-progress", action="store_true")
    args = parser.parse_args(argv)
    client = cluster = None
    if args.scheduler or args.workers:
        from distributed import Client, LocalCluster

        if args.scheduler:
            client = Client(args.scheduler)
        else:
            cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True)
            client = Client(cluster)
    try:
        records = run(args.inputs, args.output_dir, client=client, manifest=args.manifest, dpi=args.dpi,
                      progress=False if args.no_progress else None)
    finally:
        if client is not None:
            client.close()
        if cluster is not None:
            cluster.close()
    failed = sum(1 for r in records if r["status"] != "ok")
    warned = sum(1 for r in records if r["warnings"])
    print(f"{len(records) - failed} converted, {failed} failed, {warned} with warnings", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    # Through the importable module, so that what the workers are sent is
    # pictfilter.batch's, not this __main__'s (which they cannot import).
    from pictfilter.batch import main as batch_main

    sys.exit(batch_main())
