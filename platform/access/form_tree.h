// The accessibility tree of the thread's shown windows (access_tree.h), built
// from the desktop and the forms: a form's window from its controls (every
// form of the runtime: the script's, the common dialogs, the folder dialog,
// the input box, Help, About), a message box from the picture it draws. A node
// keeps its id while what it stands for lives.
#pragma once

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/access/access_tree.h"
#include "platform/desktop/win32.h"

namespace svx::access {

class FormTree final : public Tree {
 public:
  // `scale`: device pixels per 96-dpi pixel on the screen that shows the windows.
  explicit FormTree(double scale = 1);
  ~FormTree() override;

  std::vector<Event> update() override;
  const Node* find(NodeId id) const override;
  bool doAction(NodeId id, int32_t index) override;
  bool grabFocus(NodeId id) override;
  bool editText(NodeId id, int32_t start, int32_t end, std::u32string text) override;
  bool selectText(NodeId id, int32_t start, int32_t end) override;
  bool setValue(NodeId id, double value) override;
  bool selectChild(NodeId id, int32_t childIndex, bool selected) override;

  // Observation (tests): the node whose name and role are these (first in
  // the order of the tree), null when none.
  const Node* findNamed(Role role, std::string_view name) const;

  struct Target;
  struct Build;

 private:
  double scale_;
  uint64_t seenActivity_ = ~uint64_t{0};
  std::unordered_map<NodeId, Node> nodes_;
  std::unordered_map<NodeId, std::unique_ptr<Target>> targets_;
  std::map<std::pair<const void*, int32_t>, NodeId> ids_;
  NodeId nextId_ = 1;
};

}  // namespace svx::access
