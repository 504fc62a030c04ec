"""render() and resources(): where the bytes come from, and which pictures a
file holds, chosen as pict2png chooses them."""

from __future__ import annotations

import enum
import json
import os
from typing import IO, Any, Dict, List, NamedTuple, Optional, Sequence, Tuple, Union

from . import _pictfilter
from ._pictfilter import PictError, RenderedImage

BytesLike = Union[bytes, bytearray, memoryview]
Source = Union[BytesLike, str, "os.PathLike[str]", IO[bytes]]

# No input is read whole into memory beyond pict2png's cap (256 MiB).
_INPUT_LIMIT = _pictfilter.INPUT_LIMIT
_TOO_LARGE = f"more than {_INPUT_LIMIT >> 20} MiB, the cap of any input read whole"


# pict2png's exit statuses, as info() reports them and pict2png exits with:
# Status.OK, STRICT_WARNING, USAGE, NO_BITMAP, CORRUPT, FILE_ERROR,
# NO_MEMORY, LIBRARY, FILTER_FAULT (the larger of two is the worse).
Status = enum.IntEnum("Status", dict(_pictfilter.STATUSES))


class Resource(NamedTuple):
    """One 'PICT' resource of a Mac container, or one picture of a document
    (then ``id`` is its number from 1 and ``locator`` says where it is:
    "Pictures/1234", "\\pict 3", a bundle's file name)."""

    id: int
    name: str
    data: bytes  # a resource: the picture without a 512-byte file header; a document's: as stored
    error: Optional[str] = None  # why the resource cannot be delivered (then data is empty)
    locator: Optional[str] = None  # a document's picture: where it is; None for a resource

# The kinds read_container gives for documents rather than Mac containers.
_DOCUMENT_KINDS = ("OLE2 compound file", "RTF", "RTFD")


class Picture(NamedTuple):
    """One picture a file holds: the file itself, its data fork, or a resource."""

    resource: Optional[Resource]  # None: the file's (or data fork's) own bytes
    data: BytesLike
    input: str  # how the bytes begin, for render(): "auto" or "bare"


def read_source(source: Source, argument: str = "data_or_path") -> Tuple[BytesLike, str]:
    """The bytes of `source` and a name for messages. Paths and file objects
    are read up to pict2png's cap; bytes-like objects are taken as they are,
    and must be C-contiguous."""
    if isinstance(source, (str, os.PathLike)):
        path = os.fspath(source)
        with open(path, "rb") as f:
            size = os.fstat(f.fileno()).st_size
            if size > _INPUT_LIMIT:
                raise PictError(f"{path}: {_TOO_LARGE}")
            return _read_capped(f, path), path
    if hasattr(source, "read"):
        name = str(getattr(source, "name", "<stream>"))
        return _read_capped(source, name), name  # type: ignore[arg-type]
    try:
        view = memoryview(source)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{argument} must be bytes-like, a path or a binary file object, "
                        f"not {type(source).__name__}") from None
    if not view.c_contiguous:
        raise TypeError(f"{argument} must be a C-contiguous buffer (a strided or reversed view is not): "
                        f"pass bytes({argument})")
    return (source if isinstance(source, (bytes, bytearray)) else view.cast("B")), "<bytes>"


def _read_capped(stream: IO[bytes], name: str) -> bytes:
    data = stream.read(_INPUT_LIMIT + 1)
    if not isinstance(data, (bytes, bytearray)):
        raise TypeError(f"{name}: the file object must be opened in binary mode")
    if len(data) > _INPUT_LIMIT:
        raise PictError(f"{name}: {_TOO_LARGE}")
    return data


def _flag(name: str, value: Any) -> bool:
    # One line, naming the argument; never the picture's bytes.
    if not isinstance(value, bool):
        raise TypeError(f"{name} must be True or False, not {type(value).__name__}")
    return value


def _input_argument(value: Any, allowed: Tuple[str, ...]) -> Optional[str]:
    if value is None:
        return None
    if not isinstance(value, str):
        raise TypeError(f"input must be a str, not {type(value).__name__}")
    if value not in allowed:
        raise ValueError("input must be " + ", ".join(repr(a) for a in allowed[:-1]) + f" or {allowed[-1]!r}")
    return value


def _container(data: BytesLike) -> Optional[tuple]:
    recognised, mac_binary = _pictfilter.detect_file_type(data)
    if (recognised and not mac_binary) or len(data) > _INPUT_LIMIT:
        return None
    return _pictfilter.read_container(data)


def is_rtfd_bundle(path: Union[str, os.PathLike]) -> bool:
    """A directory holding TXT.rtf: an RTFD bundle, read as one document."""
    return os.path.isfile(os.path.join(os.fspath(path), "TXT.rtf"))


