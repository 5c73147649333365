// The AT-SPI bridge (the module sorvanelix-atspi, loaded only when a window
// is shown and a bus is configured): AT-SPI's D-Bus interfaces spoken over
// sd-bus on the accessibility bus for the tree of access_tree.h. It asks the
// session bus for the accessibility bus's address (org.a11y.Bus), embeds the
// application's root in the registry's desktop (org.a11y.atspi.Socket), answers
// Accessible, Application, Component, Action, Text, EditableText, Value and
// Selection for every node, and sends the tree's changes as AT-SPI's
// events. Nothing waits: every call it makes is asynchronous, and the
// message loop serves its connection.
#include <poll.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/access/access_tree.h"

namespace svx::access {

namespace {

// The application node answers at kRoot and every other node at kPrefix, a slash and its decimal
// id (node 7 is at kPrefix + "/7"); pathOf and idOfPath turn these paths into ids and back. kRoot
// itself lies under kPrefix, so the fallback tables registered on kPrefix also cover the
// application.
constexpr const char* kRoot = "/org/a11y/atspi/accessible/root";
constexpr const char* kPrefix = "/org/a11y/atspi/accessible";
// The path sent in a reference that points at no node (kNoNode), such as a child index out of
// range.
constexpr const char* kNullPath = "/org/a11y/atspi/null";
// The registry's bus name: Embed is sent to it, and it is the desktop's name until the Embed reply
// gives the real one.
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplicationIf = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kEditableText = "org.a11y.atspi.EditableText";
constexpr const char* kValue = "org.a11y.atspi.Value";
constexpr const char* kSelection = "org.a11y.atspi.Selection";

// Id 0 maps to kRoot rather than kPrefix + "/0", so that idOfPath brings kRoot back to
// kApplication.
std::string pathOf(NodeId id) {
  return id == kApplication ? std::string(kRoot) : std::string(kPrefix) + "/" + std::to_string(id);
}

// The inverse of pathOf. Anything that is not kRoot, or kPrefix followed by a slash and nothing
// but decimal digits that fit a NodeId, gives kNoNode, and find then answers null for it.
NodeId idOfPath(std::string_view path) {
  if (path == kRoot) return kApplication;
  const std::string_view prefix = kPrefix;
  // Rejects a bare kPrefix + "/", a path that only begins like kPrefix (its next character is not
  // '/'), and anything shorter.
  if (path.size() <= prefix.size() + 1 || path.substr(0, prefix.size()) != prefix || path[prefix.size()] != '/')
    return kNoNode;
  path.remove_prefix(prefix.size() + 1);
  NodeId id = kNoNode;
  // The whole rest must be digits. For example, "12x" stops at 'x' so end falls short, a leading
  // '-' fails, and a number too large for 32 bits gives result_out_of_range; each of these yields
  // kNoNode.
  const auto [end, ec] = std::from_chars(path.data(), path.data() + path.size(), id);
  return ec == std::errc() && end == path.data() + path.size() ? id : kNoNode;
}

// Encodes code points as UTF-8, choosing the length by range: below 0x80 one byte, below 0x800
// two, below 0x10000 three, otherwise four. For example, U+00E9 gives 0xC0|3 and 0x80|0x29, that
// is C3 A9.
std::string utf8Of(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Decodes UTF-8 into code points, taking the sequence length from the lead byte alone: below 0x80
// one byte, below 0xE0 two, below 0xF0 three, otherwise four. For example, C3 A9 gives n = 2 and c
// = 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
std::u32string charsOf(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload bits: 0x7F >> 2 = 0x1F for two bytes, 0x0F for three
    // and 0x07 for four.
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    // Stops at the end of the string, so a sequence cut short contributes only the bytes that are
    // there, and nothing past the end is read.
    for (int k = 1; k < n && i + static_cast<std::size_t>(k) < s.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    out.push_back(c);
    // Advances by the full sequence length even when the string ended sooner; the loop condition
    // then ends the decoding.
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// English AT-SPI role names. GetRoleName and GetLocalizedRoleName both answer with these, and
// "unknown" covers a Role value outside the enum.
const char* roleName(Role r) {
  switch (r) {
    case Role::Alert: return "alert";
    case Role::CheckBox: return "check box";
    case Role::ComboBox: return "combo box";
    case Role::Dialog: return "dialog";
    case Role::Frame: return "frame";
    case Role::Icon: return "icon";
    case Role::Image: return "image";
    case Role::Label: return "label";
    case Role::List: return "list";
    case Role::ListItem: return "list item";
    case Role::Menu: return "menu";
    case Role::MenuItem: return "menu item";
    case Role::Panel: return "panel";
    case Role::PasswordText: return "password text";
    case Role::PushButton: return "push button";
    case Role::RadioButton: return "radio button";
    case Role::ScrollBar: return "scroll bar";
    case Role::Separator: return "separator";
    case Role::Text: return "text";
    case Role::Application: return "application";
  }
  return "unknown";
}

// A text's pieces by AT-SPI's granularity (0 character, 1 word, 2 sentence,
// 3 line, 4 paragraph): the piece that holds `offset`.
std::pair<int32_t, int32_t> pieceAt(const std::u32string& t, int32_t offset, uint32_t granularity) {
  // The offset is clamped into [0, size], so a negative or too-large offset reads the first or the
  // last piece. Worked words on "ab cd": offset 1 gives [0,3) "ab " (the run plus its trailing
  // blank), and offset 3 gives [3,5) "cd".
  const auto size = static_cast<int32_t>(t.size());
  offset = std::clamp(offset, 0, size);
  // One character. At the very end, offset == size gives the empty piece [size, size).
  if (granularity == 0) return {offset, std::min(offset + 1, size)};
  // Granularity 1 breaks at blanks, tabs and line ends. Every other granularity, sentence and
  // paragraph included, breaks at '\n' only, so those are read as lines.
  auto breaks = [&](char32_t c) {
    if (granularity == 1) return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n';
    return c == U'\n';
  };
  // Walks back to just after the previous break, then forward to the next one. For lines on
  // "ab\ncd", offset 0 gives [0,2), which the end step widens to [0,3) "ab\n"; offset 4 gives
  // [3,5) "cd".
  int32_t start = offset, end = offset;
  while (start > 0 && !breaks(t[static_cast<std::size_t>(start - 1)])) --start;
  while (end < size && !breaks(t[static_cast<std::size_t>(end)])) ++end;
  while (end < size && breaks(t[static_cast<std::size_t>(end)]) && granularity == 1) ++end;
  if (granularity != 1 && end < size) ++end;  // the line's end with it
  return {start, end};
}

// Text boundaries (0 character, 1 word start, 3 sentence start, 5 line
// start, the ends alike) as granularities.
uint32_t granularityOf(uint32_t boundary) {
  // Boundary 0 is a character, 1 and 2 a word, 3 and 4 a sentence (which pieceAt treats as a
  // line), and 5 and up a line.
  if (boundary == 0) return 0;
  if (boundary <= 2) return 1;
  if (boundary <= 4) return 2;
  return 3;
}

// Declared ahead so that the free handlers below can turn sd-bus userdata back into the bridge.
class AtspiBridge;
AtspiBridge* bridgeOf(void* userdata);

// Holds two sd-bus connections. session_ lives only until the accessibility bus's address has come
// back; bus_ is the accessibility bus, where every node is served. Its progress runs through
// connect, then embedding_ (Embed sent), then embedded_ (the registry answered), and events are
// sent only once embedded_ is set. stopped_ never goes back to false.
class AtspiBridge final : public Bridge {
 public:
  // The tree is referenced, not owned, so it must outlive the bridge. Every handler reads nodes
  // from the tree's last build.
  explicit AtspiBridge(Tree& tree) : tree_(tree) {}
  // sd_bus_close_unref flushes and closes each connection still open before dropping it.
  ~AtspiBridge() override {
    if (session_) sd_bus_close_unref(session_);
    if (bus_) sd_bus_close_unref(bus_);
  }

  // With an accessibility address given (and not empty), it connects at once. Otherwise it opens
  // the session bus as a client and asks org.a11y.Bus for the address without waiting; onAddress
  // continues when serve drains the reply. It returns false only when nothing could be started;
  // later failures show as stopped().
  bool begin(const char* session, const char* direct) {
    if (direct && *direct) return connect(direct);
    if (sd_bus_new(&session_) < 0 || sd_bus_set_address(session_, session) < 0 ||
        sd_bus_set_bus_client(session_, 1) < 0 || sd_bus_start(session_) < 0)
      return false;
    // `this` is the reply's userdata, so the bridge must keep its address until the reply arrives;
    // svxStartAtspiBridge allocates it on the heap for that reason.
    return sd_bus_call_method_async(session_, nullptr, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                    &AtspiBridge::onAddress, this, "") >= 0;
  }

  // Called on each turn of the message loop. queued_ starts false and is raised by operation
  // handlers during the drains, so the result reports only this call's operations.
  bool serve() override {
    if (stopped_) return false;
    queued_ = false;
    if (session_) {
      // The session is drained first so that the address reply is handled. onAddress may create
      // bus_, which the block below then serves in the same call.
      drain(session_);
      // sd_bus_close_unref returns null, so session_ becomes null, and fd, events and dueMs then
      // follow bus_ alone.
      if (closeSession_) session_ = sd_bus_close_unref(session_);
    }
    if (bus_ && !stopped_) {
      // The tree is updated on every serve, embedded or not. Changes from before the registry
      // answered are therefore dropped rather than saved, and the first events describe changes
      // after embedding.
      std::vector<Event> changes = tree_.update();
      if (embedded_)
        for (const Event& e : changes) emit(e);
      drain(bus_);
      // Once the bus has taken the connection (which draining may have just
      // finished), the application joins the desktop; nothing else may wake
      // the loop for it.
      if (!embedding_ && sd_bus_is_ready(bus_) > 0) {
        embed();
        // Drains once more so that the Embed call just queued goes out in this turn instead of
        // waiting for the next wake-up.
        drain(bus_);
      }
    }
    return queued_;
  }
  // Before the accessibility bus exists, the loop waits on the session connection; afterwards it
  // waits on bus_ only.
  int fd() const override {
    sd_bus* b = bus_ ? bus_ : session_;
    return b ? sd_bus_get_fd(b) : -1;
  }
  short events() const override {
    sd_bus* b = bus_ ? bus_ : session_;
    const int e = b ? sd_bus_get_events(b) : 0;
    // An error from sd_bus_get_events becomes 0, meaning nothing to wait for on the descriptor.
    return static_cast<short>(e < 0 ? 0 : e);
  }
  // sd-bus reports an absolute time on CLOCK_MONOTONIC in microseconds, with UINT64_MAX meaning
  // none. Dividing rounds down, so 2500700 µs becomes 2500 ms and the loop wakes no later than
  // due.
  std::optional<int64_t> dueMs() const override {
    sd_bus* b = bus_ ? bus_ : session_;
    uint64_t usec = 0;
    if (!b || sd_bus_get_timeout(b, &usec) < 0 || usec == UINT64_MAX) return std::nullopt;
    return static_cast<int64_t>(usec / 1000);
  }
  bool stopped() const override { return stopped_; }

  // The node the call is about; null (with the error set) when it is gone.
  // The node at an object path; null when it is gone.
  const Node* nodeAt(const char* path) { return tree_.find(idOfPath(path)); }
  // Fills the error for the SVX_NODE macro, which then returns -ENOENT from the handler.
  const Node* nodeOf(sd_bus_message* m, sd_bus_error* error) {
    const Node* n = nodeAt(sd_bus_message_get_path(m));
    if (!n) sd_bus_error_set(error, "org.freedesktop.DBus.Error.UnknownObject", "the object is gone");
    return n;
  }
  Tree& tree() { return tree_; }
  // Raised by any accepted operation; only serve lowers it again.
  void queued(bool ok) { queued_ = queued_ || ok; }

  // A node reference is this connection's unique name (set by embed) plus the node's path, and
  // kNoNode points at kNullPath.
  int appendRef(sd_bus_message* m, NodeId id) {
    if (id == kNoNode) return sd_bus_message_append(m, "(so)", name_.c_str(), kNullPath);
    return sd_bus_message_append(m, "(so)", name_.c_str(), pathOf(id).c_str());
  }
  int appendParent(sd_bus_message* m, const Node& n) {
    // The application's parent is the desktop that the Embed reply named, or the registry's root
    // before that reply.
    if (n.id == kApplication) return sd_bus_message_append(m, "(so)", desktopName_.c_str(), desktopPath_.c_str());
    return appendRef(m, n.parent);
  }
  // A node's extents in screen (0), window (1) or parent (2) coordinates.
  Extents extents(const Node& n, uint32_t type) {
    // Window coordinates subtract the origin of the top ancestor below the application (the window
    // node); parent coordinates subtract the parent's origin. For example, a button at (130,80) in
    // a window at (100,50) is at (30,20). Screen coordinates, other types, and an origin that is
    // the application or missing all return the screen extents unchanged.
    Extents e = n.extents;
    NodeId origin = kNoNode;
    if (type == 2) origin = n.parent;
    if (type == 1)
      for (const Node* w = &n; w && w->id != kApplication; w = tree_.find(w->parent)) origin = w->id;
    if (const Node* o = origin == kNoNode || origin == kApplication ? nullptr : tree_.find(origin)) {
      e.x -= o->extents.x;
      e.y -= o->extents.y;
    }
    return e;
  }
  // The Application interface's Id property; whatever the bus writes to it is kept and read back.
  int32_t id() const { return id_; }
  void setId(int32_t id) { id_ = id; }

 private:
  // The reply to GetAddress. The session is marked for closing whatever the outcome, and a failed
  // call, an empty address or a failed connect stops the bridge.
  static int onAddress(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<AtspiBridge*>(userdata);
    self->closeSession_ = true;
    const char* address = nullptr;
    if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_read(m, "s", &address) < 0 || !address ||
        !*address || !self->connect(address))
      self->stopped_ = true;
    return 0;
  }
  // The reply to Embed carries the desktop's reference, which becomes the application's Parent.
  // From then on serve emits the tree's changes.
  static int onEmbedded(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<AtspiBridge*>(userdata);
    const char* name = nullptr;
    const char* path = nullptr;
    if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_read(m, "(so)", &name, &path) < 0) {
      self->stopped_ = true;
      return 0;
    }
    self->desktopName_ = name;
    self->desktopPath_ = path;
    self->embedded_ = true;
    return 0;
  }

  bool connect(const char* address);
  void embed() {
    // Set first so that Embed is attempted once only, even when it fails.
    embedding_ = true;
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus_, &unique) < 0 || !unique) {
      stopped_ = true;
      return;
    }
    // Every reference this bridge sends names this unique name, so it must be known before any
    // reply that contains a reference.
    name_ = unique;
    // Embed is sent to the registry's root with this application's root as its reference, without
    // waiting; onEmbedded handles the answer.
    if (sd_bus_call_method_async(bus_, nullptr, kRegistry, kRoot, "org.a11y.atspi.Socket", "Embed",
                                 &AtspiBridge::onEmbedded, this, "(so)", unique, kRoot) < 0)
      stopped_ = true;
  }
  // Handles at most 256 messages per call so that a busy bus cannot hold the message loop. It
  // returns when nothing is left, and any sd-bus error stops the bridge.
  void drain(sd_bus* b) {
    for (int i = 0; i < 256; ++i) {
      const int r = sd_bus_process(b, nullptr);
      if (r < 0) {
        stopped_ = true;
        return;
      }
      if (r == 0) return;
    }
  }
  void emit(const Event& e);

