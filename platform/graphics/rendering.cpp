// The functions of form_render.h, as the rendering module does them.
#include "platform/graphics/rendering.h"

#include "platform/files/regular_file.h"
#include "platform/graphics/image_codec.h"

namespace svx {

int textIndexAt(std::u16string_view text, const Font& font, double width, int firstLine, double x, double y) {
  return rendering().textIndexAt(text, font, width, firstLine, x, y);
}

int textLineCount(std::u16string_view text, const Font& font, double width) {
  return rendering().textLineCount(text, font, width);
}

int textLineOf(std::u16string_view text, const Font& font, double width, int index) {
  return rendering().textLineOf(text, font, width, index);
}

int textLineMove(std::u16string_view text, const Font& font, double width, int index, LineMove move, int lines) {
  return rendering().textLineMove(text, font, width, index, move, lines);
}

double textCaretX(std::u16string_view text, const Font& font, double width, int index) {
  return rendering().textCaretX(text, font, width, index);
}

int fieldScroll(std::u16string_view text, const Font& font, double shown, int caret, int scrollLeft) {
  return rendering().fieldScroll(text, font, shown, caret, scrollLeft);
}

TextBoxLayout textBoxScroll(std::u16string_view text, const Font& font, double width, double height, int scrollBars,
                            int topLine, int scrollLeft) {
  return rendering().textBoxScroll(text, font, width, height, scrollBars, topLine, scrollLeft);
}

RasterImage renderItems(const RenderItem& root, double scale, std::optional<CaretPlace>* caret) {
  return rendering().renderItems(root, scale, caret);
}

RasterImage renderClientArea(const RenderItem& form, double scale, std::optional<CaretPlace>* caret) {
  return rendering().renderClientArea(form, scale, caret);
}

void renderItemsToPng(const RenderItem& root, const std::filesystem::path& file) {
  // Written whole or not at all (75): a full disk or the file size limit
  // leaves no cut-off picture behind and does not end the process.
  writeWholeFile(file.string(), encodePng(renderItems(root)));
}

}  // namespace svx
