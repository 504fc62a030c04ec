"""Pillow plugin: ``Image.open`` reads PICT pictures, recognised by content
(with or without the 512-byte file header, behind MacBinary or not).

The picture's size is learnt at open without drawing; it is drawn, as RGB
on white, when the pixels are first needed. ``info["dpi"]`` is the
resolution it is drawn at, ``info["warnings"]`` what was not drawn.

Limits are Pillow's own: ``Image.MAX_IMAGE_PIXELS`` (checked by
``Image.open`` on the measured size) bounds the canvas, and a picture that
stops before its end opcode raises ``OSError`` at ``load()``, "image file is
truncated" when its data ends early, unless ``ImageFile.LOAD_TRUNCATED_IMAGES``
is set, which keeps what was drawn.
"""

from __future__ import annotations

from PIL import Image, ImageFile

from . import _pictfilter

FORMAT = "PICT"
# Enough bytes for a MacBinary header, the file header, the size word, the
# frame and the version opcode: what pict2png's detection looks at.
_DETECT_BYTES = 640 + 10 + 4
_INPUT_LIMIT = _pictfilter.INPUT_LIMIT


class PictImageFile(ImageFile.ImageFile):
    format = FORMAT
    format_description = "QuickDraw PICT picture"

    def _open(self) -> None:
        start = self.fp.tell()
        head = self.fp.read(_DETECT_BYTES)
        recognised, _mac_binary = _pictfilter.detect_file_type(head)
        if not recognised:
            raise SyntaxError("not a PICT picture")
        self.fp.seek(start)
        data = self.fp.read(_INPUT_LIMIT + 1)
        if len(data) > _INPUT_LIMIT:
            raise _pictfilter.PictError(f"more than {_INPUT_LIMIT >> 20} MiB, the cap of any input read whole")
        self._pict_data = data
        # A picture that opens as PICT but cannot be drawn raises PictError
        # with its cause, rather than Pillow's "cannot identify".
        width, height, dpi, _scale = _pictfilter.measure(self._pict_data)
        self.mode = "RGB"
        self._size = (width, height)
        self.info["dpi"] = (dpi, dpi)
        self.tile = []

    def load(self):  # type: ignore[override]
        if self._pict_data is not None:
            data, self._pict_data = self._pict_data, None
            width, height = self.size
            # The size Image.open let through is the limit: Pillow's, not the
            # renderer's default.
            rendered = _pictfilter.render(data, mode="RGBA", max_pixels=width * height)
            del data
            if (rendered.width, rendered.height) != self.size:
                raise OSError(f"PICT: drawn {rendered.width} x {rendered.height}, measured {self.size}")
            self.info["warnings"] = list(rendered.warnings)
            if rendered.stopped_at is not None and not ImageFile.LOAD_TRUNCATED_IMAGES:
                if rendered.truncated:
                    raise OSError("image file is truncated")
                raise OSError(f"broken PICT data: stopped at byte {rendered.stopped_at}: {rendered.stop_reason}")
            self.im = _core_image(rendered)
        return super().load()


def _core_image(rendered: _pictfilter.RenderedImage):
    """Pillow's image of the RGBA canvas. Pillow keeps an RGB pixel in four
    bytes, the fourth unused, which is the canvas's layout: the canvas itself
    becomes the image's memory (kept alive by it), no copy made."""
    size = (rendered.width, rendered.height)
    if rendered.stride == rendered.width * 4:
        try:
            return Image.core.map_buffer(rendered, size, "raw", 0, ("RGB", rendered.stride, 1))
        except (AttributeError, TypeError, ValueError):
            pass  # a Pillow without it: one copy instead
    im = Image.core.new("RGB", size)
    decoder = Image._getdecoder("RGB", "raw", ("RGBX", rendered.stride))
    decoder.setimage(im, (0, 0) + size)
    decoder.decode(rendered.pixels)
    return im


def _register() -> None:
    if FORMAT in Image.OPEN:
        return
    Image.register_open(FORMAT, PictImageFile)
    Image.register_extensions(FORMAT, [".pict", ".pct", ".pic"])
    Image.register_mime(FORMAT, "image/x-pict")


_register()
