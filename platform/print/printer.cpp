/*
 * Implements the scriptable Printer object: page-setup properties are checked against the
 * destination's capabilities, and drawing goes into a PDF that cairo builds in memory, handed to
 * the destinations' submit on EndDoc. paper_ holds the upright sheet, and layOut derives layout_
 * (turned for landscape) and sizes the drawing surface to the printable area in pixels. The first
 * page() call opens a Document with the layout of that moment. From then until EndDoc or KillDoc,
 * setters that reach changing() raise rather than alter the open job. info() builds once the
 * dispatch table that maps property and method names to these members.
 */
#include "platform/print/printer.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <string>

#include "platform/automation/coerce.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/units.h"
#include "platform/system/app.h"

namespace svx {

namespace {

// Twenty twips to the point; for example a width of 12240 twips becomes 612 points for cairo's
// page size.
constexpr double kPointsPerTwip = 1.0 / 20;
// One context unit becomes one pixel at PixelsPerInch, the same pixel twipsToPixels converts to,
// so the surface's pixel coordinates land on the PDF page.
constexpr double kPointsPerPixel = 72.0 / PixelsPerInch;

// The platform's paper sizes, upright, in millimetres.
struct PaperNumber {
  // The value paperSize returns and setPaperSize accepts; a sheet matching none of the entries
  // reports kUserPaper instead.
  int16_t number;
  double width, height;
};
// Sizes are compared in twips after multiplying by kTwipsPerMm, and paperSize returns the first
// entry within a millimetre, so the order of entries decides between near-equal sizes.
constexpr PaperNumber kPapers[] = {
    {1, 215.9, 279.4},  {3, 279.4, 431.8},  {5, 215.9, 355.6}, {6, 139.7, 215.9},  {7, 184.15, 266.7},
    {8, 297, 420},      {9, 210, 297},      {11, 148, 210},    {12, 257, 364},     {13, 182, 257},
    {14, 215.9, 330.2}, {15, 215, 275},     {16, 254, 355.6},  {19, 98.4, 225.4},  {20, 104.8, 241.3},
    {21, 114.3, 263.5}, {22, 120.65, 279.4}, {23, 127, 292.1}, {27, 110, 220},     {28, 162, 229},
    {29, 324, 458},     {30, 229, 324},     {31, 114, 162},    {33, 250, 353},     {34, 176, 250},
    {37, 98.425, 190.5}, {66, 420, 594},
};

// 1440 twips per inch over 25.4 mm, about 56.69; for example 210 mm is about 11905.5 twips.
constexpr double kTwipsPerMm = 1440 / 25.4;
// Sizes within a millimetre are one size.
constexpr double kSameSize = kTwipsPerMm;

// Each dimension is compared on its own and nothing is swapped, so a sheet and the same sheet
// turned are different sizes; 11906 against 11905.5 twips is the same size.
bool sameSize(double w1, double h1, double w2, double h2) {
  return std::abs(w1 - w2) <= kSameSize && std::abs(h1 - h2) <= kSameSize;
}

// The platform's trays by the scheduler's media-source keywords.
int16_t binOfSource(std::string_view source) {
  // Several keywords share one number, so binsOf gives the number only to the first of them a
  // destination lists.
  static constexpr std::pair<std::string_view, int16_t> kBins[] = {
      {"auto", 7},          {"main", 1},   {"top", 1},      {"tray-1", 1},         {"bottom", 2},
      {"tray-2", 2},        {"alternate", 2}, {"middle", 3}, {"tray-3", 3},        {"manual", 4},
      {"by-pass-tray", 4},  {"envelope", 5}, {"large-capacity", 11}, {"disc", 14},
  };
  // An exact, case-sensitive match on the keyword.
  for (const auto& [name, bin] : kBins)
    if (name == source) return bin;
  // Zero means the keyword has no platform number; binsOf then numbers it from 256.
  return 0;
}

// The extent less both margins, in whole pixels, never below 1, so margins that fill or overrun
// the sheet still leave a surface of one pixel.
int printablePixels(double extent, double before, double after) {
  return std::max(1, static_cast<int>(std::lround(twipsToPixels(extent - before - after))));
}

// Blanks each page's transparency group out of a PDF that cairo wrote, the
// bytes keeping their places (the cross-reference table stays true). The
// pages draw nothing that needs one, but the scheduler's filters turn a
// page into a form, and a form with a transparency group into a bitmap for
// a PostScript printer: its text would no longer be text.
void withoutPageGroups(std::string& pdf) {
  // The space after /Page keeps /Pages objects from matching.
  static constexpr std::string_view kPage = "<< /Type /Page ", kGroup = "/Group <<";
  // Each search starts one byte past the last match so it moves on to the next page object.
  for (size_t at = pdf.find(kPage); at != std::string::npos; at = pdf.find(kPage, at + 1)) {
    const size_t end = pdf.find("endobj", at);
    const size_t group = pdf.find(kGroup, at);
    // A group found past this object's endobj belongs to a later object, so this page has none.
    if (group == std::string::npos || group > end) continue;
    // The first ">>" after the opening ends the group; this holds while the group dictionary has
    // no dictionary nested in it.
    const size_t close = pdf.find(">>", group + kGroup.size());
    if (close == std::string::npos || close > end) continue;
    // Every byte of "/Group << ... >>" turns to a space, newlines kept, so the file's length and
    // every object's offset stay the same and the page dictionary still parses.
    for (size_t i = group; i < close + 2; ++i)
      if (pdf[i] != '\n') pdf[i] = ' ';
  }
}

// cairo's write callback: the closure is the Document's bytes, and each chunk is appended as it
// comes; it always reports success.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// A PDF being written into memory; the context's units are the surface's
// pixels, its origin the printable area's top-left corner.
struct Printer::Document {
  // The PDF as cairo streams it; it is complete only after finish.
  std::string bytes;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;

