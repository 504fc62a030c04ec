// GdkPixbuf loader module for PICT pictures, on the renderer's C API.
//
// gdk-pixbuf hands the file over in pieces; a picture is drawn only whole, so
// the pieces are kept and the picture is drawn when the last has come. The
// canvas size is learnt first without drawing, so that a thumbnailer asking
// for a tiny version of a huge picture does not get it drawn full size.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk-pixbuf/gdk-pixbuf-io.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "include/pictfilter/pictrender.h"

namespace {

// No real picture comes near this; beyond it a stream is refused rather than
// held in memory.
constexpr guint kMaxInputBytes = 256u << 20;

struct LoadContext {
  GdkPixbufModuleSizeFunc size_func;
  GdkPixbufModulePreparedFunc prepared_func;
  GdkPixbufModuleUpdatedFunc updated_func;
  gpointer user_data;
  GByteArray* bytes;
};

void SetError(GError** error, int status, const char* cause) {
  const GdkPixbufError code = status == PICTRENDER_NO_MEMORY  ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY
                              : status == PICTRENDER_TOO_LARGE ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY
                                                               : GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
  g_set_error(error, GDK_PIXBUF_ERROR, code, "PICT: %s",
              cause != nullptr && *cause != '\0' ? cause : "the picture cannot be drawn");
}

void FreeResult(guchar* /*pixels*/, gpointer result) { pictrender_free(static_cast<PictRenderResult*>(result)); }

gpointer BeginLoad(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                   GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError** error) {
  auto* context = static_cast<LoadContext*>(g_try_malloc0(sizeof(LoadContext)));
  if (context == nullptr) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "PICT: out of memory");
    return nullptr;
  }
  context->size_func = size_func;
  context->prepared_func = prepared_func;
  context->updated_func = updated_func;
  context->user_data = user_data;
  context->bytes = g_byte_array_new();
  return context;
}

gboolean LoadIncrement(gpointer data, const guchar* buf, guint size, GError** error) {
  auto* context = static_cast<LoadContext*>(data);
  if (size > kMaxInputBytes - context->bytes->len) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                        "PICT: the file is larger than any picture this loader reads (256 MiB)");
    return FALSE;
  }
  g_byte_array_append(context->bytes, buf, size);
  return TRUE;
}

// Draws the picture at `scale` (0: the renderer's default resolution), with
// the canvas limited to `max_pixels` (0: the renderer's default limit).
// Returns the result, or null with `error` set.
PictRenderResult* Draw(const GByteArray* bytes, double scale, std::uint64_t max_pixels, int* status, GError** error) {
  PictRenderOptions options;
  pictrender_default_options(&options);
  options.pixel_format = PICTRENDER_RGB8;
  options.scale = scale;
  if (max_pixels != 0) options.max_pixels = max_pixels;
  PictRenderResult* result = nullptr;
  *status = pictrender_render(bytes->data, bytes->len, &options, &result);
  if (result == nullptr) {
    SetError(error, PICTRENDER_NO_MEMORY, nullptr);
    return nullptr;
  }
  return result;
}

// The error for a picture that stopped before its end opcode (null when it
// did not): "image file is truncated" when its data ends first, with the
// renderer's warning "picture stopped at byte N: REASON".
GError* StopError(const PictRenderResult* r) {
  if (r->stopped_at < 0) return nullptr;
  constexpr char kStopped[] = "picture stopped at byte ";
  const char* warning = nullptr;
  for (std::uint32_t i = 0; i < r->warning_count && warning == nullptr; ++i) {
    if (std::strncmp(r->warnings[i], kStopped, sizeof kStopped - 1) == 0) warning = r->warnings[i];
  }
  const char* reason = warning != nullptr ? std::strstr(warning, ": ") : nullptr;
  const bool truncated = reason != nullptr && std::strncmp(reason + 2, "the data ends", 13) == 0;
  return g_error_new(GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "PICT: %s (%s)",
                     truncated ? "image file is truncated" : "broken picture data",
                     warning != nullptr ? warning : "the picture stopped early");
}

