"""Batch conversion of PICT archives to PNG, on one machine or a Dask cluster.

    python3 -m pictfilter.batch ARCHIVE... -o OUT [--scheduler tcp://host:8786]

Every input file (directories are walked) is converted: a picture gives one
PNG, a Mac container (AppleDouble, resource fork, MacBinary, BinHex) one PNG
for its data fork when that is a picture and one per 'PICT' resource
(``NAME-ID.png``, as pict2png names them), a document (Word, PowerPoint,
Excel, RTF, an RTFD bundle's directory) one per picture it holds
(``NAME-N.png``, N its number); a walked document without pictures is
left out, as a file that is no picture is. Outputs mirror the inputs'
directory tree under OUT, relative to the inputs' common folder; an
AppleDouble ``._NAME`` beside ``NAME`` is read as its companion (NAME's
resources). ``OUT/manifest.jsonl`` gets one JSON object per picture: input,
resource, output, status, warnings (and error), the options it was made
with and the SHA-256 of the file it came from. A second run skips every
picture the manifest lists as done whose PNG exists, made with the same
options from the same bytes, so an interrupted run resumes and a changed
input or option is redone. On one machine the files are converted on
``--threads N`` threads (default: one per core), a file each, the manifest
and the outputs the same as on one thread (the records are taken in input
order). With a scheduler address (or ``--workers N`` for a
local cluster) the files are converted by the cluster's workers, which must
see the same file system (paths are made absolute before they are sent);
the manifest is the same as on one machine.
"""

from __future__ import annotations

import argparse
import hashlib
import json
import os
import sys
from pathlib import Path
from typing import Any, Dict, Iterable, Iterator, List, NamedTuple, Optional, Sequence, Set, TextIO

from . import _api, _pictfilter
from ._pictfilter import PictError

MANIFEST_NAME = "manifest.jsonl"
_PICT_EXTENSIONS = {".pict", ".pct", ".pic"}


class FileJob(NamedTuple):
    """One input file and where its outputs go."""

    path: str  # to open: absolute, so that a worker in another folder finds it
    input: str  # as the manifest names it: relative to the inputs' common folder
    output_stem: str  # output path without ".png", relative to the output directory
    companion: Optional[str] = None  # an AppleDouble "._NAME" beside NAME: its resources are NAME's
    companion_input: Optional[str] = None


