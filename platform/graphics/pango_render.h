// What the rendering module does itself (internal to platform/graphics): the
// functions that rendering.h hands out, under the same names in svx::gfx.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/graphics/form_render.h"
#include "platform/graphics/text_layout.h"

namespace svx::gfx {

RasterImage renderItems(const RenderItem& root, double scale, std::optional<CaretPlace>* caret);
RasterImage renderClientArea(const RenderItem& form, double scale, std::optional<CaretPlace>* caret);
int textIndexAt(std::u16string_view text, const Font& font, double width, int firstLine, double x, double y);
int textLineCount(std::u16string_view text, const Font& font, double width);
int textLineOf(std::u16string_view text, const Font& font, double width, int index);
int textLineMove(std::u16string_view text, const Font& font, double width, int index, LineMove move, int lines);
double textCaretX(std::u16string_view text, const Font& font, double width, int index);
int fieldScroll(std::u16string_view text, const Font& font, double shown, int caret, int scrollLeft);
TextBoxLayout textBoxScroll(std::u16string_view text, const Font& font, double width, double height, int scrollBars,
                            int topLine, int scrollLeft);
// An image file of a format other than BMP, through gdk-pixbuf.
std::optional<RasterImage> decodeWithPixbuf(std::span<const uint8_t> bytes, bool* tooLarge);

}  // namespace svx::gfx
