/*
 * Carries out the drawing methods (Circle, Line, PSet, Point, PaintPicture, Print, Cls) on either
 * a pair of raster layers or a vector page. Each step turns its units into pixels, rejects
 * non-finite values and clamps the rest, then draws through a DrawInk. On pixels, DrawInk paints
 * coverage into a mask and combines it with the image by the DrawMode; on a page, it paints
 * straight onto the page. A raster surface starts pending, holding only its size, and materialize
 * builds both layers from the background when first needed. After each step, drawn() copies the
 * persistent layer to the screen when AutoRedraw is on; changing BackColor or Picture rebuilds
 * both layers from the background.
 */
#include "platform/graphics/draw_surface.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/automation/error.h"
#include "platform/graphics/cairo_util.h"
#include "platform/graphics/rendering.h"
#include "platform/graphics/text_layout.h"
#include "platform/graphics/units.h"

namespace svx {

namespace {

// Used as the default end angle of Circle, as the sweep of a whole ellipse and, with a small
// tolerance, as the largest angle accepted.
constexpr double twoPi = 2 * std::numbers::pi;
// Pixel coordinates are kept within what cairo's fixed-point paths hold.
constexpr double pixelLimit = 4.0e6;

// NaN or infinity raises; any finite value is clamped, so 1e9 becomes 4e6 and -1e9 becomes -4e6.
double checkedPixel(double v) {
  if (!std::isfinite(v)) raise(err::InvalidProcedureCall);
  return std::clamp(v, -pixelLimit, pixelLimit);
}

// Rounds half up: 2.5 gives 3, and -2.5 gives floor(-2.0) = -2.
int pixelIndex(double px) { return static_cast<int>(std::floor(checkedPixel(px) + 0.5)); }

// Keeps the 24 colour bits and sets alpha to 255, since raster operations work on colour alone.
uint32_t opaque(uint32_t rrggbb) { return 0xFF000000u | (rrggbb & 0xFFFFFFu); }

// A binary raster operation (DrawMode 1..16) on 24-bit pen and screen
// values: bit (2*P + D) of mode - 1 is the result for pen bit P, screen bit D.
uint32_t rop2(int16_t mode, uint32_t pen, uint32_t dst) {
  // The mode minus one is a four-bit truth table. Mode 13 gives table 12 (bits 8 and 4), so
  // pen&dst | pen&~dst = pen, a plain copy. Mode 7 gives table 6, which is pen XOR screen.
  const unsigned table = static_cast<unsigned>(mode - 1);
  uint32_t r = 0;
  // Each set bit adds one minterm, and ORing them builds any of the 16 functions bitwise across
  // all 24 bits at once.
  if (table & 8) r |= pen & dst;
  if (table & 4) r |= pen & ~dst;
  if (table & 2) r |= ~pen & dst;
  if (table & 1) r |= ~pen & ~dst;
  // The complements set the top byte too, so the result is cut back to 24 bits.
  return r & 0xFFFFFFu;
}

// A ternary raster operation (bits 16..23 of a PaintPicture opcode): bit
// (4*P + 2*S + D) of the code is the result for pattern, source and screen bits.
uint32_t rop3(uint32_t code, uint32_t pat, uint32_t src, uint32_t dst) {
  // Same scheme with eight minterms. Code 0xCC has bits 2, 3, 6 and 7 set; every one of them has
  // the source bit set, and together they cover all pattern and screen cases, so the union is just
  // the source.
  uint32_t r = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!(code & (1u << i))) continue;
    const uint32_t p = (i & 4) ? pat : ~pat;
    const uint32_t s = (i & 2) ? src : ~src;
    const uint32_t d = (i & 1) ? dst : ~dst;
    r |= p & s & d;
  }
  return r & 0xFFFFFFu;
}

// Whether the hatch of FillStyle `style` covers pixel (x, y); solid covers all.
bool hatchCovers(int16_t style, int x, int y) {
  // Hatch lines fall every eight pixels at surface coordinates that are multiples of 8. Masking
  // with 7 also works for negative x - y in two's complement, so the diagonals stay continuous.
  const bool h = (y & 7) == 0, v = (x & 7) == 0;
  const bool up = ((x + y) & 7) == 0, down = ((x - y) & 7) == 0;
  switch (style) {
    case vbHorizontalLine: return h;
    case vbVerticalLine: return v;
    case vbUpwardDiagonal: return up;
    case vbDownwardDiagonal: return down;
    case vbCross: return h || v;
    case vbDiagonalCross: return up || down;
    // Solid, and any style not listed, covers every pixel.
    default: return true;
  }
}

