/*
 * Draws forms and their controls into a raster image with cairo and pango, and answers the
 * text-layout questions that editing asks. renderItems sizes the image from the root's twips rect,
 * adding the frame border and caption for a form, and then walks the item tree through Renderer.
 * For each item, item clips to its box, body draws its look and returns an inner area, and the
 * children are drawn recursively relative to that area. Renderer records where it last drew a
 * caret, and renderItems hands that back. The measuring functions share one cached layout through
 * measured, so each pointer it returns holds only until the next measuring call.
 */
#include "platform/graphics/pango_render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/automation/error.h"
#include "platform/graphics/access_key.h"
#include "platform/graphics/cairo_util.h"
#include "platform/graphics/draw_surface.h"
#include "platform/graphics/text_layout.h"
#include "platform/graphics/units.h"

namespace svx::gfx {

namespace {

// The look: 0xRRGGBB.
constexpr uint32_t frameColour = 0x3C4B64;
constexpr uint32_t captionColour = 0x4A6FA5;
constexpr uint32_t captionTextColour = 0xFFFFFF;
constexpr uint32_t borderColour = 0x404040;
constexpr uint32_t shadowColour = 0x808080;
constexpr uint32_t lightColour = 0xFFFFFF;
constexpr uint32_t fieldColour = 0xFFFFFF;
constexpr uint32_t markColour = 0x000000;
constexpr uint32_t disabledTextColour = 0x8D8D8D;
constexpr uint32_t highlightColour = 0x3366CC;
constexpr uint32_t highlightTextColour = 0xFFFFFF;
constexpr uint32_t trackColour = 0xDCDCDC;
constexpr uint32_t stopColour = 0xD32F2F;
constexpr uint32_t noticeColour = 0x1E63C8;
constexpr uint32_t warningColour = 0xFFCC00;
constexpr uint32_t warningEdgeColour = 0x8A6D00;
constexpr int markBoxSize = 13;

// Converts twips to whole pixels; every item rect goes through it, so item boxes start on whole
// pixels before any scale is applied.
int px(double twips) { return twipsToRoundedPixels(twips); }

// Resolves an OLE colour to 0xRRGGBB, and returns fallback when translateOleColor yields no value.
uint32_t rgbOf(OleColor colour, uint32_t fallback) {
  auto c = translateOleColor(colour);
  return c ? rgbToOle(*c) : fallback;
}

// A rectangle in unscaled pixels (the cairo context may carry a scale); doubles let strokes sit on
// half-pixel offsets.
struct Box {
  double x, y, w, h;
};

// Wrapped text, as text boxes and labels show it; a negative width wraps
// nothing.
gfx::LayoutPtr wrappedLayout(cairo_t* cr, const Font& font, std::u16string_view s, double width) {
  gfx::LayoutPtr layout = gfx::makeLayout(cr, font, s);
  if (width < 0) return layout;
  // The width is clamped to at least one pixel and truncated to whole pixels, e.g. 80.7 becomes 80
  // * PANGO_SCALE pango units.
  pango_layout_set_width(layout.get(), static_cast<int>(std::max(1.0, width)) * PANGO_SCALE);
  // Breaks between words, and inside a word only when that word alone is wider than the line.
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  return layout;
}

// The height (pango units) above line `n` of a layout (clamped to its lines).
int lineOffset(PangoLayout* layout, int n) {
  n = std::clamp(n, 0, pango_layout_get_line_count(layout) - 1);
  if (n <= 0) return 0;
  PangoRectangle pos{};
  // The y of the line's first character is the height of all the lines above it.
  pango_layout_index_to_pos(layout, pango_layout_get_line_readonly(layout, n)->start_index, &pos);
  return pos.y;
}

// Byte offset in UTF-8 of a UTF-16 index, and back.
int byteOffset(std::u16string_view s, int index) {
  // A negative index counts as 0 and an index past the end as the end; a character outside the BMP
  // is 2 units here and 4 bytes in UTF-8.
  return static_cast<int>(utf8(s.substr(0, std::min<std::size_t>(static_cast<std::size_t>(std::max(0, index)), s.size()))).size());
}
int unitIndex(const std::string& u8, int bytes) {
  // The inverse of byteOffset: the first `bytes` bytes are converted back and their UTF-16 units
  // counted; substr cuts off any count past the end.
  return static_cast<int>(utf16(std::string_view(u8).substr(0, static_cast<std::size_t>(bytes))).size());
}

// An item's caption as drawn: without its access-key marks when it takes
// access keys, with the key's character to underline.
struct Caption {
  std::u16string shown;
  // -1 when nothing is underlined.
  int underlined = -1;
};

Caption caption(const RenderItem& it) {
  // Items that do not take access keys show their text as it stands, with nothing underlined.
  if (!it.accessKeys) return {it.text, -1};
  AccessKeyText parsed = parseAccessKey(it.text);
  return {std::move(parsed.shown), parsed.underlined};
}

// Draws items onto one cairo context; its only state besides the context is the last caret place,
// so one instance serves a whole tree.
class Renderer {
 public:
  explicit Renderer(cairo_t* cr) : cr_(cr) {}
  // Empty unless wrapped drew a caret; when several carets are drawn, the last one wins.
  const std::optional<CaretPlace>& caretDrawn() const { return caret_; }

  // Draws one item and its subtree at an origin in unscaled pixels; the item's twips rect is
  // converted relative to that origin.
  void item(const RenderItem& it, double originX, double originY) {
    if (!it.visible) return;
    // Lines go around the box check below, since a horizontal or vertical line has zero height or
    // width and would otherwise be dropped.
    if (it.kind == RenderKind::LineItem) {
      lineItem(it, originX, originY);
      return;
    }
    const Box b{originX + px(it.rect.left), originY + px(it.rect.top), static_cast<double>(px(it.rect.width)),
                static_cast<double>(px(it.rect.height))};
    // An empty or inverted box draws nothing, and its children are skipped too.
    if (b.w <= 0 || b.h <= 0) return;
    // The item's own drawing is clipped to its box. The clip is restored before the children are
    // drawn, so they are clipped to the inner area that body returns instead.
    cairo_save(cr_);
    cairo_rectangle(cr_, b.x, b.y, b.w, b.h);
    cairo_clip(cr_);
    const Box inner = body(it, b);
    cairo_restore(cr_);

    cairo_save(cr_);
    cairo_rectangle(cr_, inner.x, inner.y, inner.w, inner.h);
    cairo_clip(cr_);
    // Children are placed relative to the inner area, e.g. inside a bordered picture box they
    // start one pixel in.
    for (const auto& child : it.children) item(child, inner.x, inner.y);
    cairo_restore(cr_);
  }