  Tree& tree_;
  sd_bus* session_ = nullptr;
  sd_bus* bus_ = nullptr;
  bool closeSession_ = false;
  bool embedding_ = false;
  bool embedded_ = false;
  bool stopped_ = false;
  bool queued_ = false;
  // This connection's unique name on the accessibility bus, used in every reference.
  std::string name_;
  // The desktop the application hangs under, as the Embed reply names it.
  std::string desktopName_ = kRegistry;
  std::string desktopPath_ = kRoot;
  int32_t id_ = 0;
};

AtspiBridge* bridgeOf(void* userdata) { return static_cast<AtspiBridge*>(userdata); }

// Used when a CurrentValue write is refused.
int unknownMember(sd_bus_error* error) {
  return sd_bus_error_set(error, "org.freedesktop.DBus.Error.NotSupported", "not supported by this object");
}

// A reply that `fill` writes (it returns sd-bus's result, negative on failure).
template <class Fill>
int replyWith(sd_bus_message* m, Fill fill) {
  // Builds a method return for `m`, lets `fill` append the body and sends it on the message's own
  // bus (the null bus argument). The reply is unreferenced on every path, which covers null when
  // creating it failed.
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_return(m, &reply);
  if (r >= 0) r = fill(reply);
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r;
}
// An array of `items` in a reply, each appended by `one`.
template <class Items, class One>
int appendArray(sd_bus_message* reply, const char* type, const Items& items, One one) {
  // Once one item fails, the rest are skipped and the container is left unclosed, and the failure
  // is returned.
  int r = sd_bus_message_open_container(reply, 'a', type);
  for (const auto& item : items)
    if (r >= 0) r = one(item);
  return r >= 0 ? sd_bus_message_close_container(reply) : r;
}
int replyRef(sd_bus_message* m, AtspiBridge& b, NodeId id) {
  return replyWith(m, [&](sd_bus_message* reply) { return b.appendRef(reply, id); });
}
// sd-bus reads a 'b' argument as an int, hence the cast.
int replyBool(sd_bus_message* m, bool v) { return sd_bus_reply_method_return(m, "b", static_cast<int>(v)); }
// An operation's answer: whether the tree took it (it then runs on the loop).
int replyQueued(sd_bus_message* m, AtspiBridge& b, bool ok) {
  // Raised before replying, so that serve reports the work it queued this turn.
  b.queued(ok);
  return replyBool(m, ok);
}

// Declares b, node and n in the handler's scope. A path whose node is not in the last build ends
// the handler with -ENOENT and UnknownObject set.
#define SVX_NODE(m, userdata, error)              \
  AtspiBridge& b = *bridgeOf(userdata);           \
  const Node* node = b.nodeOf((m), (error));      \
  if (!node) return -ENOENT;                      \
  const Node& n = *node

// ---- Accessible ----

int getChildAtIndex(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t i = 0;
  if (int r = sd_bus_message_read(m, "i", &i); r < 0) return r;
  // An index out of range answers with a reference to no node rather than an error.
  return replyRef(m, b, i >= 0 && i < static_cast<int32_t>(n.children.size()) ? n.children[static_cast<std::size_t>(i)]
                                                                             : kNoNode);
}

int getChildren(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  return replyWith(m, [&](sd_bus_message* reply) {
    return appendArray(reply, "(so)", n.children, [&](NodeId c) { return b.appendRef(reply, c); });
  });
}

int getIndexInParent(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  // Stays -1 for the application (its parent is the desktop) and for a node missing from its
  // parent's child list.
  int32_t index = -1;
  if (const Node* p = n.id == kApplication ? nullptr : b.tree().find(n.parent)) {
    const auto it = std::ranges::find(p->children, n.id);
    if (it != p->children.end()) index = static_cast<int32_t>(it - p->children.begin());
  }
  return sd_bus_reply_method_return(m, "i", index);
}

int getRelationSet(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  // AT-SPI's relation numbers. For example, a label with labelFor = 5 gives [(1, [(name,
  // kPrefix/5)])], one target per relation.
  constexpr uint32_t kLabelFor = 1, kLabelledBy = 2;
  std::vector<std::pair<uint32_t, NodeId>> relations;
  if (n.labelFor != kNoNode) relations.emplace_back(kLabelFor, n.labelFor);
  if (n.labelledBy != kNoNode) relations.emplace_back(kLabelledBy, n.labelledBy);
  return replyWith(m, [&](sd_bus_message* reply) {
    return appendArray(reply, "(ua(so))", relations, [&](const std::pair<uint32_t, NodeId>& rel) {
      // Each relation is a struct of its type and an array of references.
      int r = sd_bus_message_open_container(reply, 'r', "ua(so)");
      if (r >= 0) r = sd_bus_message_append(reply, "u", rel.first);
      if (r >= 0)
        r = appendArray(reply, "(so)", std::vector<NodeId>{rel.second}, [&](NodeId o) { return b.appendRef(reply, o); });
      return r >= 0 ? sd_bus_message_close_container(reply) : r;
    });
  });
}

int getRole(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  return sd_bus_reply_method_return(m, "u", static_cast<uint32_t>(n.role));
}

int getRoleName(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  return sd_bus_reply_method_return(m, "s", roleName(n.role));
}

int getState(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  // The 64-bit state set travels as two 32-bit words, low word first. For example, Indeterminate
  // (bit 32) becomes bit 0 of the second word.
  const uint32_t low = static_cast<uint32_t>(n.states), high = static_cast<uint32_t>(n.states >> 32);
  return sd_bus_reply_method_return(m, "au", 2, low, high);
}

int getAttributes(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  (void)n;
  // Every node carries the same single attribute.
  return sd_bus_reply_method_return(m, "a{ss}", 1, "toolkit", "Sorvanelix");
}

int getApplication(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  (void)n;
  return replyRef(m, b, kApplication);
}

int getInterfaces(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  std::vector<const char*> names{kAccessible, kComponent};
  // The application offers Application in place of Component, matching what findNode lets through
  // for it.
  if (n.id == kApplication) names = {kAccessible, kApplicationIf};
  if (n.interfaces & ActionInterface) names.push_back(kAction);
  if (n.interfaces & TextInterface) names.push_back(kText);
  if (n.interfaces & EditableTextInterface) names.push_back(kEditableText);
  if (n.interfaces & ValueInterface) names.push_back(kValue);
  if (n.interfaces & SelectionInterface) names.push_back(kSelection);
  return replyWith(m, [&](sd_bus_message* reply) {
    return appendArray(reply, "s", names, [&](const char* name) { return sd_bus_message_append(reply, "s", name); });
  });
}

// One getter answers every Accessible property by name; Description, AccessibleId and HelpText are
// always empty.
int accessibleProperty(sd_bus*, const char* path, const char*, const char* property, sd_bus_message* reply,
                       void* userdata, sd_bus_error* error) {
  AtspiBridge& b = *bridgeOf(userdata);
  const Node* n = b.nodeAt(path);
  if (!n) return sd_bus_error_set(error, "org.freedesktop.DBus.Error.UnknownObject", "the object is gone");
  const std::string_view p = property;
  if (p == "Name") return sd_bus_message_append(reply, "s", n->name.c_str());
  if (p == "Parent") return b.appendParent(reply, *n);
  if (p == "ChildCount") return sd_bus_message_append(reply, "i", static_cast<int32_t>(n->children.size()));
  if (p == "Locale") return sd_bus_message_append(reply, "s", "C");
  return sd_bus_message_append(reply, "s", "");  // Description, AccessibleId, HelpText
}

// GetLocalizedRoleName shares getRoleName, so localized role names are the English ones.
const sd_bus_vtable kAccessibleTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Name", "s", accessibleProperty, 0, 0),
    SD_BUS_PROPERTY("Description", "s", accessibleProperty, 0, 0),
    SD_BUS_PROPERTY("Parent", "(so)", accessibleProperty, 0, 0),
    SD_BUS_PROPERTY("ChildCount", "i", accessibleProperty, 0, 0),
    SD_BUS_PROPERTY("Locale", "s", accessibleProperty, 0, 0),
    SD_BUS_PROPERTY("AccessibleId", "s", accessibleProperty, 0, 0),
    SD_BUS_PROPERTY("HelpText", "s", accessibleProperty, 0, 0),
    SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", getChildAtIndex, 0),
    SD_BUS_METHOD("GetChildren", "", "a(so)", getChildren, 0),
    SD_BUS_METHOD("GetIndexInParent", "", "i", getIndexInParent, 0),
    SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", getRelationSet, 0),
    SD_BUS_METHOD("GetRole", "", "u", getRole, 0),
    SD_BUS_METHOD("GetRoleName", "", "s", getRoleName, 0),
    SD_BUS_METHOD("GetLocalizedRoleName", "", "s", getRoleName, 0),
    SD_BUS_METHOD("GetState", "", "au", getState, 0),
    SD_BUS_METHOD("GetAttributes", "", "a{ss}", getAttributes, 0),
    SD_BUS_METHOD("GetApplication", "", "(so)", getApplication, 0),
    SD_BUS_METHOD("GetInterfaces", "", "as", getInterfaces, 0),
    SD_BUS_VTABLE_END};

