/*
 * Mirrors the program's own top-level windows as a tree of accessibility nodes, and turns requests
 * on those nodes into work on the controls. Each update rebuilds every node from the desktop's
 * windows, using a form's controls, edit menu and tab order, or the picture a non-form window
 * paints. It then diffs the new snapshot against the last to produce events. Node ids stay stable
 * across rebuilds through a map keyed by an object and a part number, and each node keeps a Target
 * naming what it stands for. The action methods check a request against the current snapshot and
 * post the effect to the message loop, so it shows in a later update.
 */
#include "platform/access/form_tree.h"

#include <errno.h>

#include <algorithm>
#include <cmath>

#include "platform/automation/code_points.h"
#include "platform/automation/error.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/display_messages.h"
#include "platform/desktop/message_loop.h"
#include "platform/forms/check_box.h"
#include "platform/forms/combo_box.h"
#include "platform/forms/command_button.h"
#include "platform/forms/form.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/list_box.h"
#include "platform/forms/option_button.h"
#include "platform/forms/person.h"
#include "platform/forms/scroll_bar.h"
#include "platform/forms/text_box.h"
#include "platform/forms/user_control.h"
#include "platform/graphics/access_key.h"
#include "platform/graphics/form_render.h"
#include "platform/graphics/units.h"

namespace svx::access {

namespace {

// The character offset of a UTF-16 index, and back.
int32_t charOffset(std::u16string_view s, int32_t index) {
  // Indices past either end are clamped first, so an index beyond the text counts all its
  // characters. E.g. in a text of units a, a surrogate pair, b, index 3 covers a and the pair and
  // gives offset 2.
  index = std::clamp<int32_t>(index, 0, static_cast<int32_t>(s.size()));
  return static_cast<int32_t>(codePoints(s.substr(0, static_cast<std::size_t>(index))).size());
}
// Converts a character offset back into a UTF-16 index within s; a negative offset counts as 0.
int32_t unitIndex(std::u16string_view s, int32_t offset) {
  return static_cast<int32_t>(svx::unitIndex(s, static_cast<std::size_t>(std::max(0, offset))));
}

// Returns the caption as UTF-8. Its access-key marking is removed when marks is true and kept as
// written when false, as for a label that doesn't use mnemonics.
std::string shownCaption(std::u16string_view caption, bool marks = true) {
  return utf8(marks ? parseAccessKey(caption).shown : std::u16string(caption));
}
// Folds an ASCII capital to lowercase by adding 32, so 'F' gives "<Alt>f". A zero key means no
// binding and gives an empty string.
std::string keyBinding(char16_t key) {
  if (!key) return {};
  return "<Alt>" + utf8(std::u16string(1, static_cast<char16_t>(key >= u'A' && key <= u'Z' ? key + 32 : key)));
}

// Where a window's client area lies on the screen.
struct Place {
  double x = 0, y = 0;  // the client origin, 96-dpi pixels
  double scale = 1;
  // Converts the twip rectangle to pixels and shifts only left and top by the client origin, then
  // scales all four and rounds. E.g. with x = 100, scale = 1.5 and a left that converts to 20
  // pixels, the left comes out as lround(120 * 1.5) = 180.
  Extents at(double left, double top, double width, double height) const {  // twips in the client area
    auto px = [&](double v) { return static_cast<int32_t>(std::lround(v * scale)); };
    return {px(x + twipsToPixels(left)), px(y + twipsToPixels(top)), px(twipsToPixels(width)),
            px(twipsToPixels(height))};
  }
  Extents at(const RenderRect& r) const { return at(r.left, r.top, r.width, r.height); }
};

// Bits set together: a placed node is both visible and showing, a usable one both enabled and
// sensitive.
constexpr States kShown = bit(State::Visible) | bit(State::Showing);
constexpr States kLive = bit(State::Enabled) | bit(State::Sensitive);

}  // namespace

// What a node stands for, for its operations.
struct FormTree::Target {
  // The kind picks the branch doAction and grabFocus take; doAction does nothing for Window or
  // ComboField.
  enum Kind { Window, Control, Part, ListItem, ComboField, MenuItem, BoxButton };
  Kind kind = Window;
  HWND window = 0;
  // The posted tasks read these through get() and skip the action when it gives null.
  WeakRef<svx::Control> control;
  WeakRef<Form> form;
  int32_t item = -1;  // a list's item, a menu's entry
  RenderRect rect;    // a box's part (client twips), a user control's (its own), where a click lands

  // A control of a form, or a part of it that `kind` names.
  static Target of(Kind kind, Form& f, svx::Control& c) {
    Target t;
    t.kind = kind;
    t.window = f.hWnd();
    t.control = &c;
    t.form = &f;
    return t;
  }
};

// One rebuild's state, filled in fresh maps and moved into the tree only at the end of update, so
// the previous snapshot stays readable for diffing and id reuse.
struct FormTree::Build {
  FormTree& tree;
  std::unordered_map<NodeId, Node> nodes;
  std::unordered_map<NodeId, std::unique_ptr<Target>> targets;
  // The key is an object pointer (a control, a form or a window handle) with a part number. -1 is
  // the object itself, -2 a combo's text field and -3 its list. 0 and up is a list item or a
  // painted box's element, -10 a form's edit menu, and -100 - e its entry e.
  std::map<std::pair<const void*, int32_t>, NodeId> ids;