  // Draws the window chrome around the client area, then the client background, picture or drawing
  // surface, and children; the client lies at (RenderFrameBorder, RenderFrameBorder +
  // RenderCaptionHeight), which renderClientArea crops by.
  void form(const RenderItem& it) {
    const double w = px(it.rect.width) + 2 * RenderFrameBorder;
    const double h = px(it.rect.height) + 2 * RenderFrameBorder + RenderCaptionHeight;
    fill({0, 0, w, h}, frameColour);
    fill({RenderFrameBorder, RenderFrameBorder, w - 2 * RenderFrameBorder, RenderCaptionHeight}, captionColour);
    Font captionFont = it.font;
    captionFont.bold = true;
    // The control boxes are drawn first, so that the title's width can leave them out.
    const double boxes = controlBox(w, it.minMaxBoxes);
    double textLeft = RenderFrameBorder + 6;
    if (!it.icon.isNone()) {
      // The icon square is the caption height less 3 pixels above and below.
      constexpr double side = RenderCaptionHeight - 6;
      image(it.icon.image(), {RenderFrameBorder + 3, RenderFrameBorder + 3, side, side}, true, CAIRO_FILTER_GOOD);
      textLeft = RenderFrameBorder + 3 + side + 4;
    }
    // The title stops 6 pixels short of the control boxes.
    text(it.text, captionFont, {textLeft, RenderFrameBorder, w - boxes - textLeft - 6, RenderCaptionHeight},
         captionTextColour, Align::Left);
    const Box client{RenderFrameBorder, RenderFrameBorder + RenderCaptionHeight, static_cast<double>(px(it.rect.width)),
                     static_cast<double>(px(it.rect.height))};
    fill(client, rgbOf(it.backColor, 0xF0F0F0));
    // A drawing surface takes precedence over Picture; when untouched, the surface draws its own
    // picture.
    if (it.surface) surfaceImage(*it.surface, it.backColor, client);
    else if (!it.picture.isNone()) image(it.picture.image(), client, false);
    cairo_save(cr_);
    cairo_rectangle(cr_, client.x, client.y, client.w, client.h);
    cairo_clip(cr_);
    for (const auto& child : it.children) item(child, client.x, client.y);
    cairo_restore(cr_);
  }

 private:
  enum class Align { Left, Centre };

  // The caption's minimise, maximise (unless left out) and close boxes at
  // its right end; returns the width they take.
  double controlBox(double frameWidth, bool minMax) {
    constexpr double size = RenderCaptionHeight - 6;
    const double top = RenderFrameBorder + 3;
    double x = frameWidth - RenderFrameBorder - 3 - size;
    // Boxes are placed right to left: close (2) first, then maximise and minimise only when minMax
    // is set. The loop also stops once x is no longer more than one box width right of the border,
    // so a narrow frame shows fewer boxes.
    for (int box = 2; box >= (minMax ? 0 : 2) && x > RenderFrameBorder + size; --box, x -= size + 2) {
      const Box b{x, top, size, size};
      raised(b);
      gfx::setSourceRgb(cr_, markColour);
      cairo_set_line_width(cr_, 1.5);
      const double l = b.x + 4, r = b.x + b.w - 4, t = b.y + 4, bt = b.y + b.h - 4;
      if (box == 2) {  // close
        cairo_move_to(cr_, l, t);
        cairo_line_to(cr_, r, bt);
        cairo_move_to(cr_, r, t);
        cairo_line_to(cr_, l, bt);
      } else if (box == 1) {  // maximise
        cairo_rectangle(cr_, l, t, r - l, bt - t);
      } else {  // minimise
        cairo_move_to(cr_, l, bt - 0.5);
        cairo_line_to(cr_, r, bt - 0.5);
      }
      cairo_stroke(cr_);
    }
    // x has already stepped one box and gap past the last box drawn. With border 4 and size 12, a
    // 200-wide frame with all three boxes ends at x 139 and returns 45: the boxes, their gaps and
    // the right margin, plus one more 2-pixel gap.
    return frameWidth - RenderFrameBorder - x - size;
  }

  // A dotted focus rectangle: every other pixel of its edges, from its
  // top-left corner, on whole pixels wherever the box lies.
  void focusRect(const Box& b) {
    // A box of 2 pixels or less in either direction shows nothing.
    if (b.w <= 2 || b.h <= 2) return;
    // Each edge is rounded on its own and the size is the difference, e.g. x 10.4 and w 20.3 give
    // x 10 and w 21.
    const double x = std::round(b.x), y = std::round(b.y);
    const int w = static_cast<int>(std::round(b.x + b.w) - x), h = static_cast<int>(std::round(b.y + b.h) - y);
    gfx::setSourceRgb(cr_, markColour);
    // All the dots go into one path that is filled once.
    for (int i = 0; i < w; i += 2) {
      cairo_rectangle(cr_, x + i, y, 1, 1);
      cairo_rectangle(cr_, x + i, y + h - 1, 1, 1);
    }
    for (int j = 0; j < h; j += 2) {
      cairo_rectangle(cr_, x, y + j, 1, 1);
      cairo_rectangle(cr_, x + w - 1, y + j, 1, 1);
    }
    cairo_fill(cr_);
  }

  void fill(const Box& b, uint32_t rgb) {
    gfx::setSourceRgb(cr_, rgb);
    cairo_rectangle(cr_, b.x, b.y, b.w, b.h);
    cairo_fill(cr_);
  }

  void frame(const Box& b, uint32_t rgb) {
    gfx::setSourceRgb(cr_, rgb);
    cairo_set_line_width(cr_, 1);
    // The half-pixel offset puts the 1-pixel stroke on whole pixels, so the frame covers exactly
    // the outermost row and column of b.
    cairo_rectangle(cr_, b.x + 0.5, b.y + 0.5, b.w - 1, b.h - 1);
    cairo_stroke(cr_);
  }

  void hline(double x1, double x2, double y, uint32_t rgb) { fill({x1, y, x2 - x1, 1}, rgb); }
  void vline(double x, double y1, double y2, uint32_t rgb) { fill({x, y1, 1, y2 - y1}, rgb); }

  // Light edges go top and left, dark ones bottom and right; the dark ones are drawn last, so they
  // win at the top-right and bottom-left corners.
  void raised(const Box& b) {
    fill(b, rgbOf(vbButtonFace, 0xF0F0F0));
    hline(b.x, b.x + b.w, b.y, lightColour);
    vline(b.x, b.y, b.y + b.h, lightColour);
    hline(b.x, b.x + b.w, b.y + b.h - 1, borderColour);
    vline(b.x + b.w - 1, b.y, b.y + b.h, borderColour);
  }

  // Lines centred vertically in the box; the character at UTF-16 index
  // `underlined` (an access key) underlined.
  void text(std::u16string_view s, const Font& font, const Box& b, uint32_t rgb, Align align, int underlined = -1) {
    if (s.empty()) return;
    const int lineHeight = gfx::lineHeight(font);
    const auto lines = gfx::splitLines(s);
    // The block of lines is centred in the box, floored to a whole pixel, and never starts above
    // its top; e.g. a box 30 high with two lines of 12 puts the first line at b.y + 3.
    double y = b.y + std::max(0.0, std::floor((b.h - lineHeight * static_cast<double>(lines.size())) / 2));
    gfx::setSourceRgb(cr_, rgb);
    for (auto line : lines) {
      double x = b.x;
      if (align == Align::Centre) x += std::floor((b.w - gfx::lineWidth(font, line)) / 2);
      gfx::drawLine(cr_, font, line, x, y);
      // Lines are views into s, so the pointer difference is each line's starting index in s,
      // which turns the whole-text access-key index into one within the line; e.g. underlined 7 on
      // a line starting at 5 underlines that line's character 2.
      const int at = underlined - static_cast<int>(line.data() - s.data());
      if (at >= 0 && at < static_cast<int>(line.size())) underline(font, line, at, x, y);
      y += lineHeight;
    }
  }

  // A line under the character at `index` of a line drawn at (x, y).
  void underline(const Font& font, std::u16string_view line, int index, double x, double y) {
    // The line is laid out again on its own to find the character's place and the baseline's
    // height below the line's top.
    gfx::LayoutPtr layout = gfx::makeLayout(cr_, font, line);
    PangoRectangle pos{};
    pango_layout_index_to_pos(layout.get(), byteOffset(line, index), &pos);
    underlineChar(pos, x, y + pango_layout_get_baseline(layout.get()) / double(PANGO_SCALE));
  }