// ---- Application ----

int applicationProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                        void* userdata, sd_bus_error*) {
  // Any other property name falls through to the Version string.
  const std::string_view p = property;
  if (p == "Id") return sd_bus_message_append(reply, "i", bridgeOf(userdata)->id());
  if (p == "AtspiVersion") return sd_bus_message_append(reply, "s", "2.1");
  if (p == "ToolkitName") return sd_bus_message_append(reply, "s", "Sorvanelix");
  return sd_bus_message_append(reply, "s", "1.0");  // Version
}

int setApplicationId(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata,
                     sd_bus_error*) {
  int32_t id = 0;
  const int r = sd_bus_message_read(value, "i", &id);
  // The id is kept only when it could be read; a read failure is returned to sd-bus.
  if (r >= 0) bridgeOf(userdata)->setId(id);
  return r;
}

// The locale category argument is ignored and "C" is answered for every category.
int getLocale(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "s", "C"); }

const sd_bus_vtable kApplicationTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ToolkitName", "s", applicationProperty, 0, 0),
    SD_BUS_PROPERTY("Version", "s", applicationProperty, 0, 0),
    SD_BUS_PROPERTY("AtspiVersion", "s", applicationProperty, 0, 0),
    SD_BUS_WRITABLE_PROPERTY("Id", "i", applicationProperty, setApplicationId, 0, 0),
    SD_BUS_METHOD("GetLocale", "u", "s", getLocale, 0),
    SD_BUS_VTABLE_END};