class Options(NamedTuple):
    """How the pictures are drawn; recorded in the manifest, so that a run
    with others redoes the outputs."""

    dpi: Optional[float] = None
    scale: Optional[float] = None
    background: Optional[Any] = None  # as pictfilter.render takes it
    first_bitmap: bool = False

    def record(self) -> Dict[str, Any]:
        bg = self.background
        return {"dpi": self.dpi, "scale": self.scale,
                "background": bg if bg is None or isinstance(bg, str) else list(bg),
                "firstBitmap": self.first_bitmap}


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
    pictures (so that a broken one is reported); other files are left out,
    as is an AppleDouble companion holding no 'PICT' resource (a file's
    Finder information, not a picture)."""
    if path.name.startswith("._"):
        try:
            with open(path, "rb") as f:
                found = _pictfilter.read_container(f.read(_api._INPUT_LIMIT + 1))
        except OSError:
            return True  # reported as unreadable
        return found is None or bool(found[2]) or bool(found[3])
    if path.suffix.lower() in _PICT_EXTENSIONS or path.is_dir():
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
    """The files to convert, in a fixed order, named relative to the inputs'
    common folder (a directory keeps its own name). Inputs that share an
    output name in one directory get the whole input name ("a.pct.png");
    an AppleDouble "._NAME" beside NAME goes with it, as its resources."""
    given = [Path(os.path.abspath(os.fspath(p))) for p in inputs]
    if not given:
        return []
    root = Path(os.path.commonpath([str(p.parent) for p in given]))
    found: List[tuple] = []
    for p in given:
        if p.is_dir():
            for f in _walk(p):
                if _wanted_in_walk(f):
                    found.append((str(f), f.relative_to(root).as_posix()))
        else:
            found.append((str(p), p.relative_to(root).as_posix()))
    # Companions: "dir/._NAME" with "dir/NAME" among the inputs.
    by_rel = {rel: i for i, (_path, rel) in enumerate(found)}
    companions: Dict[int, tuple] = {}
    for i, (path, rel) in enumerate(found):
        folder, _, name = rel.rpartition("/")
        if name.startswith("._") and len(name) > 2:
            partner = by_rel.get((folder + "/" if folder else "") + name[2:])
            if partner is not None and partner not in companions:
                companions[partner] = (path, rel)
    paired = {rel for _path, rel in companions.values()}
    entries = [(i, path, rel) for i, (path, rel) in enumerate(found) if rel not in paired]
    stems: Dict[str, int] = {}
    for _i, _path, rel in entries:
        stem = str(Path(rel).parent / _pictfilter.base_name(Path(rel).name))
        stems[stem] = stems.get(stem, 0) + 1
    jobs = []
    taken: Set[str] = set()
    for i, path, rel in entries:
        stem = str(Path(rel).parent / _pictfilter.base_name(Path(rel).name))
        if stems[stem] > 1:
            stem = rel
        unique, n = stem, 1
        while unique in taken:  # the same name given twice from two places
            n += 1
            unique = f"{stem}~{n}"
        taken.add(unique)
        companion = companions.get(i, (None, None))
        jobs.append(FileJob(path, rel, Path(unique).as_posix(), companion[0], companion[1]))
    return jobs


def _done_by_stem(finished: Dict[str, Dict[str, Any]]) -> Dict[str, Dict[str, Dict[str, Any]]]:
    """Finished records by the output stem of the file they came from
    ("a/Art-128.png" may be of "a/Art" or of "a/Art-128"), by output."""
    by_stem: Dict[str, Dict[str, Dict[str, Any]]] = {}
    for output, rec in finished.items():
        stem = output[:-4] if output.endswith(".png") else output
        by_stem.setdefault(stem, {})[output] = rec
        head, sep, _ = stem.rpartition("-")
        if sep:
            by_stem.setdefault(head, {})[output] = rec
    return by_stem


def _record(input: str, resource: Optional[_api.Resource], output: Optional[str], status: str,
            warnings: Sequence[str] = (), error: Optional[str] = None, options: Optional[Options] = None,
            digest: Optional[str] = None) -> Dict[str, Any]:
    rec: Dict[str, Any] = {
        "input": input,
        "resource": None if resource is None else {"id": resource.id, "name": resource.name,
                                                    **({"locator": resource.locator} if resource.locator else {})},
        "output": output,
        "status": status,
        "warnings": list(warnings),
    }
    if error is not None:
        rec["error"] = error
    if options is not None:
        rec["options"] = options.record()
    if digest is not None:
        rec["sha256"] = digest
    return rec


def _cause(e: BaseException, path: str) -> str:
    """An error's message, naming the file."""
    if isinstance(e, OSError) and e.strerror:
        return f"{e.filename or path}: {e.strerror}"
    return str(e) or type(e).__name__


def _convert(picture: _api.Picture, path: Path, options: Options) -> List[str]:
    """Writes the picture's PNG as pict2png -d writes it (its conversion,
    writer and palette); returns the warnings. Raises PictError with
    pict2png's cause when it writes nothing."""
    path.parent.mkdir(parents=True, exist_ok=True)
    status, message, warnings, wrote = _pictfilter.convert(
        picture.data, str(path), _api._filter_library(), picture.input == "bare", dpi=options.dpi,
        scale=options.scale, background=options.background, first_bitmap=options.first_bitmap)
    if status == _api.Status.OK:
        return list(warnings)
    if status == _api.Status.CORRUPT and wrote:
        return list(warnings) + [message]  # drawn as far as the data goes, as pict2png keeps it
    raise PictError(message)