  // One whole pixel row below `baseline` under a character whose place in
  // a layout drawn from `left` is `pos` (its width negative in right-to-left
  // text).
  void underlineChar(const PangoRectangle& pos, double left, double baseline) {
    // min takes the character's left edge whether its width is positive or negative; floor snaps
    // that edge to a pixel column.
    const double x = std::floor(left + std::min(pos.x, pos.x + pos.width) / double(PANGO_SCALE));
    // At least one pixel wide, so a zero-width character still gets a mark.
    const double width = std::max(1.0, std::round(std::abs(pos.width) / double(PANGO_SCALE)));
    cairo_rectangle(cr_, x, std::floor(baseline) + 1, width, 1);
    cairo_fill(cr_);
  }

  // Text from the top-left corner, wrapped at the box's width (unless
  // `wrap` is false: then moved `scrollLeft` pixels to the left); with a
  // caret (a UTF-16 index), a bar before that character.
  // From line `firstLine` on; the characters from `selFrom` (UTF-16) for
  // `selLength` highlighted; the character at `underlined` underlined.
  void wrapped(std::u16string_view s, const Font& font, const Box& b, uint32_t rgb, int caret = -1,
               int firstLine = 0, int selFrom = 0, int selLength = 0, bool wrap = true, double scrollLeft = 0,
               int underlined = -1, int composedFrom = 0, int composedLength = 0) {
    // Empty text with a caret still builds a layout, so that the caret has a position.
    if (s.empty() && caret < 0) return;
    // Unwrapped text passes -1, which wrappedLayout leaves without a width.
    gfx::LayoutPtr layout = wrappedLayout(cr_, font, s, wrap ? std::max(1.0, b.w) : -1);
    // The horizontal scroll applies only to unwrapped text.
    const double left = b.x - (wrap ? 0 : scrollLeft);
    // Adds attributes over UTF-16 characters [from, from + length) to the
    // layout's own.
    auto addAttributes = [&](int from, int length, std::initializer_list<PangoAttribute*> added) {
      // Starts from a copy of the layout's own list, if it has one, so that the calls stack their
      // attributes instead of replacing earlier ones; the layout holds its own reference, so the
      // local one is dropped afterwards.
      PangoAttrList* attrs = pango_attr_list_copy(pango_layout_get_attributes(layout.get()));
      if (!attrs) attrs = pango_attr_list_new();
      for (PangoAttribute* a : added) {
        // Byte ranges come from UTF-16 indices, and byteOffset clamps an index past the end to the
        // text's end.
        a->start_index = static_cast<guint>(byteOffset(s, from));
        a->end_index = static_cast<guint>(byteOffset(s, from + length));
        pango_attr_list_insert(attrs, a);
      }
      pango_layout_set_attributes(layout.get(), attrs);
      pango_attr_list_unref(attrs);
    };
    // Text an input method is composing: underlined, as other programs show it.
    if (composedLength > 0)
      addAttributes(composedFrom, composedLength, {pango_attr_underline_new(PANGO_UNDERLINE_SINGLE)});
    if (selLength > 0) {
      // Widens an 8-bit channel to pango's 16-bit range: 0xFF * 257 = 0xFFFF and 0x33 * 257 =
      // 0x3333.
      auto colour = [](uint32_t c, int shift) { return static_cast<guint16>(((c >> shift) & 0xFF) * 257); };
      addAttributes(selFrom, selLength,
                    {pango_attr_background_new(colour(highlightColour, 16), colour(highlightColour, 8),
                                               colour(highlightColour, 0)),
                     pango_attr_foreground_new(colour(highlightTextColour, 16), colour(highlightTextColour, 8),
                                               colour(highlightTextColour, 0))});
    }
    // Moves the layout up by the height of the lines above firstLine, so that line lands on b.y.
    const double top = b.y - lineOffset(layout.get(), firstLine) / double(PANGO_SCALE);
    gfx::setSourceRgb(cr_, rgb);
    cairo_move_to(cr_, left, top);
    pango_cairo_show_layout(cr_, layout.get());
    // Only an index inside the text gets an underline.
    if (underlined >= 0 && underlined < static_cast<int>(s.size())) {
      // Under the character, below its line's baseline.
      PangoRectangle pos{}, logical{};
      const int index = byteOffset(s, underlined);
      pango_layout_index_to_pos(layout.get(), index, &pos);
      int line = 0, lineX = 0;
      // A line's logical extents are measured from its baseline, so logical.y is minus the ascent
      // and pos.y - logical.y is the baseline's y within the layout.
      pango_layout_index_to_line_x(layout.get(), index, FALSE, &line, &lineX);
      pango_layout_line_get_extents(pango_layout_get_line_readonly(layout.get(), line), nullptr, &logical);
      underlineChar(pos, left, top + (pos.y - logical.y) / double(PANGO_SCALE));
    }
    if (caret < 0) return;
    PangoRectangle pos{};
    pango_layout_index_to_pos(layout.get(), byteOffset(s, caret), &pos);
    // The caret's x is floored to a pixel column.
    const double x = std::floor(left + pos.x / double(PANGO_SCALE));
    const double y = top + pos.y / double(PANGO_SCALE);
    // The caret is never shorter than one line of the font.
    const double h = std::max(pos.height / double(PANGO_SCALE), double(gfx::lineHeight(font)));
    // The bar is kept within the box's last column, so a caret after the last character of a full
    // line still shows; the recorded place matches it.
    fill({std::min(x, b.x + b.w - 1), y, 1, h}, markColour);
    caret_ = CaretPlace{std::min(x, b.x + b.w - 1), y, h};
  }

  // A drawing surface over `b`, which is filled with `back` already. One
  // that nothing was drawn on is that colour with its Picture at the top
  // left: drawn so, without its layers being made (a shown picture box or
  // form then holds no image until something draws on it).
  void surfaceImage(const DrawSurface& s, OleColor back, const Box& b) {
    // A surface that has been drawn on, or an untouched one whose back colour differs from the
    // fill already made, is drawn whole; only an untouched one on the same colour falls through to
    // its picture.
    if (!s.untouched() || s.backColor() != back) return image(s.image(), b, false);
    if (!s.picture().isNone()) image(s.picture().image(), b, false);
  }

  void image(const RasterImage& src, const Box& b, bool stretch, cairo_filter_t filter = CAIRO_FILTER_NEAREST) {
    if (src.empty()) return;
    // s is declared after copy, so s is destroyed before the pixels it was made over.
    RasterImage copy = src;
    gfx::SurfacePtr s = gfx::surfaceOver(copy);
    cairo_save(cr_);
    cairo_rectangle(cr_, b.x, b.y, b.w, b.h);
    cairo_clip(cr_);
    cairo_translate(cr_, b.x, b.y);
    // Stretch scales the image to fill the box; otherwise it is drawn at its own size from the top
    // left and clipped.
    if (stretch) cairo_scale(cr_, b.w / src.width, b.h / src.height);
    cairo_set_source_surface(cr_, s.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), filter);
    cairo_paint(cr_);
    cairo_restore(cr_);
  }

  void checkMark(const Box& box) {
    gfx::setSourceRgb(cr_, markColour);
    cairo_set_line_width(cr_, 2);
    cairo_move_to(cr_, box.x + 3, box.y + box.h / 2);
    cairo_line_to(cr_, box.x + box.w * 0.42, box.y + box.h - 3.5);
    cairo_line_to(cr_, box.x + box.w - 3, box.y + 3);
    cairo_stroke(cr_);
  }

  void markBox(const Box& box, int value, bool enabled) {
    // Value 2 and disabled boxes get a grey face; any non-zero value draws the check, so value 2
    // shows a check on grey.
    fill(box, value == 2 || !enabled ? 0xE0E0E0 : fieldColour);
    frame(box, borderColour);
    if (value != 0) checkMark(box);
  }

  uint32_t textColour(const RenderItem& it, uint32_t fallback) const {
    return it.enabled ? rgbOf(it.foreColor, fallback) : disabledTextColour;
  }