  // The page is sized in points from the paper's twips; drawing units and origin are set after, so
  // the surface's pixel coordinates start at the printable corner.
  explicit Document(const PaperSize& paper) {
    surface = cairo_pdf_surface_create_for_stream(appendTo, &bytes, paper.width * kPointsPerTwip,
                                                  paper.height * kPointsPerTwip);
    cr = cairo_create(surface);
    // cairo_create on a failed surface gives a context in error, so this one check covers both
    // objects.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      // A constructor that raises never runs the destructor, so the cairo objects are freed here
      // first.
      release();
      raise(err::PrinterError);
    }
    // Scaling comes before translating, so the translation below is given in pixels.
    cairo_scale(cr, kPointsPerPixel, kPointsPerPixel);
    cairo_translate(cr, twipsToPixels(paper.left), twipsToPixels(paper.top));
    cairo_rectangle(cr, 0, 0, twipsToPixels(paper.width - paper.left - paper.right),
                    twipsToPixels(paper.height - paper.top - paper.bottom));
    // The clip keeps drawing out of the margins.
    cairo_clip(cr);
  }
  // A copy would destroy the same cairo objects twice.
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document() { release(); }

  // Writes the last page and the document's trailer into `bytes`.
  void finish() {
    // The context is destroyed first; cairo_surface_finish then writes the last page and trailer
    // through appendTo.
    cairo_destroy(cr);
    cr = nullptr;
    cairo_surface_finish(surface);
    // The status is read before the surface is destroyed, as it cannot be asked afterwards; on
    // failure both objects are already freed and bytes is left as it was.
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    surface = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) raise(err::PrinterError);
    // Page objects are complete only once finish has written them, so the groups are blanked last.
    withoutPageGroups(bytes);
  }

  // Pointers are nulled so that finish followed by the destructor, or a second release, destroys
  // nothing twice.
  void release() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    cr = nullptr;
    surface = nullptr;
  }
};

// Fields after caps_ read caps_, since capabilities has already been moved into it; the 1 by 1
// surface is resized by layOut below, and copies starts at 1 when the destination reports fewer.
Printer::Printer(PrintDestination destination, PrinterCapabilities capabilities,
                 std::shared_ptr<PrintDestinations> destinations)
    : destination_(std::move(destination)),
      caps_(std::move(capabilities)),
      paper_(caps_.paper),
      layout_(caps_.paper),
      landscape_(caps_.landscape),
      side_(caps_.side),
      colorMode_(caps_.colorMode),
      source_(caps_.source),
      destinations_(std::move(destinations)),
      surface_(*this, 1, 1),
      copies_(std::max<int16_t>(1, caps_.copies)) {
  // A driver that names its qualities starts at its own; else the default
  // resolution is the quality.
  const bool named = caps_.qualityResolutions.contains(caps_.quality);
  // With a default resolution and a quality the driver does not name, quality_ becomes that
  // resolution in dpi, for example 600; quality 3 becomes -1 and 5 becomes -4, matching
  // ippQuality; any other quality leaves quality_ as initialised.
  if (caps_.resolution.x > 0 && !named) quality_ = static_cast<int16_t>(caps_.resolution.x);
  else if (caps_.quality == 3) quality_ = -1;
  else if (caps_.quality == 5) quality_ = -4;
  // layOut needs surface_ built, which the initialiser list has done.
  layOut();
  surface_.setFont(Font{u"Arial", 10});
}

// paper_ stays upright; layout_ is what drawing sees, with width and height swapped and the
// margins passed in a turned order when landscape, so 12240 by 15840 upright lays out 15840 wide;
// the surface follows.
void Printer::layOut() {
  const PaperSize& p = paper_;
  layout_ = landscape_ ? PaperSize{p.name, p.height, p.width, p.top, p.right, p.bottom, p.left} : p;
  surface_.resize(printablePixels(layout_.width, layout_.left, layout_.right),
                  printablePixels(layout_.height, layout_.top, layout_.bottom));
}

