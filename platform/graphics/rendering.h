// The rendering module: what lays out and draws text (pango), draws forms
// (renderItems) and decodes image files other than BMP (gdk-pixbuf). It is
// the module sorvanelix-render.so, which the script host loads with dlopen
// when a script first draws, measures or decodes, so that a script that does
// none of it maps none of those libraries; the other programs and the tests
// link it in. The functions of form_render.h, fontLineHeight, measureText,
// fontCharWidth and decodeImage call it; the rest of the graphics area (the
// drawing surfaces, the screen's windows, printing) draws with cairo itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/graphics/font.h"
#include "platform/graphics/form_render.h"
#include "platform/graphics/raster_image.h"

typedef struct _cairo cairo_t;

namespace svx {

class RenderingModule {
 public:
  virtual ~RenderingModule() = default;

  // form_render.h
  virtual RasterImage renderItems(const RenderItem& root, double scale, std::optional<CaretPlace>* caret) = 0;
  virtual RasterImage renderClientArea(const RenderItem& form, double scale, std::optional<CaretPlace>* caret) = 0;
  virtual int textIndexAt(std::u16string_view text, const Font& font, double width, int firstLine, double x,
                          double y) = 0;
  virtual int textLineCount(std::u16string_view text, const Font& font, double width) = 0;
  virtual int textLineOf(std::u16string_view text, const Font& font, double width, int index) = 0;
  virtual int textLineMove(std::u16string_view text, const Font& font, double width, int index, LineMove move,
                           int lines) = 0;
  virtual double textCaretX(std::u16string_view text, const Font& font, double width, int index) = 0;
  virtual int fieldScroll(std::u16string_view text, const Font& font, double shown, int caret, int scrollLeft) = 0;
  virtual TextBoxLayout textBoxScroll(std::u16string_view text, const Font& font, double width, double height,
                                      int scrollBars, int topLine, int scrollLeft) = 0;

  // Text metrics (font.h) and one line of text drawn on a cairo context at
  // (x, y), its top-left corner, in the context's source.
  virtual int lineHeight(const Font& font) = 0;
  virtual int lineWidth(const Font& font, std::u16string_view line) = 0;
  virtual double charWidth(const Font& font) = 0;
  virtual void drawLine(cairo_t* cr, const Font& font, std::u16string_view line, double x, double y) = 0;

  // An image file of a format other than BMP, as decodeImage.
  virtual std::optional<RasterImage> decodeImage(std::span<const uint8_t> bytes, bool* tooLarge) = 0;
};

// The rendering module, loaded the first time it is asked for; raises 48
// when it cannot be loaded (an incomplete installation).
RenderingModule& rendering();

// The function by which a module hands out its one instance.
using RenderingModuleEntry = RenderingModule* (*)();
inline constexpr const char* kRenderingModuleEntry = "svx_rendering_module";
inline constexpr const char* kRenderingModuleFile = "sorvanelix-render.so";

}  // namespace svx
