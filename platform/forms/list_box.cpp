/*
 * Implements the list box. items_ holds texts and item data, and selected_ runs parallel to it
 * with one flag per item. listIndex_, anchor_ and topIndex_ are positions kept in step as items
 * are added and removed. A press goes first to press_ for the scroll bars, then chooses or toggles
 * by Style and MultiSelect. The wheel and the bars move topIndex_ or scrollLeft_ and raise Scroll.
 * layout() recomputes rows and bars from size, font and counts each time it is asked.
 */
#include "platform/forms/list_box.h"

#include "platform/forms/list_members.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cwctype>

#include "platform/graphics/form_render.h"
#include "platform/graphics/units.h"

namespace svx {

// Copies the base state and Props only; the items, selection and scroll positions are not copied.
void ListBox::copyFrom(const Control& s) {
  Control::copyFrom(s);
  p_ = static_cast<const ListBox&>(s).p_;
}

// Selected(i) fails with InvalidPropertyValue, while List and ItemData fail through ItemList's
// InvalidProcedureCall.
void ListBox::checkIndex(int16_t index) const {
  if (index < 0 || index >= listCount()) raise(err::InvalidPropertyValue);
}

void ListBox::addItem(BStr item, std::optional<int16_t> index) {
  const size_t at = items_.insertPosition(item, index, p_.sorted);
  items_.insert(at, std::move(item));
  // An unselected flag at the same position keeps selected_ parallel to items_.
  selected_.insert(selected_.begin() + static_cast<std::ptrdiff_t>(at), false);
  // Items at or after the insert move down one: with ListIndex 2, inserting at 2 makes it 3, while
  // inserting at 3 leaves it 2.
  if (listIndex_ >= static_cast<int16_t>(at)) ++listIndex_;
}

void ListBox::removeItem(int16_t index) {
  items_.erase(index);
  selected_.erase(selected_.begin() + index);
  // items_.erase has already checked the index, so the parallel erase is in range. Removing the
  // current item leaves none current; a later one moves up one.
  if (listIndex_ == index)
    listIndex_ = -1;
  else if (listIndex_ > index)
    --listIndex_;
  if (anchor_ == index)
    anchor_ = -1;
  else if (anchor_ > index)
    --anchor_;
  // Pulls topIndex_ back inside the list: with 3 items left and topIndex_ 5 it becomes 2. An empty
  // list gives 0.
  topIndex_ = std::clamp<int16_t>(topIndex_, 0, std::max<int16_t>(0, listCount() - 1));
}

void ListBox::clear() {
  items_.clear();
  selected_.clear();
  listIndex_ = -1;
  anchor_ = -1;
  topIndex_ = 0;
}

BStr ListBox::list(int16_t index) const { return items_.text(index); }
void ListBox::setList(int16_t index, BStr item) { items_.setText(index, std::move(item)); }
int32_t ListBox::itemData(int16_t index) const { return items_.itemData(index); }
void ListBox::setItemData(int16_t index, int32_t v) { items_.setItemData(index, v); }

void ListBox::setListIndex(int16_t v) {
  checkPropertyRange(v, -1, listCount() - 1);
  // Setting the current value again raises no Click.
  if (v == listIndex_) return;
  listIndex_ = v;
  scrollIntoView(v);
  // A single-selection standard list selects the current item.
  if (p_.style == 0 && p_.multiSelect == 0)
    for (size_t i = 0; i < selected_.size(); ++i) selected_[i] = static_cast<int16_t>(i) == v;
  fire(ControlEvent::Click);
}

bool ListBox::selected(int16_t index) const {
  checkIndex(index);
  return selected_[static_cast<size_t>(index)];
}

void ListBox::setSelected(int16_t index, bool v) {
  checkIndex(index);
  if (selected_[static_cast<size_t>(index)] == v) return;
  // A check-box list changes only the flag and raises ItemCheck with the index by reference;
  // ListIndex stays.
  if (p_.style == 1) {
    selected_[static_cast<size_t>(index)] = v;
    int16_t item = index;
    std::array<Variant, 1> p{Variant::byRef(item)};
    fire(ControlEvent::ItemCheck, p);
    return;
  }
  if (p_.multiSelect == 0) {
    // Single selection selects through setListIndex, which clears the other flags and raises
    // Click. Clearing the flag leaves no item current and raises nothing.
    if (v) return setListIndex(index);
    selected_[static_cast<size_t>(index)] = false;
    listIndex_ = -1;
    return;
  }
  // With multiple selection the item becomes current whether set or cleared, and Click is raised.
  selected_[static_cast<size_t>(index)] = v;
  listIndex_ = index;
  fire(ControlEvent::Click);
}

int16_t ListBox::selCount() const {
  return static_cast<int16_t>(std::count(selected_.begin(), selected_.end(), true));
}

void ListBox::setTopIndex(int16_t v) {
  // 0 is accepted on an empty list; otherwise the value must name an item.
  if (v < 0 || (v > 0 && v >= listCount())) raise(err::InvalidPropertyValue);
  topIndex_ = v;
}

ListBoxLayout ListBox::layout() const {
  return listBoxLayout(twipsToRoundedPixels(width_), twipsToRoundedPixels(height_), fontLineHeight(font()),
                       listCount(), topIndex_, horizontalExtent_, scrollLeft_);
}

int16_t ListBox::visibleRows() const { return static_cast<int16_t>(layout().visibleRows); }

int16_t ListBox::itemAt(double y) const {
  const int lineHeight = std::max(1, fontLineHeight(font()));
  // One pixel is taken off before dividing. With 13-pixel lines, pixel 13 is row 0 and pixel 14 is
  // row 1, while pixel 0 gives row -1 and no item. The max(1, ...) keeps the divisor nonzero.
  const int row = static_cast<int>(std::floor((twipsToPixels(y) - 1) / lineHeight));
  if (row < 0 || row >= visibleRows()) return -1;
  const int index = topIndex_ + row;
  return index < listCount() ? static_cast<int16_t>(index) : int16_t{-1};
}

void ListBox::extendTo(int16_t item, int16_t shift, ExtendBy by) {
  if (item < 0 || item >= listCount()) return;
  const bool ctrl = (shift & 2) != 0;
  const bool range = (shift & 1) != 0 && anchor_ >= 0 && anchor_ < listCount();
  // Ctrl starts from the present selection; otherwise the selection starts empty.
  std::vector<bool> next = ctrl ? selected_ : std::vector<bool>(selected_.size(), false);
  if (range) {
    // Selects anchor to item inclusive, in either order: anchor 5 and item 2 select 2 to 5. The
    // anchor stays where it was.
    const auto [from, to] = std::minmax(anchor_, item);
    for (int16_t i = from; i <= to; ++i) next[static_cast<size_t>(i)] = true;
  } else {
    // Without Shift the item becomes the anchor. Ctrl with a key changes no flag, so only the
    // caret moves.
    if (!ctrl) next[static_cast<size_t>(item)] = true;
    else if (by == ExtendBy::Press) next[static_cast<size_t>(item)] = !next[static_cast<size_t>(item)];
    anchor_ = item;
  }
  // Compared before the assignment, so Click is raised once, and only when the flags or the
  // current item changed.
  const bool changed = next != selected_ || item != listIndex_;
  selected_ = std::move(next);
  listIndex_ = item;
  scrollIntoView(item);
  if (changed) fire(ControlEvent::Click);
}

void ListBox::pressAt(double x, double y, int16_t shift) {
  // A press that press_ takes on a scroll bar leaves the selection alone.
  if (press_.pressAt(*this, *this, x, y)) return;
  const int16_t item = itemAt(y);
  if (item < 0) return;
  if (p_.style == 1) {
    // On a check-box list, only a press within the first 17 pixels of the scrolled content toggles
    // the check. Any press then makes the item current, provided ItemCheck left the box loaded.
    if (twipsToPixels(x) + scrollLeft() < 2 + 13 + 2) setSelected(item, !selected(item));
    if (loaded()) setListIndex(item);
  } else if (p_.multiSelect == 2) {
    // MultiSelect 2 goes through extendTo; MultiSelect 1 below toggles the item without touching
    // the others.
    extendTo(item, shift, ExtendBy::Press);
  } else if (p_.multiSelect != 0) {
    setSelected(item, !selected(item));
  } else {
    setListIndex(item);
  }
}

// Dragging, release and cancel belong to the scroll-bar press alone.
void ListBox::dragTo(double x, double y) { press_.dragTo(x, y); }
void ListBox::releaseAt(double, double) { press_.release(); }
void ListBox::cancelPress() { press_.cancel(); }
bool ListBox::nonClientAt(double x, double y) const { return ScrollPress::onBar(*this, x, y); }

std::optional<ScrollBarBox> ListBox::scrollBarBox(Bar bar) const {
  ListBoxLayout l = layout();
  auto& box = bar == Vertical ? l.vertical : l.horizontal;
  // Layout decides whether each bar exists; its enabled state follows the control's on the form.
  if (box) box->enabled = enabledOnForm();
  return box;
}

void ListBox::scrollTo(Bar bar, int value) {
  const auto box = scrollBarBox(bar);
  if (!box) return;
  // Clamps to the bar's range; a value already shown raises no Scroll.
  value = std::clamp(value, box->min, box->max);
  if (value == box->value) return;
  // The vertical value is a row index, the horizontal value is pixels.
  if (bar == Vertical) topIndex_ = static_cast<int16_t>(value);
  else scrollLeft_ = value;
  fire(ControlEvent::Scroll);
}

void ListBox::scrollStep(Bar bar, ScrollPart part) {
  // A row, or an average character across; a page is what the box shows.
  stepBy(bar, part, bar == Vertical ? 1 : std::max(1, fontLineHeight(font()) / 2));
}

void ListBox::scrollThumbTo(Bar bar, int value) { scrollTo(bar, value); }

bool ListBox::wheel(int notches) {
  const int most = std::max(0, listCount() - visibleRows());
  // Three rows a notch, positive notches upward. With 20 items, 8 rows and topIndex_ 10, two
  // notches give 4. The top never passes 12, the last full page. Returning true even when nothing
  // moved keeps the wheel from reaching a container.
  const auto top = static_cast<int16_t>(std::clamp(topIndex_ - 3 * notches, 0, most));
  if (top != topIndex_) {
    topIndex_ = top;
    fire(ControlEvent::Scroll);
  }
  return true;
}

void ListBox::typeChar(int16_t ascii) {
  // Space toggles only on check-box lists and with MultiSelect 1; elsewhere it is searched for
  // like any character.
  if (ascii == ' ' && (p_.style == 1 || p_.multiSelect == 1)) {
    if (listIndex_ >= 0) setSelected(listIndex_, !selected(listIndex_));
    return;
  }
  // Control characters and an empty list do nothing.
  if (ascii < ' ' || listCount() == 0) return;
  const int16_t at = typeAhead_.find(items_, listIndex_, static_cast<char16_t>(ascii));
  if (at < 0) return;
  if (p_.multiSelect == 0) return setListIndex(at);
  listIndex_ = at;  // with multiple selection only the caret moves
  scrollIntoView(at);
}

void ListBox::scrollIntoView(int16_t index) {
  if (index < 0) return;
  const int16_t rows = visibleRows();
  // Moves topIndex_ just enough: with 5 rows shown and top 0, index 7 makes top 3, so item 7 is
  // the last row shown.
  if (index < topIndex_) topIndex_ = index;
  else if (index >= topIndex_ + rows) topIndex_ = static_cast<int16_t>(index - rows + 1);
}

bool ListBox::hasHorizontalScrollBar() const { return layout().horizontal.has_value(); }

int32_t ListBox::scrollLeft() const {
  // Read back from the layout rather than scrollLeft_; 0 when there is no horizontal bar.
  const auto box = layout().horizontal;
  return box ? box->value : 0;
}

LRESULT ListBox::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The extent comes from wParam and the message is answered here; any other message goes to
  // Control.
  if (msg == LB_SETHORIZONTALEXTENT) {
    horizontalExtent_ = static_cast<int32_t>(wParam);
    return 0;
  }
  return Control::handleMessage(msg, wParam, lParam);
}

