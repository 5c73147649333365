/*
 * Editing keys and control characters are mapped to commands here, and TextEdit runs them on its
 * text, anchor and caret. editKeyOf and charCommandOf turn input into EditCommand values; type
 * handles typed characters, including surrogate pairs that arrive in two calls; apply runs
 * commands, and moved works out caret targets, leaving line moves to a LineMoves callback. Each
 * text change goes through replaceSelection and withdraws any offered primary selection first,
 * because OfferedSelection points into text_. Undo keeps a single snapshot and swaps it with the
 * current text, so a second undo restores what the first removed.
 */
#include "platform/forms/text_edit.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <utility>

#include "platform/automation/error.h"
#include "platform/system/clipboard.h"

namespace svx {

namespace {

// These are the modifier bits of the shift argument.
constexpr int16_t kShift = 1, kCtrl = 2, kAlt = 4;

struct EditKeyRow {
  int16_t keyCode;
  int16_t shift;
  EditCommand command;
};

// The editing keys of the platform that give no character: Ctrl with the
// arrows moves by words, the older clipboard chords of Insert and Delete.
// A move with Shift added extends the selection. Ctrl with the page keys
// pages as they do alone; Alt+Backspace undoes, Ctrl+Delete deletes a word.
constexpr std::array<EditKeyRow, 20> kEditKeys = {{
    {37, 0, EditCommand::CharLeft},      {39, 0, EditCommand::CharRight},
    {37, kCtrl, EditCommand::WordLeft},  {39, kCtrl, EditCommand::WordRight},
    {36, 0, EditCommand::LineStart},     {35, 0, EditCommand::LineEnd},
    {36, kCtrl, EditCommand::TextStart}, {35, kCtrl, EditCommand::TextEnd},
    {38, 0, EditCommand::LineUp},        {40, 0, EditCommand::LineDown},
    {33, 0, EditCommand::PageUp},        {34, 0, EditCommand::PageDown},
    {33, kCtrl, EditCommand::PageUp},    {34, kCtrl, EditCommand::PageDown},
    {8, kAlt, EditCommand::Undo},        {45, kCtrl, EditCommand::Copy},
    {46, kShift, EditCommand::Cut},      {45, kShift, EditCommand::Paste},
    {46, 0, EditCommand::Delete},        {46, kCtrl, EditCommand::DeleteWordRight},
}};

struct CharCommandRow {
  int16_t ascii;
  EditCommand command;
};

// The control characters of Ctrl with A, C, V, X and Z, and DEL, which
// Ctrl+Backspace types.
constexpr std::array<CharCommandRow, 6> kCharCommands = {{
    {1, EditCommand::SelectAll},
    {3, EditCommand::Copy},
    {22, EditCommand::Paste},
    {24, EditCommand::Cut},
    {26, EditCommand::Undo},
    {127, EditCommand::DeleteWordLeft},
}};

// Every command declared from CharLeft to PageDown counts as a caret move that Shift can extend.
bool isMove(EditCommand c) { return c >= EditCommand::CharLeft && c <= EditCommand::PageDown; }

// Words: letters, digits and '_'; runs of spaces (line breaks too); runs of
// other marks.
int charClass(char16_t c) {
  const auto w = static_cast<wint_t>(c);
  if (std::iswalnum(w) || c == u'_') return 1;
  // Class 1 is word characters, 0 is white space and 2 is any other mark; word moves and selection
  // stop where the class changes.
  return std::iswspace(w) ? 0 : 2;
}

// Low (trailing) surrogate range.
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// High (leading) surrogate range.
bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// One character to the left or right of `i`: a line break (CR LF) and a
// surrogate pair count as one.
int32_t stepLeft(const BStr& t, int32_t i) {
  if (i <= 0) return 0;
  const auto at = static_cast<std::size_t>(i);
  // With "a\r\nb" and i 3, the step goes back to 1, over the whole line break.
  if (i >= 2 && ((t[at - 2] == u'\r' && t[at - 1] == u'\n') || (isHigh(t[at - 2]) && isLow(t[at - 1])))) return i - 2;
  return i - 1;
}

int32_t stepRight(const BStr& t, int32_t i) {
  const auto n = static_cast<int32_t>(t.size());
  if (i >= n) return n;
  const auto at = static_cast<std::size_t>(i);
  // A CR LF or surrogate pair starting at i is stepped over in one move: i advances by 2.
  if (i + 1 < n && ((t[at] == u'\r' && t[at + 1] == u'\n') || (isHigh(t[at]) && isLow(t[at + 1])))) return i + 2;
  return i + 1;
}

}  // namespace

EditKey editKeyOf(int16_t keyCode, int16_t shift) {
  // Other modifier bits are dropped. An exact row wins, so Shift+Delete is Cut and Shift+Insert is
  // Paste.
  shift &= kShift | kCtrl | kAlt;
  for (const EditKeyRow& r : kEditKeys)
    if (r.keyCode == keyCode && r.shift == shift) return {r.command, false};
  // Otherwise Shift is removed for move rows only: Shift+Ctrl+Left extends a WordLeft, while
  // Shift+Ctrl+Delete matches nothing.
  if ((shift & kShift) != 0)
    for (const EditKeyRow& r : kEditKeys)
      if (r.keyCode == keyCode && r.shift == (shift & ~kShift) && isMove(r.command)) return {r.command, true};
  return {};
}

EditCommand charCommandOf(int16_t ascii) {
  for (const CharCommandRow& r : kCharCommands)
    if (r.ascii == ascii) return r.command;
  return EditCommand::None;
}

void TextEdit::select(int32_t from, int32_t to) {
  const auto n = static_cast<int32_t>(text_.size());
  // Both ends are clamped to the text, and the anchor may lie after the caret for a backward
  // selection.
  anchor = std::clamp(from, 0, n);
  caret = std::clamp(to, 0, n);
}

void TextEdit::setSelStart(int32_t v) {
  // Negative values raise; a start past the end is clamped to the end with nothing selected.
  if (v < 0) raise(err::InvalidPropertyValue);
  select(v, v);
}

void TextEdit::setSelLength(int32_t v) {
  if (v < 0) raise(err::InvalidPropertyValue);
  const int32_t start = selStart();
  // The length is cut at the text's end: with 10 units, start 7 and v 5, the selection is 7 to 10.
  select(start, start + std::min<int32_t>(v, static_cast<int32_t>(text_.size()) - start));
}

void TextEdit::setText(BStr t) {
  // The offer is withdrawn before text_ is replaced because it points into the text.
  offered_.withdraw();
  text_ = std::move(t);
  forgetUndo();
  clampSelection();
}

void TextEdit::replaceSelection(BStrView s) {
  clampSelection();
  offered_.withdraw();
  const int32_t start = selStart();
  text_.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(selLength()), s);
  // The caret ends after the inserted text; no undo snapshot is taken here, so callers take it
  // first.
  anchor = caret = start + static_cast<int32_t>(s.size());
}