// ---- Component ----

int getExtents(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  uint32_t type = 0;
  if (int r = sd_bus_message_read(m, "u", &type); r < 0) return r;
  const Extents e = b.extents(n, type);
  return sd_bus_reply_method_return(m, "(iiii)", e.x, e.y, e.width, e.height);
}

int getPosition(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  uint32_t type = 0;
  if (int r = sd_bus_message_read(m, "u", &type); r < 0) return r;
  const Extents e = b.extents(n, type);
  return sd_bus_reply_method_return(m, "ii", e.x, e.y);
}

int getSize(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  // The size is the same in every coordinate type, so no type is read.
  return sd_bus_reply_method_return(m, "ii", n.extents.width, n.extents.height);
}

// Half-open on the right and bottom. A box at x=10 with width 5 holds x 10 to 14, and a zero width
// holds nothing.
bool inside(const Extents& e, int32_t x, int32_t y) {
  return x >= e.x && y >= e.y && x < e.x + e.width && y < e.y + e.height;
}

int contains(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t x = 0, y = 0;
  uint32_t type = 0;
  if (int r = sd_bus_message_read(m, "iiu", &x, &y, &type); r < 0) return r;
  return replyBool(m, inside(b.extents(n, type), x, y));
}

int accessibleAtPoint(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t x = 0, y = 0;
  uint32_t type = 0;
  if (int r = sd_bus_message_read(m, "iiu", &x, &y, &type); r < 0) return r;
  // The front-most showing child under the point (the last drawn).
  NodeId hit = kNoNode;
  // Only direct children are searched, one level deep; a reader goes deeper by asking the hit in
  // turn. Later children override earlier ones.
  for (NodeId c : n.children)
    if (const Node* child = b.tree().find(c); child && has(child->states, State::Showing) &&
                                               inside(b.extents(*child, type), x, y))
      hit = c;
  return replyRef(m, b, hit);
}