// The pen of DrawWidth and DrawStyle on `cr`; false when it draws nothing.
bool setPen(cairo_t* cr, int16_t width, int16_t style) {
  // Invisible draws nothing, so callers skip the stroke and apply.
  if (style == vbInvisible) return false;
  // A one-pixel pen gets square caps and mitred joins so its ends and corners fill whole pixels;
  // wider pens are rounded.
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, width == 1 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, width == 1 ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
  // Styled lines exist only one pixel wide; wider pens draw solid.
  static const std::vector<double> dash = {18, 6}, dot = {3, 3}, dashDot = {9, 6, 3, 6},
                                   dashDotDot = {9, 3, 3, 3, 3, 3};
  const std::vector<double>* pattern = nullptr;
  if (width == 1) {
    switch (style) {
      case vbDash: pattern = &dash; break;
      case vbDot: pattern = &dot; break;
      case vbDashDot: pattern = &dashDot; break;
      case vbDashDotDot: pattern = &dashDotDot; break;
      default: break;
    }
  }
  // Butt caps keep each dash at its listed length; square caps would lengthen every dash by half
  // the width at each end.
  if (pattern) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_dash(cr, pattern->data(), static_cast<int>(pattern->size()), 0);
  }
  return true;
}

// yAt subtracts because pixel y grows downward, so a positive angle turns counter-clockwise on
// screen, from the positive x axis.
struct Ellipse {
  double cx, cy, rx, ry;
  double xAt(double angle) const { return cx + rx * std::cos(angle); }
  double yAt(double angle) const { return cy - ry * std::sin(angle); }
};

// Adds the arc from `from` through `sweep` radians as a polyline.
void addArc(cairo_t* cr, const Ellipse& e, double from, double sweep, bool moveFirst) {
  // About one segment for every two pixels of arc length, at least 8 and at most 4096. A full
  // circle of radius 100 has an extent of about 628, so 315 segments.
  const double extent = std::max(e.rx, e.ry) * sweep;
  const int segments = std::clamp(static_cast<int>(std::ceil(extent / 2)), 8, 4096);
  for (int i = 0; i <= segments; ++i) {
    const double a = from + sweep * i / segments;
    // With moveFirst false, the arc continues from the current point, such as a line from the
    // centre for a pie edge.
    if (i == 0 && moveFirst) cairo_move_to(cr, e.xAt(a), e.yAt(a));
    else cairo_line_to(cr, e.xAt(a), e.yAt(a));
  }
}

// Accepts magnitudes up to 2π plus a rounding tolerance. The sign is returned unchanged because
// Circle reads a negative angle as a radius drawn to the centre.
double checkedAngle(double angle) {
  if (!std::isfinite(angle) || std::fabs(angle) > twoPi + 1e-6) raise(err::InvalidProcedureCall);
  return angle;
}

}  // namespace

