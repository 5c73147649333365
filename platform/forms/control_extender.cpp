/*
 * Exposes a control created by ProgID to automation through an extender object. EventParameters
 * and ControlEventInfo package one event of the hosted control (its name and its parameters) for
 * the extender's ObjectEvent. ControlExtender builds one member table per control class: the
 * extender's own members first, then entries that forward to the hosted control. The constructor
 * checks that the object is a HostedControl, picks that table, and links the control back to the
 * extender. render paints the control into the extender's surface, and onOwnEvent turns focus and
 * validation into the extender's own events while other input goes to the control.
 */
#include "platform/forms/control_extender.h"

#include <map>
#include <memory>
#include <set>

#include "platform/graphics/form_render.h"
#include "platform/graphics/units.h"

namespace svx {

// EventParameters and EventInfo.

Variant EventParameters::Item(Variant& index) {
  // The index counts from 0, so with three parameters index 3 or -1 raises SubscriptOutOfRange.
  const int32_t i = toI4(index);
  if (i < 0 || i >= static_cast<int32_t>(params_.size())) raise(err::SubscriptOutOfRange);
  return Variant(ObjectRef(params_[static_cast<size_t>(i)]));
}

std::vector<Variant> EventParameters::items() {
  std::vector<Variant> out;
  for (const auto& p : params_) out.emplace_back(ObjectRef(p));
  return out;
}

const ClassInfo& EventParameters::info() {
  // Built once, on the first call. Because Item is the default member, obj(i) means obj.Item(i),
  // and walksItems lets For Each enumerate through items().
  static const ClassInfo ci = ClassInfo(u"EventParameters")
                                  .get<&EventParameters::Count>(u"Count")
                                  .get<&EventParameters::Item>(u"Item", {in(u"Index")})
                                  .defaultMember(u"Item")
                                  .walksItems<&EventParameters::items>();
  return ci;
}

// The list is wrapped once in an EventParameters object, so Parameters hands out that same object
// on every call.
ControlEventInfo::ControlEventInfo(BStr name, EventParameterList params)
    : name_(std::move(name)), params_(makeRef<EventParameters>(std::move(params))) {}

const ClassInfo& ControlEventInfo::info() {
  static const ClassInfo ci = ClassInfo(u"EventInfo")
                                  .get<&ControlEventInfo::Name>(u"Name")
                                  .get<&ControlEventInfo::Parameters>(u"EventParameters");
  return ci;
}

// The extender.

namespace {

void declareExtenderMembers(ClassInfo& ci) {
  ci.get<&Control::Name>(u"Name")
      .get<&ControlExtender::ControlObject>(u"Object")
      .get<&Control::Tag>(u"Tag")
      .let<&Control::letTag>(u"Tag", {in(u"Value")})
      .get<&Control::Container>(u"Container")
      .set<&Control::setContainerRef>(u"Container", {in(u"Value")})
      .get<&Control::Parent>(u"Parent");
  Control::declarePlacement(ci);
  ci.event(u"GotFocus", {})
      .event(u"LostFocus", {})
      .event(u"Validate", {u"Cancel"})
      .event(u"ObjectEvent", {u"Info"});
}

}  // namespace

const ClassInfo& ControlExtender::infoFor(const ClassInfo& controlClass) {
  // Tables are keyed by the address of the control's ClassInfo and are never erased, so the
  // reference returned here stays valid for the life of the program.
  static std::map<const ClassInfo*, std::unique_ptr<ClassInfo>> tables;
  auto& table = tables[&controlClass];
  if (!table) {
    table = std::make_unique<ClassInfo>(u"VBControlExtender");
    declareExtenderMembers(*table);
    std::set<int32_t> own;
    // These are the dispids of the extender's own members; only those can hide a member of the
    // control.
    for (const MemberInfo* m : table->members()) own.insert(m->dispid);
    for (const MemberInfo* m : controlClass.members()) {
      const int32_t existing = table->dispidOf(m->name);
      // A control member is skipped when its name already resolves to one of the extender's own
      // dispids. For example, the control's own Name gives way to the extender's Name; every other
      // member is added as a forwarder.
      if (existing >= 0 && own.count(existing)) continue;
      // A member of the hosted control, called through the extender.
      table->member(m->name, m->kind, m->params,
                    forwardMember([](Object& self) { return ObjectRef(&static_cast<ControlExtender&>(self).control()); },
                                  m->dispid, m->kind),
                    m->description);
    }
  }
  return *table;
}

namespace {
Ref<HostedControl> hostedControlOf(const ObjectRef& object) {
  Ref<HostedControl> c = refCast<HostedControl>(object);
  // Raised when the object passed in is not a HostedControl.
  if (!c) raise(err::CannotCreateObject, u"ActiveX component can't create object: the class is not a control");
  return c;
}
}  // namespace

ControlExtender::ControlExtender(const ObjectRef& object)
    : control_(hostedControlOf(object)), info_(&infoFor(control_->classInfo())) {
  // The link is weak, so the control does not keep its extender alive.
  control_->extender_ = WeakRef<Object>(this);
}

ControlExtender::~ControlExtender() = default;

void ControlExtender::render(RenderItem& item) const {
  Control::render(item);
  // The surface follows the extender's twips size in pixels, never smaller than 1 x 1, even for a
  // zero width or height.
  surface_.resize(std::max(1, static_cast<int>(twipsToPixels(width_))),
                  std::max(1, static_cast<int>(twipsToPixels(height_))));
  surface_.setBackColor(backColor_);
  surface_.setForeColor(foreColor_);
  try {
    control_->paint(surface_);
  } catch (const std::exception&) {
    // A control that fails to paint shows its background.
  }
  // The drawing goes out as a borderless picture box over the extender's own surface. That surface
  // is a member, so the pointer lasts as long as the extender does.
  item.kind = RenderKind::PictureBox;
  item.border = false;
  item.surface = &surface_;
}

void ControlExtender::onOwnEvent(ControlEvent event, std::span<Variant> params) {
  // Holds this extender while handlers run, in case a handler removes the control.
  Ref<Control> keep(this);
  switch (event) {
    case ControlEvent::GotFocus: ignoreErrors([&] { raiseEvent(GotFocusEvent, {}); }); break;
    case ControlEvent::LostFocus: ignoreErrors([&] { raiseEvent(LostFocusEvent, {}); }); break;
    case ControlEvent::Validate: ignoreErrors([&] { raiseEvent(ValidateEvent, params); }); break;
    // Any event other than these three goes to the hosted control's onInput; errors from it are
    // ignored, as they are for the raised events.
    default: ignoreErrors([&] { control_->onInput(event, params); }); break;
  }
}

void ControlExtender::raiseObjectEvent(BStrView name, const EventParameterList& params) {
  Ref<Control> keep(this);
  // The only argument is a new EventInfo that carries the event's name and a copy of its parameter
  // list.
  std::vector<Variant> args{Variant(ObjectRef(makeRef<ControlEventInfo>(BStr(name), params)))};
  std::vector<Variant> refs = refsTo(args);
  ignoreErrors([&] { raiseEvent(ObjectEventEvent, refs); });
}

}  // namespace svx
