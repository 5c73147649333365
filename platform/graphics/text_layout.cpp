/*
 * Builds Pango layouts with fixed font options and a font description taken from a Font, then
 * measures or draws single lines with them. Measuring uses one shared 1x1 image context created on
 * first use, so metrics need no drawing target; drawing uses the caller's context instead.
 */
#include <algorithm>

#include "platform/automation/variant.h"
#include "platform/graphics/text_layout.h"
#include "platform/graphics/units.h"

namespace svx::gfx {

namespace {

// Pango's font map and fontconfig's caches live until the process ends;
// the leak checker is told so in tests/lsan.supp.
void releaseFontsAtExit() {}  // kept as the one place to release them, should that be needed

// One measuring context for the process (text metrics need no target).
cairo_t* measuringContext() {
  // Created once, on the first call; being statics of one function, the context is destroyed
  // before the surface it draws on.
  static SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  static ContextPtr context(cairo_create(surface.get()));
  return context.get();
}

}  // namespace

LayoutPtr makeLayout(cairo_t* cr, const Font& font, std::u16string_view text) {
  releaseFontsAtExit();
  useDesignFaces();  // before the font map reads the configuration
  if (!cr) cr = measuringContext();
  LayoutPtr layout(pango_cairo_create_layout(cr));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  // Hinted metrics keep glyph advances on whole pixels while outlines stay unhinted; measuring and
  // drawing both come through here, so they use the same options.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()), options);
  cairo_font_options_destroy(options);
  // Needed after the context's font options change, or the layout keeps what it computed before
  // them.
  pango_layout_context_changed(layout.get());

  FontDescriptionPtr desc(pango_font_description_new());
  pango_font_description_set_family(desc.get(), substituteFontFamily(font.name).c_str());
  // Points to pixels, never below 1: at 96 pixels per inch, 12 points gives 16 pixels, and a size
  // of 0 gives 1.
  const double pixels = std::max(1.0, font.size * PixelsPerInch / 72.0);
  pango_font_description_set_absolute_size(desc.get(), pixels * PANGO_SCALE);
  pango_font_description_set_weight(desc.get(), font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc.get(), font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout.get(), desc.get());

  PangoAttrList* attrs = pango_attr_list_new();
  if (font.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.strikethrough) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout.get(), attrs);
  pango_attr_list_unref(attrs);

  // Pango takes UTF-8, so any index into the layout counts bytes, not UTF-16 units.
  const std::string bytes = utf8(text);
  pango_layout_set_text(layout.get(), bytes.data(), static_cast<int>(bytes.size()));
  return layout;
}

int lineWidth(const Font& font, std::u16string_view line) {
  if (line.empty()) return 0;
  LayoutPtr layout = makeLayout(nullptr, font, line);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  return logical.width;
}

void drawLine(cairo_t* cr, const Font& font, std::u16string_view line, double x, double y) {
  if (line.empty()) return;
  LayoutPtr layout = makeLayout(cr, font, line);
  // Pango draws a layout with its top-left corner at the current point.
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.get());
}

int lineHeight(const Font& font) {
  // Measured on a sample with an ascender and a descender; the result is never less than 1.
  LayoutPtr layout = makeLayout(nullptr, font, u"Ag");
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  return std::max(1, logical.height);
}

double charWidth(const Font& font) {
  LayoutPtr layout = makeLayout(nullptr, font, u"0");
  PangoFontMetrics* metrics = pango_context_get_metrics(pango_layout_get_context(layout.get()),
                                                        pango_layout_get_font_description(layout.get()), nullptr);
  // Metrics are in Pango units; dividing by PANGO_SCALE gives pixels, and a width of 0 falls back
  // to 1.
  const double width = pango_font_metrics_get_approximate_char_width(metrics) / static_cast<double>(PANGO_SCALE);
  pango_font_metrics_unref(metrics);
  return width > 0 ? width : 1.0;
}

}  // namespace svx::gfx