// Where one drawing step puts its coverage. On pixels: an 8-bit mask the size
// of the surface, drawn without antialiasing, then combined with the image
// through the raster operation. On a vector page: straight onto the page, in
// the colour the raster operation gives on white paper.
class DrawInk {
 public:
  // Raster ink: an A8 mask the size of the image, with its own context, which is combined with the
  // image in apply.
  DrawInk(RasterImage& image, uint32_t rgb, int16_t drawMode, int16_t hatch)
      : image_(&image), rgb_(rgb), drawMode_(drawMode), hatch_(hatch),
        mask_(cairo_image_surface_create(CAIRO_FORMAT_A8, image.width, image.height)),
        owned_(cairo_create(mask_.get())), cr_(owned_.get()) {
    // cairo reports a mask it could not allocate through its status.
    if (cairo_surface_status(mask_.get()) != CAIRO_STATUS_SUCCESS || cairo_status(cr_) != CAIRO_STATUS_SUCCESS ||
        !cairo_image_surface_get_data(mask_.get()))
      raise(err::OutOfMemory);
    // Without antialiasing, coverage is 0 or full, so apply's half threshold gives hard pixel
    // edges.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    // Only the alpha of an A8 mask is kept, so an opaque source marks full coverage.
    cairo_set_source_rgba(cr_, 0, 0, 0, 1);
  }
  // Page ink: the page's context is saved here and restored by the destructor, so the operator and
  // source set below do not leak into later drawing.
  DrawInk(cairo_t* page, uint32_t rgb, int16_t drawMode, int16_t hatch) : cr_(page) {
    cairo_save(cr_);
    cairo_new_path(cr_);
    // A page cannot be read back, so the raster operation is evaluated against white paper.
    const uint32_t colour = rop2(drawMode, rgb, 0xFFFFFF);
    // The DEST operator leaves the page unchanged while the caller still builds and fills its
    // path.
    if (drawMode == vbNop) {
      cairo_set_operator(cr_, CAIRO_OPERATOR_DEST);
    } else if (hatch == vbFSSolid) {
      gfx::setSourceRgb(cr_, colour);
    } else {
      // One 8 x 8 tile of the hatch, repeated from the page's origin.
      RasterImage tile(8, 8, 0);
      // Uncovered tile pixels stay transparent, so the paper shows between the hatch lines.
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          if (hatchCovers(hatch, x, y)) tile.at(x, y) = opaque(colour);
      gfx::SurfacePtr source(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8));
      copyInto(source.get(), tile);
      // The tile is anchored at the page origin and repeated, so the hatch matches hatchCovers on
      // pixels; nearest filtering keeps its lines one pixel sharp.
      cairo_set_source_surface(cr_, source.get(), 0, 0);
      cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_REPEAT);
      cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    }
  }
  DrawInk(const DrawInk&) = delete;
  DrawInk& operator=(const DrawInk&) = delete;
  // Only page ink saved state; raster ink owns its context, which the smart pointers release.
  ~DrawInk() {
    if (!image_) cairo_restore(cr_);
  }

  cairo_t* cr() { return cr_; }

  // Pixels: combines the mask with the image. A page has it already.
  void apply() {
    // A page was painted by the fill or stroke itself, so there is nothing to combine.
    if (!image_) return;
    RasterImage& image = *image_;
    // The flush makes cairo finish its drawing before the mask bytes are read.
    cairo_surface_flush(mask_.get());
    const unsigned char* data = cairo_image_surface_get_data(mask_.get());
    const int stride = cairo_image_surface_get_stride(mask_.get());
    for (int y = 0; y < image.height; ++y) {
      const unsigned char* row = data + static_cast<size_t>(y) * stride;
      for (int x = 0; x < image.width; ++x) {
        // Pixels under half coverage, or off the hatch, keep their value. Each pixel is combined
        // once, even where shapes in one path overlap, so XOR modes do not cancel themselves.
        if (row[x] < 128 || !hatchCovers(hatch_, x, y)) continue;
        uint32_t& p = image.at(x, y);
        p = opaque(rop2(drawMode_, rgb_, p));
      }
    }
  }

  // Copies `image` into an ARGB32 image surface of the same size that the
  // caller created (a page keeps its own reference to what it paints).
  static void copyInto(cairo_surface_t* target, const RasterImage& image) {
    // Rows are copied one by one because cairo's stride may exceed four bytes a pixel. mark_dirty
    // tells cairo the data changed behind its back.
    cairo_surface_flush(target);
    unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    for (int y = 0; y < image.height; ++y)
      std::copy_n(image.pixels.data() + static_cast<size_t>(y) * image.width, image.width,
                  reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride));
    cairo_surface_mark_dirty(target);
  }

 private:
  RasterImage* image_ = nullptr;
  uint32_t rgb_ = 0;
  int16_t drawMode_ = vbCopyPen;
  int16_t hatch_ = vbFSSolid;
  gfx::SurfacePtr mask_;
  gfx::ContextPtr owned_;
  cairo_t* cr_ = nullptr;
};

// The ink takes the present DrawMode, so a change between steps affects only later steps.
DrawInk DrawSurface::ink(uint32_t rgb, int16_t hatch) {
  if (vector_) return DrawInk(vector_->page(), rgb, drawMode_, hatch);
  return DrawInk(target(), rgb, drawMode_, hatch);
}

// Page sizes are at least one pixel. The raster layers are a token 1 x 1 background, since drawing
// on a page never reads them and Point returns -1.
DrawSurface::DrawSurface(VectorPage& page, int widthPixels, int heightPixels)
    : vector_(&page), vectorWidth_(std::max(1, widthPixels)), vectorHeight_(std::max(1, heightPixels)),
      foreColor_(0), backColor_(0xFFFFFF) {
  persistent_ = background(1, 1);
  screen_ = persistent_;
}

// The images are not allocated until the first use, through materialize.
DrawSurface::DrawSurface(int widthPixels, int heightPixels) { pend(boundedSide(widthPixels), boundedSide(heightPixels)); }

// Both layers are emptied and only the size is kept; pending_ tells materialize to build them
// later.
void DrawSurface::pend(int width, int height) {
  persistent_ = RasterImage();
  screen_ = RasterImage();
  persistent_.width = screen_.width = width;
  persistent_.height = screen_.height = height;
  pending_ = true;
}

// Builds one background, copies it to the screen and moves it into the persistent layer. pending_
// is cleared only after both are set, so a failed allocation leaves a still-pending surface to
// retry.
void DrawSurface::materialize() const {
  if (!pending_) return;
  RasterImage image = background(persistent_.width, persistent_.height);  // may fail: still pending
  screen_ = image;
  persistent_ = std::move(image);
  pending_ = false;
}

double DrawSurface::twipsPerPixel() { return TwipsPerPixel; }

// Twips per unit of the ScaleMode: a character is 120 twips wide and 240 high. Twips, and any mode
// not listed, count 1.
double DrawSurface::twipsPerUnitX() const {
  switch (scaleMode_) {
    case vbPoints: return 20;
    case vbPixels: return TwipsPerPixel;
    case vbCharacters: return 120;
    case vbInches: return TwipsPerInch;
    case vbMillimeters: return TwipsPerInch / 25.4;
    case vbCentimeters: return TwipsPerInch / 2.54;
    default: return 1;
  }
}