void TextEdit::selectWordAt(int32_t index) {
  const auto n = static_cast<int32_t>(text_.size());
  if (n == 0) return;
  auto kind = [&](int32_t i) { return charClass(text_[static_cast<std::size_t>(i)]); };
  const int32_t at = std::clamp(index, 0, n);
  // An index at the end uses the last character.
  int32_t from = at < n ? at : at - 1;
  // Just past a word, before spaces: that word.
  if (kind(from) == 0 && from > 0 && kind(from - 1) != 0) --from;
  const int k = kind(from);
  int32_t to = from;
  while (from > 0 && kind(from - 1) == k) --from;
  while (to < n && kind(to) == k) ++to;
  select(from, to);
}

void TextEdit::selectLineAt(int32_t index) {
  const auto n = static_cast<int32_t>(text_.size());
  const int32_t at = std::clamp(index, 0, n);
  int32_t from = at, to = at;
  auto isBreak = [&](int32_t i) { return text_[static_cast<std::size_t>(i)] == u'\r' || text_[static_cast<std::size_t>(i)] == u'\n'; };
  while (from > 0 && !isBreak(from - 1)) --from;
  while (to < n && !isBreak(to)) ++to;
  select(from, to);
}

bool TextEdit::type(int16_t ascii, const EditRules& rules) {
  clampSelection();
  const auto unit = static_cast<char16_t>(static_cast<uint16_t>(ascii));
  // The pending high surrogate is cleared on each call, so it only pairs with a low surrogate
  // typed next.
  const char16_t high = std::exchange(pendingHigh_, 0);
  // Control commands run even in a locked box; apply checks each one against the rules.
  if (const EditCommand c = charCommandOf(ascii); c != EditCommand::None) return apply({c, false}, rules);
  if (rules.readOnly) return false;
  if (isHigh(unit)) {
    pendingHigh_ = unit;
    return false;
  }
  if (ascii == 8) {  // backspace
    if (selLength() == 0) {
      if (caret == 0) return false;
      // With nothing selected, the anchor moves one character left, a CR LF counting as one, so
      // that character is deleted.
      anchor = stepLeft(text_, caret);
    }
    keepForUndo();
    replaceSelection({});
    return true;
  }
  BStr add;
  if (isLow(unit)) {
    if (!high) return false;
    add = {high, unit};
  } else if (ascii == 13) {
    // Enter adds CR LF in a multi-line box and nothing in a single line.
    if (!rules.multiLine) return false;
    add = u"\r\n";
  } else if (ascii >= 0 && ascii < 32 && ascii != 9) {
    return false;
  } else {
    add.assign(1, unit);
  }
  const auto kept = static_cast<int32_t>(text_.size()) - selLength();
  // A character that would exceed MaxLength is refused whole: with MaxLength 5, five units and two
  // selected, kept is 3 and one more fits.
  if (rules.maxLength > 0 && kept + static_cast<int32_t>(add.size()) > rules.maxLength) return false;
  // Characters typed one after another undo together.
  if (!(typing_ && selLength() == 0 && caret == typedEnd_)) keepForUndo();
  replaceSelection(add);
  typing_ = true;
  typedEnd_ = caret;
  return true;
}

