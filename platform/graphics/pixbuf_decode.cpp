/*
 * Decodes an image file through a gdk-pixbuf loader: the whole buffer goes in one write, an image
 * over kMaxDecodedPixels is refused from the size-prepared signal before its pixels exist, and an
 * 8-bit RGB result is copied into a RasterImage as premultiplied ARGB words. The loader owns the
 * pixbuf, so the copy is finished before the loader is released on return.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/graphics/image_codec.h"
#include "platform/graphics/pango_render.h"

namespace svx::gfx {

std::optional<RasterImage> decodeWithPixbuf(std::span<const uint8_t> bytes, bool* tooLarge) {
  std::unique_ptr<GdkPixbufLoader, GObjectDeleter> loader(gdk_pixbuf_loader_new());
  // The size is known from the header, before the pixels are allocated: a
  // size of 0 makes the loader give up on an image that is too large.
  bool refused = false;
  // The unary plus turns the captureless lambda into a plain function pointer, as G_CALLBACK
  // needs.
  g_signal_connect(loader.get(), "size-prepared",
                   G_CALLBACK(+[](GdkPixbufLoader* l, gint w, gint h, gpointer flag) {
                     // The product is taken in 64 bits: 65536 x 65536 would overflow an int.
                     if (static_cast<int64_t>(w) * h > kMaxDecodedPixels) {
                       *static_cast<bool*>(flag) = true;
                       gdk_pixbuf_loader_set_size(l, 0, 0);
                     }
                   }),
                   &refused);
  GError* error = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error);
  if (error) g_clear_error(&error);
  // Close even after a failed write, so the loader ends cleanly.
  ok = gdk_pixbuf_loader_close(loader.get(), &error) && ok;
  if (error) g_clear_error(&error);
  // A refusal wins over whatever the write and close reported, so the caller learns the image was
  // too large, not merely unreadable.
  if (refused) {
    if (tooLarge) *tooLarge = true;
    return std::nullopt;
  }
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  if (!pixbuf || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
    return std::nullopt;

  const int w = gdk_pixbuf_get_width(pixbuf);
  const int h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* data = gdk_pixbuf_read_pixels(pixbuf);
  if (w <= 0 || h <= 0 || channels < (alpha ? 4 : 3)) return std::nullopt;

  RasterImage image(w, h);
  for (int y = 0; y < h; ++y) {
    const guint8* row = data + static_cast<size_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      const guint8* p = row + static_cast<size_t>(x) * channels;
      const uint32_t a = alpha ? p[3] : 255;
      // Premultiplied by alpha with rounding: red 200 at alpha 128 gives (25600 + 127) / 255 =
      // 100.
      const uint32_t r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
      image.at(x, y) = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  return image;
}

}  // namespace svx::gfx