double DrawSurface::twipsPerUnitY() const { return scaleMode_ == vbCharacters ? 240 : twipsPerUnitX(); }

// The check relies on the constants lying in one range from twips to centimetres.
void DrawSurface::setScaleMode(int16_t mode) {
  if (mode < vbTwips || mode > vbCentimeters) raise(err::InvalidPropertyValue);
  scaleMode_ = mode;
}

// BackColor fills the image opaque, then the Picture is painted at its own size from the top left
// with cairo's default OVER. Transparent parts show the colour, and the part beyond the surface is
// cut off.
RasterImage DrawSurface::background(int width, int height) const {
  RasterImage image(width, height, opaque(oleColorToRgb(backColor_)));
  if (!picture_.isNone()) {
    RasterImage picture = picture_.image();
    gfx::SurfacePtr target = gfx::surfaceOver(image);
    gfx::SurfacePtr source = gfx::surfaceOver(picture);
    gfx::ContextPtr cr(cairo_create(target.get()));
    cairo_set_source_surface(cr.get(), source.get(), 0, 0);
    cairo_paint(cr.get());
    cairo_surface_flush(target.get());
  }
  return image;
}

// Replaces both layers, so everything drawn is lost. A pending surface is left alone because
// materialize will use the new colour or picture.
void DrawSurface::rebuild() {
  if (pending_) return;  // made from the background when first used
  persistent_ = background(persistent_.width, persistent_.height);
  screen_ = persistent_;
}

// Called at the end of each drawing step. On a raster surface with AutoRedraw, the screen is
// refreshed from the persistent layer.
void DrawSurface::drawn() {
  materialize();
  if (autoRedraw_ && !vector_) screen_ = persistent_;
}

// A page only records its new size; a pending raster only changes the size it will build.
void DrawSurface::resize(int widthPixels, int heightPixels) {
  if (vector_) {
    vectorWidth_ = std::max(1, widthPixels);
    vectorHeight_ = std::max(1, heightPixels);
    return;
  }
  const int w = boundedSide(widthPixels), h = boundedSide(heightPixels);
  // Equal sizes return early, so drawings are kept without copying.
  if (w == persistent_.width && h == persistent_.height) return;
  if (pending_) {
    pend(w, h);
    return;
  }
  // The overlap of the old layer is copied to the top left of a fresh background. Going from 100 x
  // 50 to 80 x 60 copies 80 columns of the 50 old rows, and rows 50 to 59 show the background.
  auto grow = [&](const RasterImage& old) {
    RasterImage image = background(w, h);
    const int cols = std::min(w, old.width);
    for (int y = 0; y < std::min(h, old.height); ++y)
      std::copy_n(old.pixels.begin() + static_cast<ptrdiff_t>(y) * old.width, cols,
                  image.pixels.begin() + static_cast<ptrdiff_t>(y) * w);
    return image;
  };
  // Both layers are built before either is replaced: a failed allocation
  // leaves the surface as it was.
  RasterImage persistent = grow(persistent_);
  RasterImage screen = grow(screen_);
  persistent_ = std::move(persistent);
  screen_ = std::move(screen);
}

// The colour is resolved before it is stored; if resolving raises, the old ForeColor stays.
void DrawSurface::setForeColor(OleColor colour) {
  resolveOleColor(colour);
  foreColor_ = colour;
}

void DrawSurface::setBackColor(OleColor colour) {
  resolveOleColor(colour);
  backColor_ = colour;
  // Only BackColor rebuilds, erasing what was drawn; ForeColor and FillColor affect only later
  // steps.
  rebuild();
}

void DrawSurface::setFillColor(OleColor colour) {
  resolveOleColor(colour);
  fillColor_ = colour;
}

void DrawSurface::setFillStyle(int16_t style) {
  if (style < vbFSSolid || style > vbDiagonalCross) raise(err::InvalidPropertyValue);
  fillStyle_ = style;
}

void DrawSurface::setDrawWidth(int16_t width) {
  if (width < 1) raise(err::InvalidPropertyValue);
  drawWidth_ = width;
}

void DrawSurface::setDrawStyle(int16_t style) {
  if (style < vbSolid || style > vbInsideSolid) raise(err::InvalidPropertyValue);
  drawStyle_ = style;
}

void DrawSurface::setDrawMode(int16_t mode) {
  if (mode < vbBlackness || mode > vbWhiteness) raise(err::InvalidPropertyValue);
  drawMode_ = mode;
}

void DrawSurface::setFont(Font font) {
  // !(size > 0) also rejects NaN, which size <= 0 would let through.
  if (!(font.size > 0) || font.size > 2048) raise(err::InvalidPropertyValue);
  font_ = std::move(font);
}

void DrawSurface::setPicture(Picture picture) {
  picture_ = std::move(picture);
  rebuild();
}