  // A scroll bar whose box lies at (ox, oy): arrows at the ends, the track
  // and the thumb where the shared layout puts them; the part held down by
  // the pointer drawn pushed in, a bar without thumb with greyed arrows.
  // A bar with the focus (a scroll bar control) shows a dotted rectangle in
  // its thumb, or along its track while it has none.
  void scrollBar(const ScrollBarBox& sb, double ox, double oy, bool focused = false) {
    // The bar's own offsets are added to the origin, so a bar inside a list box sits where the
    // shared layout put it.
    const Box b{ox + sb.left, oy + sb.top, sb.width, sb.height};
    if (b.w <= 0 || b.h <= 0) return;
    const bool horizontal = sb.horizontal;
    fill(b, trackColour);
    const double arrow = sb.arrow();
    auto along = [&](double from, double length) {
      return horizontal ? Box{b.x + from, b.y, length, b.h} : Box{b.x, b.y + from, b.w, length};
    };
    // Arrows are dark only for an enabled bar with a non-empty range; min == max greys them.
    const bool live = sb.enabled && sb.max != sb.min;
    for (int end = 0; end < 2; ++end) {
      const Box a = end == 0 ? along(0, arrow) : along(sb.length() - arrow, arrow);
      // An arrow is pushed in when the pressed part names this end's arrow.
      const bool down = sb.pressed == (end == 0 ? ScrollPart::ArrowToMin : ScrollPart::ArrowToMax);
      if (down) {
        fill(a, rgbOf(vbButtonFace, 0xF0F0F0));
        frame(a, shadowColour);
      } else {
        raised(a);
      }
      // A pushed arrow's glyph moves one pixel right and down.
      const double shift = down ? 1 : 0;
      // The glyph's half-size is a quarter of the arrow's shorter side and at least 2; e.g. a
      // 17-pixel arrow gives 4.25.
      const double cx = a.x + a.w / 2 + shift, cy = a.y + a.h / 2 + shift, s = std::max(2.0, std::min(a.w, a.h) / 4);
      const double dir = end == 0 ? -1 : 1;  // the first arrow points left or up
      gfx::setSourceRgb(cr_, live ? markColour : disabledTextColour);
      if (horizontal) {
        // The tip is at cx + dir * s: left or up at the first end, right or down at the second.
        cairo_move_to(cr_, cx + dir * s, cy);
        cairo_line_to(cr_, cx - dir * s, cy - s);
        cairo_line_to(cr_, cx - dir * s, cy + s);
      } else {
        cairo_move_to(cr_, cx, cy + dir * s);
        cairo_line_to(cr_, cx - s, cy - dir * s);
        cairo_line_to(cr_, cx + s, cy - dir * s);
      }
      cairo_close_path(cr_);
      cairo_fill(cr_);
    }
    if (!sb.hasThumb()) {
      if (focused) {
        // Without a thumb, a focused bar shows its dots along the track, inset 2 pixels from the
        // arrows and 2 from the bar's sides.
        const Box track = along(arrow + 2, sb.length() - 2 * arrow - 4);
        focusRect(horizontal ? Box{track.x, track.y + 2, track.w, track.h - 4}
                             : Box{track.x + 2, track.y, track.w - 4, track.h});
      }
      return;
    }
    const double thumb = sb.thumbStart(), length = sb.thumbLength();
    // A pressed half of the track is shaded between the arrow and the thumb's near edge.
    if (sb.pressed == ScrollPart::TrackToMin) fill(along(arrow, thumb - arrow), shadowColour);
    // The far half runs from the thumb's end to the far arrow.
    if (sb.pressed == ScrollPart::TrackToMax)
      fill(along(thumb + length, sb.length() - arrow - thumb - length), shadowColour);
    // The thumb is inset one pixel across the bar.
    const Box t = horizontal ? Box{b.x + thumb, b.y + 1, length, b.h - 2} : Box{b.x + 1, b.y + thumb, b.w - 2, length};
    raised(t);
    frame(t, shadowColour);
    if (focused) focusRect({t.x + 2, t.y + 2, t.w - 4, t.h - 4});
  }

  // The bars of a list or text box, with the part held down marked.
  void boxBars(const RenderItem& it, std::optional<ScrollBarBox> vertical, std::optional<ScrollBarBox> horizontal,
               const Box& b) {
    // The bars arrive as copies, so setting their enabled and pressed state here leaves the
    // caller's layout unchanged.
    for (auto* sb : {&vertical, &horizontal}) {
      if (!*sb) continue;
      (*sb)->enabled = (*sb)->enabled && it.enabled;
      // A box keeps one pressed part plus whether it belongs to the horizontal bar, so only the
      // matching bar gets it; a disabled box also disables both bars.
      if (it.scrollPressedHorizontal == (*sb)->horizontal) (*sb)->pressed = it.scrollPressed;
      scrollBar(**sb, b.x, b.y);
    }
    // With both bars present, the square where they meet is filled in the button colour.
    if (vertical && horizontal)  // the corner between them
      fill({b.x + vertical->left, b.y + horizontal->top, vertical->width, horizontal->height},
           rgbOf(vbButtonFace, 0xF0F0F0));
  }

  void listBox(const RenderItem& it, const Box& b) {
    fill(b, rgbOf(it.backColor, fieldColour));
    frame(b, borderColour);
    const int lineHeight = gfx::lineHeight(it.font);
    // The shared layout decides the row area and which bars appear, from the item count, the first
    // row shown, the horizontal extent and the scroll offset.
    const ListBoxLayout l = listBoxLayout(b.w, b.h, lineHeight, static_cast<int>(it.items.size()), it.topIndex,
                                          it.horizontalExtent, it.scrollLeft);
    const Box rows{b.x + l.rowsLeft, b.y + l.rowsTop, l.rowsWidth, l.rowsHeight};
    // The horizontal scroll moves every row left by the bar's value.
    const double shift = l.horizontal ? l.horizontal->value : 0;
    cairo_save(cr_);
    cairo_rectangle(cr_, rows.x, rows.y, rows.w, rows.h);
    cairo_clip(cr_);
    const bool checks = !it.itemChecked.empty();
    double y = rows.y;
    // Rows run from topIndex until the area's bottom; a partly shown last row is drawn and
    // clipped.
    for (int i = std::max(0, it.topIndex); i < static_cast<int>(it.items.size()) && y < rows.y + rows.h; ++i) {
      // With itemSelected empty, only selectedIndex counts as selected; otherwise the per-item
      // flags are used, and a row past their end counts as unselected.
      const bool selected = it.itemSelected.empty()
                                ? i == it.selectedIndex
                                : i < static_cast<int>(it.itemSelected.size()) && it.itemSelected[static_cast<std::size_t>(i)];
      const Box row{rows.x, y, rows.w, static_cast<double>(lineHeight)};
      if (selected) fill(row, highlightColour);
      double x = rows.x + 2 - shift;
      if (checks) {
        // A row's check box is at most markBoxSize and 2 pixels less than a row, centred in the
        // row.
        const double s = std::min<double>(markBoxSize, lineHeight - 2);
        markBox({x, y + (lineHeight - s) / 2, s, s}, i < static_cast<int>(it.itemChecked.size()) && it.itemChecked[i],
                it.enabled);
        x += s + 4;
      }
      text(it.items[i], it.font, {x, y, rows.x + rows.w - x + shift, static_cast<double>(lineHeight)},
           selected ? highlightTextColour : textColour(it, 0), Align::Left);
      // The focus rectangle surrounds the selected row when the box has the focus.
      if (i == it.selectedIndex && it.focused) focusRect(row);
      y += lineHeight;
    }
    // With nothing selected, a focused box marks its first visible row.
    if (it.focused && it.selectedIndex < 0) focusRect({rows.x, rows.y, rows.w, static_cast<double>(lineHeight)});
    cairo_restore(cr_);
    boxBars(it, l.vertical, l.horizontal, b);
  }

