/* pictrender: draws a whole QuickDraw PICT picture (every bitmap, QuickTime
 * image, shape and text, as QuickDraw played them) into a pixel buffer.
 *
 * A library of its own beside the filter: libpictrender.so.1 on Linux,
 * pictrender.dll on Windows. Plain C, no global state; any number of
 * renders may run at once on different threads.
 *
 *   PictRenderOptions o;
 *   pictrender_default_options(&o);
 *   PictRenderResult* r = NULL;
 *   int status = pictrender_render(bytes, size, &o, &r);
 *   if (status == PICTRENDER_OK) { ... r->pixels ...; }
 *   pictrender_free(r);    (also after a failure: r may describe it)
 *
 * pictrender_measure takes the same arguments and describes the picture
 * (canvas size, what it holds) without drawing it. pictrender_render_vector
 * writes it as an SVG or PDF document instead of pixels:
 *
 *   PictRenderDocument* d = NULL;
 *   int status = pictrender_render_vector(bytes, size, &o, PICTRENDER_FORMAT_SVG, &d);
 *   if (status == PICTRENDER_OK) fwrite(d->bytes, 1, d->size, out);
 *   pictrender_free_document(d);
 */
#ifndef PICTFILTER_PICTRENDER_H
#define PICTFILTER_PICTRENDER_H

#include <stddef.h>
#include <stdint.h>

#if defined(PICTRENDER_STATIC)
#  define PICTRENDER_API
#elif defined(_WIN32)
#  if defined(PICTRENDER_BUILDING)
#    define PICTRENDER_API __declspec(dllexport)
#  else
#    define PICTRENDER_API __declspec(dllimport)
#  endif
#else
#  define PICTRENDER_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results of pictrender_render and pictrender_measure. */
enum {
  PICTRENDER_OK = 0,             /* drawn; r->warnings tells what was not */
  PICTRENDER_NOT_A_PICTURE = 1,  /* no picture header or frame could be read */
  PICTRENDER_TOO_LARGE = 2,      /* the canvas would pass max_pixels; r has its size */
  PICTRENDER_NO_MEMORY = 3,
  PICTRENDER_BAD_ARGUMENT = 4,
  PICTRENDER_EMPTY_FRAME = 5,    /* the frame has no pixels */
  PICTRENDER_FORMAT_UNAVAILABLE = 6 /* pictrender_render_vector: this build does not write the format (error says why) */
};

/* The canvas limit when max_pixels is 0: 2^26 pixels (8192 x 8192), a
 * 256 MiB RGBA canvas, so that a default render stays under 512 MiB resident
 * and about a second of drawing work. Callers that need more raise it. */
#define PICTRENDER_DEFAULT_MAX_PIXELS ((uint64_t)1 << 26)

/* Pixel formats of the canvas. */
enum {
  PICTRENDER_RGBA8 = 0, /* 4 bytes: red, green, blue, alpha (straight) */
  PICTRENDER_RGB8 = 1   /* 3 bytes: red, green, blue */
};

/* How the bytes begin. */
enum {
  PICTRENDER_INPUT_AUTO = 0,        /* 512-byte header or not, MacBinary or not, by content */
  PICTRENDER_INPUT_FILE_HEADER = 1, /* 512 header bytes, then the picture */
  PICTRENDER_INPUT_BARE = 2         /* the picture from its size word */
};

typedef struct PictRenderOptions {
  uint32_t struct_size;   /* sizeof(PictRenderOptions), set by pictrender_default_options */
  double scale;           /* device pixels per picture point; 0: by dpi */
  double dpi;             /* 0 with scale 0: the finest at which some bitmap is drawn one to one, else 72 */
  uint32_t pixel_format;  /* PICTRENDER_RGBA8 or PICTRENDER_RGB8 */
  uint32_t input;         /* PICTRENDER_INPUT_... */
  uint8_t background[4];  /* the canvas before drawing, RGBA; default opaque white */
  uint64_t max_pixels;    /* canvas limit; 0: PICTRENDER_DEFAULT_MAX_PIXELS */
  /* Added after the first release, whose struct ended at max_pixels (a
   * struct_size that ends there is still taken, these then at their
   * defaults). The picture model's limits: a picture that passes one is
   * drawn as far as it was read, with a warning. */
  uint64_t max_operations;  /* opcodes kept; 0: 2^24 */
  uint64_t max_model_bytes; /* memory of the parsed picture; 0: 128 MiB */
  /* Added after max_model_bytes (a struct_size that ends before it is still
   * taken, flags then 0). */
  uint32_t flags;           /* PICTRENDER_FLAG_...; 0: as QuickDraw drew the picture on a screen */
} PictRenderOptions;

/* Read the picture as a PostScript printer did: its picture comments are
 * followed (PolySmooth's curves, TextBegin's turned text) instead of their
 * stand-ins, and pattern mode 23 is drawn as srcCopy. */
#define PICTRENDER_FLAG_PRINT 1u
/* Draw everything but the glyphs of text (pen and positions move as with
 * them): beside the full rendering it shows where the text's ink is, for
 * comparisons that take text apart from the rest. */
#define PICTRENDER_FLAG_LEAVE_OUT_TEXT 2u

/* What the picture held of one kind, and how much of it was drawn. */
typedef struct PictRenderKind {
  const char* name;  /* "bitmap", "quicktime", "shape", "region", "text", "pattern", "comment", ... */
  uint32_t found;
  uint32_t drawn;    /* 0 from pictrender_measure, which draws nothing */
} PictRenderKind;