double DrawSurface::pixelX(double x) const { return checkedPixel(unitsToPixelsX(x)); }
double DrawSurface::pixelY(double y) const { return checkedPixel(unitsToPixelsY(y)); }

// The colour given to the call, else ForeColor.
uint32_t DrawSurface::penRgb(std::optional<OleColor> colour) const {
  return oleColorToRgb(colour.value_or(foreColor_));
}

void DrawSurface::Circle(double x, double y, double radius, std::optional<OleColor> colour,
                         std::optional<double> start, std::optional<double> end, std::optional<double> aspect) {
  const uint32_t rgb = penRgb(colour);
  const double startAngle = start ? checkedAngle(*start) : 0;
  const double endAngle = end ? checkedAngle(*end) : twoPi;
  // The sign of the aspect is ignored. The radius is converted with the X scale for both axes.
  const double ratio = aspect ? std::fabs(*aspect) : 1.0;
  if (!std::isfinite(ratio)) raise(err::InvalidProcedureCall);
  const double r = std::fabs(checkedPixel(unitsToPixelsX(radius)));

  // The centre is placed on a pixel centre, matching Line and PSet.
  Ellipse e{pixelIndex(pixelX(x)) + 0.5, pixelIndex(pixelY(y)) + 0.5, r, r};
  // An aspect above 1 narrows the ellipse; otherwise it flattens it. With a radius of 100 px,
  // aspect 2 gives rx 50 and ry 100, and aspect 0.5 gives rx 100 and ry 50.
  if (ratio > 1) e.rx = r / ratio;
  else e.ry = r * ratio;
  // Inside-solid pulls the outline in by half the extra width, so the stroke stays within the
  // given radius. A width of 5 shrinks both radii by 2.
  if (drawStyle_ == vbInsideSolid && drawWidth_ > 1) {
    e.rx = std::max(0.0, e.rx - (drawWidth_ - 1) / 2.0);
    e.ry = std::max(0.0, e.ry - (drawWidth_ - 1) / 2.0);
  }

  // Angles are used by magnitude, and the sweep wraps through 2π. Start 4.71 and end 1.57 give a
  // sweep of 3.14 counter-clockwise from the bottom to the top; equal angles give a whole turn.
  const double a0 = std::fabs(startAngle), a1 = std::fabs(endAngle);
  double sweep = a1 - a0;
  if (sweep <= 0) sweep += twoPi;
  // Only a call with neither angle is a closed ellipse; explicit angles of 0 and 2π give an open
  // arc that is never filled.
  const bool full = !start && !end;
  // Both angles negative make a closed, fillable pie; a single negative angle adds one open radius
  // line.
  const bool pie = !full && startAngle < 0 && endAngle < 0;

  auto addOutline = [&](cairo_t* cr) {
    if (full) {
      addArc(cr, e, 0, twoPi, true);
      cairo_close_path(cr);
      return;
    }
    if (startAngle < 0) {
      cairo_move_to(cr, e.cx, e.cy);
      addArc(cr, e, a0, sweep, false);
    } else {
      addArc(cr, e, a0, sweep, true);
    }
    if (endAngle < 0) cairo_line_to(cr, e.cx, e.cy);
    if (pie) cairo_close_path(cr);
  };

  // The fill goes first, in FillColor and the FillStyle hatch, so the pen's outline is drawn over
  // it.
  if ((full || pie) && fillStyle_ != vbFSTransparent) {
    DrawInk fill = ink(oleColorToRgb(fillColor_), fillStyle_);
    addOutline(fill.cr());
    cairo_fill(fill.cr());
    fill.apply();
  }
  DrawInk pen = ink(rgb);
  if (setPen(pen.cr(), drawWidth_, drawStyle_)) {
    addOutline(pen.cr());
    cairo_stroke(pen.cr());
    pen.apply();
  }
  // CurrentX and CurrentY move to the centre.
  currentX_ = x;
  currentY_ = y;
  drawn();
}