  // A raised frame; each item's caption with its access key underlined,
  // the marked one highlighted, the greyed ones grey, separators etched.
  void menu(const RenderItem& it, const Box& b) {
    raised(b);
    // A second dark edge inside the raised frame, along the bottom and right.
    hline(b.x + 1, b.x + b.w - 1, b.y + b.h - 2, shadowColour);
    vline(b.x + b.w - 2, b.y + 1, b.y + b.h - 1, shadowColour);
    double y = b.y + RenderMenuFrame;
    for (std::size_t i = 0; i < it.items.size(); ++i) {
      // An empty item is a separator: a dark line over a light one at the middle of its height.
      if (it.items[i].empty()) {
        const double mid = y + RenderMenuSeparatorHeight / 2.0 - 1;
        hline(b.x + RenderMenuFrame + 1, b.x + b.w - RenderMenuFrame - 1, mid, shadowColour);
        hline(b.x + RenderMenuFrame + 1, b.x + b.w - RenderMenuFrame - 1, mid + 1, lightColour);
        y += RenderMenuSeparatorHeight;
        continue;
      }
      const Box row{b.x + RenderMenuFrame, y, b.w - 2 * RenderMenuFrame, static_cast<double>(RenderMenuItemHeight)};
      const bool marked = static_cast<int>(i) == it.selectedIndex;
      const bool greyed = i < it.itemGreyed.size() && it.itemGreyed[i];
      if (marked) fill(row, highlightColour);
      // Menu items always parse access keys, whatever the item's accessKeys says.
      const AccessKeyText c = parseAccessKey(it.items[i]);
      // Greyed wins over marked, so a greyed item under the highlight stays grey.
      const uint32_t colour = greyed ? disabledTextColour : marked ? highlightTextColour : textColour(it, 0);
      text(c.shown, it.font, {row.x + RenderMenuTextLeft, row.y, row.w - RenderMenuTextLeft, row.h}, colour,
           Align::Left, c.underlined);
      y += RenderMenuItemHeight;
    }
  }