// Raises only while a document is open; setters call it after their own checks, so an invalid
// value still raises InvalidPropertyValue and setting the present value passes silently.
void Printer::changing(const char16_t* property) const {
  if (doc_)
    raise(kSetWithinDocument, u"'" + BStr(property) +
                                  u"' cannot be set within a document: set it before the first drawing, or after "
                                  u"EndDoc or KillDoc.");
}

void Printer::setOrientation(int16_t value) {
  // Only 1 and 2 are accepted; 2 means landscape.
  if (value != 1 && value != 2) raise(err::InvalidPropertyValue);
  if (value == orientation()) return;
  changing(u"Orientation");
  landscape_ = value == 2;
  layOut();
}

// Compares paper_, which is upright, so turning the page does not change the number.
int16_t Printer::paperSize() const {
  for (const PaperNumber& n : kPapers)
    if (sameSize(paper_.width, paper_.height, n.width * kTwipsPerMm, n.height * kTwipsPerMm)) return n.number;
  return kUserPaper;
}

void Printer::choosePaper(PaperSize paper) {
  // Unchanged paper needs no new layout.
  if (paper == paper_) return;
  paper_ = std::move(paper);
  layOut();
}

void Printer::setPaperSize(int16_t value) {
  if (value == paperSize()) return;
  if (value == kUserPaper) {
    // The present size becomes one of the printer's own.
    if (!caps_.customRange) raise(err::InvalidPropertyValue);
    changing(u"PaperSize");
    // setSize takes an offered paper of this size first, then a custom size inside the range.
    return setSize(paper_.width, paper_.height, true);
  }
  // A number not in kPapers is refused before the destination is consulted.
  const auto n = std::ranges::find_if(kPapers, [&](const PaperNumber& p) { return p.number == value; });
  if (n == std::end(kPapers)) raise(err::InvalidPropertyValue);
  // The destination must offer a paper within a millimetre of that size, and its own PaperSize,
  // with its name and margins, is the one chosen.
  const auto offered = std::ranges::find_if(caps_.papers, [&](const PaperSize& p) {
    return sameSize(p.width, p.height, n->width * kTwipsPerMm, n->height * kTwipsPerMm);
  });
  if (offered == caps_.papers.end()) raise(err::InvalidPropertyValue);
  changing(u"PaperSize");
  choosePaper(*offered);
}

// Three tries in turn: an offered paper of this size, a custom size inside the destination's
// range, then the offered paper that keeps one dimension and is nearest in the other.
void Printer::setSize(double width, double height, bool keepWidth) {
  // Upright: the sheet's width and height as the paper's.
  const auto offered = std::ranges::find_if(
      caps_.papers, [&](const PaperSize& p) { return sameSize(p.width, p.height, width, height); });
  // An offered size wins over a custom one so the job names the destination's own media.
  if (offered != caps_.papers.end()) return choosePaper(*offered);
  const auto& range = caps_.customRange;
  // The range is widened by one twip at each end, so sizes that round just past a limit still fit.
  if (range && width >= range->first.width - 1 && height >= range->first.height - 1 &&
      width <= range->second.width + 1 && height <= range->second.height + 1) {
    char name[64];
    // Both sizes in millimetres to two decimals, each written twice; 8000 by 12000 twips gives
    // "custom_141.11x211.67mm_141.11x211.67mm".
    std::snprintf(name, sizeof name, "custom_%.2fx%.2fmm_%.2fx%.2fmm", width / kTwipsPerMm, height / kTwipsPerMm,
                  width / kTwipsPerMm, height / kTwipsPerMm);
    // Whole twips and no margins.
    return choosePaper(PaperSize{utf16(name), std::round(width), std::round(height), 0, 0, 0, 0});
  }
  // The destination's paper of the size set, the nearest in the other one.
  const PaperSize* nearest = nullptr;
  // The distance in the dimension not being kept.
  auto apart = [&](const PaperSize& p) { return keepWidth ? std::abs(p.height - height) : std::abs(p.width - width); };
  // For example, keeping width 12240 with height 20000 among 12240x15840 and 12240x20160, the
  // distances are 4160 and 160 and the second wins; on a tie the first listed stays.
  for (const PaperSize& p : caps_.papers)
    if (std::abs(keepWidth ? p.width - width : p.height - height) <= kSameSize && (!nearest || apart(p) < apart(*nearest)))
      nearest = &p;
  // No offered paper has the kept dimension.
  if (!nearest) raise(err::InvalidPropertyValue);
  choosePaper(*nearest);
}

void Printer::setWidth(double twips) {
  // The negated test also refuses NaN.
  if (!(twips > 0)) raise(err::InvalidPropertyValue);
  // Compared with layout_, as the width shown is of the turned page, to within half a twip.
  if (std::abs(twips - layout_.width) < 0.5) return;
  changing(u"Width");
  // In landscape the width shown is the sheet's height, so the upright width is the one kept.
  if (landscape_) setSize(paper_.width, twips, false);
  else setSize(twips, paper_.height, true);
}

