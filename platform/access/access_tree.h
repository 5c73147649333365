// What assistive technologies read and operate: the thread's shown windows
// as a tree of nodes (the application, a node per window, a node per shown
// control, list item and menu item), each with a role, a name, states, a
// place on the screen and the interfaces it offers, numbered as AT-SPI
// numbers them.
//
// The tree is built afresh from the desktop and the forms when the message
// loop moved on, and what changed since the last build comes out as events.
// The bus side (atspi_bridge.cpp, a module loaded only when needed) reads
// and operates the tree through this interface alone: its members are
// virtual or inline, so the module needs no symbol of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace svx::access {

// Roles, by AT-SPI's numbers.
enum class Role : uint32_t {
  Alert = 2,
  CheckBox = 7,
  ComboBox = 11,
  Dialog = 16,
  Frame = 23,
  Icon = 26,
  Image = 27,
  Label = 29,
  List = 31,
  ListItem = 32,
  Menu = 33,
  MenuItem = 35,
  Panel = 39,
  PasswordText = 40,
  PushButton = 43,
  RadioButton = 44,
  ScrollBar = 48,
  Separator = 50,
  Text = 61,
  Application = 75,
};

// States, by AT-SPI's bit numbers.
enum class State : unsigned {
  Active = 1,
  Checked = 4,
  Collapsed = 5,
  Editable = 7,
  Enabled = 8,
  Expandable = 9,
  Expanded = 10,
  Focusable = 11,
  Focused = 12,
  Horizontal = 14,
  Modal = 16,
  MultiLine = 17,
  MultiSelectable = 18,
  Resizable = 21,
  Selectable = 22,
  Selected = 23,
  Sensitive = 24,
  Showing = 25,
  SingleLine = 26,
  Vertical = 29,
  Visible = 30,
  Indeterminate = 32,
  SelectableText = 38,
  IsDefault = 39,
  Checkable = 41,
  HasPopup = 42,
  ReadOnly = 43,
};

using States = uint64_t;
constexpr States bit(State s) { return States{1} << static_cast<unsigned>(s); }
constexpr bool has(States s, State one) { return (s & bit(one)) != 0; }

// The interfaces a node offers beside Accessible and Component.
enum Interface : uint32_t {
  ActionInterface = 1,
  TextInterface = 2,
  EditableTextInterface = 4,
  ValueInterface = 8,
  SelectionInterface = 16,
};

using NodeId = uint32_t;
inline constexpr NodeId kApplication = 0;
inline constexpr NodeId kNoNode = 0xFFFFFFFF;

struct Extents {  // screen pixels
  int32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Extents&, const Extents&) = default;
};

struct Node {
  NodeId id = kNoNode;
  NodeId parent = kNoNode;
  std::vector<NodeId> children;
  Role role = Role::Panel;
  std::string name;  // UTF-8
  States states = 0;
  Extents extents;
  uint32_t interfaces = 0;
  std::vector<std::string> actions;  // by index: "press", "toggle", "click"
  std::string keyBinding;            // the access key: "<Alt>n"
  NodeId labelledBy = kNoNode;       // the label that names it
  NodeId labelFor = kNoNode;         // the control a label names
  NodeId choices = kNoNode;          // Selection: the node whose children it chooses among
  // Text: the contents (a password box's as its mask characters), the caret
  // and the selection, in characters (code points).
  std::u32string text;
  int32_t caret = 0, selectionStart = 0, selectionEnd = 0;
  // Value (scroll bars).
  double value = 0, minimum = 0, maximum = 0, increment = 0;
};

// A change the bus tells its listeners about.
struct Event {
  enum Kind {
    ChildAdded,       // of `node`: `other`, at index `a`
    ChildRemoved,     // of `node`: `other`, which was at index `a`
    StateChanged,     // `detail` ("focused", "checked", ...) to `a` (1 or 0)
    NameChanged,      // `text`: the new name
    Focus,            // `node` took the focus
    WindowCreated,    // a window appeared (a box opened)
    WindowDestroyed,
    WindowActivated,
    WindowDeactivated,
    TextInserted,     // at `a`, `b` characters: `text`
    TextDeleted,      // at `a`, `b` characters: `text`
    CaretMoved,       // to `a`
    TextSelectionChanged,
    SelectionChanged,  // a list's chosen items
    ValueChanged,
  };
  Event(Kind k, NodeId n, std::string d = {}, int32_t first = 0, int32_t second = 0, std::string t = {},
        NodeId o = kNoNode)
      : kind(k), node(n), detail(std::move(d)), a(first), b(second), text(std::move(t)), other(o) {}
  Kind kind;
  NodeId node = kApplication;
  std::string detail;
  int32_t a = 0, b = 0;
  std::string text;  // UTF-8
  NodeId other = kNoNode;
};

class Tree {
 public:
  virtual ~Tree() = default;
  // Rebuilds the nodes when the desktop moved on since the last build; the
  // changes between the two builds, in order.
  virtual std::vector<Event> update() = 0;
  // The node of an id of the last build (null: none).
  virtual const Node* find(NodeId id) const = 0;

  // Operations, carried out on the message loop after the call has
  // returned, as a person's click or keys are: the script's events follow.
  // False when the node cannot do it.
  virtual bool doAction(NodeId id, int32_t index) = 0;
  virtual bool grabFocus(NodeId id) = 0;
  // Replaces the characters [start, end) with `text` (an editable text).
  virtual bool editText(NodeId id, int32_t start, int32_t end, std::u32string text) = 0;
  // Selects [start, end) of a text; start == end places the caret.
  virtual bool selectText(NodeId id, int32_t start, int32_t end) = 0;
  virtual bool setValue(NodeId id, double value) = 0;
  // Chooses (or, in a list of several choices, deselects) a child of a list.
  virtual bool selectChild(NodeId id, int32_t childIndex, bool selected) = 0;
};

// What the module makes: its connection, served by the message loop.
class Bridge {
 public:
  virtual ~Bridge() = default;
  // Serves what arrived and sends the tree's changes, without waiting;
  // true when it did something (an operation queued).
  virtual bool serve() = 0;
  // The descriptor to wait on (-1: none), the poll events it waits for, and
  // when it must be served again at the latest (ms on the steady clock).
  virtual int fd() const = 0;
  virtual short events() const = 0;
  virtual std::optional<int64_t> dueMs() const = 0;
  // The bus did not answer, or went away: the bridge does nothing more.
  virtual bool stopped() const = 0;
};

// The module's entry: a bridge for `tree` on the accessibility bus, whose
// address it asks of the session bus at `sessionBus` unless
// `accessibilityBus` names it. Null when it cannot even begin.
using StartBridge = Bridge* (*)(Tree& tree, const char* sessionBus, const char* accessibilityBus);
inline constexpr const char* kStartBridge = "svxStartAtspiBridge";

}  // namespace svx::access