  void shapeItem(const RenderItem& it, const Box& b) {
    double w = b.w, h = b.h, x = b.x, y = b.y;
    // Shapes 1, 3 and 5 are squared to the shorter side and centred in the box.
    if (it.shape == 1 || it.shape == 3 || it.shape == 5) {
      const double s = std::min(w, h);
      x += (w - s) / 2;
      y += (h - s) / 2;
      w = h = s;
    }
    // Paths are inset by half the line width, so the stroke stays inside the box; e.g. width 3
    // insets by 1.5.
    const double lw = std::max(1, it.lineWidth);
    const double inset = lw / 2;
    cairo_new_path(cr_);
    if (it.shape == 2 || it.shape == 3) {
      cairo_save(cr_);
      cairo_translate(cr_, x + w / 2, y + h / 2);
      // The ellipse is a unit circle under a scale, which restore undoes before the stroke, so the
      // line width stays even; the radii are at least 1, so the scale is never zero.
      cairo_scale(cr_, std::max(1.0, w / 2 - inset), std::max(1.0, h / 2 - inset));
      cairo_arc(cr_, 0, 0, 1, 0, 2 * std::numbers::pi);
      cairo_restore(cr_);
    } else if (it.shape == 4 || it.shape == 5) {
      // Shapes 4 and 5 get rounded corners with a radius of a sixth of the shorter side.
      const double r = std::min(w, h) / 6;
      const double l = x + inset, t = y + inset, rr = x + w - inset, bb = y + h - inset;
      cairo_arc(cr_, rr - r, t + r, r, -std::numbers::pi / 2, 0);
      cairo_arc(cr_, rr - r, bb - r, r, 0, std::numbers::pi / 2);
      cairo_arc(cr_, l + r, bb - r, r, std::numbers::pi / 2, std::numbers::pi);
      cairo_arc(cr_, l + r, t + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
      cairo_close_path(cr_);
    } else {
      // Other shapes are a plain rectangle, smaller by one line width in each direction.
      cairo_rectangle(cr_, x + inset, y + inset, w - lw, h - lw);
    }
    // fill_preserve keeps the path for the outline stroke that follows.
    if (it.filled) {
      gfx::setSourceRgb(cr_, rgbOf(it.backColor, 0xFFFFFF));
      cairo_fill_preserve(cr_);
    }
    gfx::setSourceRgb(cr_, rgbOf(it.foreColor, 0));
    cairo_set_line_width(cr_, lw);
    cairo_stroke(cr_);
  }

  // A message box's icon in the top-left 32 x 32 pixels of `b`: a red disc
  // with a white cross, a blue disc with a white question mark or "i", a
  // yellow triangle with a black "!".
  void messageIcon(MessageIconKind kind, const Box& b) {
    if (kind == MessageIconKind::None) return;
    // The icon's size is fixed whatever the size of b.
    constexpr double side = 32;
    const double cx = b.x + side / 2, cy = b.y + side / 2;
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_set_line_width(cr_, 1);
    // The triangle's edge is a darker line around the yellow fill.
    if (kind == MessageIconKind::Exclamation) {
      cairo_move_to(cr_, cx, b.y + 1.5);
      cairo_line_to(cr_, b.x + side - 1, b.y + side - 2);
      cairo_line_to(cr_, b.x + 1, b.y + side - 2);
      cairo_close_path(cr_);
      gfx::setSourceRgb(cr_, warningColour);
      cairo_fill_preserve(cr_);
      gfx::setSourceRgb(cr_, warningEdgeColour);
      cairo_stroke(cr_);
      fill({cx - 1.5, b.y + 10, 3, 11}, markColour);
      fill({cx - 1.5, b.y + 23, 3, 3}, markColour);
    } else {
      cairo_arc(cr_, cx, cy, side / 2 - 1, 0, 2 * std::numbers::pi);
      // Critical gets the red disc; Question and Information share the blue one.
      gfx::setSourceRgb(cr_, kind == MessageIconKind::Critical ? stopColour : noticeColour);
      cairo_fill_preserve(cr_);
      gfx::setSourceRgb(cr_, borderColour);
      cairo_stroke(cr_);
      gfx::setSourceRgb(cr_, lightColour);
      if (kind == MessageIconKind::Critical) {
        cairo_set_line_width(cr_, 3.5);
        cairo_move_to(cr_, cx - 6.5, cy - 6.5);
        cairo_line_to(cr_, cx + 6.5, cy + 6.5);
        cairo_move_to(cr_, cx + 6.5, cy - 6.5);
        cairo_line_to(cr_, cx - 6.5, cy + 6.5);
        cairo_stroke(cr_);
      } else if (kind == MessageIconKind::Information) {
        fill({cx - 2, b.y + 7, 4, 4}, lightColour);
        fill({cx - 2, b.y + 13, 4, 12}, lightColour);
      } else {
        // The question mark: a hook and a dot.
        cairo_set_line_width(cr_, 3.5);
        // The arc runs from the left over the top to 2.35 pi, a little past the right side, and
        // the line down to cy + 4 finishes the hook.
        cairo_arc(cr_, cx, cy - 4, 5.5, std::numbers::pi, 2.35 * std::numbers::pi);
        cairo_line_to(cr_, cx, cy + 4);
        cairo_stroke(cr_);
        fill({cx - 2, cy + 7, 4, 4}, lightColour);
      }
    }
    cairo_restore(cr_);
  }

  void lineItem(const RenderItem& it, double ox, double oy) {
    gfx::setSourceRgb(cr_, rgbOf(it.foreColor, 0));
    cairo_set_line_width(cr_, std::max(1, it.lineWidth));
    // Each end is converted from twips separately and offset by half a pixel, so a 1-pixel line
    // covers whole pixels; the end point is left + width, top + height.
    cairo_move_to(cr_, ox + px(it.rect.left) + 0.5, oy + px(it.rect.top) + 0.5);
    cairo_line_to(cr_, ox + px(it.rect.left + it.rect.width) + 0.5, oy + px(it.rect.top + it.rect.height) + 0.5);
    cairo_stroke(cr_);
  }

  // Draws the item's own look; returns the inner area for its children.
  Box body(const RenderItem& it, const Box& b) {
    const uint32_t back = rgbOf(it.backColor, 0xF0F0F0);
    switch (it.kind) {
      case RenderKind::Form:
      case RenderKind::Generic:
        fill(b, back);
        frame(b, borderColour);
        text(it.text, it.font, b, textColour(it, 0), Align::Centre);
        // The inner area is inset one pixel, inside the frame.
        return {b.x + 1, b.y + 1, b.w - 2, b.h - 2};
      case RenderKind::CommandButton: {
        raised(b);
        frame(b, borderColour);
        // A default button gets a second, dark frame just inside the first.
        if (it.isDefault) frame({b.x + 1, b.y + 1, b.w - 2, b.h - 2}, markColour);
        const Caption c = caption(it);
        text(c.shown, it.font, b, textColour(it, 0), Align::Centre, c.underlined);
        // The focus rectangle is inset 4 pixels from the button's edge.
        if (it.focused) focusRect({b.x + 4, b.y + 4, b.w - 8, b.h - 8});
        return b;
      }
      case RenderKind::Label: {
        if (!it.transparent) fill(b, back);
        if (it.border) frame(b, borderColour);
        const Caption c = caption(it);
        // Labels always wrap at their width and show no caret, selection or scroll.
        wrapped(c.shown, it.font, {b.x + 1, b.y + 1, b.w - 2, b.h - 2}, textColour(it, 0), -1, 0, 0, 0, true, 0,
                c.underlined);
        return b;
      }
      case RenderKind::TextBox: {
        fill(b, rgbOf(it.backColor, fieldColour));
        if (it.border) frame(b, borderColour);
        // Without bars no layout is measured; a single-line box ignores topIndex and scrolls by
        // scrollLeft, and a multi-line one wraps.
        if (it.scrollBars == 0) {
          cairo_save(cr_);
          cairo_rectangle(cr_, b.x + 1, b.y + 1, std::max(0.0, b.w - 2), std::max(0.0, b.h - 2));
          cairo_clip(cr_);
          // The caret and selection show only while the box has the focus.
          wrapped(it.text, it.font,
                  {b.x + RenderTextLeft, b.y + RenderTextTop, b.w - 2 * RenderTextLeft, b.h - 2 * RenderTextTop},
                  textColour(it, 0), it.focused ? it.caret : -1, it.singleLine ? 0 : it.topIndex, it.selectionStart,
                  it.focused ? it.selectionLength : 0, !it.singleLine, it.singleLine ? it.scrollLeft : 0, -1,
                  it.compositionStart, it.compositionLength);
          cairo_restore(cr_);
          return b;
        }
        // With bars, textBoxScroll measures the text and clamps the top line and scroll offset;
        // the clamped values are drawn instead of the item's own.
        const TextBoxLayout l = gfx::textBoxScroll(it.text, it.font, b.w, b.h, it.scrollBars, it.topIndex, it.scrollLeft);
        const Box area{b.x + l.textLeft, b.y + l.textTop, l.textWidth, l.textHeight};
        cairo_save(cr_);
        cairo_rectangle(cr_, area.x, area.y, area.w, area.h);
        cairo_clip(cr_);
        // Whether the text wraps depends on the bars: the layout's wraps() decides.
        wrapped(it.text, it.font, area, textColour(it, 0), it.focused ? it.caret : -1,
                l.vertical ? l.vertical->value : it.topIndex, it.selectionStart, it.focused ? it.selectionLength : 0, l.wraps(),
                l.horizontal ? l.horizontal->value : 0, -1, it.compositionStart, it.compositionLength);
        cairo_restore(cr_);
        boxBars(it, l.vertical, l.horizontal, b);
        return b;
      }
      case RenderKind::CheckBox:
      case RenderKind::OptionButton: {
        if (!it.transparent) fill(b, back);
        // The mark is at most markBoxSize, vertically centred and one pixel in from the left.
        const double s = std::min<double>(markBoxSize, b.h);
        const Box mark{b.x + 1, b.y + std::floor((b.h - s) / 2), s, s};
        if (it.kind == RenderKind::CheckBox) {
          markBox(mark, it.value, it.enabled);
        } else {
          const double cx = mark.x + s / 2, cy = mark.y + s / 2;
          cairo_new_path(cr_);
          cairo_arc(cr_, cx, cy, s / 2 - 0.5, 0, 2 * std::numbers::pi);
          // A disabled option button gets a grey face.
          gfx::setSourceRgb(cr_, it.enabled ? fieldColour : 0xE0E0E0);
          cairo_fill_preserve(cr_);
          gfx::setSourceRgb(cr_, borderColour);
          cairo_set_line_width(cr_, 1);
          cairo_stroke(cr_);
          if (it.value != 0) {
            gfx::setSourceRgb(cr_, markColour);
            // A set option button shows a dot with a quarter of the mark's size as its radius.
            cairo_arc(cr_, cx, cy, s / 4, 0, 2 * std::numbers::pi);
            cairo_fill(cr_);
          }
        }
        const Caption c = caption(it);
        text(c.shown, it.font, {mark.x + s + 4, b.y, b.w - s - 5, b.h}, textColour(it, 0), Align::Left, c.underlined);
        if (it.focused && !c.shown.empty()) {
          // The focus rectangle fits the caption's first-line width plus 4 and its line height
          // plus 2, each capped by the item's box.
          const double tw = std::min<double>(gfx::lineWidth(it.font, c.shown) + 4, b.w - s - 3);
          const double th = std::min<double>(gfx::lineHeight(it.font) + 2, b.h);
          focusRect({mark.x + s + 2, b.y + std::floor((b.h - th) / 2), tw, th});
        }
        return b;
      }
      case RenderKind::Frame: {
        fill(b, back);
        const int lineHeight = gfx::lineHeight(it.font);
        // The frame line runs at half the caption's line height, so the caption sits across the
        // top edge.
        const double top = b.y + lineHeight / 2.0;
        frame({b.x, top, b.w, b.y + b.h - top}, shadowColour);
        frame({b.x + 1, top + 1, b.w - 1, b.y + b.h - top - 1}, lightColour);
        const Caption c = caption(it);
        if (!c.shown.empty()) {
          const double w = gfx::lineWidth(it.font, c.shown);
          // The back colour is filled behind the caption to break the frame line, 2 pixels wider
          // than the caption on each side.
          fill({b.x + 6, b.y, w + 4, static_cast<double>(lineHeight)}, back);
          text(c.shown, it.font, {b.x + 8, b.y, w, static_cast<double>(lineHeight)}, textColour(it, 0), Align::Left,
               c.underlined);
        }
        return b;
      }
      case RenderKind::ListBox:
        listBox(it, b);
        return b;
      case RenderKind::ComboBox: {
        fill(b, rgbOf(it.backColor, fieldColour));
        frame(b, borderColour);
        // The drop-down button is a scroll bar's thickness wide, but never more than half the box.
        const double bw = std::min<double>(ScrollBarThickness, b.w / 2);
        const Box button{b.x + b.w - bw - 1, b.y + 1, bw, b.h - 2};
        raised(button);
        const double cx = button.x + bw / 2, cy = button.y + button.h / 2;
        gfx::setSourceRgb(cr_, markColour);
        cairo_move_to(cr_, cx - 4, cy - 2);
        cairo_line_to(cr_, cx + 4, cy - 2);
        cairo_line_to(cr_, cx, cy + 2);
        cairo_close_path(cr_);
        cairo_fill(cr_);
        // The text stays in its field, left of the button.
        const Box field{b.x + 2, b.y + 2, std::max(0.0, b.w - bw - 4), std::max(0.0, b.h - 4)};
        cairo_save(cr_);
        cairo_rectangle(cr_, field.x, field.y, field.w, field.h);
        cairo_clip(cr_);
        // The text box may be wider than the field; the clip above keeps the text left of the
        // button.
        const Box textBox{b.x + 3, b.y, comboTextWidth(b.w), b.h};
        if (it.focused && it.caret < 0) {
          // A drop-down list with the focus: its text highlighted in a focus rectangle.
          fill(field, highlightColour);
          text(it.text, it.font, textBox, highlightTextColour, Align::Left);
          focusRect(field);
        } else if (it.focused) {
          // An editable combo with the focus: the caret and the selection, as a text box shows them.
          const int lineHeight = gfx::lineHeight(it.font);
          // The one line is centred vertically, floored, and never above the top.
          const double top = b.y + std::max(0.0, std::floor((b.h - lineHeight) / 2));
          wrapped(it.text, it.font, {textBox.x, top, textBox.w, static_cast<double>(lineHeight)}, textColour(it, 0),
                  it.caret, 0, it.selectionStart, it.selectionLength, false, it.scrollLeft, -1, it.compositionStart,
                  it.compositionLength);
        } else {
          text(it.text, it.font, textBox, textColour(it, 0), Align::Left);
        }
        cairo_restore(cr_);
        return b;
      }
      case RenderKind::HScrollBar:
      case RenderKind::VScrollBar: {
        // The bar fills the item's box at its origin, so the bar's own left and top stay 0.
        ScrollBarBox sb;
        sb.width = b.w;
        sb.height = b.h;
        sb.horizontal = it.kind == RenderKind::HScrollBar;
        sb.value = it.scrollValue;
        sb.min = it.scrollMin;
        sb.max = it.scrollMax;
        sb.enabled = it.enabled;
        sb.pressed = it.scrollPressed;
        scrollBar(sb, b.x, b.y, it.focused);
        return b;
      }
      case RenderKind::PictureBox: {
        fill(b, back);
        // A border takes one pixel on each side; the inner area is returned, so children are
        // clipped inside it.
        const Box inner = it.border ? Box{b.x + 1, b.y + 1, b.w - 2, b.h - 2} : b;
        if (it.surface) surfaceImage(*it.surface, it.backColor, inner);
        else if (!it.picture.isNone()) image(it.picture.image(), inner, false);
        // The frame is drawn after the picture, so the picture cannot cover it.
        if (it.border) frame(b, borderColour);
        return inner;
      }
      case RenderKind::Image:
        if (!it.picture.isNone()) image(it.picture.image(), b, it.stretch);
        if (it.border) frame(b, borderColour);
        return b;
      case RenderKind::Shape:
        shapeItem(it, b);
        return b;
      // item draws lines before calling body, so they do not reach here through it.
      case RenderKind::LineItem:
        return b;
      case RenderKind::MessageIcon:
        // The item's value selects the icon kind.
        messageIcon(static_cast<MessageIconKind>(it.value), b);
        return b;
      case RenderKind::Menu:
        menu(it, b);
        return b;
    }
    return b;
  }

  // Not owned; it must outlive the Renderer.
  cairo_t* cr_;
  // Set by wrapped whenever it draws a caret.
  std::optional<CaretPlace> caret_;
};

}  // namespace

namespace {

// The layout that the measuring functions below ask: the last one is kept,
// since the keys, the pointer and the scroll bars of one box ask about the
// same text several times for one input, and laying out a long text is what
// costs. Valid until the next call.
PangoLayout* measured(const Font& font, std::u16string_view text, double width) {
  struct Last {
    Font font;
    std::u16string text;
    double width = 0;
    gfx::LayoutPtr layout;
  };
  // A function-local static: a single cache shared by every caller and thread, replaced whenever
  // any argument differs from the last call.
  static Last last;
  if (!last.layout || last.width != width || !(last.font == font) || last.text != text) {
    last.layout = wrappedLayout(nullptr, font, text, width);
    last.font = font;
    last.text = text;
    last.width = width;
  }
  return last.layout.get();
}

}  // namespace

// Maps a point in pixels, measured from the text's top left with firstLine at the top, to a UTF-16
// caret index.
int textIndexAt(std::u16string_view text, const Font& font, double width, int firstLine, double x, double y) {
  PangoLayout* layout = measured(font, text, width);
  // The hidden lines' height is added to y, so the point is measured from the first line shown.
  const int top = lineOffset(layout, firstLine);
  int index = 0, trailing = 0;
  // pango gives a byte index and a trailing count; a trailing count above 0 means the point lies
  // past the character's middle.
  pango_layout_xy_to_index(layout, static_cast<int>(x * PANGO_SCALE), static_cast<int>(y * PANGO_SCALE) + top,
                           &index, &trailing);
  const std::string u8 = utf8(text);
  // Past the middle of a character: the boundary after it.
  const char* p = u8.c_str() + std::clamp<std::size_t>(static_cast<std::size_t>(std::max(0, index)), 0, u8.size());
  // Steps forward by that many characters, stopping at the string's end.
  for (; trailing > 0 && *p; --trailing) p = g_utf8_next_char(p);
  // The byte position goes back to UTF-16, and then steps back from between CR and LF; e.g.
  // "a\r\nb" with at 2 gives 1.
  int at = unitIndex(u8, static_cast<int>(p - u8.c_str()));
  // Never between the two characters of a line break.
  if (at > 0 && at < static_cast<int>(text.size()) && text[static_cast<std::size_t>(at) - 1] == u'\r' &&
      text[static_cast<std::size_t>(at)] == u'\n')
    --at;
  return at;
}

int textLineCount(std::u16string_view text, const Font& font, double width) {
  PangoLayout* layout = measured(font, text, width);
  return pango_layout_get_line_count(layout);
}

// Returns the layout line that holds the UTF-16 index, never below 0.
int textLineOf(std::u16string_view text, const Font& font, double width, int index) {
  PangoLayout* layout = measured(font, text, width);
  int line = 0, x = 0;
  pango_layout_index_to_line_x(layout, byteOffset(text, index), FALSE, &line, &x);
  return std::max(0, line);
}

// Moves a caret by lines keeping its x, or to the start or end of its line, within the cached
// layout.
int textLineMove(std::u16string_view text, const Font& font, double width, int index, LineMove move, int lines) {
  PangoLayout* layout = measured(font, text, width);
  const std::string u8 = utf8(text);
  int line = 0, x = 0;
  // x is measured from the line's start and kept as the column for the move.
  pango_layout_index_to_line_x(layout, byteOffset(text, index), FALSE, &line, &x);
  const int count = pango_layout_get_line_count(layout);
  line = std::clamp(line, 0, count - 1);
  if (move == LineMove::Up || move == LineMove::Down) {
    // The target line is clamped to the layout, so moving past the first or last line stops there.
    const int target = std::clamp(line + (move == LineMove::Up ? -lines : lines), 0, count - 1);
    // When nothing moves, the index comes back as it was, even if it is not at the column.
    if (target == line) return index;
    int at = 0, trailing = 0;
    // The source line's x picks the character on the target line, so the column is kept.
    pango_layout_line_x_to_index(pango_layout_get_line_readonly(layout, target), x, &at, &trailing);
    const PangoLayoutLine* l = pango_layout_get_line_readonly(layout, target);
    // Past the middle of a character: after it, but never past the line's end.
    const char* p = u8.c_str() + std::clamp<std::size_t>(static_cast<std::size_t>(std::max(0, at)), 0, u8.size());
    // The loop stops at the line's end, so a trailing count cannot carry the caret onto the next
    // line.
    for (; trailing > 0 && *p && p - u8.c_str() < l->start_index + l->length; --trailing) p = g_utf8_next_char(p);
    return unitIndex(u8, static_cast<int>(p - u8.c_str()));
  }
  const PangoLayoutLine* l = pango_layout_get_line_readonly(layout, line);
  // Start is the first character of the caret's line.
  if (move == LineMove::Start) return unitIndex(u8, l->start_index);
  // The end: before the line break, or before the space a wrapped line ends with.
  int end = l->start_index + l->length;
  // When the next line begins exactly at this line's end, the line was wrapped rather than ended
  // by a break.
  const bool wrapped = line + 1 < count && end == pango_layout_get_line_readonly(layout, line + 1)->start_index;
  // e.g. "hello world" wrapped after the space: End lands before the space, at index 5.
  if (wrapped && end > l->start_index && u8[static_cast<std::size_t>(end) - 1] == ' ') --end;
  return unitIndex(u8, end);
}

// The x in pixels of the caret before the UTF-16 index, measured from the start of its line.
double textCaretX(std::u16string_view text, const Font& font, double width, int index) {
  PangoLayout* layout = measured(font, text, width);
  int line = 0, x = 0;
  pango_layout_index_to_line_x(layout, byteOffset(text, index), FALSE, &line, &x);
  return x / double(PANGO_SCALE);
}

// Returns the horizontal scroll in pixels that keeps the caret of a one-line field in view.
int fieldScroll(std::u16string_view text, const Font& font, double shown, int caret, int scrollLeft) {
  // The caret at the start of left-to-right text, unscrolled: it stays in
  // sight without measuring (text set by a program, a form being built).
  if (caret <= 0 && scrollLeft <= 0 &&
      std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x0590 || (c >= 0x0900 && c < 0xD800); }))
    return 0;
  // The shown width is at least one pixel.
  const int width = std::max(1, static_cast<int>(shown));
  // Room for the caret after the last character.
  const int most = std::max(0, gfx::lineWidth(font, text) + 1 - width);
  // The caret's x comes from an unwrapped layout, with the index clamped to the text.
  const int x = static_cast<int>(gfx::textCaretX(text, font, -1, std::clamp<int>(caret, 0, static_cast<int>(text.size()))));
  // A caret outside the view scrolls it so the caret lands a quarter width inside; e.g. width 100,
  // scrollLeft 0 and caret x 130 give 130 - 100 + 25 = 55.
  if (x < scrollLeft) scrollLeft = x - width / 4;
  else if (x >= scrollLeft + width) scrollLeft = x - width + width / 4;
  // The clamp catches scrolls before 0 or past the furthest.
  return std::clamp(scrollLeft, 0, most);
}

