/*
 * Input and property changes on a text box are turned into edits of the TextEdit held in p_, which
 * keeps the text, the selection and undo. Keys, typed characters, menu commands and pointer
 * presses all reach that editor through rules(), then pass through edited(), which scrolls the
 * caret into sight and raises Change when the text changed. Layout, hit testing and scrolling all
 * work on shownText(), the password-masked text, with twips converted to pixels. The scroll state
 * in topLine_ and scrollLeft_ is kept within the bars' ranges by shownScroll(); a single line
 * recomputes scrollLeft_ during render. A drag past an edge starts a repeat timer that keeps
 * extending the selection until release or cancel.
 */
#include "platform/forms/text_box.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <tuple>

#include "platform/graphics/font.h"
#include "platform/graphics/form_render.h"
#include "platform/graphics/units.h"

namespace svx {

// s must be a TextBox; every property, the TextEdit included, comes across with p_.
void TextBox::copyFrom(const Control& s) {
  Control::copyFrom(s);
  p_ = static_cast<const TextBox&>(s).p_;
}

// Equal text returns early, so no Change fires; otherwise TextEdit::setText drops the undo state
// and clamps the selection.
void TextBox::setText(BStr t) {
  if (t == p_.edit.text()) return;
  p_.edit.setText(std::move(t));
  fire(ControlEvent::Change);
}

// Only an empty value (no mask) or a single character is accepted; shownText uses its first
// character.
void TextBox::setPasswordChar(BStr v) {
  if (v.size() > 1) raise(err::InvalidPropertyValue);
  p_.passwordChar = std::move(v);
}

// Change fires only when the replaced slice differs from v: with "xaby", selection 1 to 3 and v
// "ab", the text stays the same and the caret moves to 3, but Change is not raised.
void TextBox::setSelText(BStr v) {
  p_.edit.forgetUndo();
  p_.edit.clampSelection();
  // The selection was clamped on the line above, so this substr stays in range.
  const bool changes = BStrView(p_.edit.text()).substr(static_cast<std::size_t>(p_.edit.selStart()),
                                                      static_cast<std::size_t>(p_.edit.selLength())) != v;
  p_.edit.replaceSelection(v);
  if (changes) fire(ControlEvent::Change);
}

// Locked becomes the read-only rule and a non-empty PasswordChar the secret rule; MultiLine and
// MaxLength pass through unchanged.
EditRules TextBox::rules() const {
  return {p_.locked, !p_.passwordChar.empty(), p_.multiLine, p_.maxLength};
}

// The caret is scrolled into view even without a change, because moves alone also need it.
void TextBox::edited(bool changed) {
  caretIntoView();
  if (changed) fire(ControlEvent::Change);
}

// A single-line box passes an empty LineMoves, so TextEdit refuses vertical moves and sends Home
// and End to the text's ends.
void TextBox::pressKey(int16_t keyCode, int16_t shift) {
  const EditKey key = editKeyOf(keyCode, shift);
  if (key.command == EditCommand::None) return;
  LineMoves lines;
  const bool page = key.command == EditCommand::PageUp || key.command == EditCommand::PageDown;
  if (p_.multiLine) {
    // Home, End, the vertical arrows and the page keys follow the lines as
    // they are drawn; a page is the lines the box shows.
    lines = [this, page](int32_t index, EditCommand move) {
      const LineMove m = move == EditCommand::LineStart                       ? LineMove::Start
                         : move == EditCommand::LineEnd                       ? LineMove::End
                         : move == EditCommand::LineUp || move == EditCommand::PageUp ? LineMove::Up
                                                                              : LineMove::Down;
      // The page keys move by the count of visible lines; every other key moves by one line.
      return textLineMove(shownText(), font(), textWidth(), index, m, page ? visibleLines() : 1);
    };
    if (page) {
      // The view goes a page too, the caret staying where it was in it.
      const int lineCount = textLineCount(shownText(), font(), textWidth());
      const int step = key.command == EditCommand::PageUp ? -visibleLines() : visibleLines();
      topLine_ = std::clamp(shownScroll().first + step, 0, std::max(0, lineCount - visibleLines()));
    }
  }
  edited(p_.edit.apply(key, rules(), lines));
}

// canEdit enables menu items; editCommand checks it again, so a disabled command does nothing.
bool TextBox::canEdit(EditCommand c) const { return p_.edit.canDo(c, rules()); }

void TextBox::editCommand(EditCommand c) {
  if (!canEdit(c)) return;
  edited(p_.edit.apply({c, false}, rules()));
}

void TextBox::typeChar(int16_t ascii) { edited(p_.edit.type(ascii, rules())); }

BStr TextBox::shownText() const {
  // The mask has one character per UTF-16 unit, so indexes into the shown and real text match; a
  // surrogate pair shows as two masks.
  return p_.passwordChar.empty() ? p_.edit.text() : BStr(p_.edit.text().size(), p_.passwordChar[0]);
}

// The box's pixel width less the text margin on both sides.
double TextBox::fieldWidth() const { return twipsToRoundedPixels(width_) - 2.0 * RenderTextLeft; }

TextBoxLayout TextBox::layout() const {
  return textBoxScroll(shownText(), font(), twipsToRoundedPixels(width_), twipsToRoundedPixels(height_),
                       shownScrollBars(), topLine_, scrollLeft_);
}

double TextBox::textWidth() const {
  if (!p_.multiLine) return -1;
  // With no bars the lines wrap at the box width less the margins; with bars the layout decides,
  // and a horizontal bar stops wrapping.
  if (shownScrollBars() == 0) return twipsToRoundedPixels(width_) - 2.0 * RenderTextLeft;
  const TextBoxLayout l = textBoxLayout(twipsToRoundedPixels(width_), twipsToRoundedPixels(height_), shownScrollBars());
  return l.wraps() ? l.textWidth : -1;
}

std::pair<int32_t, int32_t> TextBox::shownScroll() const {
  // The single line's scroll is derived from the caret on each call, starting from the last
  // scrollLeft_.
  if (!p_.multiLine) return {0, fieldScroll(shownText(), font(), fieldWidth(), p_.edit.caret, scrollLeft_)};
  if (shownScrollBars() == 0) return {topLine_, 0};
  const TextBoxLayout l = layout();
  // With bars the layout clamps the stored values to their ranges, since the text may have grown
  // shorter.
  return {l.vertical ? l.vertical->value : topLine_, l.horizontal ? l.horizontal->value : 0};
}

int32_t TextBox::indexAt(double x, double y) const {
  const auto [top, left] = shownScroll();
  // Pointer twips become pixels relative to the text origin, and the horizontal scroll is added
  // back.
  return textIndexAt(shownText(), font(), textWidth(), top, twipsToPixels(x) - RenderTextLeft + left,
                     twipsToPixels(y) - RenderTextTop);
}

void TextBox::pressAt(double x, double y, int16_t shift) {
  // A press on a scroll bar goes to press_ and places no caret.
  if (press_.pressAt(*this, *this, x, y)) return;
  const int32_t at = indexAt(x, y);
  // Bit 1 of shift extends from the anchor and offers the primary selection; a plain press
  // collapses the selection at the point.
  if ((shift & 1) != 0) {
    p_.edit.select(p_.edit.anchor, at);
    p_.edit.offerSelection(rules());
  } else {
    p_.edit.select(at, at);
  }
}

void TextBox::selectTowards(double x, double y) {
  p_.edit.select(p_.edit.anchor, indexAt(x, y));
  p_.edit.offerSelection(rules());
  // Past an edge the selection goes on into the text beyond it, which
  // scrolls into view.
  if (!p_.multiLine) scrollLeft_ = shownScroll().second;
  caretIntoView();
}

void TextBox::dragTo(double x, double y) {
  // While a bar press is active, drags move the thumb instead of the selection.
  if (press_.active()) return press_.dragTo(x, y);
  selectTowards(x, y);
  dragX_ = x;
  dragY_ = y;
  // The timer starts only once per drag; dragTo keeps updating the stored pointer it reads.
  if (!dragHold_.running())
    dragHold_.start(*this, ScrollPress::kRepeatIntervalMs, ScrollPress::kRepeatIntervalMs, [this] { dragRepeat(); });
}

void TextBox::dragRepeat() {
  // Held still past an edge: a line further (or a few pixels across) each time.
  const TextBoxLayout l = layout();
  const double px = twipsToPixels(dragX_), py = twipsToPixels(dragY_);
  // With a 16-pixel line, a horizontal step is 8 pixels; it is never under 1.
  const double line = fontLineHeight(font()), step = std::max(1.0, line / 2);
  const double top = p_.multiLine ? l.textTop : RenderTextTop;
  const double bottom = p_.multiLine ? l.textTop + l.textHeight : top + line;
  const double left = p_.multiLine ? l.textLeft : RenderTextLeft;
  const double right = p_.multiLine ? l.textLeft + l.textWidth : left + fieldWidth();
  // Sideways stepping only happens when lines are not wrapped: a single line, or a multi-line box
  // with a horizontal bar.
  const bool across = !p_.multiLine || textWidth() < 0;
  double x = px, y = py;
  // Above the text the point is set half a line above the top, so the selection reaches the line
  // before it, which caretIntoView scrolls into sight.
  if (p_.multiLine && py < top) y = top - line / 2;
  else if (p_.multiLine && py >= bottom) y = bottom + line / 2;
  if (across && px < left) x = left - step;
  else if (across && px >= right) x = right + step;
  if (x == px && y == py) return;  // over the text: the last move placed it
  selectTowards(pixelsToTwips(x), pixelsToTwips(y));
}

void TextBox::releaseAt(double, double) {
  // Stopping the timer ends the repeated drag selection.
  dragHold_.stop();
  press_.release();
}

void TextBox::cancelPress() {
  dragHold_.stop();
  press_.cancel();
}
bool TextBox::nonClientAt(double x, double y) const {
  // Only a multi-line box with bars has non-client areas.
  return shownScrollBars() != 0 && ScrollPress::onBar(*this, x, y);
}

std::optional<ScrollBarBox> TextBox::scrollBarBox(Bar bar) const {
  if (shownScrollBars() == 0) return std::nullopt;
  TextBoxLayout l = layout();
  auto& box = bar == Vertical ? l.vertical : l.horizontal;
  // The bar takes the form's enabled state; a bar the layout lacks comes back empty.
  if (box) box->enabled = enabledOnForm();
  return box;
}

void TextBox::scrollThumbTo(Bar bar, int value) {
  const auto box = scrollBarBox(bar);
  if (!box) return;
  // The thumb value is clamped to the bar's range, then written to topLine_ for the vertical bar
  // or scrollLeft_ for the horizontal one.
  value = std::clamp(value, box->min, box->max);
  (bar == Vertical ? topLine_ : scrollLeft_) = value;
}

void TextBox::scrollStep(Bar bar, ScrollPart part) {
  // A line, or an average character across; a page is what the box shows.
  stepBy(bar, part, bar == Vertical ? 1 : std::max(1, fontLineHeight(font()) / 2));
}

void TextBox::doublePressAt(double x, double y) {
  // A password box ignores double presses.
  if (!p_.passwordChar.empty()) return;
  p_.edit.selectWordAt(indexAt(x, y));
  p_.edit.offerSelection(rules());
}

void TextBox::triplePressAt(double x, double y, int16_t) {
  // A single-line box selects all its text instead of one line.
  if (p_.multiLine) p_.edit.selectLineAt(indexAt(x, y));
  else p_.edit.selectAll();
  p_.edit.offerSelection(rules());
  caretIntoView();
}

// A middle press pastes the primary selection at the point and reports any change like typing
// does.
void TextBox::middlePressAt(double x, double y) { edited(p_.edit.pastePrimaryAt(indexAt(x, y), rules())); }

int TextBox::visibleLines() const {
  const TextBoxLayout l = textBoxLayout(twipsToRoundedPixels(width_), twipsToRoundedPixels(height_), shownScrollBars());
  // At least one line is visible: a 100-pixel text area with 16-pixel lines gives 6.
  return std::max(1, static_cast<int>(l.textHeight) / std::max(1, fontLineHeight(font())));
}

bool TextBox::wheel(int notches) {
  if (!p_.multiLine) return false;
  const int lines = textLineCount(shownText(), font(), textWidth());
  // Each notch scrolls three lines, upwards for positive counts: at topLine_ 2, one notch gives
  // -1, which is clamped to 0.
  topLine_ = std::clamp(topLine_ - 3 * notches, 0, std::max(0, lines - visibleLines()));
  return true;
}

void TextBox::caretIntoView() {
  // A single line scrolls to the caret when it is drawn (render).
  if (!p_.multiLine) return;
  // The stored values are first synced to the clamped ones shown.
  std::tie(topLine_, scrollLeft_) = shownScroll();
  const int32_t caret = p_.edit.caret;
  const double width = textWidth();
  const int line = textLineOf(shownText(), font(), width, caret);
  if (line < topLine_) topLine_ = line;
  else if (line >= topLine_ + visibleLines()) topLine_ = line - visibleLines() + 1;
  // Wrapped lines never need horizontal scrolling.
  if (width >= 0) return;
  // Unwrapped lines: across as well, by a quarter of the width more, so
  // that the caret does not sit at the edge.
  const TextBoxLayout l = layout();
  if (!l.horizontal) return;
  const auto shown = static_cast<int32_t>(l.textWidth);
  const auto x = static_cast<int32_t>(textCaretX(shownText(), font(), width, caret));
  // With 200 pixels shown, scrollLeft_ 100 and the caret at 450, the new value is 300, so the
  // caret sits 150 pixels into the view.
  if (x < scrollLeft_) scrollLeft_ = x - shown / 4;
  else if (x >= scrollLeft_ + shown) scrollLeft_ = x - shown + shown / 4;
  scrollLeft_ = std::clamp(scrollLeft_, 0, l.horizontal->max);
}

void TextBox::render(RenderItem& item) const {
  Control::render(item);
  item.kind = RenderKind::TextBox;
  item.border = p_.borderStyle == 1;
  item.text = shownText();
  // The caret is capped at the text length.
  item.caret = std::min<int>(p_.edit.caret, static_cast<int>(p_.edit.text().size()));
  item.selectionStart = p_.edit.selStart();
  item.selectionLength = p_.edit.selLength();
  std::tie(item.topIndex, item.scrollLeft) = shownScroll();
  // Stores the scroll that fieldScroll computed, which is why scrollLeft_ is mutable; the next
  // shownScroll starts from it.
  if (!p_.multiLine) scrollLeft_ = item.scrollLeft;
  item.scrollBars = shownScrollBars();
  item.singleLine = !p_.multiLine;
  press_.showPressed(item);
}

const ClassInfo& TextBox::info() {
  // The class info is built once; Text is its default member.
  static const ClassInfo ci = [] {
    ClassInfo c(u"TextBox", &Control::info());
    Control::declareFont(c);
    formprop::prop<TextBox>(c, u"Text", &TextBox::text, &TextBox::setText);
    formprop::prop<TextBox>(c, u"MultiLine", &TextBox::multiLine, &TextBox::setMultiLine);
    formprop::prop<TextBox>(c, u"ScrollBars", &TextBox::scrollBars, &TextBox::setScrollBars);
    formprop::prop<TextBox>(c, u"MaxLength", &TextBox::maxLength, &TextBox::setMaxLength);
    formprop::prop<TextBox>(c, u"PasswordChar", &TextBox::passwordChar, &TextBox::setPasswordChar);
    formprop::prop<TextBox>(c, u"Locked", &TextBox::locked, &TextBox::setLocked);
    formprop::prop<TextBox>(c, u"BorderStyle", &TextBox::borderStyle, &TextBox::setBorderStyle);
    formprop::prop<TextBox>(c, u"Alignment", &TextBox::alignment, &TextBox::setAlignment);
    formprop::prop<TextBox>(c, u"SelStart", &TextBox::selStart, &TextBox::setSelStart);
    formprop::prop<TextBox>(c, u"SelLength", &TextBox::selLength, &TextBox::setSelLength);
    formprop::prop<TextBox>(c, u"SelText", &TextBox::selText, &TextBox::setSelText);
    c.defaultMember(u"Text");
    return c;
  }();
  return ci;
}

}  // namespace svx