void TextEdit::keepForUndo() {
  // A single level: each snapshot replaces the last and ends any typing run.
  undoText_ = text_;
  undoAnchor_ = anchor;
  undoCaret_ = caret;
  hasUndo_ = true;
  typing_ = false;
}

bool TextEdit::canDo(EditCommand c, const EditRules& rules) const {
  const bool selection = selLength() > 0;
  switch (c) {
    case EditCommand::Undo:
      return canUndo(rules);
    case EditCommand::Cut:
      return selection && !rules.readOnly && !rules.secret;
    case EditCommand::Copy:
      return selection && !rules.secret;
    case EditCommand::Paste:
      // Paste may be enabled yet insert nothing, such as a single line pasting text that starts
      // with a line break.
      return !rules.readOnly && !clipboard().getText().empty();
    case EditCommand::Delete:
      return selection && !rules.readOnly;
    case EditCommand::SelectAll:
      // Select All is disabled when everything is already selected; moves and other commands
      // report false.
      return !text_.empty() && selLength() < static_cast<int32_t>(text_.size());
    default:
      return false;
  }
}

bool TextEdit::insert(BStrView s, const EditRules& rules) {
  if (rules.readOnly) return false;
  BStr add;
  if (!rules.multiLine) {
    // A single line keeps the text before the first CR or LF; "ab\ncd" gives "ab". With neither
    // present, find gives npos and the whole string is kept.
    add = BStr(s.substr(0, std::min(s.find(u'\r'), s.find(u'\n'))));
  } else {
    // Every line break as CR LF, as the box keeps them.
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == u'\r' || s[i] == u'\n') {
        add += u"\r\n";
        // CR, LF and CR LF each become one CR LF.
        if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
      } else {
        add += s[i];
      }
    }
  }
  if (rules.maxLength > 0) {
    const auto kept = static_cast<int32_t>(text_.size()) - selLength();
    auto room = static_cast<std::size_t>(std::max(0, rules.maxLength - kept));
    if (room < add.size()) {
      // Never half a line break or half a surrogate pair.
      if (room > 0 && ((add[room - 1] == u'\r' && add[room] == u'\n') || isHigh(add[room - 1]))) --room;
      add.resize(room);
    }
  }
  if (add.empty()) return false;
  // Identical text over the selection only collapses the caret after it; no undo is taken and no
  // change is reported.
  if (selected() == add) {
    replaceSelection(add);
    return false;
  }
  keepForUndo();
  replaceSelection(add);
  return true;
}

int32_t TextEdit::moved(EditCommand move, const LineMoves& lines) const {
  const auto n = static_cast<int32_t>(text_.size());
  auto kind = [&](int32_t i) { return charClass(text_[static_cast<std::size_t>(i)]); };
  // Targets are computed from the caret without changing any state.
  int32_t i = caret;
  switch (move) {
    case EditCommand::CharLeft:
      return stepLeft(text_, i);
    case EditCommand::CharRight:
      return stepRight(text_, i);
    case EditCommand::WordLeft:
      // To the start of this word, or of the one before the spaces.
      while (i > 0 && kind(i - 1) == 0) --i;
      if (i > 0)
        for (const int k = kind(i - 1); i > 0 && kind(i - 1) == k;) --i;
      return i;
    case EditCommand::WordRight:
      // Past this word and the spaces after it: the start of the next.
      if (i < n && kind(i) != 0)
        for (const int k = kind(i); i < n && kind(i) == k;) ++i;
      while (i < n && kind(i) == 0) ++i;
      return i;
    case EditCommand::TextStart:
      return 0;
    case EditCommand::TextEnd:
      return n;
    case EditCommand::LineStart:
    case EditCommand::LineEnd:
    case EditCommand::LineUp:
    case EditCommand::LineDown:
    case EditCommand::PageUp:
    case EditCommand::PageDown:
      // Callback results are clamped to the text; without a callback Home and End go to the text's
      // ends and vertical moves stay put.
      if (lines) return std::clamp(lines(i, move), 0, n);
      return move == EditCommand::LineStart ? 0 : move == EditCommand::LineEnd ? n : i;
    default:
      return i;
  }
}