int getLayer(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  constexpr uint32_t kWidget = 3, kPopup = 5, kWindow = 7;
  // Children of the application (the windows) are on the window layer, menus on the popup layer,
  // and everything else, the application included, on the widget layer.
  const uint32_t layer = n.parent == kApplication ? kWindow : n.role == Role::Menu ? kPopup : kWidget;
  return sd_bus_reply_method_return(m, "u", layer);
}

int grabFocus(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  // True means the tree queued the change; the focus moves later on the message loop.
  return replyQueued(m, b, b.tree().grabFocus(n.id));
}

// Fixed answers: no MDI order, fully opaque, and every move, resize or scroll refused.
int noZOrder(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "n", int16_t{-1}); }
int opaque(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "d", 1.0); }
int refused(sd_bus_message* m, void*, sd_bus_error*) { return replyBool(m, false); }

const sd_bus_vtable kComponentTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Contains", "iiu", "b", contains, 0),
    SD_BUS_METHOD("GetAccessibleAtPoint", "iiu", "(so)", accessibleAtPoint, 0),
    SD_BUS_METHOD("GetExtents", "u", "(iiii)", getExtents, 0),
    SD_BUS_METHOD("GetPosition", "u", "ii", getPosition, 0),
    SD_BUS_METHOD("GetSize", "", "ii", getSize, 0),
    SD_BUS_METHOD("GetLayer", "", "u", getLayer, 0),
    SD_BUS_METHOD("GetMDIZOrder", "", "n", noZOrder, 0),
    SD_BUS_METHOD("GrabFocus", "", "b", grabFocus, 0),
    SD_BUS_METHOD("GetAlpha", "", "d", opaque, 0),
    SD_BUS_METHOD("SetExtents", "iiiiu", "b", refused, 0),
    SD_BUS_METHOD("SetPosition", "iiu", "b", refused, 0),
    SD_BUS_METHOD("SetSize", "ii", "b", refused, 0),
    SD_BUS_METHOD("ScrollTo", "u", "b", refused, 0),
    SD_BUS_METHOD("ScrollToPoint", "uii", "b", refused, 0),
    SD_BUS_VTABLE_END};

// ---- Action ----

const std::string* actionOf(const Node& n, int32_t i) {
  // Null for an index outside the action list, negative included.
  return i >= 0 && i < static_cast<int32_t>(n.actions.size()) ? &n.actions[static_cast<std::size_t>(i)] : nullptr;
}

int actionText(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t i = 0;
  if (int r = sd_bus_message_read(m, "i", &i); r < 0) return r;
  // One handler serves four members, told apart by name. The key binding is the node's one access
  // key for every action, the description is always empty, and both name members return the
  // action's name.
  const std::string_view member = sd_bus_message_get_member(m);
  const std::string* name = actionOf(n, i);
  // An invalid index answers with an empty string for every member rather than an error.
  if (!name) return sd_bus_reply_method_return(m, "s", "");
  if (member == "GetKeyBinding") return sd_bus_reply_method_return(m, "s", n.keyBinding.c_str());
  if (member == "GetDescription") return sd_bus_reply_method_return(m, "s", "");
  return sd_bus_reply_method_return(m, "s", name->c_str());
}

int getActions(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  return replyWith(m, [&](sd_bus_message* reply) {
    return appendArray(reply, "(sss)", n.actions, [&](const std::string& a) {
      // Each entry is the action's name, an empty description and the node's access key.
      return sd_bus_message_append(reply, "(sss)", a.c_str(), "", n.keyBinding.c_str());
    });
  });
}

int doAction(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t i = 0;
  if (int r = sd_bus_message_read(m, "i", &i); r < 0) return r;
  // The index goes to the tree unchecked, and the tree's refusal is the reply.
  return replyQueued(m, b, b.tree().doAction(n.id, i));
}

int actionProperty(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
                   sd_bus_error*) {
  const Node* n = bridgeOf(userdata)->nodeAt(path);
  // A node that has gone reports no actions rather than an error.
  return sd_bus_message_append(reply, "i", n ? static_cast<int32_t>(n->actions.size()) : 0);
}

const sd_bus_vtable kActionTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("NActions", "i", actionProperty, 0, 0),
    SD_BUS_METHOD("GetDescription", "i", "s", actionText, 0),
    SD_BUS_METHOD("GetName", "i", "s", actionText, 0),
    SD_BUS_METHOD("GetLocalizedName", "i", "s", actionText, 0),
    SD_BUS_METHOD("GetKeyBinding", "i", "s", actionText, 0),
    SD_BUS_METHOD("GetActions", "", "a(sss)", getActions, 0),
    SD_BUS_METHOD("DoAction", "i", "b", doAction, 0),
    SD_BUS_VTABLE_END};

// ---- Text ----

std::string slice(const Node& n, int32_t start, int32_t end) {
  // The start is clamped into the text, and a negative end means the end of the text, so (2,-1) on
  // "hello" gives "llo". An end before the start clamps to the start, so (4,2) gives "".
  const auto size = static_cast<int32_t>(n.text.size());
  start = std::clamp(start, 0, size);
  end = end < 0 ? size : std::clamp(end, start, size);
  return utf8Of(std::u32string_view(n.text).substr(static_cast<std::size_t>(start),
                                                   static_cast<std::size_t>(end - start)));
}

int getText(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t start = 0, end = 0;
  if (int r = sd_bus_message_read(m, "ii", &start, &end); r < 0) return r;
  return sd_bus_reply_method_return(m, "s", slice(n, start, end).c_str());
}

int replyPiece(sd_bus_message* m, const Node& n, std::pair<int32_t, int32_t> piece) {
  // Answers with the piece's text and its bounds in characters.
  return sd_bus_reply_method_return(m, "sii", slice(n, piece.first, piece.second).c_str(), piece.first,
                                    piece.second);
}

int stringAtOffset(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t offset = 0;
  uint32_t granularity = 0;
  if (int r = sd_bus_message_read(m, "iu", &offset, &granularity); r < 0) return r;
  return replyPiece(m, n, pieceAt(n.text, offset, granularity));
}

int textAtOffset(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t offset = 0;
  uint32_t boundary = 0;
  if (int r = sd_bus_message_read(m, "iu", &offset, &boundary); r < 0) return r;
  // The three members share one lookup, told apart by name: "before" is the piece that holds the
  // character before the current piece's start, and "after" is the piece that begins at its end.
  // For words on "ab cd" at offset 3, these are [0,3) "ab " and the empty [5,5).
  const uint32_t g = granularityOf(boundary);
  auto piece = pieceAt(n.text, offset, g);
  const std::string_view member = sd_bus_message_get_member(m);
  if (member == "GetTextBeforeOffset") {
    piece = piece.first > 0 ? pieceAt(n.text, piece.first - 1, g) : std::pair{0, 0};
  } else if (member == "GetTextAfterOffset") {
    const auto size = static_cast<int32_t>(n.text.size());
    piece = piece.second < size ? pieceAt(n.text, piece.second, g) : std::pair{size, size};
  }
  return replyPiece(m, n, piece);
}