// Mirrors setWidth: in landscape the height shown is the sheet's width.
void Printer::setHeight(double twips) {
  if (!(twips > 0)) raise(err::InvalidPropertyValue);
  if (std::abs(twips - layout_.height) < 0.5) return;
  changing(u"Height");
  if (landscape_) setSize(twips, paper_.height, true);
  else setSize(paper_.width, twips, false);
}

namespace {

// print-quality of the platform's draft .. high.
int32_t ippQuality(int16_t quality) { return quality >= -2 ? 3 : quality == -3 ? 4 : 5; }

}  // namespace

// Whether the destination lists the print-quality value a platform quality maps to.
bool Printer::namesQuality(int16_t quality) const {
  return std::ranges::find(caps_.qualities, ippQuality(quality)) != caps_.qualities.end();
}

PrintResolution Printer::resolutionOf(int16_t quality) const {
  const auto& all = caps_.resolutions;
  // A positive quality is a resolution in dpi.
  if (quality > 0) {
    // x by x before x by another.
    auto it = std::ranges::find(all, PrintResolution{quality, quality});
    // Else the first with that horizontal dpi, else a square resolution made from the number.
    if (it == all.end()) it = std::ranges::find(all, quality, &PrintResolution::x);
    return it != all.end() ? *it : PrintResolution{quality, quality};
  }
  // A quality the destination names is its own, at the resolution its
  // driver tells; else the lowest resolution is draft, the highest high.
  if (namesQuality(quality)) {
    // Monochrome printing takes the driver's grey resolution for the quality when it has one.
    const auto& grey = caps_.greyQualityResolutions;
    if (const auto it = grey.find(ippQuality(quality)); colorMode() == 1 && it != grey.end()) return it->second;
    const auto it = caps_.qualityResolutions.find(ippQuality(quality));
    // A named quality without a resolution of its own prints at the default.
    return it != caps_.qualityResolutions.end() ? it->second : caps_.resolution;
  }
  // No listed resolutions: only the default is known.
  if (all.empty()) return caps_.resolution;
  // Ordered by horizontal dpi; minmax_element gives the first lowest and the last highest.
  const auto [lo, hi] = std::ranges::minmax_element(all, {}, &PrintResolution::x);
  // With 300, 600 and 1200 listed and a default of 600, -1 and -2 give 300, -4 gives 1200 and -3
  // gives 600, or 300 with no default.
  if (quality >= -2) return *lo;
  if (quality == -4) return *hi;
  return caps_.resolution.x > 0 ? caps_.resolution : *lo;
}

PrintResolution Printer::resolution() const { return resolutionOf(quality_); }

void Printer::setPrintQuality(int16_t value) {
  // Same value: nothing to check or change.
  if (value == quality_) return;
  int16_t next = value;
  if (value > 0) {
    // A resolution must be one the destination lists by horizontal dpi.
    if (std::ranges::find(caps_.resolutions, value, &PrintResolution::x) == caps_.resolutions.end())
      raise(err::InvalidPropertyValue);
  } else if (value < -4 || value == 0) {
    raise(err::InvalidPropertyValue);
  } else if (!namesQuality(value)) {
    // A quality the queue has no choice for is the resolution it prints at.
    if (caps_.resolutions.empty()) raise(err::InvalidPropertyValue);
    // For example, with no named qualities and 300 and 600 listed, -4 is stored as 600.
    next = static_cast<int16_t>(resolutionOf(value).x);
    // The resolution may already be what quality_ holds.
    if (next == quality_) return;
  }
  changing(u"PrintQuality");
  quality_ = next;
}

// 1440 twips per inch over dpi, so 600 dpi gives 2.4; an unknown resolution falls back to the
// screen's TwipsPerPixel.
double Printer::twipsPerPixelX() const {
  const PrintResolution r = resolution();
  return r.x > 0 ? 1440.0 / r.x : TwipsPerPixel;
}

double Printer::twipsPerPixelY() const {
  const PrintResolution r = resolution();
  return r.y > 0 ? 1440.0 / r.y : TwipsPerPixel;
}

namespace {

// Duplex numbers and the scheduler's sides keywords.
constexpr std::pair<int16_t, std::string_view> kSides[] = {
    {1, "one-sided"}, {2, "two-sided-long-edge"}, {3, "two-sided-short-edge"}};
// ColorMode numbers and the scheduler's print-color-mode keywords.
constexpr std::pair<int16_t, std::string_view> kColours[] = {{1, "monochrome"}, {2, "color"}};

template <size_t N>
std::string keywordOf(const std::pair<int16_t, std::string_view> (&table)[N], int16_t value) {
  // A number not in the table raises InvalidPropertyValue.
  for (const auto& [n, k] : table)
    if (n == value) return std::string(k);
  raise(err::InvalidPropertyValue);
}

bool offers(const std::vector<std::string>& list, const std::string& keyword) {
  return std::ranges::find(list, keyword) != list.end();
}

}  // namespace