bool TextEdit::apply(EditKey key, const EditRules& rules, const LineMoves& lines) {
  clampSelection();
  switch (key.command) {
    case EditCommand::None:
      return false;
    case EditCommand::SelectAll:
      selectAll();
      offerSelection(rules);
      return false;
    case EditCommand::Copy:
    case EditCommand::Cut: {
      // Copy and Cut do nothing in a password box or with nothing selected; Cut in a locked box
      // does not even copy.
      if (rules.secret || selLength() == 0) return false;
      const bool cut = key.command == EditCommand::Cut && !rules.readOnly;
      if (key.command == EditCommand::Cut && !cut) return false;
      clipboard().clear();
      clipboard().setText(selected());
      if (!cut) return false;
      keepForUndo();
      replaceSelection({});
      return true;
    }
    case EditCommand::Paste:
      return insert(clipboard().getText(), rules);
    case EditCommand::Delete:
      if (rules.readOnly) return false;
      if (selLength() == 0) {
        // At the end Delete does nothing; otherwise the caret moves one character right so that
        // character forms the selection.
        if (caret >= static_cast<int32_t>(text_.size())) return false;
        caret = stepRight(text_, caret);
      }
      keepForUndo();
      replaceSelection({});
      return true;
    case EditCommand::DeleteWordLeft:
    case EditCommand::DeleteWordRight:
      if (rules.readOnly) return false;
      if (selLength() == 0) {
        // Word moves need no line callback, so an empty one is passed.
        anchor = moved(key.command == EditCommand::DeleteWordLeft ? EditCommand::WordLeft : EditCommand::WordRight, {});
        if (anchor == caret) return false;
      }
      keepForUndo();
      replaceSelection({});
      return true;
    case EditCommand::Undo: {
      if (!canUndo(rules)) return false;
      offered_.withdraw();
      // The snapshot and the current state are swapped, so undoing again restores the undone edit;
      // the return reports whether the text differs.
      std::swap(text_, undoText_);
      const int32_t a = anchor, c = caret;
      select(undoAnchor_, undoCaret_);
      undoAnchor_ = a;
      undoCaret_ = c;
      typing_ = false;
      return text_ != undoText_;
    }
    default:
      break;
  }
  const bool vertical = key.command == EditCommand::LineUp || key.command == EditCommand::LineDown ||
                        key.command == EditCommand::PageUp || key.command == EditCommand::PageDown;
  if (vertical && !lines) return false;  // a single line has no line above or below
  if (!key.extend && selLength() > 0 &&
      (key.command == EditCommand::CharLeft || key.command == EditCommand::CharRight)) {
    // Without Shift an arrow ends the selection at its edge.
    const int32_t edge = key.command == EditCommand::CharLeft ? selStart() : selStart() + selLength();
    anchor = caret = edge;
    return false;
  }
  // Moves never change the text; extending offers the new selection, otherwise the selection
  // collapses at the target.
  const int32_t to = moved(key.command, lines);
  caret = to;
  if (key.extend) offerSelection(rules);
  else anchor = to;
  return false;
}

bool TextEdit::pastePrimaryAt(int32_t index, const EditRules& rules) {
  // The locked check comes first, so a locked box keeps its selection; otherwise the caret moves
  // to the index even when nothing is inserted.
  if (rules.readOnly) return false;
  select(index, index);
  return insert(clipboard().primary(), rules);
}

void TextEdit::offerSelection(const EditRules& rules) {
  // A password box never offers its text, and neither does an empty selection.
  if (!rules.secret && selLength() > 0) offered_.offer(text_, selStart(), selLength());
}

// Assignment withdraws rather than copying the pointer, which would refer to the other object's
// text.
OfferedSelection& OfferedSelection::operator=(const OfferedSelection&) {
  withdraw();
  return *this;
}

OfferedSelection& OfferedSelection::operator=(OfferedSelection&& from) noexcept {
  // Both sides withdraw, so neither keeps an offer afterwards.
  withdraw();
  from.withdraw();
  return *this;
}

// Only a pointer to the text is kept, so the owner must withdraw before that text changes;
// setText, replaceSelection and Undo do so.
void OfferedSelection::offer(const BStr& text, int32_t start, int32_t length) {
  text_ = &text;
  start_ = start;
  length_ = length;
  clipboard().offerPrimary(*this);
}

void OfferedSelection::withdraw() {
  // Withdrawing when nothing is offered does nothing.
  if (!text_) return;
  clipboard().withdrawPrimary(*this);
  text_ = nullptr;
}

BStrView OfferedSelection::offeredText() const {
  // The offered range is read from the text as it is now; after a withdraw the result is empty.
  if (!text_) return {};
  return BStrView(*text_).substr(static_cast<std::size_t>(start_), static_cast<std::size_t>(length_));
}

}  // namespace svx