int characterAtOffset(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t offset = 0;
  if (int r = sd_bus_message_read(m, "i", &offset); r < 0) return r;
  // The code point as an int, or 0 outside the text.
  const int32_t c = offset >= 0 && offset < static_cast<int32_t>(n.text.size())
                        ? static_cast<int32_t>(n.text[static_cast<std::size_t>(offset)])
                        : 0;
  return sd_bus_reply_method_return(m, "i", c);
}

int setCaretOffset(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t offset = 0;
  if (int r = sd_bus_message_read(m, "i", &offset); r < 0) return r;
  // An equal start and end places the caret without selecting anything.
  return replyQueued(m, b, b.tree().selectText(n.id, offset, offset));
}

int nSelections(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  // At most one selection exists, and an empty one (start == end) counts as none.
  return sd_bus_reply_method_return(m, "i", n.selectionEnd > n.selectionStart ? 1 : 0);
}

int getSelection(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t i = 0;
  if (int r = sd_bus_message_read(m, "i", &i); r < 0) return r;
  // Only selection 0 exists; any other index, or no selection, answers (0,0).
  if (i != 0 || n.selectionEnd <= n.selectionStart) return sd_bus_reply_method_return(m, "ii", 0, 0);
  return sd_bus_reply_method_return(m, "ii", n.selectionStart, n.selectionEnd);
}

int addSelection(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t start = 0, end = 0;
  if (int r = sd_bus_message_read(m, "ii", &start, &end); r < 0) return r;
  // Replaces the one selection rather than adding a second.
  return replyQueued(m, b, b.tree().selectText(n.id, start, end));
}

int setSelection(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t i = 0, start = 0, end = 0;
  if (int r = sd_bus_message_read(m, "iii", &i, &start, &end); r < 0) return r;
  // Only selection 0 can be set; through && the tree is not asked for any other index.
  return replyQueued(m, b, i == 0 && b.tree().selectText(n.id, start, end));
}

int removeSelection(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t i = 0;
  if (int r = sd_bus_message_read(m, "i", &i); r < 0) return r;
  // Removing the selection collapses it onto the caret.
  return replyQueued(m, b, i == 0 && b.tree().selectText(n.id, n.caret, n.caret));
}

// The text's place: the node's box (the characters are not placed one by one).
int characterExtents(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t offset = 0;
  uint32_t type = 0;
  if (int r = sd_bus_message_read(m, "iu", &offset, &type); r < 0) return r;
  const Extents e = b.extents(n, type);
  return sd_bus_reply_method_return(m, "iiii", e.x, e.y, e.width, e.height);
}

// The range is ignored and the whole box is answered, as for single characters.
int rangeExtents(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t start = 0, end = 0;
  uint32_t type = 0;
  if (int r = sd_bus_message_read(m, "iiu", &start, &end, &type); r < 0) return r;
  const Extents e = b.extents(n, type);
  return sd_bus_reply_method_return(m, "iiii", e.x, e.y, e.width, e.height);
}

// No point maps to a character, so -1 is answered for every point.
int offsetAtPoint(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "i", -1); }

int noAttributes(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "a{ss}", 0); }

int attributeValue(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "s", ""); }

int attributeRun(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  // No attributes, and one run from 0 to the text's length, whatever offset is asked.
  // GetAttributes and GetAttributeRun share this answer.
  return sd_bus_reply_method_return(m, "a{ss}ii", 0, 0, static_cast<int32_t>(n.text.size()));
}

// CharacterCount is the fallthrough; a node that has gone reads 0 for both properties.
int textProperty(sd_bus*, const char* path, const char*, const char* property, sd_bus_message* reply,
                 void* userdata, sd_bus_error*) {
  const Node* n = bridgeOf(userdata)->nodeAt(path);
  if (!n) return sd_bus_message_append(reply, "i", 0);
  if (std::string_view(property) == "CaretOffset") return sd_bus_message_append(reply, "i", n->caret);
  return sd_bus_message_append(reply, "i", static_cast<int32_t>(n->text.size()));
}

int scrollSubstring(sd_bus_message* m, void*, sd_bus_error*) { return replyBool(m, false); }

const sd_bus_vtable kTextTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("CharacterCount", "i", textProperty, 0, 0),
    SD_BUS_PROPERTY("CaretOffset", "i", textProperty, 0, 0),
    SD_BUS_METHOD("GetStringAtOffset", "iu", "sii", stringAtOffset, 0),
    SD_BUS_METHOD("GetText", "ii", "s", getText, 0),
    SD_BUS_METHOD("SetCaretOffset", "i", "b", setCaretOffset, 0),
    SD_BUS_METHOD("GetTextBeforeOffset", "iu", "sii", textAtOffset, 0),
    SD_BUS_METHOD("GetTextAtOffset", "iu", "sii", textAtOffset, 0),
    SD_BUS_METHOD("GetTextAfterOffset", "iu", "sii", textAtOffset, 0),
    SD_BUS_METHOD("GetCharacterAtOffset", "i", "i", characterAtOffset, 0),
    SD_BUS_METHOD("GetAttributeValue", "is", "s", attributeValue, 0),
    SD_BUS_METHOD("GetAttributes", "i", "a{ss}ii", attributeRun, 0),
    SD_BUS_METHOD("GetDefaultAttributes", "", "a{ss}", noAttributes, 0),
    SD_BUS_METHOD("GetDefaultAttributeSet", "", "a{ss}", noAttributes, 0),
    SD_BUS_METHOD("GetAttributeRun", "ib", "a{ss}ii", attributeRun, 0),
    SD_BUS_METHOD("GetCharacterExtents", "iu", "iiii", characterExtents, 0),
    SD_BUS_METHOD("GetRangeExtents", "iiu", "iiii", rangeExtents, 0),
    SD_BUS_METHOD("GetOffsetAtPoint", "iiu", "i", offsetAtPoint, 0),
    SD_BUS_METHOD("GetNSelections", "", "i", nSelections, 0),
    SD_BUS_METHOD("GetSelection", "i", "ii", getSelection, 0),
    SD_BUS_METHOD("AddSelection", "ii", "b", addSelection, 0),
    SD_BUS_METHOD("RemoveSelection", "i", "b", removeSelection, 0),
    SD_BUS_METHOD("SetSelection", "iii", "b", setSelection, 0),
    SD_BUS_METHOD("ScrollSubstringTo", "iiu", "b", scrollSubstring, 0),
    SD_BUS_VTABLE_END};

// ---- EditableText ----

int setTextContents(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  const char* text = nullptr;
  // The string is decoded into code points before it reaches the tree.
  if (int r = sd_bus_message_read(m, "s", &text); r < 0) return r;
  // Start 0 and end -1 are handed to editText as they are.
  return replyQueued(m, b, b.tree().editText(n.id, 0, -1, charsOf(text)));
}