typedef struct PictRenderResult {
  uint32_t width;   /* canvas, pixels */
  uint32_t height;
  uint32_t stride;  /* bytes per row */
  uint32_t channels; /* 4 or 3 */
  double dpi;       /* the resolution drawn at (72 × scale) */
  double scale;
  uint8_t* pixels;  /* NULL unless PICTRENDER_OK */
  int16_t frame_top, frame_left, frame_bottom, frame_right; /* picFrame */
  uint16_t version; /* 1 or 2 */
  int64_t stopped_at; /* offset in the bytes where reading stopped early; -1: read to OpEndPic */
  uint32_t kind_count;
  const PictRenderKind* kinds;
  uint32_t warning_count;
  const char* const* warnings; /* UTF-8 sentences, e.g. "1 QuickTime image (codec 'rpza') not drawn" */
  const char* error;           /* UTF-8 cause when the status is not PICTRENDER_OK, else NULL */
  /* Added after error (the library allocates the result, so a caller built
   * before reads none of it): each text run's string in the picture's order,
   * its Mac OS Roman decoded to UTF-8. pictrender_render lists the runs it
   * played, not those passed over (a drawn QuickTime image's fallback text);
   * pictrender_measure, which draws nothing, lists every run. */
  uint32_t text_count;
  const char* const* texts;
} PictRenderResult;

/* Formats of pictrender_render_vector. */
enum {
  PICTRENDER_FORMAT_SVG = 0, /* SVG 1.1, UTF-8 */
  PICTRENDER_FORMAT_PDF = 1
};

/* A picture written as a vector document. The page is the picture frame at
 * 72 points an inch, whatever the options' scale and dpi; the limits, the
 * background and PICTRENDER_FLAG_PRINT apply as in pictrender_render (the
 * pixel limit bounds the images embedded where a format has no equivalent
 * of an operation). */
typedef struct PictRenderDocument {
  uint32_t format;        /* PICTRENDER_FORMAT_... */
  const uint8_t* bytes;   /* the whole document; NULL unless PICTRENDER_OK */
  size_t size;
  double page_width;      /* points */
  double page_height;
  int16_t frame_top, frame_left, frame_bottom, frame_right; /* picFrame */
  uint16_t version;       /* 1 or 2 */
  int64_t stopped_at;     /* as in PictRenderResult */
  uint64_t element_count; /* paths, images and text runs written */
  uint64_t text_run_count;
  /* Each operation drawn as an embedded raster image because the format has
   * no equivalent ("xor oval", "addOver bitmap"), and all of them joined by
   * "; " ("" for none). */
  uint32_t fallback_count;
  const char* const* fallbacks;
  const char* fallback_text;
  uint32_t kind_count;    /* as in PictRenderResult */
  const PictRenderKind* kinds;
  uint32_t warning_count;
  const char* const* warnings;
  const char* error;      /* UTF-8 cause when the status is not PICTRENDER_OK, else NULL */
  uint32_t text_count;    /* as in PictRenderResult: the picture's text runs' strings */
  const char* const* texts;
} PictRenderDocument;


PICTRENDER_API void pictrender_default_options(PictRenderOptions* options);

/* Renders `size` bytes. *result is always set (NULL only for a null result
 * pointer or no memory for it) and is released with pictrender_free. */
PICTRENDER_API int pictrender_render(const uint8_t* data, size_t size, const PictRenderOptions* options,
                                     PictRenderResult** result);

/* Describes the picture as pictrender_render would, without drawing it: it
 * reads the picture and plans the canvas at the options' scale or dpi, and
 * allocates no canvas and decodes no image, so that a picture costs only
 * its reading. Same options, result and statuses (PICTRENDER_TOO_LARGE,
 * PICTRENDER_EMPTY_FRAME, PICTRENDER_NOT_A_PICTURE as render gives them);
 * width, height, dpi, scale, frame, version and stopped_at are render's;
 * stride and channels are what the pixel format would give; pixels is NULL.
 * Each kind's `found` counts every record of the kind the picture holds
 * (render's leaves out what it passes over, such as the fallback bitmap of
 * a QuickTime image it drew), also for a canvas over the limit; `drawn` is
 * 0. The warnings are the reading's ("picture stopped at byte N: ..."):
 * what drawing would leave undrawn only pictrender_render can tell. */
PICTRENDER_API int pictrender_measure(const uint8_t* data, size_t size, const PictRenderOptions* options,
                                      PictRenderResult** result);

/* Releases a result of pictrender_render or pictrender_measure (NULL: nothing). */
PICTRENDER_API void pictrender_free(PictRenderResult* result);

/* Writes the picture as a document of `format` (PICTRENDER_FORMAT_SVG or
 * PICTRENDER_FORMAT_PDF) into memory the library allocates. *document is
 * always set (NULL only for a null pointer or no memory for it) and is
 * released with pictrender_free_document. The statuses are
 * pictrender_render's (PICTRENDER_TOO_LARGE, PICTRENDER_EMPTY_FRAME,
 * PICTRENDER_NOT_A_PICTURE for the same pictures), PICTRENDER_BAD_ARGUMENT
 * also for a format it does not know, and PICTRENDER_FORMAT_UNAVAILABLE
 * when this build cannot write the format. */
PICTRENDER_API int pictrender_render_vector(const uint8_t* data, size_t size, const PictRenderOptions* options,
                                            int format, PictRenderDocument** document);

/* Releases a document of pictrender_render_vector (NULL: nothing). */
PICTRENDER_API void pictrender_free_document(PictRenderDocument* document);

/* "1.0.0" */
PICTRENDER_API const char* pictrender_version(void);

#ifdef __cplusplus
}
#endif

#endif