void DrawSurface::Line(double x1, double y1, double x2, double y2, std::optional<OleColor> colour, LineShape shape) {
  const uint32_t rgb = penRgb(colour);
  // The endpoints are rounded to pixel indexes first, so boxes cover whole pixels and a line's
  // ends hit pixel centres.
  const int ax = pixelIndex(pixelX(x1)), ay = pixelIndex(pixelY(y1));
  const int bx = pixelIndex(pixelX(x2)), by = pixelIndex(pixelY(y2));
  const bool penDraws = drawStyle_ != vbInvisible;
  const int left = std::min(ax, bx), right = std::max(ax, bx), top = std::min(ay, by), bottom = std::max(ay, by);

  if (shape == LineShape::Line) {
    DrawInk pen = ink(rgb);
    if (setPen(pen.cr(), drawWidth_, drawStyle_)) {
      // A line of zero length would stroke nothing, so a dot is filled instead, undashed. At width
      // 1 the square makes sure the pixel itself is covered.
      if (ax == bx && ay == by) {
        cairo_set_dash(pen.cr(), nullptr, 0, 0);
        cairo_arc(pen.cr(), ax + 0.5, ay + 0.5, drawWidth_ == 1 ? 0.5 : drawWidth_ / 2.0, 0, twoPi);
        if (drawWidth_ == 1) cairo_rectangle(pen.cr(), ax, ay, 1, 1);
        cairo_fill(pen.cr());
      } else {
        // The half-pixel offset centres the path on pixels, so a one-pixel line lights a single
        // row of pixels.
        cairo_move_to(pen.cr(), ax + 0.5, ay + 0.5);
        cairo_line_to(pen.cr(), bx + 0.5, by + 0.5);
        cairo_stroke(pen.cr());
      }
      pen.apply();
    }
  } else {
    // The pen's half width beyond the corners, unless it draws inside.
    const double grow = drawStyle_ == vbInsideSolid ? 0.0 : (drawWidth_ - 1) / 2.0;
    // A filled box uses the pen colour, solid, whatever FillStyle is, and grows by half the pen
    // width like the outline.
    if (shape == LineShape::FilledBox) {
      DrawInk fill = ink(rgb);
      cairo_rectangle(fill.cr(), left - grow, top - grow, right - left + 1 + 2 * grow, bottom - top + 1 + 2 * grow);
      cairo_fill(fill.cr());
      fill.apply();
    } else {
      if (fillStyle_ != vbFSTransparent) {
        DrawInk fill = ink(oleColorToRgb(fillColor_), fillStyle_);
        // The interior covers exactly the corner pixels inclusive, hence the +1.
        cairo_rectangle(fill.cr(), left, top, right - left + 1, bottom - top + 1);
        cairo_fill(fill.cr());
        fill.apply();
      }
      if (penDraws) {
        DrawInk pen = ink(rgb);
        setPen(pen.cr(), drawWidth_, drawStyle_);
        // A dashed one-pixel outline is stroked along pixel centres so the dashes run on round the
        // corners; a box of zero width or height takes the band path.
        if (drawWidth_ == 1 && drawStyle_ >= vbDash && drawStyle_ <= vbDashDotDot && right > left && bottom > top) {
          cairo_rectangle(pen.cr(), left + 0.5, top + 0.5, right - left, bottom - top);
          cairo_stroke(pen.cr());
        } else {
          // Four bands of the pen's width along the outer edge.
          const double l = left - grow, t = top - grow, r = right + 1 + grow, b = bottom + 1 + grow;
          const double thick = drawWidth_;
          cairo_rectangle(pen.cr(), l, t, r - l, std::min(thick, b - t));
          cairo_rectangle(pen.cr(), l, std::max(t, b - thick), r - l, std::min(thick, b - t));
          cairo_rectangle(pen.cr(), l, t, std::min(thick, r - l), b - t);
          cairo_rectangle(pen.cr(), std::max(l, r - thick), t, std::min(thick, r - l), b - t);
          cairo_fill(pen.cr());
        }
        pen.apply();
      }
    }
  }
  // CurrentX and CurrentY move to the second point, even for a box.
  currentX_ = x2;
  currentY_ = y2;
  drawn();
}

void DrawSurface::PSet(double x, double y, std::optional<OleColor> colour) {
  const uint32_t rgb = penRgb(colour);
  const int px = pixelIndex(pixelX(x)), py = pixelIndex(pixelY(y));
  // A one-pixel dot on a page is a 1 x 1 filled square; the page ink has already painted it.
  if (vector_ && drawWidth_ == 1) {
    DrawInk dot = ink(rgb);
    cairo_rectangle(dot.cr(), px, py, 1, 1);
    cairo_fill(dot.cr());
  } else if (drawWidth_ == 1) {
    // On pixels a one-pixel dot skips the mask and is combined directly; points off the surface
    // are ignored.
    RasterImage& image = target();
    if (image.contains(px, py)) image.at(px, py) = opaque(rop2(drawMode_, rgb, image.at(px, py)));
  } else {
    DrawInk dot = ink(rgb);
    cairo_arc(dot.cr(), px + 0.5, py + 0.5, drawWidth_ / 2.0, 0, twoPi);
    cairo_fill(dot.cr());
    dot.apply();
  }
  currentX_ = x;
  currentY_ = y;
  drawn();
}

int32_t DrawSurface::Point(double x, double y) const {
  const int px = pixelIndex(pixelX(x)), py = pixelIndex(pixelY(y));
  // A page cannot be read, so -1, as for a point off the surface.
  if (vector_) return -1;
  // A pending surface is built so the background can be read; the value comes from the screen
  // layer.
  materialize();
  if (!screen_.contains(px, py)) return -1;
  return static_cast<int32_t>(rgbToOle(screen_.at(px, py) & 0xFFFFFFu));
}