void ListBox::render(RenderItem& item) const {
  Control::render(item);
  item.kind = RenderKind::ListBox;
  item.items = items_.texts();
  item.selectedIndex = listIndex_;
  item.topIndex = topIndex_;
  item.horizontalExtent = horizontalExtent_;
  item.scrollLeft = scrollLeft();
  press_.showPressed(item);
  // Check-box lists show selected_ as checks and multi-select lists as highlights; a
  // single-selection list shows only selectedIndex.
  if (p_.style == 1) item.itemChecked = selected_;
  else if (p_.multiSelect != 0) item.itemSelected = selected_;
}

const ClassInfo& ListBox::info() {
  // Built once, on the first call. Selected is an indexed get and put whose arguments are
  // converted to int16 and bool before reaching selected and setSelected.
  static const ClassInfo ci = [] {
    ClassInfo c(u"ListBox", &Control::info());
    Control::declareFont(c);
    formprop::prop<ListBox>(c, u"Style", &ListBox::style, &ListBox::setStyle);
    formprop::prop<ListBox>(c, u"MultiSelect", &ListBox::multiSelect, &ListBox::setMultiSelect);
    formprop::prop<ListBox>(c, u"Sorted", &ListBox::sorted, &ListBox::setSorted);
    formprop::prop<ListBox>(c, u"ListIndex", &ListBox::listIndex, &ListBox::setListIndex);
    formprop::prop<ListBox>(c, u"ListCount", &ListBox::listCount);
    formprop::prop<ListBox>(c, u"TopIndex", &ListBox::topIndex, &ListBox::setTopIndex);
    formprop::prop<ListBox>(c, u"SelCount", &ListBox::selCount);
    formprop::prop<ListBox>(c, u"Text", &ListBox::text);
    formprop::declareListMembers<ListBox>(c);
    c.member(u"Selected", InvokeKind::PropertyGet, {in(u"Index")}, [](Object& o, const Args& a) {
      return Variant(static_cast<ListBox&>(o).selected(toI2(a[0])));
    });
    c.member(u"Selected", InvokeKind::PropertyPut, {in(u"Index"), in(u"Value")}, [](Object& o, const Args& a) {
      static_cast<ListBox&>(o).setSelected(toI2(a[0]), toBool(a[1]));
      return Variant();
    });
    return c;
  }();
  return ci;
}

}  // namespace svx
