/*
 * Lays out and drives the text-field context menu from the fixed kEntries table. entryBand gives
 * each entry's vertical band in pixels, and the constructor places the whole menu in twips. The
 * constructor also asks once which commands can act. contains, entryAt and entryRect convert
 * between that twips rectangle and the pixel bands. marked_ is the keyboard state shared by all
 * the input methods: key, character, mark and markNext change it, and picture reports it as the
 * selected index.
 */
#include "platform/forms/edit_menu.h"

#include <algorithm>
#include <cwctype>

#include "platform/graphics/access_key.h"
#include "platform/graphics/units.h"

namespace svx {

namespace {

// An entry counts as a separator exactly when its command is None.
bool isSeparator(int entry) { return EditMenu::kEntries[static_cast<std::size_t>(entry)].command == EditCommand::None; }

// The entry's top and height in the menu (pixels from its top edge).
std::pair<int, int> entryBand(int entry) {
  int y = RenderMenuFrame;
  // Adds up the heights of the entries above. For Cut (entry 2), that is the top frame plus one
  // item height (Undo) plus one separator height.
  for (int i = 0; i < entry; ++i) y += isSeparator(i) ? RenderMenuSeparatorHeight : RenderMenuItemHeight;
  return {y, isSeparator(entry) ? RenderMenuSeparatorHeight : RenderMenuItemHeight};
}

}  // namespace

EditMenu::EditMenu(const CanDo& canDo, double x, double y, double clientWidth, double clientHeight) {
  for (int i = 0; i < static_cast<int>(kEntries.size()); ++i)
    enabled_[static_cast<std::size_t>(i)] = !isSeparator(i) && canDo && canDo(command(i));
  // The menu's height runs to the bottom of the last entry, plus the bottom frame.
  const auto [lastTop, lastHeight] = entryBand(static_cast<int>(kEntries.size()) - 1);
  const double w = pixelsToTwips(RenderMenuWidth), h = pixelsToTwips(lastTop + lastHeight + RenderMenuFrame);
  // Left of the point, or above it, where there is no room to the right or
  // below; where there is room on neither side, against the far edge, so that
  // as much of it as the client area holds shows (a small window's field).
  auto place = [](double at, double size, double room) {
    // For example, at 5000 with size 2000 and room 6000, 7000 does not fit, so the menu goes left
    // to 3000. With room 1500 and at 1000, 1000 - 2000 is negative, so it ends at max(0, -500) =
    // 0.
    if (at + size <= room) return at;
    return at - size >= 0 ? at - size : std::max(0.0, room - size);
  };
  // A negative point is clamped to 0 before placing.
  rect_ = {place(std::max(0.0, x), w, clientWidth), place(std::max(0.0, y), h, clientHeight), w, h};
}

bool EditMenu::contains(double x, double y) const {
  // The right and bottom edges are excluded, so adjacent rectangles never both contain a point.
  return x >= rect_.left && y >= rect_.top && x < rect_.left + rect_.width && y < rect_.top + rect_.height;
}

int EditMenu::entryAt(double x, double y) const {
  if (!contains(x, y)) return -1;
  // The offset from the menu's top is turned into pixels so it can be compared with the bands.
  const double py = twipsToPixels(y - rect_.top);
  for (int i = 0; i < static_cast<int>(kEntries.size()); ++i) {
    const auto [top, height] = entryBand(i);
    // A point over a separator gives -1. So does a point in the top or bottom frame, since it
    // falls in no band.
    if (py >= top && py < top + height) return isSeparator(i) ? -1 : i;
  }
  return -1;
}

RenderRect EditMenu::entryRect(int entry) const {
  const auto [top, height] = entryBand(entry);
  return {rect_.left + pixelsToTwips(RenderMenuFrame), rect_.top + pixelsToTwips(top),
          rect_.width - pixelsToTwips(2 * RenderMenuFrame), pixelsToTwips(height)};
}

bool EditMenu::enabled(int entry) const {
  // The range check also covers marked_ == -1, so Return with nothing marked does nothing.
  if (entry < 0 || entry >= static_cast<int>(kEntries.size()) || isSeparator(entry)) return false;
  return enabled_[static_cast<std::size_t>(entry)];
}

int EditMenu::key(int16_t keyCode) {
  switch (keyCode) {
    case 38:  // up
    case 40:  // down
      markNext(keyCode == 40);
      return kNothing;
    case 13:
      // Only an enabled marked entry is chosen; a disabled one leaves the menu open.
      return enabled(marked_) ? marked_ : kNothing;
    case 27:   // Escape
    case 18:   // Alt
    case 121:  // F10
      return kClose;
    default:
      return kNothing;
  }
}

int EditMenu::character(int16_t ascii) {
  // Zero and negative characters match no entry.
  const int entry = ascii > 0 ? entryOfKey(static_cast<char16_t>(ascii)) : -1;
  if (entry < 0) return kNothing;
  // The letter marks its entry even when that entry is disabled; only an enabled one is chosen.
  marked_ = entry;
  return enabled(entry) ? entry : kNothing;
}

void EditMenu::markNext(bool down) {
  const int n = static_cast<int>(kEntries.size());
  // With nothing marked, the walk starts one step outside the table. Down from -1 lands on entry 0
  // (Undo), and up from 8 lands on entry 7 (Select All).
  int at = marked_ < 0 ? (down ? -1 : n) : marked_;
  do {
    // Adding n keeps the remainder non-negative: going up from 0 gives (0 - 1 + 8) % 8 = 7.
    at = (at + (down ? 1 : -1) + n) % n;
  } while (isSeparator(at));
  marked_ = at;
}

int EditMenu::entryOfKey(char16_t key) {
  // The key is upper-cased before it is compared with each non-separator caption's access key.
  const auto upper = static_cast<char16_t>(std::towupper(static_cast<wint_t>(key)));
  for (int i = 0; i < static_cast<int>(kEntries.size()); ++i)
    if (!isSeparator(i) && accessKeyOf(kEntries[static_cast<std::size_t>(i)].caption) == upper) return i;
  return -1;
}

RenderItem EditMenu::picture() const {
  RenderItem item;
  item.kind = RenderKind::Menu;
  item.rect = rect_;
  for (int i = 0; i < static_cast<int>(kEntries.size()); ++i) {
    item.items.emplace_back(kEntries[static_cast<std::size_t>(i)].caption);
    // Separators are never drawn greyed; other entries are greyed when they cannot act.
    item.itemGreyed.push_back(!isSeparator(i) && !enabled(i));
  }
  // The value is -1 when no entry is marked.
  item.selectedIndex = marked_;
  item.foreColor = vbButtonText;
  item.backColor = vbButtonFace;
  return item;
}

}  // namespace svx