void DrawSurface::PaintPicture(const Picture& picture, double x1, double y1, std::optional<double> width1,
                               std::optional<double> height1, std::optional<double> x2, std::optional<double> y2,
                               std::optional<double> width2, std::optional<double> height2,
                               std::optional<int32_t> opcode) {
  if (picture.isNone()) raise(err::InvalidPicture);
  const int32_t code = opcode.value_or(vbSrcCopy);
  // Only bits 16 to 23 select the operation: 0xCC0020 gives 0xCC, which copies the source.
  if (code < 0 || code > 0xFFFFFF) raise(err::InvalidProcedureCall);
  const uint32_t rop = (static_cast<uint32_t>(code) >> 16) & 0xFF;
  // The pattern is FillColor, solid.
  const uint32_t pattern = oleColorToRgb(fillColor_);
  const RasterImage& src = picture.image();

  // Destination in surface pixels, source in picture pixels.
  const double dx = pixelX(x1), dy = pixelY(y1);
  // By default the destination keeps the picture's pixel size, and the source runs from (x2, y2)
  // to the picture's far edges.
  const double dw = width1 ? checkedPixel(unitsToPixelsX(*width1)) : src.width;
  const double dh = height1 ? checkedPixel(unitsToPixelsY(*height1)) : src.height;
  const double sx = x2 ? checkedPixel(unitsToPixelsX(*x2)) : 0;
  const double sy = y2 ? checkedPixel(unitsToPixelsY(*y2)) : 0;
  const double sw = width2 ? checkedPixel(unitsToPixelsX(*width2)) : src.width - sx;
  const double sh = height2 ? checkedPixel(unitsToPixelsY(*height2)) : src.height - sy;

  // The rounded destination may run left or up from (x1, y1) when its size is negative.
  const int left = pixelIndex(std::min(dx, dx + dw)), right = pixelIndex(std::max(dx, dx + dw));
  const int top = pixelIndex(std::min(dy, dy + dh)), bottom = pixelIndex(std::max(dy, dy + dh));
  const int cols = right - left, rows = bottom - top;
  if (cols <= 0 || rows <= 0 || sw == 0 || sh == 0) return;
  // Mirrored when the destination and source extents differ in sign.
  const bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
  const double srcLeft = std::min(sx, sx + sw), srcTop = std::min(sy, sy + sh);
  const double srcW = std::fabs(sw), srcH = std::fabs(sh);

  // The part of the destination on the surface: on pixels the image itself,
  // on a page a tile of it on white paper, painted when done.
  const int clipLeft = std::max(0, left), clipRight = std::min(widthPixels(), right);
  const int clipTop = std::max(0, top), clipBottom = std::min(heightPixels(), bottom);
  if (clipRight <= clipLeft || clipBottom <= clipTop) return;
  RasterImage tile;
  if (vector_) tile = RasterImage(clipRight - clipLeft, clipBottom - clipTop, 0);
  RasterImage& image = vector_ ? tile : target();
  const int ox = vector_ ? clipLeft : 0, oy = vector_ ? clipTop : 0;
  for (int y = clipTop; y < clipBottom; ++y) {
    const int row = flipY ? rows - 1 - (y - top) : y - top;
    // Nearest sampling at each row's centre. With srcH 10 and 20 rows, rows 0 and 1 read source
    // row 0 (0.25 and 0.75), row 2 reads row 1, so each source row appears twice.
    const int sy0 = static_cast<int>(std::floor(srcTop + (row + 0.5) * srcH / rows));
    // Samples outside the picture leave the destination as it was.
    if (sy0 < 0 || sy0 >= src.height) continue;
    for (int x = clipLeft; x < clipRight; ++x) {
      const int col = flipX ? cols - 1 - (x - left) : x - left;
      const int sx0 = static_cast<int>(std::floor(srcLeft + (col + 0.5) * srcW / cols));
      if (sx0 < 0 || sx0 >= src.width) continue;
      const uint32_t s = src.at(sx0, sy0);
      const uint32_t a = s >> 24;
      // Fully transparent source pixels leave the destination untouched.
      if (a == 0) continue;
      uint32_t& d = image.at(x - ox, y - oy);
      // On a page the pixel beneath counts as white paper.
      const uint32_t under = vector_ ? 0xFFFFFFFFu : d;
      uint32_t srgb = s & 0xFFFFFFu;
      // The source colour is premultiplied by alpha, so it is divided back, rounded and capped at
      // 255. With alpha 128, a channel of 64 gives (16320 + 64) / 128 = 128.
      if (a != 255) {
        srgb = 0;
        for (int shift = 0; shift < 24; shift += 8)
          srgb |= std::min<uint32_t>(255, (((s >> shift) & 0xFF) * 255 + a / 2) / a) << shift;
      }
      uint32_t out = rop3(rop, pattern, srgb, under & 0xFFFFFFu);
      // A partly transparent pixel blends the operation's result with what lay beneath, weighted
      // by alpha.
      if (a != 255) {
        uint32_t blended = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          const uint32_t o = (out >> shift) & 0xFF, old = (under >> shift) & 0xFF;
          blended |= ((o * a + old * (255 - a) + 127) / 255) << shift;
        }
        out = blended;
      }
      d = opaque(out);
    }
  }
  // The finished tile is painted at the clip's corner, with nearest filtering so the page shows
  // the same pixels; the save and restore keep the page's source unchanged.
  if (vector_) {
    gfx::SurfacePtr source(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tile.width, tile.height));
    DrawInk::copyInto(source.get(), tile);
    cairo_t* page = vector_->page();
    cairo_save(page);
    cairo_set_source_surface(page, source.get(), clipLeft, clipTop);
    cairo_pattern_set_filter(cairo_get_source(page), CAIRO_FILTER_NEAREST);
    cairo_paint(page);
    cairo_restore(page);
  }
  // PaintPicture leaves CurrentX and CurrentY where they were.
  drawn();
}