// No side chosen, or one not in kSides, reads as 1.
int16_t Printer::duplex() const {
  for (const auto& [n, k] : kSides)
    if (k == side_) return n;
  return 1;
}

void Printer::setDuplex(int16_t value) {
  // The keyword is looked up first, so a number outside 1 to 3 raises even before the no-op test.
  const std::string keyword = keywordOf(kSides, value);
  if (value == duplex()) return;
  if (!offers(caps_.sides, keyword)) raise(err::InvalidPropertyValue);
  changing(u"Duplex");
  side_ = keyword;
}

int16_t Printer::colorMode() const {
  if (colorMode_ == "monochrome") return 1;
  // Nothing chosen reads as colour when the destination offers colour, else monochrome; any
  // keyword other than monochrome reads as 2.
  if (colorMode_.empty()) return offers(caps_.colorModes, "color") ? 2 : 1;
  return 2;
}

void Printer::setColorMode(int16_t value) {
  const std::string keyword = keywordOf(kColours, value);
  if (value == colorMode()) return;
  if (!offers(caps_.colorModes, keyword)) raise(err::InvalidPropertyValue);
  changing(u"ColorMode");
  colorMode_ = keyword;
}

namespace {

// The bin number of each of the destination's sources: the platform's own
// number for a source that has one (the first source of that number), else
// 256 onwards, in the destination's order.
std::vector<int16_t> binsOf(const std::vector<std::string>& sources) {
  // For example, sources auto, tray-1, main and x give 7, 1, 258 and 259: main's 1 is taken and x
  // has none, and numbers from 256 follow the index, so they can skip.
  std::vector<int16_t> bins;
  for (size_t i = 0; i < sources.size(); ++i) {
    const int16_t own = binOfSource(sources[i]);
    const bool taken = own != 0 && std::ranges::find(bins, own) != bins.end();
    bins.push_back(own != 0 && !taken ? own : static_cast<int16_t>(256 + i));
  }
  return bins;
}

}  // namespace

// bins runs parallel to caps_.sources, so an index in one is the same source in the other.
int16_t Printer::paperBin() const {
  const std::vector<int16_t> bins = binsOf(caps_.sources);
  for (size_t i = 0; i < bins.size(); ++i)
    if (caps_.sources[i] == source_) return bins[i];
  // No source chosen gives the first source's number; a chosen source the destination does not
  // list, or no sources at all, gives 7.
  return source_.empty() && !caps_.sources.empty() ? bins.front() : 7;  // DMBIN_AUTO
}

void Printer::setPaperBin(int16_t value) {
  if (value == paperBin()) return;
  const std::vector<int16_t> bins = binsOf(caps_.sources);
  // Only numbers binsOf gives for this destination are accepted.
  const auto it = std::ranges::find(bins, value);
  if (it == bins.end()) raise(err::InvalidPropertyValue);
  changing(u"PaperBin");
  // The keyword is stored, not the number, because jobOptions sends media-source.
  source_ = caps_.sources[static_cast<size_t>(it - bins.begin())];
}

std::vector<std::pair<std::string, std::string>> Printer::jobOptions() const {
  std::vector<std::pair<std::string, std::string>> out;
  // The IPP orientation-requested values: 3 portrait, 4 landscape.
  out.emplace_back("orientation-requested", landscape_ ? "4" : "3");
  // Sides and colour mode are sent only when the destination lists some and one has been chosen.
  if (!caps_.sides.empty() && !side_.empty()) out.emplace_back("sides", side_);
  if (!caps_.colorModes.empty() && !colorMode_.empty()) out.emplace_back("print-color-mode", colorMode_);
  if (!source_.empty()) out.emplace_back("media-source", source_);
  // A positive quality_ is a resolution and goes as printer-resolution instead.
  if (quality_ < 0 && namesQuality(quality_)) out.emplace_back("print-quality", std::to_string(ippQuality(quality_)));
  if (!caps_.resolutions.empty())
    if (const PrintResolution r = resolution(); r.x > 0)
      out.emplace_back("printer-resolution",
                       r.x == r.y ? std::to_string(r.x) + "dpi" : std::to_string(r.x) + "x" + std::to_string(r.y) + "dpi");
  return out;
}

Printer::~Printer() = default;

void Printer::terminate() {
  // Submits any open document, its errors ignored; doc_ is cleared whatever EndDoc did.
  ignoreErrors([&] { EndDoc(); });
  doc_.reset();
}

void Printer::setCopies(int16_t copies) {
  // Not guarded by changing(): EndDoc reads copies_, so the value at that moment counts.
  if (copies < 1) raise(err::InvalidPropertyValue);
  copies_ = copies;
}

