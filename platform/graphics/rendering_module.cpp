// The rendering module's one instance: the module sorvanelix-render.so hands
// it out by its entry; the programs that link the renderer in call the entry
// directly (rendering_in_process.cpp).
#include "platform/graphics/pango_render.h"
#include "platform/graphics/rendering.h"

namespace svx {

namespace {

// The one implementation of RenderingModule: each override passes its arguments unchanged to the
// function of the same name in svx::gfx and returns its result, so the loaded module and a program
// that links it in run the same code.
class PangoRendering final : public RenderingModule {
 public:
  RasterImage renderItems(const RenderItem& root, double scale, std::optional<CaretPlace>* caret) override {
    return gfx::renderItems(root, scale, caret);
  }
  RasterImage renderClientArea(const RenderItem& form, double scale, std::optional<CaretPlace>* caret) override {
    return gfx::renderClientArea(form, scale, caret);
  }
  int textIndexAt(std::u16string_view text, const Font& font, double width, int firstLine, double x,
                  double y) override {
    return gfx::textIndexAt(text, font, width, firstLine, x, y);
  }
  int textLineCount(std::u16string_view text, const Font& font, double width) override {
    return gfx::textLineCount(text, font, width);
  }
  int textLineOf(std::u16string_view text, const Font& font, double width, int index) override {
    return gfx::textLineOf(text, font, width, index);
  }
  int textLineMove(std::u16string_view text, const Font& font, double width, int index, LineMove move,
                   int lines) override {
    return gfx::textLineMove(text, font, width, index, move, lines);
  }
  double textCaretX(std::u16string_view text, const Font& font, double width, int index) override {
    return gfx::textCaretX(text, font, width, index);
  }
  int fieldScroll(std::u16string_view text, const Font& font, double shown, int caret, int scrollLeft) override {
    return gfx::fieldScroll(text, font, shown, caret, scrollLeft);
  }
  TextBoxLayout textBoxScroll(std::u16string_view text, const Font& font, double width, double height,
                              int scrollBars, int topLine, int scrollLeft) override {
    return gfx::textBoxScroll(text, font, width, height, scrollBars, topLine, scrollLeft);
  }
  // Text metrics in pixels, taken from the layouts of text_layout.cpp.
  int lineHeight(const Font& font) override { return gfx::lineHeight(font); }
  int lineWidth(const Font& font, std::u16string_view line) override { return gfx::lineWidth(font, line); }
  double charWidth(const Font& font) override { return gfx::charWidth(font); }
  void drawLine(cairo_t* cr, const Font& font, std::u16string_view line, double x, double y) override {
    gfx::drawLine(cr, font, line, x, y);
  }
  // Only formats other than BMP come here; decodeWithPixbuf also sets tooLarge when it refuses an
  // oversized image.
  std::optional<RasterImage> decodeImage(std::span<const uint8_t> bytes, bool* tooLarge) override {
    return gfx::decodeWithPixbuf(bytes, tooLarge);
  }
};

}  // namespace

}  // namespace svx

// C linkage and default visibility keep the entry's name unmangled and exported, so dlsym finds it
// under kRenderingModuleEntry; rendering_in_process.cpp declares and calls it directly.
extern "C" __attribute__((visibility("default"))) svx::RenderingModule* svx_rendering_module() {
  // A function-local static: built on the first call, initialised thread-safely by the language's
  // rules, and the same instance for every later call until the process ends.
  static svx::PangoRendering instance;
  return &instance;
}