void DrawSurface::Print(std::u16string_view text, bool endLine) {
  const uint32_t rgb = penRgb(std::nullopt);
  const auto lines = gfx::splitLines(text);
  const int lineHeight = fontLineHeight(font_);
  RasterImage& image = target();
  {
    gfx::SurfacePtr surface;
    gfx::ContextPtr owned;
    cairo_t* cr = nullptr;
    if (vector_) {
      cr = vector_->page();
      cairo_save(cr);
    } else {
      surface = gfx::surfaceOver(image);
      owned.reset(cairo_create(surface.get()));
      cr = owned.get();
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      // Each line after the first starts at x 0, one line height lower.
      if (i > 0) {
        currentX_ = 0;
        currentY_ += unitsFromPixelsY(lineHeight);
      }
      // A line that would cross the bottom of a page goes to the next page.
      if (vector_ && currentY_ > 0 && pixelY(currentY_) + lineHeight > vectorHeight_) {
        // The saved state belongs to the old page's context, so it is restored before newPage and
        // saved again on the new one.
        cairo_restore(cr);
        vector_->newPage();
        currentY_ = 0;
        cr = vector_->page();
        cairo_save(cr);
      }
      const double px = pixelX(currentX_), py = pixelY(currentY_);
      const int width = rendering().lineWidth(font_, lines[i]);
      // Unless FontTransparent is set, the line's box is cleared to BackColor, rounded like the
      // text.
      if (!fontTransparent_ && width > 0) {
        gfx::setSourceRgb(cr, oleColorToRgb(backColor_));
        cairo_rectangle(cr, std::round(px), std::round(py), width, lineHeight);
        cairo_fill(cr);
      }
      gfx::setSourceRgb(cr, rgb);
      rendering().drawLine(cr, font_, lines[i], std::round(px), std::round(py));
      // CurrentX advances by the line's width, so the next Print continues where this one ended.
      currentX_ += unitsFromPixelsX(width);
    }
    // A raster is flushed so cairo's drawing is in the image bytes before drawn() copies them.
    if (vector_) cairo_restore(cr);
    else cairo_surface_flush(surface.get());
  }
  // Without endLine, a following Print continues on the same line.
  if (endLine) {
    currentX_ = 0;
    currentY_ += unitsFromPixelsY(lineHeight);
  }
  drawn();
}

void DrawSurface::PrintTab(int column) {
  // Columns count from 1, in units of the font's character width; column 5 at 7 pixels a character
  // is 28 pixels. A column below 1 counts as 1.
  const double target = unitsFromPixelsX((std::max(1, column) - 1) * fontCharWidth(font_));
  // Past the column already, the text moves down a line; the tolerance keeps rounding from forcing
  // a new line.
  if (currentX_ > target + 1e-9) currentY_ += unitsFromPixelsY(fontLineHeight(font_));
  currentX_ = target;
}

double DrawSurface::TextWidth(std::u16string_view text) const {
  return unitsFromPixelsX(measureText(font_, text).width);
}

double DrawSurface::TextHeight(std::u16string_view text) const {
  return unitsFromPixelsY(measureText(font_, text).height);
}

void DrawSurface::Cls() {
  materialize();
  // With AutoRedraw the persistent layer is reset to the background. Without it, the screen
  // returns to the persistent layer, keeping what was drawn while AutoRedraw was on.
  if (autoRedraw_ && !vector_) persistent_ = background(persistent_.width, persistent_.height);
  screen_ = persistent_;
  // CurrentX and CurrentY return to the top left.
  currentX_ = 0;
  currentY_ = 0;
}

// The screen is restored from the persistent layer. The result is true when AutoRedraw is off.
bool DrawSurface::repaint() {
  materialize();
  screen_ = persistent_;
  return !autoRedraw_;
}

}  // namespace svx