TextBoxLayout textBoxScroll(std::u16string_view text, const Font& font, double width, double height, int scrollBars,
                            int topLine, int scrollLeft) {
  TextBoxLayout l = textBoxLayout(width, height, scrollBars);
  // The text is measured unwrapped (-1) when the layout does not wrap.
  PangoLayout* layout = measured(font, text, l.wraps() ? l.textWidth : -1);
  if (l.vertical) {
    // Rows are the whole lines that fit, at least 1.
    const int rows = std::max(1, static_cast<int>(l.textHeight) / std::max(1, gfx::lineHeight(font)));
    // The top line goes at most as far as leaves a full last page; e.g. 30 lines with 10 rows give
    // a max of 20.
    l.vertical->max = std::max(0, pango_layout_get_line_count(layout) - rows);
    l.vertical->value = std::clamp(topLine, 0, l.vertical->max);
    l.vertical->page = rows;
  }
  if (l.horizontal) {
    PangoRectangle ink{}, logical{};
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Room for the caret after the longest line.
    const int widest = logical.x + logical.width + 1;
    // The horizontal range is that width less the shown width, never below 0.
    l.horizontal->max = std::max(0, widest - static_cast<int>(l.textWidth));
    l.horizontal->value = std::clamp(scrollLeft, 0, l.horizontal->max);
    l.horizontal->page = static_cast<int>(l.textWidth);
  }
  return l;
}