cairo_t* Printer::page() {
  // The first drawing opens the document with the layout of that moment; changing() keeps it fixed
  // until the document ends.
  if (!doc_) doc_ = std::make_unique<Document>(layout_);
  return doc_->cr;
}

void Printer::newPage() {
  // page() first, so NewPage before any drawing opens a document and emits a blank page;
  // cairo_show_page ends the page and starts the next.
  cairo_show_page(page());
  ++pageNumber_;
}

void Printer::resetPosition() {
  surface_.setCurrentX(0);
  surface_.setCurrentY(0);
}

void Printer::NewPage() {
  newPage();
  resetPosition();
}

void Printer::EndDoc() {
  // No document: nothing is submitted.
  if (!doc_) return;
  // doc_ is emptied first, so setters work again even if finish or submit raises.
  std::unique_ptr<Document> doc = std::move(doc_);
  pageNumber_ = 1;
  resetPosition();
  doc->finish();
  PrintJob job;
  job.destination = destination_.name;
  // An empty application title gives "Document".
  job.title = app().title().empty() ? BStr(u"Document") : app().title();
  job.pdf = std::move(doc->bytes);
  job.copies = copies_;
  // media is the upright sheet's name; the turn travels in the options.
  job.media = paper_.name;
  job.options = jobOptions();
  destinations_->submit(job);
}

void Printer::KillDoc() {
  // The Document's destructor frees its cairo objects; no job is sent.
  doc_.reset();
  pageNumber_ = 1;
  resetPosition();
}

Variant Printer::invoke(int32_t dispid, InvokeKind kind, std::span<Variant> args) {
  // kTrackDefaultDispid is routed to the dispid the table gives TrackDefault.
  if (dispid == kTrackDefaultDispid) dispid = info().dispidOf(u"TrackDefault");
  return Object::invoke(dispid, kind, args);
}

namespace {

// Valid only for the Printer objects that info()'s members are registered on.
Printer& self(Object& o) { return static_cast<Printer&>(o); }
DrawSurface& surf(Object& o) { return self(o).surface(); }

// A read-only property.
void getter(ClassInfo& c, BStr name, Variant (*get)(Printer&)) {
  // Registered as a property read with no arguments.
  c.member(std::move(name), InvokeKind::PropertyGet, {}, [get](Object& o, const Args&) { return get(self(o)); });
}

// A read-write property.
void property(ClassInfo& c, BStr name, Variant (*get)(Printer&), void (*let)(Printer&, const Variant&)) {
  // The name is copied for the getter, then moved into the put member of the same name.
  getter(c, name, get);
  c.member(std::move(name), InvokeKind::PropertyPut, {in(u"value")}, [let](Object& o, const Args& a) {
    let(self(o), a[0]);
    return Variant();
  });
}

std::optional<double> optR8(const Variant& v) {
  // A missing argument becomes nullopt so the surface uses its own default.
  if (v.isMissing()) return std::nullopt;
  return toR8(v);
}

std::optional<OleColor> optColour(const Variant& v) {
  if (v.isMissing()) return std::nullopt;
  return static_cast<OleColor>(toI4(v));
}

// The whole font is copied, changed and set again, so setFont sees each change.
void setFontWith(Printer& p, void (*change)(Font&, const Variant&), const Variant& v) {
  Font f = p.surface().font();
  change(f, v);
  p.surface().setFont(std::move(f));
}

}  // namespace