def pictures_in(data: BytesLike, name: str = "<bytes>") -> List[Picture]:
    """Every picture in `data`: a container's data fork when it is a picture,
    then each 'PICT' resource in map order, or a document's pictures;
    anything else is one picture."""
    found = _container(data)
    if found is None:
        return [Picture(None, data, "auto")]
    return _pictures_found(found, name)


def pictures_of_bundle(directory: Union[str, os.PathLike]) -> List[Picture]:
    """The pictures of an RTFD bundle's directory, as pictures_in gives a file's."""
    return _pictures_found(read_rtfd_bundle(os.fspath(directory)), os.fspath(directory))


def _pictures_found(found: tuple, name: str) -> List[Picture]:
    kind, data_fork, resources, error = found
    pictures: List[Picture] = []
    if data_fork is not None and _pictfilter.detect_file_type(data_fork)[0]:
        pictures.append(Picture(None, data_fork, "auto"))
    for rid, rname, rdata, _compressed, rerror, locator in resources:
        # A document's picture may keep its file header: told by content.
        pictures.append(Picture(Resource(rid, rname, rdata, rerror, locator), rdata, "bare" if locator is None else "auto"))
    if not pictures:
        if error:
            raise PictError(f"{name}: a broken {kind} file: {error}")
        if kind in _DOCUMENT_KINDS:
            raise PictError(f"{name}: a document ({kind}) with no PICT picture")
        raise PictError(f"{name}: a {kind} file with no 'PICT' resource"
                        + (" and no PICT data fork" if data_fork is not None else ""))
    return pictures


def resources(path: Source) -> List[Resource]:
    """The 'PICT' resources of an AppleDouble file (``._name``), a raw resource
    fork, a MacBinary or a BinHex 4.0 file, in map order; or the pictures of a
    document (an OLE2 compound file: Word, PowerPoint, Excel; RTF; an RTFD
    bundle's directory), in the document's order, each with its locator; []
    for a file that is none of these. Raises PictError for a container whose
    structure is broken."""
    if isinstance(path, (str, os.PathLike)) and is_rtfd_bundle(path):
        found = read_rtfd_bundle(os.fspath(path))
        name = os.fspath(path)
    else:
        data, name = read_source(path, "path")
        found = _pictfilter.read_container(data)
    if found is None:
        return []
    kind, _data_fork, listed, error = found
    if error and not listed:
        raise PictError(f"{name}: a broken {kind} file: {error}")
    return [Resource(rid, rname, rdata, rerror, locator) for rid, rname, rdata, _c, rerror, locator in listed]


def pictures(path: Source) -> List[Resource]:
    """The pictures a container or document holds: resources() under the
    name documents call for."""
    return resources(path)


def read_rtfd_bundle(directory: str) -> tuple:
    """read_container's tuple for an RTFD bundle's directory, its files read
    within pict2png's cap."""
    files = []
    total = 0
    for entry in sorted(os.scandir(directory), key=lambda e: e.name):
        if not entry.is_file():
            continue
        total += entry.stat().st_size
        if total > _INPUT_LIMIT:
            raise PictError(f"{directory}: an RTFD bundle of {_TOO_LARGE}")
        with open(entry.path, "rb") as f:
            files.append((entry.name, f.read()))
    return _pictfilter.read_rtfd_bundle(files)


def render(
    data_or_path: Source,
    dpi: Optional[float] = None,
    scale: Optional[float] = None,
    first_bitmap: bool = False,
    *,
    mode: str = "RGBA",
    background: Optional[Union[Sequence[int], str]] = None,
    max_pixels: Optional[int] = None,
    input: Optional[str] = None,
    print: bool = False,
) -> RenderedImage:
    """Draws the whole picture: bytes, a path or a binary file object.

    dpi or scale choose the resolution (default: the finest at which some
    bitmap of the picture is drawn one to one, else 72 dpi). first_bitmap
    gives instead the filter's first bitmap, as ``pict2png --first-bitmap``
    does (its rows and the bands that continue it), held in memory and so
    refused past max_pixels as a drawing is. A Mac container
    holding exactly one picture renders that picture. Raises PictError (or
    NotAPictureError, TooLargeError, EmptyFrameError) with the cause pict2png
    prints; the GIL is released while drawing. A picture cut short is drawn
    as far as it goes: ``image.truncated`` is then True, and
    ``image.stopped_at`` and ``image.stop_reason`` say where and why.
    By default the picture is drawn as QuickDraw drew it on a screen (its
    comments passed over, their stand-ins drawn); print=True draws it as a
    PostScript printer read it, as ``pict2png --print`` does.
    background is (r, g, b), (r, g, b, a) or a colour as ``pict2png
    --background`` takes it ("#rrggbb", "#rrggbbaa", "white", "transparent", ...).
    """
    _flag("first_bitmap", first_bitmap)
    input = _input_argument(input, ("auto", "file", "bare"))
    data, name = read_source(data_or_path)
    if input is None:
        picture, _label = _single_picture(data, name)
        data, input = picture.data, picture.input
    if first_bitmap:
        if dpi is not None or scale is not None or background is not None or print:
            raise ValueError("first_bitmap gives the bitmap as the filter delivers it: no dpi, scale, background or print")
        if mode not in ("RGBA", "RGB"):
            raise ValueError("mode must be 'RGBA' or 'RGB'")
        return _pictfilter.first_bitmap(data, _filter_library(), input == "bare", mode == "RGBA", max_pixels)
    return _pictfilter.render(data, dpi=dpi, scale=scale, mode=mode, input=input, background=background,
                              max_pixels=max_pixels, print=print)