def convert_file(job: FileJob, out_dir: str, done: Optional[Dict[str, Dict[str, Any]]] = None,
                 options: Options = Options()) -> List[Dict[str, Any]]:
    """Converts every picture of one input file (and of its AppleDouble
    companion); returns their manifest records. Records of `done` (finished
    outputs, relative to `out_dir`) made with these options from the same
    bytes are not redone: "skipped" stands in for them, for the caller to
    keep its own."""
    done = done or {}
    sources = [(job.path, job.input, False)]
    if job.companion is not None:
        sources.append((job.companion, job.companion_input or job.companion, True))
    pictures = []  # (picture, input, digest)
    records: List[Dict[str, Any]] = []
    for path, name, companion in sources:
        try:
            if _api.is_rtfd_bundle(path):
                # A bundle is its pictures: their bytes, in order, are its digest.
                held = _api.pictures_of_bundle(path)
                digest = hashlib.sha256(b"".join(bytes(p.data) for p in held)).hexdigest()
                pictures += [(picture, name, digest) for picture in held]
                continue
            data, _name = _api.read_source(path)
            digest = hashlib.sha256(data).hexdigest()
            if companion:
                try:
                    held = [p for p in _api.pictures_in(data, name) if p.resource is not None]
                except PictError:
                    held = []  # Finder information only
            else:
                try:
                    held = _api.pictures_in(data, name)
                except PictError:
                    if job.companion is None:
                        raise
                    held = []  # not a picture itself: its companion's resources are its pictures
        except (OSError, PictError) as e:
            records.append(_record(name, None, None, "error", error=_cause(e, path)))
            continue
        pictures += [(picture, name, digest) for picture in held]
    wanted = options.record()
    for picture, name, digest in pictures:
        r = picture.resource
        output = job.output_stem + picture.suffix + _pictfilter.PNG_EXTENSION
        earlier = done.get(output)
        if earlier is not None and earlier.get("options") == wanted and earlier.get("sha256") == digest:
            records.append({"output": output, "status": "skipped"})
            continue
        if r is not None and r.error:
            records.append(_record(name, r, None, "error", error=r.error, options=options, digest=digest))
            continue
        try:
            warnings = _convert(picture, Path(out_dir) / output, options)
        except (PictError, MemoryError, OSError) as e:
            records.append(_record(name, r, None, "error", error=_cause(e, output), options=options, digest=digest))
            continue
        records.append(_record(name, r, output, "ok", warnings, options=options, digest=digest))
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


class Records(list):
    """The manifest's records in input order, and what the run did:
    converted, skipped (done by an earlier run) and failed, counted apart."""

    converted = skipped = failed = 0