// Draws a form with its chrome, or any other item alone at the origin, into a new image scaled by
// at least 1; caret, when given, receives the last caret drawn.
RasterImage renderItems(const RenderItem& root, double scale, std::optional<CaretPlace>* caret) {
  const bool isForm = root.kind == RenderKind::Form;
  scale = std::max(1.0, scale);
  // A form's image adds its border on both sides and its caption to the twips size, and each side
  // is at least one pixel.
  const int w = std::max(1, px(root.rect.width) + (isForm ? 2 * RenderFrameBorder : 0));
  const int h = std::max(1, px(root.rect.height) + (isForm ? 2 * RenderFrameBorder + RenderCaptionHeight : 0));
  // As large as a drawing surface can be; what lies beyond is cut off.
  RasterImage image(DrawSurface::boundedSide(saturatedPixels(std::round(w * scale))),
                    DrawSurface::boundedSide(saturatedPixels(std::round(h * scale))), 0xFFFFFFFFu);
  {
    // The context and surface are released at the block's end, after the flush and before the
    // image is returned.
    gfx::SurfacePtr surface = gfx::surfaceOver(image);
    gfx::ContextPtr cr(cairo_create(surface.get()));
    // The scale applies to all drawing, so Renderer keeps working in unscaled pixels.
    if (scale != 1) cairo_scale(cr.get(), scale, scale);
    Renderer renderer(cr.get());
    if (isForm) {
      renderer.form(root);
    } else {
      // A root that is not a form is drawn at the image's origin by zeroing the offset on a copy.
      RenderItem alone = root;
      alone.rect.left = alone.rect.top = 0;
      renderer.item(alone, 0, 0);
    }
    // The caret place is in unscaled pixels, before the context's scale.
    if (caret) *caret = renderer.caretDrawn();
    // Finishes cairo's pending drawing, so the image holds the drawn pixels.
    cairo_surface_flush(surface.get());
  }
  return image;
}

// Expects a Form root: the crop offsets are the frame and caption that renderItems adds only for
// forms.
RasterImage renderClientArea(const RenderItem& form, double scale, std::optional<CaretPlace>* caret) {
  const RasterImage whole = gfx::renderItems(form, scale, caret);
  // The caret is moved into client coordinates, still unscaled.
  if (caret && *caret) {
    (*caret)->x -= RenderFrameBorder;
    (*caret)->y -= RenderFrameBorder + RenderCaptionHeight;
  }
  scale = std::max(1.0, scale);
  // The offsets are scaled and rounded the same way as the image's size.
  const int x0 = static_cast<int>(std::lround(RenderFrameBorder * scale));
  const int y0 = static_cast<int>(std::lround((RenderFrameBorder + RenderCaptionHeight) * scale));
  const int w = std::max(1, static_cast<int>(std::lround(std::max(1, px(form.rect.width)) * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(std::max(1, px(form.rect.height)) * scale)));
  RasterImage client(w, h, 0xFFFFFFFFu);
  // Pixels past the whole image's edge, where its size was bounded, keep the client image's
  // initial value.
  for (int y = 0; y < h && y0 + y < whole.height; ++y)
    for (int x = 0; x < w && x0 + x < whole.width; ++x) client.at(x, y) = whole.at(x0 + x, y0 + y);
  return client;
}

}  // namespace svx::gfx