  // Reuses the id the previous snapshot gave the same key, else takes the next fresh one, so a
  // control keeps its id across updates. The node is appended to its parent's children in call
  // order, which is the order events and findNamed see. References into the unordered_map stay
  // valid as more nodes are added.
  Node& add(NodeId parent, const void* key, int32_t part, Role role, Target target) {
    const auto k = std::make_pair(key, part);
    const auto known = tree.ids_.find(k);
    const NodeId id = known != tree.ids_.end() ? known->second : tree.nextId_++;
    ids[k] = id;
    Node& n = nodes[id];
    n.id = id;
    n.parent = parent;
    n.role = role;
    nodes[parent].children.push_back(id);
    targets[id] = std::make_unique<Target>(std::move(target));
    return n;
  }
  // Looks only in this build's ids, so it finds just nodes already added in the current rebuild.
  NodeId idOf(const void* key, int32_t part = -1) const {
    const auto it = ids.find({key, part});
    return it == ids.end() ? kNoNode : it->second;
  }

  void window(HWND hwnd);
  void controls(Form& f, const svx::Control* container, NodeId parent, const Place& place, bool active);
  void control(Form& f, svx::Control& c, NodeId parent, const Place& place, bool active);
  void part(Form& f, svx::Control& host, svx::Control& part, NodeId parent, const Place& place);
  void listItems(svx::Control& c, NodeId list, const std::vector<BStr>& items, int16_t top, int16_t rows,
                 const RenderRect& r, const Place& place);
  void menu(Form& f, const EditMenu& m, NodeId parent, const Place& place);
  void box(HWND hwnd, const RenderItem& picture, NodeId parent, const Place& place, bool active);
};

namespace {

// Stores the text as code points. When an edit state is given, its caret and selection are
// converted from UTF-16 indices to character offsets, so all three count the way textChanges and
// editText do. With no edit they are left untouched.
void setText(Node& n, std::u16string_view text, const TextEdit* edit) {
  n.interfaces |= TextInterface;
  n.text = codePoints(text);
  if (!edit) return;
  n.caret = charOffset(edit->text(), edit->caret);
  n.selectionStart = charOffset(edit->text(), edit->selStart());
  n.selectionEnd = charOffset(edit->text(), edit->selStart() + edit->selLength());
}

// Repeats the password character once per code point of the text, so lengths and offsets match the
// real text while its content does not. An empty password character leaves the text as it is.
std::u16string masked(const TextBox& t) {
  if (t.passwordChar().empty()) return t.text();
  return std::u16string(codePoints(t.text()).size(), t.passwordChar()[0]);
}

}  // namespace

// A window that isn't a form is included only if its handler answers WM_PRINTCLIENT with 1,
// filling picture with what it draws; such windows count as modal. Roles follow modality, with a
// message-box class read as an alert.
void FormTree::Build::window(HWND hwnd) {
  const Window* w = desktop().find(hwnd);
  Form* f = Form::fromHandle(hwnd);
  RenderItem picture;
  if (!f && (!w->handler || w->handler(hwnd, WM_PRINTCLIENT, 0, reinterpret_cast<LPARAM>(&picture)) != 1)) return;
  const bool modal = f ? f->shownModally() : true;
  const bool active = desktop().active == hwnd;
  Role role = modal ? Role::Dialog : Role::Frame;
  if (!f && w->className == "SvxMessageBox") role = Role::Alert;
  Target target;
  target.window = hwnd;
  target.form = f;
  Node& n = add(kApplication, reinterpret_cast<const void*>(hwnd), -1, role, std::move(target));
  n.name = w->caption;
  // Every window is focusable. An iconic one stays visible but not showing, and only the desktop's
  // active window gets Active.
  n.states = kShown | bit(State::Focusable);
  if (w->iconic()) n.states &= ~bit(State::Showing);
  if (!(w->style & WS_DISABLED)) n.states |= kLive;
  if (active) n.states |= bit(State::Active);
  if (modal) n.states |= bit(State::Modal);
  if (w->style & WS_THICKFRAME) n.states |= bit(State::Resizable);
  // The window rectangle is scaled directly with no twip conversion, unlike controls, which go
  // through Place.
  auto px = [&](double v) { return static_cast<int32_t>(std::lround(v * tree.scale_)); };
  n.extents = {px(w->rect.x), px(w->rect.y), px(w->rect.cx), px(w->rect.cy)};
  const FrameInsets frame = w->frameInsets();
  // The client origin is the window's position plus its frame insets, so controls' twip positions
  // are measured from inside the frame.
  const Place place{static_cast<double>(w->rect.x + frame.left), static_cast<double>(w->rect.y + frame.top),
                    tree.scale_};
  const NodeId id = n.id;
  // A non-form window's nodes come only from its painted picture.
  if (!f) {
    box(hwnd, picture, id, place, active);
    return;
  }
  // Controls go first so the labelling pass below can find their nodes through idOf.
  controls(*f, nullptr, id, place, active);
  if (const EditMenu* m = f->editMenu()) menu(*f, *m, id, place);
  // A text box, list or combo box is named by the label just before it in
  // tab order.
  const std::vector<svx::Control*>& order = f->tabOrder();
  // Walks adjacent pairs in tab order. E.g. a label shown as Name followed by a text box makes the
  // box named Name and labelled by the label, and marks the label as labelling it; a combo box
  // also passes the name to its text-field child.
  for (std::size_t i = 1; i < order.size(); ++i) {
    const ControlKind k = order[i]->kind();
    if (order[i - 1]->kind() != ControlKind::Label ||
        (k != ControlKind::TextBox && k != ControlKind::ListBox && k != ControlKind::ComboBox))
      continue;
    const NodeId label = idOf(order[i - 1]), named = idOf(order[i]);
    // Either side may lack a node, as a hidden control does, and then the pair is skipped.
    if (label == kNoNode || named == kNoNode) continue;
    nodes[named].labelledBy = label;
    nodes[label].labelFor = named;
    nodes[named].name = nodes[label].name;
    if (k == ControlKind::ComboBox)
      for (NodeId part : nodes[named].children)
        if (nodes[part].role == Role::Text) nodes[part].name = nodes[label].name;
  }
}

// Walks the direct children of container, nullptr meaning the form's top level. A hidden control
// or a user control invisible at run time gets no node, and neither do the controls inside it,
// since control() does the recursion.
void FormTree::Build::controls(Form& f, const svx::Control* container, NodeId parent, const Place& place,
                               bool active) {
  for (svx::Control* c : f.childrenOf(container)) {
    const auto* user = dynamic_cast<const UserControl*>(c);
    if (c->shownOnForm() && !(user && user->invisibleAtRunTime())) control(f, *c, parent, place, active);
  }
}

// Gives a control a node with its role, place, states and per-kind details, then recurses into
// containers and the visible parts of a user control. Shapes and lines get no node, and Focused is
// set only while the form's window is the active one.
void FormTree::Build::control(Form& f, svx::Control& c, NodeId parent, const Place& place, bool active) {
  const ControlKind kind = c.kind();
  if (kind == ControlKind::Shape || kind == ControlKind::Line) return;
  Role role = Role::Panel;
  switch (kind) {
    case ControlKind::CommandButton: role = Role::PushButton; break;
    case ControlKind::CheckBox: role = Role::CheckBox; break;
    case ControlKind::OptionButton: role = Role::RadioButton; break;
    case ControlKind::Label: role = Role::Label; break;
    case ControlKind::TextBox:
      role = static_cast<TextBox&>(c).passwordChar().empty() ? Role::Text : Role::PasswordText;
      break;
    case ControlKind::ListBox: role = Role::List; break;
    case ControlKind::ComboBox: role = Role::ComboBox; break;
    case ControlKind::HScrollBar:
    case ControlKind::VScrollBar: role = Role::ScrollBar; break;
    case ControlKind::Image: role = Role::Image; break;
    default: break;
  }
  Node& n = add(parent, &c, -1, role, Target::of(Target::Control, f, c));
  // Nested controls are placed with the same Place as top-level ones, using the origin
  // clientOrigin returns.
  const auto [x, y] = f.clientOrigin(c);
  n.extents = place.at(x, y, c.width(), c.height());
  n.states = kShown;
  if (c.enabledOnForm()) n.states |= kLive;
  if (c.canHaveFocus() && c.focusable()) n.states |= bit(State::Focusable);
  if (active && f.activeControl() == &c) n.states |= bit(State::Focused);
  n.keyBinding = keyBinding(c.accessKey());
  const NodeId id = n.id;
  switch (kind) {
    case ControlKind::CommandButton: {
      const auto& b = static_cast<CommandButton&>(c);
      n.name = shownCaption(b.caption());
      n.actions = {"press"};
      if (f.defaultButton() == &c) n.states |= bit(State::IsDefault);
      break;
    }
    case ControlKind::CheckBox: {
      const auto& b = static_cast<CheckBox&>(c);
      n.name = shownCaption(b.caption());
      n.actions = {"toggle"};
      n.states |= bit(State::Checkable);
      // Value 1 is checked and 2 indeterminate; 0 sets neither.
      if (b.value() == 1) n.states |= bit(State::Checked);
      if (b.value() == 2) n.states |= bit(State::Indeterminate);
      break;
    }
    case ControlKind::OptionButton: {
      const auto& b = static_cast<OptionButton&>(c);
      n.name = shownCaption(b.caption());
      n.actions = {"click"};
      n.states |= bit(State::Checkable);
      if (b.value()) n.states |= bit(State::Checked);
      break;
    }
    case ControlKind::Label: {
      const auto& l = static_cast<Label&>(c);
      // A label's text is its shown caption, the same string as its name.
      n.name = shownCaption(l.caption(), l.useMnemonic());
      setText(n, utf16(n.name), nullptr);
      break;
    }
    case ControlKind::Frame:
      n.name = shownCaption(static_cast<Frame&>(c).caption());
      break;
    case ControlKind::TextBox: {
      const auto& t = static_cast<TextBox&>(c);
      // The text is masked for a password box, so readers and text events never carry its real
      // characters.
      setText(n, masked(t), &t.edit());
      n.states |= bit(State::SelectableText) | bit(t.multiLine() ? State::MultiLine : State::SingleLine);
      if (t.locked()) {
        n.states |= bit(State::ReadOnly);
      } else {
        n.states |= bit(State::Editable);
        n.interfaces |= EditableTextInterface;
      }
      break;
    }
    case ControlKind::ListBox: {
      auto& l = static_cast<ListBox&>(c);
      n.interfaces |= SelectionInterface;
      // A list box is its own choices node: its items are its direct children, which chosenChanged
      // and selectChild read.
      n.choices = id;
      if (l.multiSelect() != 0) n.states |= bit(State::MultiSelectable);
      std::vector<BStr> items;
      for (int16_t i = 0; i < l.listCount(); ++i) items.push_back(l.list(i));
      // Items are placed inside the list box's own rectangle in form-client twips.
      listItems(c, id, items, l.topIndex(), l.visibleRows(), {x, y, c.width(), c.height()}, place);
      break;
    }
    case ControlKind::ComboBox: {
      auto& cb = static_cast<ComboBox&>(c);
      n.name = utf8(cb.text());
      n.actions = {"press"};
      // Style 1 has no drop-down: its list is always open and lies in the control's own rectangle.
      // Style 2 has no editable text field, and any other style has both.
      const bool drops = cb.style() != 1;
      if (drops) {
        n.states |= bit(State::Expandable) | bit(State::HasPopup);
        n.states |= bit(cb.listOpen() ? State::Expanded : State::Collapsed);
      }
      if (cb.style() != 2) {
        // The text field shares the combo's extents and copies only its shown, live and focused
        // states.
        Node& t = add(id, &c, -2, Role::Text, Target::of(Target::ComboField, f, c));
        t.extents = nodes[id].extents;
        t.states = nodes[id].states & (kShown | kLive | bit(State::Focused));
        t.states |= bit(State::Editable) | bit(State::SingleLine) | bit(State::SelectableText);
        setText(t, cb.text(), &cb.edit());
        t.interfaces |= EditableTextInterface;
      }
      // The list child is keyed by part -3, so it keeps its id while the combo lasts. Its Target
      // is the combo itself.
      Node& l = add(id, &c, -3, Role::List, Target::of(Target::Control, f, c));
      const bool open = !drops || cb.listOpen();
      const RenderRect r = drops ? cb.listRect() : RenderRect{x, y, c.width(), c.height()};
      l.extents = place.at(r);
      // A closed drop-down list is neither visible nor showing, but stays live when the combo is.
      l.states = (open ? kShown : 0) | (nodes[id].states & kLive);
      l.interfaces |= SelectionInterface;
      l.choices = l.id;
      // The combo chooses among its list's items, as the list does.
      nodes[id].interfaces |= SelectionInterface;
      nodes[id].choices = l.id;
      std::vector<BStr> items;
      for (int16_t i = 0; i < cb.listCount(); ++i) items.push_back(cb.list(i));
      const NodeId listId = l.id;
      // A closed list gets zero rows from index 0, so none of its items gets Showing.
      listItems(c, listId, items, open ? cb.listTop() : 0, open ? ComboBox::kListRows : 0, r, place);
      break;
    }
    case ControlKind::HScrollBar:
    case ControlKind::VScrollBar: {
      const auto& s = static_cast<ScrollBar&>(c);
      n.interfaces |= ValueInterface;
      n.states |= bit(kind == ControlKind::HScrollBar ? State::Horizontal : State::Vertical);
      n.value = s.value();
      // Min and max are ordered, since a bar may run from a higher value to a lower one.
      n.minimum = std::min(s.min(), s.max());
      n.maximum = std::max(s.min(), s.max());
      n.increment = s.smallChange();
      break;
    }
    default:
      // Remaining kinds are named by the control's name, except images and picture boxes, which
      // stay unnamed.
      if (kind != ControlKind::Image && kind != ControlKind::PictureBox) n.name = utf8(c.name());
      break;
  }
  if (!nodes[id].actions.empty()) nodes[id].interfaces |= ActionInterface;
  if (c.isContainer()) controls(f, &c, id, place, active);
  if (auto* user = dynamic_cast<UserControl*>(&c))
    for (const Ref<svx::Control>& p : user->constituents())
      if (p->visible()) part(f, c, *p, id, place);
}

// A control a user control is made of (a data control's buttons): clicked
// where it lies on its user control, which passes the click on.
void FormTree::Build::part(Form& f, svx::Control& host, svx::Control& p, NodeId parent, const Place& place) {
  // The target is the host, with the part's rectangle in the host's own coordinates, so doAction
  // clicks the host at the part's middle. The node itself is keyed by the part's pointer.
  Target target = Target::of(Target::Part, f, host);
  target.rect = {p.left(), p.top(), p.width(), p.height()};
  const auto* button = dynamic_cast<const CommandButton*>(&p);
  const auto* label = dynamic_cast<const Label*>(&p);
  Node& n = add(parent, &p, -1, button ? Role::PushButton : label ? Role::Label : Role::Panel, std::move(target));
  const auto [x, y] = f.clientOrigin(p);
  n.extents = place.at(x, y, p.width(), p.height());
  n.states = kShown;
  // Live only if both the part and its host are enabled.
  if (p.enabled() && host.enabledOnForm()) n.states |= kLive;
  if (button) {
    n.name = shownCaption(button->caption());
    n.actions = {"press"};
    n.interfaces |= ActionInterface;
  } else if (label) {
    n.name = shownCaption(label->caption(), label->useMnemonic());
  }
}

// Makes one ListItem node per item, keyed by the control and the item index, so an item keeps its
// id while its index stays the same. Rows are one font line tall, never under one pixel, and start
// one pixel inside the list's rectangle; with top = 2, item 0 lies two rows above the first shown
// row. Every item is visible, but only items in [top, top + rows) are showing.
void FormTree::Build::listItems(svx::Control& c, NodeId list, const std::vector<BStr>& items, int16_t top,
                                int16_t rows, const RenderRect& r, const Place& place) {
  auto* box = dynamic_cast<ListBox*>(&c);
  auto* combo = dynamic_cast<ComboBox*>(&c);
  const double row = pixelsToTwips(std::max(1, fontLineHeight(c.font())));
  const States live = nodes[list].states & kLive;
  for (int16_t i = 0; i < static_cast<int16_t>(items.size()); ++i) {
    Target target;
    target.kind = Target::ListItem;
    target.control = &c;
    target.item = i;
    Node& n = add(list, &c, i, Role::ListItem, std::move(target));
    n.name = utf8(items[static_cast<std::size_t>(i)]);
    n.actions = {"click"};
    n.interfaces |= ActionInterface;
    // Items take the list's enabled and sensitive states.
    n.states = bit(State::Visible) | bit(State::Selectable) | live;
    if (i >= top && i < top + rows) n.states |= bit(State::Showing);
    n.extents = place.at(r.left + pixelsToTwips(1), r.top + pixelsToTwips(1) + (i - top) * row,
                         std::max(0.0, r.width - pixelsToTwips(2)), row);
    if (box) {
      // For a multi-select or style-1 list, the chosen items are those selected(i) reports;
      // otherwise only the one at listIndex is chosen.
      const bool chosen = box->multiSelect() != 0 || box->style() == 1 ? box->selected(i) : box->listIndex() == i;
      // Style-1 items are check boxes: selected(i) means checked, and listIndex marks the selected
      // one.
      if (box->style() == 1) {
        n.states |= bit(State::Checkable);
        if (box->selected(i)) n.states |= bit(State::Checked);
        if (box->listIndex() == i) n.states |= bit(State::Selected);
      } else if (chosen) {
        n.states |= bit(State::Selected);
      }
    }
    // A combo's item is selected when it is the combo's current index.
    if (combo && combo->listIndex() == i) n.states |= bit(State::Selected);
  }
}

// Adds the form's edit menu and one child per entry, keyed by the form with parts -10 and -100 -
// e, so entry 3 is -103. An entry with an empty caption is a separator with no name, binding or
// action. A disabled entry keeps its name but gets no action.
void FormTree::Build::menu(Form& f, const EditMenu& m, NodeId parent, const Place& place) {
  Target target;
  target.window = f.hWnd();
  target.form = &f;
  Node& n = add(parent, &f, -10, Role::Menu, std::move(target));
  n.states = kShown | kLive;
  n.extents = place.at(m.rect());
  const NodeId id = n.id;
  for (int e = 0; e < static_cast<int>(EditMenu::kEntries.size()); ++e) {
    const std::u16string_view caption = EditMenu::kEntries[static_cast<std::size_t>(e)].caption;
    Target item;
    item.kind = Target::MenuItem;
    item.window = f.hWnd();
    item.form = &f;
    item.item = e;
    Node& i = add(id, &f, -100 - e, caption.empty() ? Role::Separator : Role::MenuItem, std::move(item));
    i.extents = place.at(m.entryRect(e));
    i.states = kShown;
    if (caption.empty()) continue;
    i.name = shownCaption(caption);
    // The binding is the access key moved up by 32, which turns an ASCII capital into its
    // lowercase letter, with no <Alt> prefix.
    i.keyBinding = utf8(std::u16string(1, static_cast<char16_t>(parseAccessKey(caption).key + 32)));
    i.states |= bit(State::Selectable);
    if (m.enabled(e)) {
      i.states |= kLive;
      i.actions = {"click"};
      i.interfaces |= ActionInterface;
    }
    if (m.marked() == e) i.states |= bit(State::Selected);
  }
}

// Turns each element of a painted picture into a node keyed by the window and the element's index,
// so ids follow each element's position in the picture. Labels carry their text, message icons
// become icons, and command buttons become pressable, focusable buttons clicked at their middle.
void FormTree::Build::box(HWND hwnd, const RenderItem& picture, NodeId parent, const Place& place, bool active) {
  for (std::size_t at = 0; at < picture.children.size(); ++at) {
    const RenderItem& item = picture.children[at];
    Target target;
    target.window = hwnd;
    target.rect = item.rect;
    Role role = Role::Panel;
    switch (item.kind) {
      case RenderKind::Label: role = Role::Label; break;
      case RenderKind::MessageIcon: role = Role::Icon; break;
      case RenderKind::CommandButton: role = Role::PushButton; target.kind = Target::BoxButton; break;
      default: break;
    }
    Node& n = add(parent, reinterpret_cast<const void*>(hwnd), static_cast<int32_t>(at), role, std::move(target));
    n.extents = place.at(item.rect);
    n.states = kShown | kLive;
    switch (item.kind) {
      case RenderKind::Label:
        n.name = utf8(item.text);
        setText(n, item.text, nullptr);
        break;
      case RenderKind::CommandButton:
        n.name = shownCaption(item.text);
        n.keyBinding = keyBinding(accessKeyOf(item.text));
        n.actions = {"press"};
        n.interfaces |= ActionInterface;
        n.states |= bit(State::Focusable);
        // Focused only while the box is the active window.
        if (item.focused && active) n.states |= bit(State::Focused);
        if (item.isDefault) n.states |= bit(State::IsDefault);
        break;
      default:
        break;
    }
  }
}

// The scale multiplies every pixel value in node extents.
FormTree::FormTree(double scale) : scale_(scale) {}
FormTree::~FormTree() = default;

const Node* FormTree::find(NodeId id) const {
  const auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}

// Searches breadth-first from the application node, so a match nearer the top wins, and among
// equals the one earlier in child order. Ids without a node are skipped.
const Node* FormTree::findNamed(Role role, std::string_view name) const {
  std::vector<NodeId> todo{kApplication};
  while (!todo.empty()) {
    const Node* n = find(todo.front());
    todo.erase(todo.begin());
    if (!n) continue;
    if (n->role == role && n->name == name) return n;
    todo.insert(todo.end(), n->children.begin(), n->children.end());
  }
  return nullptr;
}

namespace {

std::string utf8Of(std::u32string_view s) { return utf8(utf16Units(s)); }

struct StateName {
  State state;
  const char* name;
};
// The states reported through StateChanged on nodes that existed before. Focus is left out here
// and reported after all other changes.
constexpr StateName kWatched[] = {
    {State::Checked, "checked"},     {State::Indeterminate, "indeterminate"}, {State::Enabled, "enabled"},
    {State::Sensitive, "sensitive"}, {State::Visible, "visible"},             {State::Showing, "showing"},
    {State::Selected, "selected"},   {State::Editable, "editable"},           {State::Expanded, "expanded"},
    {State::Collapsed, "collapsed"}, {State::Active, "active"},               {State::Modal, "modal"},
    {State::MultiLine, "multi-line"}, {State::IsDefault, "is-default"},       {State::ReadOnly, "read-only"},
    {State::Focusable, "focusable"},
};

// The position of id in v, or -1 when absent.
int32_t indexIn(const std::vector<NodeId>& v, NodeId id) {
  const auto it = std::ranges::find(v, id);
  return it == v.end() ? -1 : static_cast<int32_t>(it - v.begin());
}

// Reports a text change as the span between the longest common prefix and suffix, in code points,
// with the suffix kept from overlapping the prefix. E.g. "hello" to "help!" shares "hel" and no
// suffix, giving a deletion of "lo" at 3, then an insertion of "p!" at 3. "ab" to "axb" gives only
// an insertion of "x" at 1. Caret moves carry the new caret; selection changes carry no range.
void textChanges(const Node& was, const Node& now, std::vector<Event>& out) {
  if (was.text != now.text) {
    const std::u32string& a = was.text;
    const std::u32string& b = now.text;
    std::size_t p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
    std::size_t s = 0;
    while (s < a.size() - p && s < b.size() - p && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
    const auto at = static_cast<int32_t>(p);
    if (a.size() - s > p) {
      const std::u32string gone = a.substr(p, a.size() - s - p);
      out.push_back({Event::TextDeleted, now.id, {}, at, static_cast<int32_t>(gone.size()), utf8Of(gone)});
    }
    if (b.size() - s > p) {
      const std::u32string added = b.substr(p, b.size() - s - p);
      out.push_back({Event::TextInserted, now.id, {}, at, static_cast<int32_t>(added.size()), utf8Of(added)});
    }
  }
  if (was.caret != now.caret) out.push_back({Event::CaretMoved, now.id, {}, now.caret});
  if (was.selectionStart != now.selectionStart || was.selectionEnd != now.selectionEnd)
    out.push_back({Event::TextSelectionChanged, now.id});
}

// Compares the Selected state of each current child of the list's choices node with that child's
// state before; a child new since then counts as unselected before. Returns false when the choices
// node is gone.
bool chosenChanged(const std::unordered_map<NodeId, Node>& before, const std::unordered_map<NodeId, Node>& after,
                   const Node& list) {
  const auto choices = after.find(list.choices);
  if (choices == after.end()) return false;
  for (NodeId child : choices->second.children) {
    const auto was = before.find(child);
    const auto now = after.find(child);
    const bool a = was != before.end() && has(was->second.states, State::Selected);
    const bool b = now != after.end() && has(now->second.states, State::Selected);
    if (a != b) return true;
  }
  return false;
}

}  // namespace

// Rebuilds only when the message loop reports activity since the last call; otherwise it returns
// no events and keeps the snapshot.
std::vector<Event> FormTree::update() {
  const uint64_t activity = messageLoop().activity();
  if (activity == seenActivity_) return {};
  seenActivity_ = activity;
  Build b{*this, {}, {}, {}};
  // The application node is made first so add() can append windows to its children.
  Node& app = b.nodes[kApplication];
  app.id = kApplication;
  app.role = Role::Application;
  // program_invocation_short_name is the GNU C library's name for the running program without its
  // directory.
  app.name = program_invocation_short_name;
  Desktop& d = desktop();
  std::vector<HWND> windows;
  for (HWND h : d.zOrder()) {
    const Window* w = d.find(h);
    // Only top-level windows the desktop counts as this program's own are mirrored.
    if (w && d.ownTopLevel(h, *w)) windows.push_back(h);
  }
  std::ranges::sort(windows);  // in the order they were made
  for (HWND h : windows) b.window(h);

  std::vector<Event> out;
  const auto& before = nodes_;
  const auto& after = b.nodes;
  // Gone, then new: windows and the children of nodes that stay.
  for (const auto& [id, was] : before) {
    if (after.count(id)) continue;
    if (was.parent == kApplication) out.push_back({Event::WindowDestroyed, id, {}, 0, 0, was.name});
    if (const auto p = after.find(was.parent); p != after.end() && before.count(was.parent))
      out.push_back({Event::ChildRemoved, was.parent, {}, indexIn(before.at(was.parent).children, id), 0, {}, id});
  }
  for (const auto& [id, now] : after) {
    if (id == kApplication || before.count(id)) continue;
    if (now.parent == kApplication) out.push_back({Event::WindowCreated, id, {}, 0, 0, now.name});
    // On the first update the old snapshot is empty, so windows get WindowCreated but no
    // ChildAdded.
    if (before.count(now.parent))
      out.push_back({Event::ChildAdded, now.parent, {}, indexIn(after.at(now.parent).children, id), 0, {}, id});
  }
  // What changed on the nodes that stay.
  std::vector<NodeId> lostFocus, tookFocus, deactivated, activated;
  // Focus and activation are compared for new nodes too, against no earlier states, so a node that
  // appears focused still gets focus events.
  for (const auto& [id, now] : after) {
    const auto it = before.find(id);
    const Node* was = it == before.end() ? nullptr : &it->second;
    const States old = was ? was->states : 0;
    if (has(old, State::Focused) != has(now.states, State::Focused))
      (has(now.states, State::Focused) ? tookFocus : lostFocus).push_back(id);
    if (now.parent == kApplication && has(old, State::Active) != has(now.states, State::Active))
      (has(now.states, State::Active) ? activated : deactivated).push_back(id);
    // Other changes are reported only on nodes present in both snapshots.
    if (!was) continue;
    if (was->name != now.name) out.push_back({Event::NameChanged, id, {}, 0, 0, now.name});
    for (const StateName& s : kWatched)
      if (has(old, s.state) != has(now.states, s.state))
        out.push_back({Event::StateChanged, id, s.name, has(now.states, s.state) ? 1 : 0});
    if (now.interfaces & TextInterface) textChanges(*was, now, out);
    if ((now.interfaces & ValueInterface) && was->value != now.value) out.push_back({Event::ValueChanged, id});
    if ((now.interfaces & SelectionInterface) && chosenChanged(before, after, now))
      out.push_back({Event::SelectionChanged, id});
  }
  // Deactivation comes before activation, and lost focus before gained focus, so a listener sees
  // the old window or control let go before the new one takes over.
  for (NodeId id : deactivated) out.push_back({Event::WindowDeactivated, id, {}, 0, 0, after.at(id).name});
  for (NodeId id : activated) out.push_back({Event::WindowActivated, id, {}, 0, 0, after.at(id).name});
  for (NodeId id : lostFocus)
    if (after.count(id)) out.push_back({Event::StateChanged, id, "focused", 0});
  for (NodeId id : tookFocus) {
    out.push_back({Event::StateChanged, id, "focused", 1});
    out.push_back({Event::Focus, id});
  }
  // The new snapshot replaces the old one only now, since the diff above reads both.
  nodes_ = std::move(b.nodes);
  targets_ = std::move(b.targets);
  ids_ = std::move(b.ids);
  return out;
}

namespace {

// Runs `act` on the message loop, after the bus's call has returned; what
// it raises is the script's, and an error of the control's (a focus it
// cannot take) is dropped, as a person's click that does nothing.
void later(std::function<void()> act) {
  messageLoop().postTask([act = std::move(act)] {
    try {
      act();
    } catch (const RuntimeError&) {
    }
  });
}

// A person's click at the middle of a box's part, as the display hands it on.
void clickBox(HWND window, const RenderRect& r) {
  // The rectangle is in client twips, so its midpoint becomes client pixels with no scaling.
  const auto x = static_cast<int32_t>(twipsToPixels(r.left + r.width / 2));
  const auto y = static_cast<int32_t>(twipsToPixels(r.top + r.height / 2));
  // A button-down, then a button-up, both posted, so the window handles them in order on its own
  // message loop.
  PostMessageA(window, WM_LBUTTONDOWN, packButtons(person::vbLeftButton, 0), packPoint(x, y));
  PostMessageA(window, WM_LBUTTONUP, packButtons(person::vbLeftButton, 0), packPoint(x, y));
}

}  // namespace

// Checks the node and action index against the current snapshot, then posts the click its target
// stands for; true means queued, not done. Every node has at most one action, so the index only
// needs to be in range. The Target is copied because a later update replaces targets_ before the
// task may run.
bool FormTree::doAction(NodeId id, int32_t index) {
  const Node* n = find(id);
  const auto t = targets_.find(id);
  if (!n || t == targets_.end() || index < 0 || index >= static_cast<int32_t>(n->actions.size())) return false;
  const Target target = *t->second;
  later([target] {
    svx::Control* c = target.control.get();
    switch (target.kind) {
      case Target::Control:
        if (!c) return;
        // Pressing a combo toggles its list, taking focus first when opening it.
        if (auto* combo = dynamic_cast<ComboBox*>(c)) {
          if (combo->listOpen()) {
            combo->closeList();
          } else {
            c->setFocus();
            combo->openList();
          }
          return;
        }
        person::click(*c);
        return;
      case Target::Part:
        // The click lands at the part's middle in host coordinates, and the host passes it on to
        // the part.
        if (c) person::clickAt(*c, target.rect.left + target.rect.width / 2, target.rect.top + target.rect.height / 2);
        return;
      case Target::ListItem:
        if (c) person::choose(*c, static_cast<int16_t>(target.item));
        return;
      case Target::MenuItem:
        if (Form* f = target.form.get()) f->chooseFromEditMenu(target.item);
        return;
      case Target::BoxButton:
        clickBox(target.window, target.rect);
        return;
      // Window and ComboField targets have no click.
      default:
        return;
    }
  });
  return true;
}

// Requires the Focusable state, and painted box buttons are refused even though they carry it. A
// control target asks its control for focus; a window target activates its window if the desktop
// still has it.
bool FormTree::grabFocus(NodeId id) {
  const auto t = targets_.find(id);
  const Node* n = find(id);
  if (!n || t == targets_.end() || !has(n->states, State::Focusable)) return false;
  const Target target = *t->second;
  if (target.kind == Target::BoxButton) return false;
  later([target] {
    if (svx::Control* c = target.control.get()) {
      c->setFocus();
    } else if (target.kind == Target::Window && desktop().find(target.window)) {
      desktop().userActivates(target.window);
    }
  });
  return true;
}

// Replaces the character range [start, end) with text. A negative end means the end of the text,
// and both ends are clamped to the snapshot's length, with end never before start. E.g. with 5
// characters, start 7 and end -1 become 5 and 5, an insertion at the end. Offsets become UTF-16
// indices against the control's text when the task runs. A text box replaces its selection, a
// combo box its whole text, and other targets change nothing.
bool FormTree::editText(NodeId id, int32_t start, int32_t end, std::u32string text) {
  const Node* n = find(id);
  const auto t = targets_.find(id);
  if (!n || t == targets_.end() || !(n->interfaces & EditableTextInterface)) return false;
  const auto size = static_cast<int32_t>(n->text.size());
  start = std::clamp(start, 0, size);
  end = std::clamp(end < 0 ? size : end, start, size);
  const Target target = *t->second;
  const std::u16string added = utf16Units(text);
  later([target, start, end, added] {
    svx::Control* c = target.control.get();
    if (auto* box = dynamic_cast<TextBox*>(c)) {
      const int32_t from = unitIndex(box->text(), start), to = unitIndex(box->text(), end);
      box->setSelStart(from);
      box->setSelLength(to - from);
      box->setSelText(added);
    } else if (auto* combo = dynamic_cast<ComboBox*>(c)) {
      std::u16string s = combo->text();
      const int32_t from = unitIndex(s, start), to = unitIndex(s, end);
      s.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), added);
      combo->setText(s);
    }
  });
  return true;
}

