"""QuickDraw PICT pictures for Python: rendering, Mac containers, a Pillow plugin.

    import pictfilter
    image = pictfilter.render("picture.pict")        # RGBA, rows top first
    array = numpy.asarray(image)                      # (height, width, 4), no copy
    svg = pictfilter.render_svg("picture.pict")      # the picture as SVG text (render_pdf: PDF bytes)
    report = pictfilter.info("picture.pict")         # what pict2png --info --json says
    for r in pictfilter.resources("Art.rsrc"):       # 'PICT' resources of Mac containers
        pictfilter.render(r.data, input="bare")
    for p in pictfilter.pictures("slides.ppt"):      # a document's pictures (also RTF, RTFD)
        pictfilter.render(p.data)

Importing the package registers the Pillow plugin when Pillow is installed,
so that ``PIL.Image.open("picture.pict")`` works.
"""

from __future__ import annotations

from ._pictfilter import (
    EmptyFrameError,
    NotAPictureError,
    PictError,
    RenderedImage,
    TooLargeError,
    renderer_version,
)
from ._api import Resource, Status, info, pictures, render, render_pdf, render_svg, render_vector, resources

__all__ = [
    "EmptyFrameError",
    "NotAPictureError",
    "PictError",
    "RenderedImage",
    "Resource",
    "Status",
    "TooLargeError",
    "info",
    "pictures",
    "render",
    "render_pdf",
    "render_svg",
    "render_vector",
    "renderer_version",
    "resources",
]
__version__ = "1.0.0"

try:
    from . import pillow_plugin as _pillow_plugin
except ImportError:  # Pillow is optional
    _pillow_plugin = None
