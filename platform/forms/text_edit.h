// The editing of text shared by text boxes, editable combo boxes and the
// input box's field: the text and a selection kept as an anchor and a caret
// (the end that moves). Typed characters and editing keys act on them; what a
// key means comes from one table (editKeyOf). Copy, cut and paste go through
// the runtime's clipboard (the CLIPBOARD selection on X11), and a selection
// made by a person is offered as the primary selection, which a middle click
// pastes.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/automation/variant.h"
#include "platform/system/clipboard.h"

namespace svx {

enum class EditCommand {
  None,
  // Moves of the caret (with Shift they extend the selection).
  CharLeft,
  CharRight,
  WordLeft,
  WordRight,
  LineStart,
  LineEnd,
  TextStart,
  TextEnd,
  LineUp,
  LineDown,
  PageUp,    // a page (the lines a box shows) up or down, at the same place across
  PageDown,
  // The rest.
  SelectAll,
  Copy,
  Cut,
  Paste,
  Delete,
  DeleteWordLeft,   // the selection, else back to the start of the word (as WordLeft moves)
  DeleteWordRight,  // the selection, else on to the start of the next word (as WordRight moves)
  Undo,  // undoes the last edit; a second Undo redoes it
};

struct EditKey {
  EditCommand command = EditCommand::None;
  bool extend = false;  // a move with Shift: the anchor stays
};

// What a key (the runtime's key code, shift state 1 Shift, 2 Ctrl, 4 Alt)
// means to a field; None for a key that is no editing key. A key that gives
// a character acts by it, after KeyPress (charCommandOf), so that a KeyAscii
// of 0 cancels it.
EditKey editKeyOf(int16_t keyCode, int16_t shift);
// What a typed control character means to a field: Ctrl+A selects all,
// Ctrl+C, Ctrl+X and Ctrl+V copy, cut and paste, Ctrl+Z undoes, and
// Ctrl+Backspace (DEL) deletes a word; None for any other character.
EditCommand charCommandOf(int16_t ascii);

// Where a move by line takes the caret from `index` (LineStart, LineEnd,
// LineUp, LineDown, PageUp, PageDown); a field without one is a single line.
using LineMoves = std::function<int32_t(int32_t index, EditCommand move)>;

// What a field allows.
struct EditRules {
  bool readOnly = false;   // locked: the caret moves, text is selected and copied, never changed
  bool secret = false;     // a password: no text leaves the field
  bool multiLine = false;  // Enter and pasted line breaks start new lines
  int32_t maxLength = 0;   // characters the person may bring the text to; 0: no limit
};

// A selection of a text offered as the primary selection by reference. A
// copy offers nothing; moving one, or assigning to it, withdraws what it
// offered first, while the text it reads is still there.
class OfferedSelection final : public PrimaryOffer {
 public:
  OfferedSelection() = default;
  OfferedSelection(const OfferedSelection&) {}
  OfferedSelection(OfferedSelection&& from) noexcept { from.withdraw(); }
  OfferedSelection& operator=(const OfferedSelection&);
  OfferedSelection& operator=(OfferedSelection&& from) noexcept;
  ~OfferedSelection() = default;  // its owner withdraws it while the text lives

  void offer(const BStr& text, int32_t start, int32_t length);
  // The clipboard copies the offered text now, if it still reads it here.
  void withdraw();
  BStrView offeredText() const override;

 private:
  const BStr* text_ = nullptr;
  int32_t start_ = 0, length_ = 0;
};

// The text, the selection, and one level of undo: the text and selection
// before the last edit (consecutive typed characters are one edit), which
// Undo swaps with the present ones, so that a second Undo redoes.
struct TextEdit {
 private:
  // First of the members: it is moved and assigned before the text.
  OfferedSelection offered_;
  BStr text_;

 public:
  int32_t anchor = 0;
  int32_t caret = 0;

  TextEdit() = default;
  TextEdit(const TextEdit&) = default;
  TextEdit(TextEdit&&) = default;
  TextEdit& operator=(const TextEdit&) = default;
  TextEdit& operator=(TextEdit&&) = default;
  ~TextEdit() { offered_.withdraw(); }

  const BStr& text() const { return text_; }
  // The text set by the program: the selection stays, clamped into it; the
  // undo is forgotten.
  void setText(BStr t);
  int32_t selStart() const { return anchor < caret ? anchor : caret; }
  int32_t selLength() const { return anchor < caret ? caret - anchor : anchor - caret; }
  BStr selected() const { return text_.substr(static_cast<std::size_t>(selStart()), static_cast<std::size_t>(selLength())); }
  // Both ends are clamped into the text.
  void select(int32_t from, int32_t to);
  void selectAll() { select(0, static_cast<int32_t>(text_.size())); }
  // The SelStart and SelLength properties (5 for a negative value): SelStart
  // collapses the selection there, SelLength extends it from SelStart.
  void setSelStart(int32_t v);
  void setSelLength(int32_t v);
  void clampSelection() { select(anchor, caret); }
  // Replaces the selection with `s`; the caret follows it.
  void replaceSelection(BStrView s);
  // Selects the word (or run of spaces or other marks) at `index`.
  void selectWordAt(int32_t index);
  // Selects the line at `index`, between its line breaks.
  void selectLineAt(int32_t index);

  // A typed character: it replaces the selection (backspace deletes, a
  // control character acts as charCommandOf says); true when the text changed. A character beyond 16 bits comes as its
  // two UTF-16 halves, one call each: the first is held, and the pair goes
  // in whole with the second (a half alone is dropped).
  bool type(int16_t ascii, const EditRules& rules);
  // An editing key; true when the text changed.
  bool apply(EditKey key, const EditRules& rules, const LineMoves& lines = {});
  // A middle click: the caret to `index`, and the primary selection pasted
  // there; true when the text changed.
  bool pastePrimaryAt(int32_t index, const EditRules& rules);
  // Offers a selection the person made as the primary selection.
  void offerSelection(const EditRules& rules);

  // Whether Undo would change the text; forgetting the undo (the text set
  // by the program).
  bool canUndo(const EditRules& rules) const { return hasUndo_ && !rules.readOnly; }
  void forgetUndo() { hasUndo_ = typing_ = false; undoText_.clear(); pendingHigh_ = 0; }
  // Whether a command of the context menu can act now (Undo, Cut, Copy,
  // Paste, Delete, SelectAll).
  bool canDo(EditCommand c, const EditRules& rules) const;

 private:
  bool insert(BStrView s, const EditRules& rules);
  // Keeps the text and selection before an edit for Undo.
  void keepForUndo();
  int32_t moved(EditCommand move, const LineMoves& lines) const;
  BStr undoText_;
  int32_t undoAnchor_ = 0, undoCaret_ = 0;
  bool hasUndo_ = false;
  bool typing_ = false;     // the last edit was typing that ended at typedEnd_
  int32_t typedEnd_ = 0;
  char16_t pendingHigh_ = 0;  // the first half of a character typed in two
};

}  // namespace svx