int insertText(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t at = 0, length = 0;
  const char* text = nullptr;
  if (int r = sd_bus_message_read(m, "isi", &at, &text, &length); r < 0) return r;
  std::u32string chars = charsOf(text);
  // The length caps how many decoded characters are inserted: "hello" with length 3 inserts "hel".
  // A negative length, or one at or past the text's size, keeps all of it.
  if (length >= 0 && static_cast<std::size_t>(length) < chars.size()) chars.resize(static_cast<std::size_t>(length));
  // Insertion is a replacement of the empty range [at, at).
  return replyQueued(m, b, b.tree().editText(n.id, at, at, std::move(chars)));
}

int deleteText(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t start = 0, end = 0;
  if (int r = sd_bus_message_read(m, "ii", &start, &end); r < 0) return r;
  // An empty or reversed range is refused without asking the tree. CutText shares this handler, so
  // it deletes without copying.
  return replyQueued(m, b, end > start && b.tree().editText(n.id, start, end, {}));
}

// Copying and pasting through the bus is not offered: a reader types and
// deletes through the other members.
int copyText(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }
// Pasting is refused.
int pasteText(sd_bus_message* m, void*, sd_bus_error*) { return replyBool(m, false); }

const sd_bus_vtable kEditableTextTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("SetTextContents", "s", "b", setTextContents, 0),
    SD_BUS_METHOD("InsertText", "isi", "b", insertText, 0),
    SD_BUS_METHOD("CopyText", "ii", "", copyText, 0),
    SD_BUS_METHOD("CutText", "ii", "b", deleteText, 0),
    SD_BUS_METHOD("DeleteText", "ii", "b", deleteText, 0),
    SD_BUS_METHOD("PasteText", "i", "b", pasteText, 0),
    SD_BUS_VTABLE_END};

// ---- Value ----

int valueProperty(sd_bus*, const char* path, const char*, const char* property, sd_bus_message* reply,
                  void* userdata, sd_bus_error*) {
  const Node* n = bridgeOf(userdata)->nodeAt(path);
  const std::string_view p = property;
  // Text is always empty, even for a node that has gone; the numeric properties of a gone node
  // read 0.
  if (p == "Text") return sd_bus_message_append(reply, "s", "");
  if (!n) return sd_bus_message_append(reply, "d", 0.0);
  if (p == "MinimumValue") return sd_bus_message_append(reply, "d", n->minimum);
  if (p == "MaximumValue") return sd_bus_message_append(reply, "d", n->maximum);
  if (p == "MinimumIncrement") return sd_bus_message_append(reply, "d", n->increment);
  // CurrentValue is the fallthrough.
  return sd_bus_message_append(reply, "d", n->value);
}

int setCurrentValue(sd_bus*, const char* path, const char*, const char*, sd_bus_message* value, void* userdata,
                    sd_bus_error* error) {
  AtspiBridge& b = *bridgeOf(userdata);
  double v = 0;
  if (int r = sd_bus_message_read(value, "d", &v); r < 0) return r;
  // The id comes straight from the path, so a path that is not a node's reaches the tree as
  // kNoNode.
  const bool ok = b.tree().setValue(idOfPath(path), v);
  b.queued(ok);
  // A refusal is answered with NotSupported rather than a silent success.
  return ok ? 0 : unknownMember(error);
}

const sd_bus_vtable kValueTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("MinimumValue", "d", valueProperty, 0, 0),
    SD_BUS_PROPERTY("MaximumValue", "d", valueProperty, 0, 0),
    SD_BUS_PROPERTY("MinimumIncrement", "d", valueProperty, 0, 0),
    SD_BUS_WRITABLE_PROPERTY("CurrentValue", "d", valueProperty, setCurrentValue, 0, 0),
    SD_BUS_PROPERTY("Text", "s", valueProperty, 0, 0),
    SD_BUS_VTABLE_END};

// ---- Selection ----

// The nodes a Selection chooses among (a list's items, a combo's list's).
const std::vector<NodeId>& choicesOf(AtspiBridge& b, const Node& n) {
  // A static empty list, so the returned reference stays valid when the node names no choices
  // node.
  static const std::vector<NodeId> none;
  const Node* c = b.tree().find(n.choices);
  return c ? c->children : none;
}

// Positions among the choices of the items that carry Selected. For example, choices [9,10,11]
// with 10 selected give [1].
std::vector<int32_t> chosen(AtspiBridge& b, const Node& n) {
  std::vector<int32_t> out;
  const std::vector<NodeId>& choices = choicesOf(b, n);
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (const Node* c = b.tree().find(choices[i]); c && has(c->states, State::Selected))
      out.push_back(static_cast<int32_t>(i));
  return out;
}

int selectedChild(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t i = 0;
  if (int r = sd_bus_message_read(m, "i", &i); r < 0) return r;
  const std::vector<int32_t> c = chosen(b, n);
  // The i-th selected item mapped back to its node: with the example above, i = 0 gives node 10.
  // An index outside the selected items gives a reference to no node.
  return replyRef(m, b, i >= 0 && i < static_cast<int32_t>(c.size())
                            ? choicesOf(b, n)[static_cast<std::size_t>(c[static_cast<std::size_t>(i)])]
                            : kNoNode);
}

int selectChild(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t i = 0;
  if (int r = sd_bus_message_read(m, "i", &i); r < 0) return r;
  const std::string_view member = sd_bus_message_get_member(m);
  // DeselectSelectedChild counts among the selected items only, so its index becomes a position
  // among all choices (or -1). With [1] selected, index 0 becomes child 1.
  if (member == "DeselectSelectedChild") {
    const std::vector<int32_t> c = chosen(b, n);
    i = i >= 0 && i < static_cast<int32_t>(c.size()) ? c[static_cast<std::size_t>(i)] : -1;
  }
  // Only SelectChild selects; DeselectChild and DeselectSelectedChild both pass false.
  return replyQueued(m, b, b.tree().selectChild(n.id, i, member == "SelectChild"));
}

int isChildSelected(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  SVX_NODE(m, userdata, error);
  int32_t i = 0;
  if (int r = sd_bus_message_read(m, "i", &i); r < 0) return r;
  const std::vector<int32_t> c = chosen(b, n);
  // Here i is a position among all choices, not among the selected items.
  return replyBool(m, std::ranges::find(c, i) != c.end());
}

int selectionProperty(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
                      sd_bus_error*) {
  AtspiBridge& b = *bridgeOf(userdata);
  const Node* n = b.nodeAt(path);
  // NSelectedChildren; a node that has gone reports 0.
  return sd_bus_message_append(reply, "i", n ? static_cast<int32_t>(chosen(b, *n).size()) : 0);
}

const sd_bus_vtable kSelectionTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("NSelectedChildren", "i", selectionProperty, 0, 0),
    SD_BUS_METHOD("GetSelectedChild", "i", "(so)", selectedChild, 0),
    SD_BUS_METHOD("SelectChild", "i", "b", selectChild, 0),
    SD_BUS_METHOD("DeselectSelectedChild", "i", "b", selectChild, 0),
    SD_BUS_METHOD("DeselectChild", "i", "b", selectChild, 0),
    SD_BUS_METHOD("IsChildSelected", "i", "b", isChildSelected, 0),
    SD_BUS_METHOD("SelectAll", "", "b", refused, 0),
    SD_BUS_METHOD("ClearSelection", "", "b", refused, 0),
    SD_BUS_VTABLE_END};