def run(inputs: Sequence[str | os.PathLike], out_dir: str | os.PathLike, *, client: Any = None,
        manifest: Optional[str | os.PathLike] = None, dpi: Optional[float] = None, scale: Optional[float] = None,
        background: Optional[Any] = None, first_bitmap: bool = False,
        progress: Optional[bool] = None, threads: Optional[int] = None) -> Records:
    """Converts `inputs` into `out_dir`; returns the manifest's records in
    input order. Without a client the files are converted on `threads`
    threads (default: one per core), a file each, taken in input order, so
    that the manifest and outputs are those of one thread. With a
    ``distributed.Client`` the files are converted on its workers (every
    path is made absolute here first)."""
    out = Path(os.path.abspath(os.fspath(out_dir)))
    out.mkdir(parents=True, exist_ok=True)
    manifest_path = Path(os.path.abspath(os.fspath(manifest))) if manifest is not None else out / MANIFEST_NAME
    options = Options(dpi, scale, background, first_bitmap)
    finished = read_manifest(manifest_path)
    jobs = plan(inputs)
    results: List[Optional[List[Dict[str, Any]]]] = [None] * len(jobs)
    done = Records()
    bar = Progress(len(jobs), enabled=progress)
    with open(manifest_path, "a", encoding="utf-8") as log:

        def collect(index: int, records: List[Dict[str, Any]]) -> None:
            kept = []
            for rec in records:
                if rec.get("status") == "skipped":
                    kept.append(finished[rec["output"]])
                    done.skipped += 1
                    continue
                if rec["status"] == "ok":
                    done.converted += 1
                else:
                    done.failed += 1
                log.write(json.dumps(rec, ensure_ascii=False) + "\n")
                kept.append(rec)
            log.flush()
            results[index] = kept
            bar.step(jobs[index].input)

        by_stem = _done_by_stem(finished)
        count = threads if threads is not None else (os.cpu_count() or 1)
        if client is None and (count <= 1 or len(jobs) <= 1):
            for i, job in enumerate(jobs):
                collect(i, convert_file(job, str(out), by_stem.get(job.output_stem), options))
        elif client is None:
            from concurrent.futures import ThreadPoolExecutor

            # The drawing lets go of the interpreter, so the files' pictures
            # are drawn at once; each file's records are taken in input order.
            with ThreadPoolExecutor(max_workers=min(count, len(jobs))) as pool:
                pending = [pool.submit(convert_file, job, str(out), by_stem.get(job.output_stem), options)
                           for job in jobs]
                try:
                    for i, future in enumerate(pending):
                        collect(i, future.result())
                except BaseException:
                    for future in pending:
                        future.cancel()  # what has not started is dropped
                    raise
        else:
            from distributed import as_completed

            futures = [client.submit(convert_file, job, str(out), by_stem.get(job.output_stem), options, pure=False)
                       for job in jobs]
            index = {f.key: i for i, f in enumerate(futures)}
            try:
                for future in as_completed(futures):
                    collect(index[future.key], future.result())
            except BaseException:
                # Interrupted: what is still queued is dropped, and no future
                # is left to complain at exit that its result went unread.
                client.cancel(futures)
                raise
    bar.close()
    done.extend(rec for group in results for rec in (group or []))
    # The whole manifest once more, in input order and one line per picture,
    # so that runs in any order or in any number of parts end the same.
    tmp = manifest_path.with_name(manifest_path.name + ".tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        for rec in done:
            f.write(json.dumps(rec, ensure_ascii=False) + "\n")
    os.replace(tmp, manifest_path)
    return done


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m pictfilter.batch",
                                     description="Convert PICT pictures and Mac containers to PNG, mirroring directories.")
    parser.add_argument("inputs", nargs="+", help="files and directories")
    parser.add_argument("-o", "--output-dir", required=True)
    parser.add_argument("--manifest", help=f"default: OUTPUT_DIR/{MANIFEST_NAME}")
    parser.add_argument("--dpi", type=float)
    parser.add_argument("--scale", type=float)
    parser.add_argument("--background", help="the canvas, as pict2png takes it: #rrggbb, #rrggbbaa, white, transparent, ...")
    parser.add_argument("--first-bitmap", action="store_true", help="the first bitmap as stored, as pict2png --first-bitmap")
    parser.add_argument("--scheduler", help="a Dask scheduler's address: convert on its workers")
    parser.add_argument("--workers", type=int, help="convert on a local Dask cluster of this many processes")
    parser.add_argument("--threads", type=int, help="without a cluster: convert on this many threads (default: one per core)")
    parser.add_argument("--no-progress", action="store_true")
    args = parser.parse_args(argv)
    if args.first_bitmap and (args.dpi or args.scale or args.background):
        parser.error("--first-bitmap gives the bitmap as stored: no --dpi, --scale or --background")
    if args.dpi and args.scale:
        parser.error("--dpi and --scale exclude each other")
    if args.threads is not None and args.threads < 1:
        parser.error("--threads takes a count from 1")
    client = cluster = None
    try:
        if args.scheduler or args.workers:
            from distributed import Client, LocalCluster

            if args.scheduler:
                client = Client(args.scheduler)
            else:
                # Any free port, so two batches at once never clash; the
                # workers' own logs only for what is fatal: every picture's
                # trouble is in the manifest, and a Ctrl-C that stops them
                # mid-picture is one line, not their complaints.
                import logging

                cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                                       dashboard_address=":0", silence_logs=logging.CRITICAL)
                client = Client(cluster)
        records = run(args.inputs, args.output_dir, client=client, manifest=args.manifest, dpi=args.dpi,
                      scale=args.scale, background=args.background, first_bitmap=args.first_bitmap,
                      progress=False if args.no_progress else None, threads=args.threads)
    except KeyboardInterrupt:
        # One line and the shell's status for SIGINT; what was finished is in
        # the manifest, and a second run resumes from it. The cluster's own
        # complaints about work cut short (its scheduler runs in this
        # process) are not the user's news.
        _silence_cluster_logs()
        _quiet_close(client, cluster)
        print("\npictfilter.batch: interrupted; run again to resume", file=sys.stderr)
        return 130
    _quiet_close(client, cluster)
    warned = sum(1 for r in records if r["warnings"])
    print(f"{records.converted} converted, {records.skipped} skipped, {records.failed} failed, "
          f"{warned} with warnings", file=sys.stderr)
    return 1 if records.failed else 0


def _silence_cluster_logs() -> None:
    import logging

    for name in ("distributed", "distributed.scheduler", "distributed.worker", "distributed.nanny",
                 "distributed.core", "distributed.client", "tornado", "asyncio"):
        logger = logging.getLogger(name)
        logger.setLevel(logging.CRITICAL + 1)
        logger.propagate = False


def _quiet_close(client: Any, cluster: Any) -> None:
    try:
        if client is not None:
            client.close()
        if cluster is not None:
            cluster.close()
    except BaseException:  # a second Ctrl-C while closing: nothing more to say
        pass


if __name__ == "__main__":
    # Through the importable module, so that what the workers are sent is
    # pictfilter.batch's, not this __main__'s (which they cannot import).
    from pictfilter.batch import main as batch_main

    sys.exit(batch_main())
