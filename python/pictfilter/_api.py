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
    """One picture a file holds: the file itself, its data fork, or a
    resource, as pict2png chooses and names them."""

    resource: Optional[Resource]  # None: the file's (or data fork's) own bytes
    data: BytesLike
    input: str  # how the bytes begin, for render(): "auto" or "bare"
    label: str = ""  # pict2png's name for it in messages ("NAME 'PICT' 128")
    suffix: str = ""  # of its output name: "" or "-ID"
    members: str = ""  # the further members pict2png's --json gives it, as JSON text with a leading comma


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


def is_rtfd_bundle(path: Union[str, os.PathLike]) -> bool:
    """A directory holding TXT.rtf: an RTFD bundle, read as one document."""
    return os.path.isfile(os.path.join(os.fspath(path), "TXT.rtf"))


def pictures_in(data: BytesLike, name: str = "<bytes>") -> List[Picture]:
    """Every picture in `data`: a container's data fork when it is a picture,
    then each 'PICT' resource in map order, or a document's pictures;
    anything else is one picture. Chosen by pict2png's own rule."""
    if len(data) > _INPUT_LIMIT:
        return [Picture(None, data, "auto", name)]
    selected = _pictfilter.select_pictures(data, name)
    if selected is None:
        return [Picture(None, data, "auto", name)]
    return _pictures(selected)


def pictures_of_bundle(directory: Union[str, os.PathLike]) -> List[Picture]:
    """The pictures of an RTFD bundle's directory, as pictures_in gives a file's."""
    name = os.fspath(directory)
    return _pictures(_pictfilter.select_bundle_pictures(_bundle_files(name), name))


def _pictures(selected: list) -> List[Picture]:
    pictures: List[Picture] = []
    for label, suffix, members, data, bare, resource in selected:
        r = None if resource is None else Resource(resource[0], resource[1], data, resource[2], resource[3])
        pictures.append(Picture(r, data, "bare" if bare else "auto", label, suffix, members))
    return pictures


def resources(path: Source) -> List[Resource]:
    """The 'PICT' resources of an AppleDouble file (``._name``), a raw resource
    fork, a MacBinary or a BinHex 4.0 file, in map order; or the pictures of a
    document (an OLE2 compound file: Word, PowerPoint, Excel; RTF; an RTFD
    bundle's directory), in the document's order, each with its locator; []
    for a file that is none of these. Raises PictError for a container whose
    structure is broken."""
    if isinstance(path, (str, os.PathLike)) and is_rtfd_bundle(path):
        name = os.fspath(path)
        listed = _pictfilter.list_bundle_pictures(_bundle_files(name), name)
    else:
        data, name = read_source(path, "path")
        listed = _pictfilter.list_pictures(data, name)
    return [] if listed is None else [Resource(*r) for r in listed]


def pictures(path: Source) -> List[Resource]:
    """The pictures a container or document holds: resources() under the
    name documents call for."""
    return resources(path)


def _bundle_files(directory: str) -> List[Tuple[str, bytes]]:
    """An RTFD bundle's files, [(name, bytes)], read within pict2png's cap."""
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
    return files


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
    if picture.resource is not None and picture.resource.error:
        raise PictError(f"{picture.label}: {picture.resource.error}")
    return picture, picture.label


def info(data_or_path: Source, verbose: bool = False, *, input: Optional[str] = None) -> Dict[str, Any]:
    """What ``pict2png --info --json`` reports of the picture (``-v`` with
    verbose), as a dict; a refused picture is reported too, as pict2png
    reports it. input="bare" reads the bytes as a resource's picture."""
    _flag("verbose", verbose)
    input = _input_argument(input, ("auto", "bare"))
    data, name = read_source(data_or_path)
    bare = input == "bare"
    members = ""
    if input is None:
        picture, name = _single_picture(data, name)
        data, bare, members = picture.data, picture.input == "bare", picture.members
    text, status, message = _pictfilter.info(data, name, _filter_library(), bare, verbose)
    report: Dict[str, Any] = json.loads(text)
    if members:  # the members pict2png gives a container's picture
        report.update(json.loads("{" + members[1:] + "}"))
    if status == Status.FILE_ERROR:
        raise PictError(message or f"{name}: cannot be read")
    return report