const ClassInfo& Printer::info() {
  // A function-local static: built on the first call, then shared.
  static const ClassInfo ci = [] {
    ClassInfo c(u"Printer");
    property(
        c, u"TrackDefault", [](Printer& p) { return Variant(p.trackDefault()); },
        [](Printer& p, const Variant& v) { p.setTrackDefault(toBool(v)); });
    getter(c, u"DeviceName", [](Printer& p) { return Variant(p.deviceName()); });
    getter(c, u"DriverName", [](Printer&) { return Variant(BStr(u"CUPS")); });
    // Port reports the device name, as DeviceName does.
    getter(c, u"Port", [](Printer& p) { return Variant(p.deviceName()); });
    getter(c, u"PaperName", [](Printer& p) { return Variant(p.paper().name); });
    // Width and Height are whole twips.
    property(
        c, u"Width", [](Printer& p) { return Variant(static_cast<int32_t>(std::lround(p.paper().width))); },
        [](Printer& p, const Variant& v) { p.setWidth(toR8(v)); });
    property(
        c, u"Height", [](Printer& p) { return Variant(static_cast<int32_t>(std::lround(p.paper().height))); },
        [](Printer& p, const Variant& v) { p.setHeight(toR8(v)); });
    getter(c, u"TwipsPerPixelX", [](Printer& p) { return Variant(static_cast<float>(p.twipsPerPixelX())); });
    getter(c, u"TwipsPerPixelY", [](Printer& p) { return Variant(static_cast<float>(p.twipsPerPixelY())); });
    property(
        c, u"Orientation", [](Printer& p) { return Variant::i2(p.orientation()); },
        [](Printer& p, const Variant& v) { p.setOrientation(toI2(v)); });
    property(
        c, u"PaperSize", [](Printer& p) { return Variant::i2(p.paperSize()); },
        [](Printer& p, const Variant& v) { p.setPaperSize(toI2(v)); });
    property(
        c, u"PrintQuality", [](Printer& p) { return Variant::i2(p.printQuality()); },
        [](Printer& p, const Variant& v) { p.setPrintQuality(toI2(v)); });
    property(
        c, u"Duplex", [](Printer& p) { return Variant::i2(p.duplex()); },
        [](Printer& p, const Variant& v) { p.setDuplex(toI2(v)); });
    property(
        c, u"ColorMode", [](Printer& p) { return Variant::i2(p.colorMode()); },
        [](Printer& p, const Variant& v) { p.setColorMode(toI2(v)); });
    property(
        c, u"PaperBin", [](Printer& p) { return Variant::i2(p.paperBin()); },
        [](Printer& p, const Variant& v) { p.setPaperBin(toI2(v)); });
    getter(c, u"Page", [](Printer& p) { return Variant::i2(static_cast<int16_t>(p.pageNumber())); });
    property(
        c, u"Copies", [](Printer& p) { return Variant::i2(p.copies()); },
        [](Printer& p, const Variant& v) { p.setCopies(toI2(v)); });
    // ScaleMode and the properties after it pass straight to the surface, in its scale.
    property(
        c, u"ScaleMode", [](Printer& p) { return Variant::i2(p.surface().scaleMode()); },
        [](Printer& p, const Variant& v) { p.surface().setScaleMode(toI2(v)); });
    getter(c, u"ScaleWidth", [](Printer& p) { return Variant(static_cast<float>(p.surface().scaleWidth())); });
    getter(c, u"ScaleHeight", [](Printer& p) { return Variant(static_cast<float>(p.surface().scaleHeight())); });
    property(
        c, u"CurrentX", [](Printer& p) { return Variant(static_cast<float>(p.surface().currentX())); },
        [](Printer& p, const Variant& v) { p.surface().setCurrentX(toR4(v)); });
    property(
        c, u"CurrentY", [](Printer& p) { return Variant(static_cast<float>(p.surface().currentY())); },
        [](Printer& p, const Variant& v) { p.surface().setCurrentY(toR4(v)); });
    property(
        c, u"ForeColor", [](Printer& p) { return Variant(static_cast<int32_t>(p.surface().foreColor())); },
        [](Printer& p, const Variant& v) { p.surface().setForeColor(static_cast<OleColor>(toI4(v))); });
    property(
        c, u"FillColor", [](Printer& p) { return Variant(static_cast<int32_t>(p.surface().fillColor())); },
        [](Printer& p, const Variant& v) { p.surface().setFillColor(static_cast<OleColor>(toI4(v))); });
    property(
        c, u"FillStyle", [](Printer& p) { return Variant::i2(p.surface().fillStyle()); },
        [](Printer& p, const Variant& v) { p.surface().setFillStyle(toI2(v)); });
    property(
        c, u"DrawWidth", [](Printer& p) { return Variant::i2(p.surface().drawWidth()); },
        [](Printer& p, const Variant& v) { p.surface().setDrawWidth(toI2(v)); });
    property(
        c, u"DrawStyle", [](Printer& p) { return Variant::i2(p.surface().drawStyle()); },
        [](Printer& p, const Variant& v) { p.surface().setDrawStyle(toI2(v)); });
    property(
        c, u"DrawMode", [](Printer& p) { return Variant::i2(p.surface().drawMode()); },
        [](Printer& p, const Variant& v) { p.surface().setDrawMode(toI2(v)); });
    property(
        c, u"FontTransparent", [](Printer& p) { return Variant(p.surface().fontTransparent()); },
        [](Printer& p, const Variant& v) { p.surface().setFontTransparent(toBool(v)); });
    property(
        c, u"FontName", [](Printer& p) { return Variant(p.surface().font().name); },
        [](Printer& p, const Variant& v) { setFontWith(p, [](Font& f, const Variant& x) { f.name = toBStr(x); }, v); });
    property(
        c, u"FontSize", [](Printer& p) { return Variant(static_cast<float>(p.surface().font().size)); },
        [](Printer& p, const Variant& v) { setFontWith(p, [](Font& f, const Variant& x) { f.size = toR4(x); }, v); });
    property(
        c, u"FontBold", [](Printer& p) { return Variant(p.surface().font().bold); },
        [](Printer& p, const Variant& v) { setFontWith(p, [](Font& f, const Variant& x) { f.bold = toBool(x); }, v); });
    property(
        c, u"FontItalic", [](Printer& p) { return Variant(p.surface().font().italic); },
        [](Printer& p, const Variant& v) {
          setFontWith(p, [](Font& f, const Variant& x) { f.italic = toBool(x); }, v);
        });
    property(
        c, u"FontUnderline", [](Printer& p) { return Variant(p.surface().font().underline); },
        [](Printer& p, const Variant& v) {
          setFontWith(p, [](Font& f, const Variant& x) { f.underline = toBool(x); }, v);
        });
    property(
        c, u"FontStrikethru", [](Printer& p) { return Variant(p.surface().font().strikethrough); },
        [](Printer& p, const Variant& v) {
          setFontWith(p, [](Font& f, const Variant& x) { f.strikethrough = toBool(x); }, v);
        });

    // Drawing and text, in the surface's scale.
    c.member(u"Print", InvokeKind::Method, {inOpt(u"text")}, [](Object& o, const Args& a) {
      // A missing argument prints an empty string.
      surf(o).Print(a[0].isMissing() ? BStr() : toBStr(a[0]), true);
      return Variant();
    });
    c.member(u"Circle", InvokeKind::Method,
             {in(u"x"), in(u"y"), in(u"radius"), inOpt(u"color"), inOpt(u"start"), inOpt(u"end"), inOpt(u"aspect")},
             [](Object& o, const Args& a) {
               // Missing optional arguments reach the surface as nullopt.
               surf(o).Circle(toR8(a[0]), toR8(a[1]), toR8(a[2]), optColour(a[3]), optR8(a[4]), optR8(a[5]),
                              optR8(a[6]));
               return Variant();
             });
    // Flags "B" draw a box, "BF" a filled box.
    c.member(u"Line", InvokeKind::Method,
             {in(u"x1"), in(u"y1"), in(u"x2"), in(u"y2"), inOpt(u"color"), inOpt(u"flags")},
             [](Object& o, const Args& a) {
               LineShape shape = LineShape::Line;
               // Missing or empty flags draw a plain line; any other string raises
               // InvalidProcedureCall.
               if (!a[5].isMissing()) {
                 const BStr flags = toBStr(a[5]);
                 if (sameName(flags, u"B")) shape = LineShape::Box;
                 else if (sameName(flags, u"BF")) shape = LineShape::FilledBox;
                 else if (!flags.empty()) raise(err::InvalidProcedureCall);
               }
               surf(o).Line(toR8(a[0]), toR8(a[1]), toR8(a[2]), toR8(a[3]), optColour(a[4]), shape);
               return Variant();
             });
    c.member(u"PSet", InvokeKind::Method, {in(u"x"), in(u"y"), inOpt(u"color")}, [](Object& o, const Args& a) {
      surf(o).PSet(toR8(a[0]), toR8(a[1]), optColour(a[2]));
      return Variant();
    });
    // The picture is the bytes of an image file (a Byte array).
    c.member(u"PaintPicture", InvokeKind::Method,
             {in(u"picture"), in(u"x1"), in(u"y1"), inOpt(u"width1"), inOpt(u"height1"), inOpt(u"x2"), inOpt(u"y2"),
              inOpt(u"width2"), inOpt(u"height2"), inOpt(u"opcode")},
             [](Object& o, const Args& a) {
               // Anything but a Byte array raises TypeMismatch.
               const SafeArray* bytes = a[0].isArray() ? a[0].deref().asArray() : nullptr;
               if (!bytes || bytes->elementType() != VT_UI1) raise(err::TypeMismatch);
               const Picture picture = Picture::fromFileBytes(bytes->byteData());
               std::optional<int32_t> opcode;
               // A missing opcode stays nullopt for the surface.
               if (!a[9].isMissing()) opcode = toI4(a[9]);
               surf(o).PaintPicture(picture, toR8(a[1]), toR8(a[2]), optR8(a[3]), optR8(a[4]), optR8(a[5]),
                                    optR8(a[6]), optR8(a[7]), optR8(a[8]), opcode);
               return Variant();
             });
    c.member(u"TextWidth", InvokeKind::Method, {in(u"text")}, [](Object& o, const Args& a) {
      // TextWidth and TextHeight are measured in the surface's scale.
      return Variant(static_cast<float>(surf(o).TextWidth(toBStr(a[0]))));
    });
    c.member(u"TextHeight", InvokeKind::Method, {in(u"text")}, [](Object& o, const Args& a) {
      return Variant(static_cast<float>(surf(o).TextHeight(toBStr(a[0]))));
    });
    c.member(u"NewPage", InvokeKind::Method, {}, [](Object& o, const Args&) {
      // Also moves the position back to the page's top-left corner.
      self(o).NewPage();
      return Variant();
    });
    c.member(u"EndDoc", InvokeKind::Method, {}, [](Object& o, const Args&) {
      self(o).EndDoc();
      return Variant();
    });
    c.member(u"KillDoc", InvokeKind::Method, {}, [](Object& o, const Args&) {
      self(o).KillDoc();
      return Variant();
    });
    // The table is returned by value into the static, built once.
    return c;
  }();
  return ci;
}

}  // namespace svx