def render_vector(
    data_or_path: Source,
    format: str = "svg",
    *,
    background: Optional[Union[Sequence[int], str]] = None,
    max_pixels: Optional[int] = None,
    input: Optional[str] = None,
    print: bool = False,
) -> bytes:
    """The whole picture as a vector document's bytes: format "svg" (UTF-8)
    or "pdf". Shapes are paths, text is text; an operation the format cannot
    express is embedded as the renderer's pixels of its area. The page is the
    picture frame at 72 points an inch, so there is no dpi or scale; the
    source, background, max_pixels (the page at 72 dpi, the canvas of those
    embedded pixels), input and print are taken as render() takes them, with
    its errors. A build that cannot write the format raises PictError."""
    if not isinstance(format, str):
        raise TypeError(f"format must be a str, not {type(format).__name__}")
    if format not in ("svg", "pdf"):
        raise ValueError("format must be 'svg' or 'pdf'")
    _flag("print", print)
    input = _input_argument(input, ("auto", "file", "bare"))
    data, name = read_source(data_or_path)
    if input is None:
        picture, _label = _single_picture(data, name)
        data, input = picture.data, picture.input
    return _pictfilter.render_vector(data, format=format, input=input, background=background,
                                     max_pixels=max_pixels, print=print)


def render_svg(
    data_or_path: Source,
    *,
    background: Optional[Union[Sequence[int], str]] = None,
    max_pixels: Optional[int] = None,
    input: Optional[str] = None,
    print: bool = False,
) -> str:
    """The whole picture as an SVG document (render_vector with "svg"), as text."""
    return render_vector(data_or_path, "svg", background=background, max_pixels=max_pixels, input=input,
                         print=print).decode("utf-8")


def render_pdf(
    data_or_path: Source,
    *,
    background: Optional[Union[Sequence[int], str]] = None,
    max_pixels: Optional[int] = None,
    input: Optional[str] = None,
    print: bool = False,
) -> bytes:
    """The whole picture as a PDF document (render_vector with "pdf")."""
    return render_vector(data_or_path, "pdf", background=background, max_pixels=max_pixels, input=input, print=print)


def _filter_library() -> str:
    """The filter library the package carries beside its module."""
    return os.path.join(os.path.dirname(os.path.abspath(_pictfilter.__file__)), _pictfilter.FILTER_LIBRARY)


def _single_picture(data: BytesLike, name: str) -> Tuple[Picture, str]:
    """The one picture of `data`, and pict2png's label for it."""
    pictures = pictures_in(data, name)
    if len(pictures) > 1:
        raise PictError(f"{name}: holds {len(pictures)} pictures; pick one with pictfilter.resources()")
    picture = pictures[0]
    r = picture.resource
    if r is None:
        return picture, name
    where = f"'PICT' {r.id}" if r.locator is None else r.locator
    if r.error:
        raise PictError(f"{name}: {where}: {r.error}")
    return picture, f"{name} {where}" + (f' "{r.name}"' if r.name else "")


def info(data_or_path: Source, verbose: bool = False, *, input: Optional[str] = None) -> Dict[str, Any]:
    """What ``pict2png --info --json`` reports of the picture (``-v`` with
    verbose), as a dict; a refused picture is reported too, as pict2png
    reports it. input="bare" reads the bytes as a resource's picture."""
    _flag("verbose", verbose)
    input = _input_argument(input, ("auto", "bare"))
    data, name = read_source(data_or_path)
    bare = input == "bare"
    resource: Optional[Resource] = None
    container = name
    if input is None:
        picture, name = _single_picture(data, name)
        data, bare, resource = picture.data, picture.input == "bare", picture.resource
    text, status, message = _pictfilter.info(data, name, _filter_library(), bare, verbose)
    report: Dict[str, Any] = json.loads(text)
    if resource is not None:  # the members pict2png gives a resource's object
        report["container"] = container
        report["resource"] = {"type": "PICT", "id": resource.id, "name": resource.name}
    if status == Status.FILE_ERROR:
        raise PictError(message or f"{name}: cannot be read")
    return report
