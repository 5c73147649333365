/*
 * Creates controls of each intrinsic kind and keeps a control array's elements in a map ordered by
 * index. Loading copies element 0 while events are suppressed, hides the copy, then adopt stamps
 * the array's name, the index, the array and the form on it and attaches it to the form. Unloading
 * refuses element 0 and goes through remove, which deals with the element's contained controls,
 * detaches it from the form, destroys its window, clears its links and erases it before calling
 * unloaded(). Item and items expose the elements to automation.
 */
#include "platform/forms/control_array.h"

#include <vector>

#include "platform/forms/check_box.h"
#include "platform/forms/combo_box.h"
#include "platform/forms/command_button.h"
#include "platform/forms/form.h"
#include "platform/forms/frame.h"
#include "platform/forms/image.h"
#include "platform/forms/label.h"
#include "platform/forms/list_box.h"
#include "platform/forms/option_button.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/scroll_bar.h"
#include "platform/forms/shape_line.h"
#include "platform/forms/text_box.h"

namespace svx {

Ref<Control> createControl(ControlKind kind) {
  switch (kind) {
    case ControlKind::CommandButton: return makeRef<CommandButton>();
    case ControlKind::CheckBox: return makeRef<CheckBox>();
    case ControlKind::ComboBox: return makeRef<ComboBox>();
    case ControlKind::Frame: return makeRef<Frame>();
    // Both scroll-bar kinds share one class, told apart by the constructor flag: true for
    // HScrollBar, false for VScrollBar.
    case ControlKind::HScrollBar: return makeRef<ScrollBar>(true);
    case ControlKind::VScrollBar: return makeRef<ScrollBar>(false);
    case ControlKind::Shape: return makeRef<Shape>();
    case ControlKind::Line: return makeRef<Line>();
    case ControlKind::Image: return makeRef<Image>();
    case ControlKind::PictureBox: return makeRef<PictureBox>();
    case ControlKind::Label: return makeRef<Label>();
    case ControlKind::ListBox: return makeRef<ListBox>();
    case ControlKind::TextBox: return makeRef<TextBox>();
    case ControlKind::OptionButton: return makeRef<OptionButton>();
    case ControlKind::User: break;
  }
  return nullptr;
}

Control* ControlArray::find(int16_t index) const {
  auto it = elements_.find(index);
  return it == elements_.end() ? nullptr : it->second.get();
}

Control& ControlArray::item(int16_t index) const {
  Control* c = find(index);
  if (!c) raiseElementMissing(index);
  return *c;
}

// The map keeps indexes sorted, so the first and last keys are the bounds; elements 0, 2 and 5
// give 0 and 5 despite the gaps, and an empty array gives 0 and -1 so a loop from LBound to UBound
// runs no times.
int16_t ControlArray::lBound() const { return elements_.empty() ? 0 : elements_.begin()->first; }
int16_t ControlArray::uBound() const { return elements_.empty() ? -1 : elements_.rbegin()->first; }

void ControlArray::adopt(int16_t index, Ref<Control> c) {
  c->name_ = name_;
  c->index_ = index;
  c->array_ = this;
  c->form_ = WeakRef<Form>(form_);
  // The reference is taken before the move, since c is empty afterwards.
  Control& added = *c;
  elements_[index] = std::move(c);
  form_->attach(added);
}

Control& ControlArray::load(int16_t index) {
  if (!form_) raise(err::InvalidProcedureCall);
  if (exists(index)) raise(err::ObjectAlreadyLoaded);
  Control* tmpl = find(0);
  if (!tmpl) raiseElementMissing(0);
  Ref<Control> c = tmpl->makeSibling();
  {
    // Setters called by copyFrom raise no events while this guard lives; visible_ is written
    // directly rather than through setVisible, so the new element starts hidden without a
    // visibility change.
    EventSuppression quiet(*form_);
    c->form_ = WeakRef<Form>(form_);
    c->array_ = this;
    c->copyFrom(*tmpl);
    c->visible_ = false;
  }
  Control& added = *c;
  adopt(index, std::move(c));
  return added;
}

void ControlArray::unload(int16_t index) {
  if (!exists(index)) raiseElementMissing(index);
  if (index == 0) raise(err::CannotUnloadDesignTimeElement);
  remove(index);
}

void ControlArray::remove(int16_t index) {
  auto it = elements_.find(index);
  if (it == elements_.end()) return;
  // This local Ref keeps the control alive after its map entry is erased, so unloaded() at the end
  // still runs on a live object.
  Ref<Control> c = it->second;
  if (form_) {
    // The controls inside it go with it; a template stays, on the form. Only
    // a container holding controls looks for them.
    if (c->childCount_ > 0) {
      std::vector<Control*> inside = form_->childrenOf(c.get());
      for (Control* child : inside) {
        // A template or a control outside any array is moved up to the element's own container,
        // with both containers' child counts adjusted; any other contained element is removed
        // recursively, taking its own contents with it.
        if (child->index() == 0 || !child->array()) {
          child->container_ = c->container_;
          --c->childCount_;
          if (Control* outer = c->container()) ++outer->childCount_;
        } else {
          child->array()->remove(child->index());
        }
      }
    }
    form_->detach(*c);
  }
  c->destroyWindow();
  c->form_ = WeakRef<Form>();
  c->array_ = nullptr;
  elements_.erase(index);
  c->unloaded();
}

Variant ControlArray::Item(Variant& index) {
  if (index.isMissing()) raise(err::ArgumentNotOptional);
  return Variant(ObjectRef(&item(toI2(index))));
}

std::vector<Variant> ControlArray::items() {
  std::vector<Variant> out;
  // The map yields elements in ascending index order.
  for (const auto& [index, element] : elements_) out.emplace_back(ObjectRef(element));
  return out;
}

const ClassInfo& ControlArray::info() {
  static const ClassInfo ci = ClassInfo(u"ControlArray")
                                  .get<&ControlArray::LBound>(u"LBound")
                                  .get<&ControlArray::UBound>(u"UBound")
                                  .get<&ControlArray::Count>(u"Count")
                                  .get<&ControlArray::Item>(u"Item", {in(u"Index")})
                                  .defaultMember(u"Item")
                                  .walksItems<&ControlArray::items>();
  return ci;
}

}  // namespace svx