// Selects between two character offsets in a text box; a negative end means the end of the text.
// Unlike editText, end is clamped on its own and the pair is ordered in the task, so start 4 and
// end 1 select characters 1 to 4. Labels, combo fields and painted boxes have text but are refused
// here.
bool FormTree::selectText(NodeId id, int32_t start, int32_t end) {
  const Node* n = find(id);
  const auto t = targets_.find(id);
  if (!n || t == targets_.end() || !(n->interfaces & TextInterface)) return false;
  const Target target = *t->second;
  const auto size = static_cast<int32_t>(n->text.size());
  start = std::clamp(start, 0, size);
  end = std::clamp(end < 0 ? size : end, 0, size);
  auto* box = dynamic_cast<TextBox*>(target.control.get());
  if (!box) return false;
  later([target, start, end] {
    // The box is looked up again, since it may be gone by the time the task runs.
    auto* box = dynamic_cast<TextBox*>(target.control.get());
    if (!box) return;
    const int32_t from = unitIndex(box->text(), std::min(start, end));
    const int32_t to = unitIndex(box->text(), std::max(start, end));
    box->setSelStart(from);
    box->setSelLength(to - from);
  });
  return true;
}

// Clamps to the node's range and rounds halves away from zero, so with range 0 to 100, 150.6 gives
// 100 and 42.5 gives 43.
bool FormTree::setValue(NodeId id, double value) {
  const Node* n = find(id);
  const auto t = targets_.find(id);
  if (!n || t == targets_.end() || !(n->interfaces & ValueInterface)) return false;
  const Target target = *t->second;
  const auto v = static_cast<int16_t>(std::lround(std::clamp(value, n->minimum, n->maximum)));
  later([target, v] {
    if (svx::Control* c = target.control.get()) person::scroll(*c, v);
  });
  return true;
}

// childIndex counts among the items of the owner's choices node: the list box itself or a combo's
// list child. Deselecting is allowed only on a multi-select list box, where the item's selection
// is set directly; any other selection goes through person::choose.
bool FormTree::selectChild(NodeId id, int32_t childIndex, bool selected) {
  const Node* owner = find(id);
  const Node* n = owner && (owner->interfaces & SelectionInterface) ? find(owner->choices) : nullptr;
  if (!n || childIndex < 0 || childIndex >= static_cast<int32_t>(n->children.size())) return false;
  const auto t = targets_.find(n->children[static_cast<std::size_t>(childIndex)]);
  if (t == targets_.end() || t->second->kind != Target::ListItem) return false;
  const Target target = *t->second;
  auto* box = dynamic_cast<ListBox*>(target.control.get());
  if (!selected && (!box || box->multiSelect() == 0)) return false;
  later([target, selected] {
    svx::Control* c = target.control.get();
    auto* box = dynamic_cast<ListBox*>(c);
    if (!c) return;
    if (box && box->multiSelect() != 0)
      box->setSelected(static_cast<int16_t>(target.item), selected);
    else
      person::choose(*c, static_cast<int16_t>(target.item));
  });
  return true;
}

}  // namespace svx::access