// ---- Cache ----
// Readers may ask for the whole tree at once; they are given none of it and
// ask node by node (the tree changes as the form does).
int cacheItems(sd_bus_message* m, void*, sd_bus_error*) {
  // Always an empty array, so a reader falls back to asking node by node.
  return sd_bus_reply_method_return(m, "a((so)(so)(so)iiassusau)", 0);
}

const sd_bus_vtable kCacheTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetItems", "", "a((so)(so)(so)iiassusau)", cacheItems, 0),
    SD_BUS_VTABLE_END};

// Which interface a node answers.
struct Table {
  const char* interface;
  const sd_bus_vtable* vtable;
  uint32_t needs;  // an Interface bit, 0: every node; ~0u: the application
};
// kNotApplication is a marker that no Interface bit uses: the table then serves every node but the
// application.
constexpr uint32_t kApplicationOnly = ~0u, kNotApplication = 0x80000000u;
const Table kTables[] = {
    {kAccessible, kAccessibleTable, 0},
    {kApplicationIf, kApplicationTable, kApplicationOnly},
    {kComponent, kComponentTable, kNotApplication},
    {kAction, kActionTable, ActionInterface},
    {kText, kTextTable, TextInterface},
    {kEditableText, kEditableTextTable, EditableTextInterface},
    {kValue, kValueTable, ValueInterface},
    {kSelection, kSelectionTable, SelectionInterface},
};

// The fallback lookup sd-bus runs for a path under kPrefix and one interface. It gives the bridge
// as userdata when the node is in the last build and offers the interface; 0 hides the object or
// interface. For example, a node with Action|Text (3) asked for Value (8) gets 3 & 8 = 0, so it is
// hidden.
int findNode(sd_bus*, const char* path, const char* interface, void* userdata, void** found, sd_bus_error*) {
  AtspiBridge& b = *bridgeOf(userdata);
  const Node* n = b.nodeAt(path);
  if (!n) return 0;
  for (const Table& t : kTables) {
    // Interfaces not in kTables fall out of the loop and are hidden too.
    if (std::strcmp(t.interface, interface) != 0) continue;
    const bool app = n->id == kApplication;
    const bool ok = t.needs == 0 || (t.needs == kApplicationOnly && app) || (t.needs == kNotApplication && !app) ||
                    (t.needs != kApplicationOnly && t.needs != kNotApplication && (n->interfaces & t.needs));
    if (!ok) return 0;
    *found = userdata;
    return 1;
  }
  return 0;
}

bool AtspiBridge::connect(const char* address) {
  // Opens the accessibility bus as a client. Each interface table is registered as a fallback on
  // kPrefix, so any node's path resolves through findNode without registering nodes one by one.
  if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
      sd_bus_start(bus_) < 0)
    return false;
  for (const Table& t : kTables)
    if (sd_bus_add_fallback_vtable(bus_, nullptr, kPrefix, t.interface, t.vtable, &findNode, this) < 0) return false;
  // The cache object sits at a fixed path outside kPrefix, so it needs no lookup.
  return sd_bus_add_object_vtable(bus_, nullptr, "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", kCacheTable,
                                  this) >= 0;
}

// AT-SPI event signals are sent from the node's path with a body of a detail string, two ints, the
// any_data variant, and an empty a{sv} dictionary.
void AtspiBridge::emit(const Event& e) {
  const char* interface = "org.a11y.atspi.Event.Object";
  const char* member = nullptr;
  std::string detail = e.detail;
  char any = 'i';  // the event's any_data: i 0, s text, (so) a node
  int32_t a = e.a, c = e.b;
  switch (e.kind) {
    // Children events carry "add" or "remove", the index in the first int, 0 in the second, and a
    // reference to the child as any_data.
    case Event::ChildAdded:
    case Event::ChildRemoved:
      member = "ChildrenChanged";
      detail = e.kind == Event::ChildAdded ? "add" : "remove";
      any = 'r';
      c = 0;
      break;
    // The event's own detail ("focused", "checked", ...) goes out with 1 or 0 in the first int.
    case Event::StateChanged: member = "StateChanged"; break;
    // Name changes are sent as a property change with the new name as any_data.
    case Event::NameChanged:
      member = "PropertyChange";
      detail = "accessible-name";
      any = 's';
      break;
    case Event::Focus:
      interface = "org.a11y.atspi.Event.Focus";
      member = "Focus";
      break;
    // Window events carry the event's text as a string any_data.
    case Event::WindowCreated:
    case Event::WindowDestroyed:
    case Event::WindowActivated:
    case Event::WindowDeactivated:
      interface = "org.a11y.atspi.Event.Window";
      member = e.kind == Event::WindowCreated     ? "Create"
               : e.kind == Event::WindowDestroyed ? "Destroy"
               : e.kind == Event::WindowActivated ? "Activate"
                                                  : "Deactivate";
      any = 's';
      break;
    // Text changes carry the position and the character count in the two ints, and the text itself
    // as any_data.
    case Event::TextInserted:
    case Event::TextDeleted:
      member = "TextChanged";
      detail = e.kind == Event::TextInserted ? "insert" : "delete";
      any = 's';
      break;
    case Event::CaretMoved: member = "TextCaretMoved"; break;
    case Event::TextSelectionChanged: member = "TextSelectionChanged"; break;
    case Event::SelectionChanged: member = "SelectionChanged"; break;
    // Value changes carry no value; a reader reads CurrentValue afterwards.
    case Event::ValueChanged:
      member = "PropertyChange";
      detail = "accessible-value";
      break;
  }
  // If any step fails, the signal is not sent. The message is unreferenced on every path.
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_signal(bus_, &m, pathOf(e.node).c_str(), interface, member);
  if (r >= 0) r = sd_bus_message_append(m, "sii", detail.c_str(), a, c);
  if (r >= 0) {
    if (any == 's') {
      r = sd_bus_message_append(m, "v", "s", e.text.c_str());
    } else if (any == 'r') {
      r = sd_bus_message_open_container(m, 'v', "(so)");
      if (r >= 0) r = appendRef(m, e.other);
      if (r >= 0) r = sd_bus_message_close_container(m);
    } else {
      r = sd_bus_message_append(m, "v", "i", 0);
    }
  }
  if (r >= 0) r = sd_bus_message_append(m, "a{sv}", 0);
  if (r >= 0) sd_bus_send(bus_, m, nullptr);
  sd_bus_message_unref(m);
}

}  // namespace

}  // namespace svx::access

// The module's exported entry, found through kStartBridge's name, so it uses C linkage and default
// visibility. The caller owns the returned bridge; when begin fails, the unique_ptr deletes it and
// null is returned.
extern "C" __attribute__((visibility("default"))) svx::access::Bridge* svxStartAtspiBridge(
    svx::access::Tree& tree, const char* sessionBus, const char* accessibilityBus) {
  auto bridge = std::make_unique<svx::access::AtspiBridge>(tree);
  if (!bridge->begin(sessionBus, accessibilityBus)) return nullptr;
  return bridge.release();
}