gboolean Finish(LoadContext* context, GError** error) {
  // The canvas size, without drawing: a one-pixel limit stops the renderer
  // as soon as it knows it.
  int status = PICTRENDER_OK;
  PictRenderResult* measured = Draw(context->bytes, 0, 1, &status, error);
  if (measured == nullptr) return FALSE;
  if (status != PICTRENDER_OK && status != PICTRENDER_TOO_LARGE) {
    SetError(error, status, measured->error);
    pictrender_free(measured);
    return FALSE;
  }
  const std::uint32_t natural_width = measured->width, natural_height = measured->height;
  const double natural_scale = measured->scale;
  pictrender_free(measured);
  if (natural_width == 0 || natural_height == 0 || natural_width > G_MAXINT || natural_height > G_MAXINT) {
    SetError(error, PICTRENDER_EMPTY_FRAME, "the picture's frame holds no pixels");
    return FALSE;
  }

  gint width = static_cast<gint>(natural_width), height = static_cast<gint>(natural_height);
  if (context->size_func != nullptr) {
    context->size_func(&width, &height, context->user_data);
    // Zero: only the size was wanted.
    if (width == 0 || height == 0) return TRUE;
  }
  // Drawn at the picture's own resolution and left to gdk-pixbuf to scale,
  // which averages: bitmaps drawn small would drop rows and columns as
  // CopyBits does. Only a canvas far larger than asked for is drawn smaller,
  // still four times the size asked for, to bound memory.
  double scale = 0;
  constexpr double kOversample = 4;
  if (width > 0 && height > 0) {
    const double fit = std::min(static_cast<double>(width) / natural_width, static_cast<double>(height) / natural_height);
    if (fit * 2 * kOversample < 1) scale = natural_scale * fit * kOversample;
  }

  PictRenderResult* result = Draw(context->bytes, scale, 0, &status, error);
  if (result == nullptr) return FALSE;
  if (status != PICTRENDER_OK) {
    SetError(error, status, result->error);
    pictrender_free(result);
    return FALSE;
  }
  if (result->width > G_MAXINT || result->height > G_MAXINT || result->stride > G_MAXINT || result->channels != 3) {
    SetError(error, PICTRENDER_TOO_LARGE, "the canvas is too large for a pixbuf");
    pictrender_free(result);
    return FALSE;
  }
  // A picture that stops early is handed over as far as it was drawn (a
  // viewer on a GdkPixbufLoader keeps it), and the load still fails, so that
  // neither a thumbnailer nor gdk_pixbuf_new_from_file passes it off as whole.
  GError* stopped = StopError(result);
  // The pixbuf takes the renderer's buffer as it is and frees it with it.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(result->pixels, GDK_COLORSPACE_RGB, FALSE, 8,
                                               static_cast<int>(result->width), static_cast<int>(result->height),
                                               static_cast<int>(result->stride), FreeResult, result);
  if (pixbuf == nullptr) {
    if (stopped != nullptr) g_error_free(stopped);
    pictrender_free(result);
    SetError(error, PICTRENDER_NO_MEMORY, nullptr);
    return FALSE;
  }
  char dpi[32];
  std::snprintf(dpi, sizeof dpi, "%d", static_cast<int>(result->dpi + 0.5));
  gdk_pixbuf_set_option(pixbuf, "x-dpi", dpi);
  gdk_pixbuf_set_option(pixbuf, "y-dpi", dpi);
  if (context->prepared_func != nullptr) context->prepared_func(pixbuf, nullptr, context->user_data);
  if (context->updated_func != nullptr) {
    context->updated_func(pixbuf, 0, 0, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), context->user_data);
  }
  g_object_unref(pixbuf);
  if (stopped != nullptr) {
    g_propagate_error(error, stopped);
    return FALSE;
  }
  return TRUE;
}

gboolean StopLoad(gpointer data, GError** error) {
  auto* context = static_cast<LoadContext*>(data);
  const gboolean ok = Finish(context, error);
  g_byte_array_unref(context->bytes);
  g_free(context);
  return ok;
}

// Content signatures, for gdk-pixbuf builds that sniff without
// shared-mime-info: the version opcode right after the frame, with or without
// the 512-byte file header ('z' matches a zero byte, 'x' any byte).
#define PICT_SKIP10 "xxxxxxxxxx"
#define PICT_SKIP64 PICT_SKIP10 PICT_SKIP10 PICT_SKIP10 PICT_SKIP10 PICT_SKIP10 PICT_SKIP10 "xxxx"
#define PICT_SKIP512 PICT_SKIP64 PICT_SKIP64 PICT_SKIP64 PICT_SKIP64 PICT_SKIP64 PICT_SKIP64 PICT_SKIP64 PICT_SKIP64
char v2_bare[] = PICT_SKIP10 "x\x11\x02\xff";
char v2_bare_mask[] = PICT_SKIP10 "z   ";
char v1_bare[] = PICT_SKIP10 "\x11\x01";
char v1_bare_mask[] = PICT_SKIP10 "  ";
char v2_file[] = PICT_SKIP512 PICT_SKIP10 "x\x11\x02\xff";
char v2_file_mask[] = PICT_SKIP512 PICT_SKIP10 "z   ";
char v1_file[] = PICT_SKIP512 PICT_SKIP10 "\x11\x01";
char v1_file_mask[] = PICT_SKIP512 PICT_SKIP10 "  ";
GdkPixbufModulePattern signature[] = {
    {v2_file, v2_file_mask, 80}, {v2_bare, v2_bare_mask, 60}, {v1_file, v1_file_mask, 50},
    {v1_bare, v1_bare_mask, 30}, {nullptr, nullptr, 0},
};
char format_name[] = "pict";
char format_description[] = "QuickDraw PICT picture";
char mime_type[] = "image/x-pict";
char* mime_types[] = {mime_type, nullptr};
char extension_pict[] = "pict", extension_pct[] = "pct", extension_pic[] = "pic";
char* extensions[] = {extension_pict, extension_pct, extension_pic, nullptr};
char license[] = "MIT";

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module);
G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info);

void fill_vtable(GdkPixbufModule* module) {
  module->begin_load = BeginLoad;
  module->stop_load = StopLoad;
  module->load_increment = LoadIncrement;
}

void fill_info(GdkPixbufFormat* info) {
  info->name = format_name;
  info->signature = signature;
  info->description = format_description;
  info->mime_types = mime_types;
  info->extensions = extensions;
  // Drawn at any size; no global state, so any thread may load.
  info->flags = GDK_PIXBUF_FORMAT_SCALABLE | GDK_PIXBUF_FORMAT_THREADSAFE;
  info->license = license;
}

}  // extern "C"
