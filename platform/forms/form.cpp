/*
 * Runs a form's window and its controls. load creates the native window and builds the controls
 * from a FormDesign that may be shared between loads. show, hide and unload drive visibility,
 * modality and teardown. The form keeps left, top, width and height in twips in step with the
 * window, both when code moves the form and when the window manager resizes it (followWindow).
 * Controls live in ControlArrays made from the design and in a list of controls added at run time.
 * zOrder_ and tabOrder_ order them for drawing, hit testing and focus, and attach and detach keep
 * those lists and the containers' child counts balanced. Most getters call load first, so touching
 * a property loads the form.
 */
#include "platform/forms/form.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/desktop/desktop.h"
#include "platform/automation/class_registry.h"
#include "platform/desktop/message_loop.h"
#include "platform/desktop/modal_owner.h"
#include "platform/forms/control_extender.h"
#include "platform/forms/control_plugins.h"
#include "platform/forms/input.h"
#include "platform/forms/combo_box.h"
#include "platform/forms/command_button.h"
#include "platform/forms/user_control.h"
#include "platform/graphics/form_render.h"
#include "platform/graphics/program_icon.h"
#include "platform/graphics/units.h"

namespace svx {

namespace {

// The form's Controls collection: Count and Item (by position from 0, or
// by name: the element 0 of that array).
class FormControls : public Object {
 public:
  // The form is held weakly; once it is gone, Count and enumeration see no controls, and Add and
  // Remove raise ObjectVariableNotSet.
  explicit FormControls(Form& f) : form_(&f) {}
  static const ClassInfo& info() {
    static const ClassInfo ci = ClassInfo(u"Controls")
                                    .get<&FormControls::Count>(u"Count")
                                    .get<&FormControls::Item>(u"Item", {in(u"Index")})
                                    .method<&FormControls::Add>(u"Add", {in(u"ProgID"), in(u"Name"),
                                                                         inOpt(u"Container")})
                                    .method<&FormControls::Remove>(u"Remove", {in(u"Name")})
                                    .defaultMember(u"Item")
                                    .walksItems<&FormControls::items>();
    return ci;
  }
  const ClassInfo& classInfo() const override { return info(); }
  Variant Count() { return Variant(static_cast<int32_t>(all().size())); }
  Variant Item(Variant& index) {
    std::vector<Control*> list = all();
    // A string looks the control up by name with sameName; any other value is taken as a position.
    if (index.deref().baseType() == VT_BSTR) {
      const BStr name = toBStr(index);
      for (Control* c : list)
        if (sameName(c->name(), name)) return Variant(ObjectRef(c));
      // An unknown name raises InvalidProcedureCall, not a subscript error.
      raise(err::InvalidProcedureCall);
    }
    const int32_t i = toI4(index);
    // With four controls, positions 0 to 3 are valid.
    if (i < 0 || i >= static_cast<int32_t>(list.size())) raise(err::SubscriptOutOfRange);
    return Variant(ObjectRef(list[static_cast<size_t>(i)]));
  }
  Variant Add(Variant& progId, Variant& name, Variant& container) {
    return Variant(ObjectRef(form().addControl(toBStr(progId), toBStr(name), container)));
  }
  void Remove(Variant& name) { form().removeControl(toBStr(name)); }
  std::vector<Variant> items() {
    std::vector<Variant> out;
    for (Control* c : all()) out.emplace_back(ObjectRef(c));
    return out;
  }

 private:
  // Design arrays come first, in design order with each array's elements as elements() lists them,
  // followed by the controls added at run time.
  std::vector<Control*> all() {
    std::vector<Control*> out;
    Form* f = form_.get();
    if (!f) return out;
    for (const auto& a : f->arrays())
      for (const auto& [i, c] : a->elements()) out.push_back(c.get());
    for (const auto& c : f->addedControls()) out.push_back(c.get());
    return out;
  }
  Form& form() {
    Form* f = form_.get();
    if (!f) raise(err::ObjectVariableNotSet);
    return *f;
  }
  WeakRef<Form> form_;
};

int px(double twips) { return twipsToWholePixels(twips); }

// State 1 maps to WS_MINIMIZE, 2 to WS_MAXIMIZE, and any other value to no bits.
uint32_t sizeStateBits(int16_t state) { return state == 1 ? WS_MINIMIZE : state == 2 ? WS_MAXIMIZE : 0; }

// The loaded forms by window handle.
std::map<HWND, Form*>& formsByHandle() {
  // The map holds raw pointers. unload and the destructor remove a form's entry through
  // forgetHandle.
  static std::map<HWND, Form*> forms;
  return forms;
}

void forgetHandle(HWND hwnd, const Form* form) {
  const auto it = formsByHandle().find(hwnd);
  // The entry is erased only while the handle still maps to this form, so another form registered
  // under the same handle keeps its entry.
  if (it != formsByHandle().end() && it->second == form) formsByHandle().erase(it);
}

}  // namespace

Form::Form(FormDesign design) : Form(std::make_shared<const FormDesign>(std::move(design))) {}

Form::Form(std::shared_ptr<const FormDesign> design) : design_(std::move(design)) {
  // Each load makes the arrays in the design's order.
  if (!design_->arrayIndex) {
    auto index = std::make_shared<NameIndex>();
    for (size_t i = 0; i < design_->controls.size(); ++i)
      index->insert(design_->controls[i].arrayName, static_cast<int32_t>(i));
    design_->arrayIndex = std::move(index);
  }
  // This pointer stays valid because design_ shares ownership of the index.
  arrayIndex_ = design_->arrayIndex.get();
}

Form::~Form() {
  // The form unregisters first, so fromHandle stops returning it while it is being destroyed.
  forgetHandle(hwnd_, this);
  // Arrays can outlive the form, so their back pointers are cleared.
  for (const auto& a : arrays_) a->form_ = nullptr;
  // The window is destroyed only if the desktop still knows it; it may already have gone with its
  // owner.
  if (hwnd_ && desktop().find(hwnd_)) {
    desktop().setMessageHandler(hwnd_, {});  // the form is past hearing of it
    DestroyWindow(hwnd_);
  }
}

// Terminate runs even when the unload fails or is cancelled, because each step's errors are
// ignored separately.
void Form::terminate() {
  ignoreErrors([&] { unload(vbFormCode); });
  ignoreErrors([&] { onTerminate(); });
}

void Form::load() {
  if (loaded_) return;
  // The Initialize and Load handlers may drop the last outside reference to the form.
  Ref<Form> keep(this);
  // Initialize fires once for the object, not again when the form is reloaded after an unload.
  if (!initialized_) {
    initialized_ = true;
    onInitialize();
  }
  loaded_ = true;
  visible_ = false;
  caption_ = design_->caption;
  // The design stores the client area. The outer rectangle adds a border on each side and the
  // caption on top, so a client 4800 twips wide becomes 4800 + 2 * FormBorderTwips.
  left_ = design_->clientLeft - FormBorderTwips;
  top_ = design_->clientTop - FormBorderTwips - FormCaptionTwips;
  width_ = design_->clientWidth + 2 * FormBorderTwips;
  height_ = design_->clientHeight + 2 * FormBorderTwips + FormCaptionTwips;
  windowState_ = 0;
  keyPreview_ = design_->keyPreview;
  font_ = design_->font;
  WindowSpec spec;
  spec.className = "SvxForm";
  spec.caption = utf8(caption_);
  // A fixed dialog gets no sizing frame and no minimize or maximize boxes.
  if (design_->borderStyle == FormBorderStyle::FixedDialog) {
    spec.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    spec.exStyle = WS_EX_DLGMODALFRAME;
  } else {
    spec.style = WS_OVERLAPPEDWINDOW;
  }
  // As a tool window, the form stays out of the taskbar.
  if (!design_->showInTaskbar) spec.exStyle |= WS_EX_TOOLWINDOW;
  spec.owner = desktop().applicationWindow();
  spec.rect = {px(left_), px(top_), px(width_), px(height_)};
  WeakRef<Form> self(this);
  // The handler captures the form weakly, so messages that arrive after the form is freed get 0.
  spec.handler = [self](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    Form* f = self.get();
    return f ? f->windowMessage(msg, wParam, lParam) : 0;
  };
  hwnd_ = desktop().createWindow(spec);
  // The form is registered before its controls are built and before Load, so fromHandle already
  // finds it then.
  formsByHandle()[hwnd_] = this;
  surface_.setScaleMode(1);
  surface_.setBackColor(backColor_);
  placeWindow();
  // Controls are built before the Load event, so its handler can use them.
  buildFromDesign();
  onLoad();
}

void Form::buildFromDesign() {
  EventSuppression quiet(*this);
  for (const ControlDesign& d : design_->controls) {
    // A design's factory takes precedence over its kind.
    Ref<Control> c = d.factory ? d.factory() : createControl(d.kind);
    if (!c) throw std::logic_error("control design " + utf8(d.arrayName) + " has no control");
    // Each design control gets its own array and sits at index 0 in it.
    auto array = makeRef<ControlArray>(*this, d.arrayName);
    arrays_.push_back(array);
    Control& added = *c;
    array->adopt(0, std::move(c));
    if (auto* u = dynamic_cast<UserControl*>(&added)) u->initProperties();
  }
  // Containers are linked in a second pass, so a container may come after its children in the
  // design.
  for (const ControlDesign& d : design_->controls)
    if (!d.containerName.empty()) control(d.arrayName).setContainer(&control(d.containerName));
  // The put caches are kept on the design, one per control and value, so later loads of the same
  // design reuse their lookups.
  design_->puts.resize(design_->controls.size());
  for (size_t k = 0; k < design_->controls.size(); ++k) {
    const ControlDesign& d = design_->controls[k];
    Control& c = control(d.arrayName);
    std::vector<MemberCache>& puts = design_->puts[k];
    puts.resize(d.values.size());
    for (size_t i = 0; i < d.values.size(); ++i) {
      const auto& [name, value] = d.values[i];
      Variant arg = value;
      try {
        const MemberInfo* put = puts[i].find(c.classInfo(), name, InvokeKind::PropertyPut);
        if (!put) raise(err::MemberNotSupported);
        invokeMember(c, *put, std::span<Variant>(&arg, 1));
      } catch (const RuntimeError& e) {
        // The error keeps its number, and its description gains the place it came from, for
        // example " (design value Text1.Text)".
        raise(e.number(), e.description() + u" (design value " + d.arrayName + u"." + name + u")");
      }
    }
  }
}

void Form::destroyControls() {
  EventSuppression quiet(*this);
  while (!added_.empty()) dropAdded(*added_.back());
  for (auto it = arrays_.rbegin(); it != arrays_.rend(); ++it) {
    ControlArray& a = **it;
    while (!a.elements_.empty()) a.remove(a.elements_.rbegin()->first);
    a.form_ = nullptr;
  }
  arrays_.clear();
  zOrder_.clear();
  tabOrder_.clear();
  active_ = WeakRef<Control>();
  defaultButton_ = WeakRef<Control>();
  cancelButton_ = WeakRef<Control>();
}

void Form::show(bool modal) {
  load();
  Ref<Form> keep(this);
  // Showing an already visible form fails when either this show or the earlier one is modal; a
  // plain repeated modeless show does nothing.
  if (visible_ && (modal || modal_)) raise(err::FormAlreadyDisplayed);
  if (visible_) return;
  // A modal show blocks the owner chain from before the window appears.
  std::optional<ModalScope> modalScope;
  // The owner comes from GWL_HWNDPARENT; the scope blocks it before ShowWindow.
  if (modal) modalScope.emplace(hwnd_, GetWindowLongA(hwnd_, GWL_HWNDPARENT));
  visible_ = true;
  {
    // The activation the window gets now is raised below, after Resize.
    const ShowingGuard showing(showing_);
    ShowWindow(hwnd_, SW_SHOW);
    if (!shownOnce_) {
      shownOnce_ = true;
      // Resize fires on the first show after each load.
      onResize();
    }
  }
  // Handlers run during the show may have unloaded the form.
  if (!loaded_) return;
  input::formActivated(*this);
  // With no active control, focus goes to the first control in tab order; if there is none, the
  // form itself gets GotFocus.
  if (!active_.get()) {
    if (Control* first = nextInTabOrder(nullptr))
      moveFocus(first);
    else
      onGotFocus();
  }
  if (loaded_ && visible_) {
    onPaint();
    // The boxes are gathered into references first, so Paint handlers that add, remove or unload
    // controls cannot disturb the walk; each box is still checked as loaded.
    std::vector<Ref<Control>> boxes;
    for (Control* c : zOrder_.items())
      if (c->kind() == ControlKind::PictureBox && c->shownOnForm()) boxes.emplace_back(c);
    for (const auto& b : boxes)
      if (b->loaded()) b->fire(ControlEvent::Paint);
  }
  // Modeless shows, and modal ones whose form was hidden or unloaded during the steps above,
  // return here.
  if (!modal || !loaded_ || !visible_) return;
  modal_ = true;
  // Reset clears modal_ however the loop ends, including by an exception.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{modal_};
  // The window also goes when its owner is destroyed: the show ends then.
  messageLoop().runModalLoop([this] { return !visible_ || !loaded_ || !desktop().find(hwnd_); });
}

void Form::hide() {
  load();
  if (!visible_) return;
  visible_ = false;
  // Hiding also closes any dropped list and the edit menu.
  dropped_ = {};
  menu_.reset();
  ShowWindow(hwnd_, SW_HIDE);
  input::windowChanged(*this);
}

bool Form::unload(int16_t unloadMode) {
  if (!loaded_) return true;
  Ref<Form> keep(this);
  int16_t cancel = 0;
  int16_t mode = unloadMode;
  // QueryUnload may cancel or change the mode; Unload may cancel too. Either cancel leaves the
  // form loaded and returns false.
  onQueryUnload(cancel, mode);
  if (cancel != 0) return false;
  cancel = 0;
  onUnload(cancel);
  if (cancel != 0) return false;
  if (!loaded_) return true;  // a handler unloaded it already
  visible_ = false;
  destroyControls();
  input::windowChanged(*this);
  forgetHandle(hwnd_, this);
  // hwnd_ is zeroed as the window goes, so the destructor does not destroy it again.
  if (hwnd_) DestroyWindow(std::exchange(hwnd_, 0));
  loaded_ = false;
  // The next show raises the first Resize again.
  shownOnce_ = false;
  return true;
}

BStr Form::caption() {
  load();
  return caption_;
}

void Form::setCaption(BStr caption) {
  load();
  caption_ = std::move(caption);
  // The caption is converted to UTF-8 for the A-version call.
  SetWindowTextA(hwnd_, utf8(caption_).c_str());
}

double Form::left() { load(); return left_; }
double Form::top() { load(); return top_; }
double Form::width() { load(); return width_; }
double Form::height() { load(); return height_; }
// Each setter passes the current values for the arguments before it and leaves the later ones
// unset. For example, setTop(500) keeps left and keeps the width and height.
void Form::setLeft(double v) { move(v); }
void Form::setTop(double v) { move(left(), v); }
void Form::setWidth(double v) { move(left(), top(), v); }
void Form::setHeight(double v) { move(left(), top(), width(), v); }

void Form::move(double l, std::optional<double> t, std::optional<double> w, std::optional<double> h) {
  load();
  // Moving or sizing a minimized form raises an error.
  if (windowState_ == 1) raise(err::CannotMoveOrSizeMinimized);
  if ((w && *w < 0) || (h && *h < 0)) raise(err::InvalidPropertyValue);
  // sized is decided before the fields change, so a pure move raises no Resize, and neither does
  // setting the same size again.
  const bool sized = (w && *w != width_) || (h && *h != height_);
  left_ = l;
  top_ = t.value_or(top_);
  width_ = w.value_or(width_);
  height_ = h.value_or(height_);
  placeWindow();
  if (sized) resized();
}

void Form::placeWindow() {
  // The frame is recorded here so followWindow can tell when the frame alone has changed.
  placedFrame_ = frame();
  // The drawing surface follows the client area, never smaller than 1 x 1 pixel.
  surface_.resize(std::max(1, px(scaleWidth())), std::max(1, px(scaleHeight())));
  if (hwnd_) SetWindowPos(hwnd_, 0, px(left_), px(top_), px(width_), px(height_), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::resized() {
  if (loaded_ && !eventsSuppressed()) onResize();
}

FrameInsets Form::frame() const {
  const Window* w = hwnd_ ? desktop().find(hwnd_) : nullptr;
  // Without a window, the form uses kRuntimeFrame.
  return w ? w->frameInsets() : kRuntimeFrame;
}

double Form::scaleWidth() {
  const double w = width();
  const FrameInsets f = frame();
  // The client width is the outer width minus the frame insets, floored at 0; scaleHeight works
  // the same way.
  return std::max(0.0, w - pixelsToTwips(f.left + f.right));
}

double Form::scaleHeight() {
  const double h = height();
  const FrameInsets f = frame();
  return std::max(0.0, h - pixelsToTwips(f.top + f.bottom));
}

int16_t Form::windowState() {
  load();
  return windowState_;
}

void Form::setWindowState(int16_t state) {
  load();
  // Only 0, 1 and 2 are accepted.
  checkPropertyRange(state, 0, 2);
  if (state == windowState_) return;
  windowState_ = state;
  desktop().setSizeState(hwnd_, sizeStateBits(state));
  resized();
}

// This applies a state and client size reported by the window manager. While minimized (state 1)
// the stored size is left alone.
void Form::followWindow(int16_t state, int32_t clientWidth, int32_t clientHeight) {
  const bool stateChanged = state != windowState_;
  windowState_ = state;
  desktop().setSizeState(hwnd_, sizeStateBits(state));
  bool sized = false;
  if (state != 1) {
    // The outer size around the client area the window manager gave.
    const FrameInsets f = frame();
    // A client size of 0 is treated as 1 pixel.
    const double w = pixelsToTwips(std::max(clientWidth, 1) + f.left + f.right);
    const double h = pixelsToTwips(std::max(clientHeight, 1) + f.top + f.bottom);
    // A new frame changes the client area within the same outer size.
    sized = w != width_ || h != height_ || !(f == placedFrame_);
    width_ = w;
    height_ = h;
    placeWindow();
  }
  if (stateChanged || sized) resized();
}

void Form::setForeColor(OleColor c) {
  // Colors that translateOleColor rejects raise InvalidPropertyValue and change nothing.
  if (!translateOleColor(c)) raise(err::InvalidPropertyValue);
  foreColor_ = c;
  surface_.setForeColor(c);
}

void Form::setBackColor(OleColor c) {
  if (!translateOleColor(c)) raise(err::InvalidPropertyValue);
  backColor_ = c;
  surface_.setBackColor(c);
}

Form* Form::fromHandle(HWND hwnd) {
  const auto it = formsByHandle().find(hwnd);
  return it == formsByHandle().end() ? nullptr : it->second;
}

HWND Form::hWnd() {
  load();
  return hwnd_;
}

ControlArray* Form::findArray(BStrView name) {
  load();
  // The index gives the first array of a name; the one found last is it
  // when its name is spelled as asked.
  if (lastArray_ < arrays_.size()) {
    const BStr& last = arrays_[lastArray_]->name();
    // This fast path needs the exact same code units; any other spelling goes through the index
    // lookup.
    if (last.size() == name.size() && std::memcmp(last.data(), name.data(), name.size() * sizeof(char16_t)) == 0)
      return arrays_[lastArray_].get();
  }
  const int32_t i = arrayIndex_->find(name);
  // A position the index knows but arrays_ does not yet hold (while arrays are still being built)
  // gives null.
  if (i < 0 || static_cast<size_t>(i) >= arrays_.size()) return nullptr;
  lastArray_ = static_cast<size_t>(i);
  return arrays_[lastArray_].get();
}

ControlArray& Form::array(BStrView name) {
  ControlArray* a = findArray(name);
  if (!a) raise(err::InvalidProcedureCall, u"No control array '" + BStr(name) + u"'");
  return *a;
}

std::vector<Control*> Form::childrenOf(const Control* container) const {
  std::vector<Control*> out;
  // The result is in z order, back to front.
  for (Control* c : zOrder_.items())
    if (c->container() == container) out.push_back(c);
  return out;
}

void Form::attach(Control& c) {
  zOrder_.push_back(&c);
  if (c.hasTabIndex()) tabOrder_.push_back(&c);
  // The container's count rises here. detach lowers it only while the control is still in zOrder_,
  // so the counts stay balanced.
  if (Control* container = c.container()) ++container->childCount_;
  // The control's native window is made only once the form has one.
  if (hwnd_) c.createWindow();
}

void Form::detach(Control& c) {
  input::controlRemoved(c);
  if (zOrder_.contains(&c))
    if (Control* container = c.container()) --container->childCount_;
  zOrder_.erase(&c);
  tabOrder_.erase(&c);
  if (active_.get() == &c) active_ = WeakRef<Control>();
  if (defaultButton_.get() == &c) defaultButton_ = WeakRef<Control>();
  if (cancelButton_.get() == &c) cancelButton_ = WeakRef<Control>();
}

Control* Form::findControl(BStrView name) const {
  // Run-time controls are searched before arrays. An array name finds its element at lBound, or
  // null when that element is gone.
  for (const auto& c : added_)
    if (sameName(c->name(), name)) return c.get();
  for (const auto& a : arrays_)
    if (sameName(a->name(), name)) return a->find(a->lBound());
  return nullptr;
}

Ref<Control> Form::addControl(BStrView progId, BStrView name, const Variant& container) {
  load();
  if (name.empty()) raise(err::InvalidProcedureCall);
  bool taken = findControl(name) != nullptr;
  // Array names count as taken even when findControl found no element for them.
  for (const auto& a : arrays_) taken = taken || sameName(a->name(), name);
  if (taken) raise(727, u"There is already a control with the name '" + BStr(name) + u"'");
  ensureControlPluginsLoaded();
  // The class must be registered, which may require loading the control plugins first.
  if (!findControlClass(progId)) raise(err::CannotCreateObject, noControlClassDescription(progId));
  Ref<ControlExtender> c = makeRef<ControlExtender>(createControlObject(progId));
  c->name_ = BStr(name);
  c->form_ = WeakRef<Form>(this);
  // A new control starts hidden and takes its size from the hosted control's defaults.
  c->visible_ = false;
  c->width_ = c->control().defaultWidth();
  c->height_ = c->control().defaultHeight();
  added_.push_back(c);
  attach(*c);
  if (!container.isMissing()) {
    try {
      Variant v = container;
      c->setContainerRef(v);
    } catch (const RuntimeError&) {
      // If setting the container fails, the new control is removed again before the error
      // propagates, so a failed Add leaves nothing behind.
      dropAdded(*c);
      throw;
    }
  }
  return c;
}

void Form::removeControl(BStrView name) {
  for (const auto& c : added_)
    if (sameName(c->name(), name)) return dropAdded(*c);
  raise(730, u"Control '" + BStr(name) + u"' not found");
}

void Form::dropAdded(Control& c) {
  // The reference keeps the control alive until it is erased from added_, which happens last.
  Ref<Control> keep(&c);
  detach(c);
  c.destroyWindow();
  c.form_ = WeakRef<Form>();
  c.container_ = WeakRef<Control>();
  added_.erase(std::remove(added_.begin(), added_.end(), keep), added_.end());
}

void Form::setDefaultButton(Control* c) { defaultButton_ = WeakRef<Control>(c); }
void Form::setCancelButton(Control* c) { cancelButton_ = WeakRef<Control>(c); }

void Form::deliver(Control& c, ControlEvent event, std::span<Variant> params) {
  // While changes are held, each control's Change is recorded once and fired when holding ends.
  if (event == ControlEvent::Change && holdingChanges_) {
    if (std::none_of(heldChanges_.begin(), heldChanges_.end(), [&](const Ref<Control>& h) { return h.get() == &c; }))
      heldChanges_.emplace_back(&c);
    return;
  }
  Ref<Form> keep(this);
  // A control outside any array handles its own events; one in an array reaches the form's handler
  // with its index.
  if (!c.array()) return c.onOwnEvent(event, params);
  int16_t index = c.index();
  onControlEvent(*c.array(), event, index, params);
}

void Form::holdChanges(bool hold) {
  if (hold == holdingChanges_) return;
  holdingChanges_ = hold;
  if (hold) return;
  Ref<Form> keep(this);
  // The held list is emptied before anything fires, and only controls still loaded get their
  // Change.
  for (Ref<Control>& c : std::exchange(heldChanges_, {}))
    if (c->loaded()) c->fire(ControlEvent::Change);
}

void Form::deliverUser(Control& c, BStrView event, std::span<Variant> params) {
  // User-control events are dropped while events are suppressed or when the control belongs to no
  // array.
  if (!c.array() || eventsSuppressed()) return;
  Ref<Form> keep(this);
  int16_t index = c.index();
  onUserControlEvent(*c.array(), event, index, params);
}

std::pair<double, double> Form::clientOrigin(const Control& c) const {
  double x = 0, y = 0;
  // A user control's part lies inside the control (its host).
  for (const Control* p = &c; p; p = p->host() ? p->host() : p->container()) {
    if (!p->hasRect()) continue;
    x += p->left_;
    y += p->top_;
  }
  return {x, y};
}

// x and y are in and out: on return they are relative to the control that was hit.
Control* Form::controlAt(double& x, double& y) {
  load();
  const Control* container = nullptr;
  Control* hit = nullptr;
  for (;;) {
    std::vector<Control*> kids = childrenOf(container);
    Control* found = nullptr;
    // The search runs in reverse z order, so the topmost control wins; shapes, hidden controls and
    // controls without a rectangle are passed over.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      Control* c = *it;
      if (!c->hasRect() || !c->visible() || c->kind() == ControlKind::Shape) continue;
      if (x >= c->left_ && x < c->left_ + c->width_ && y >= c->top_ && y < c->top_ + c->height_) {
        found = c;
        break;
      }
    }
    if (!found) return hit;
    x -= found->left_;
    y -= found->top_;
    hit = found;
    // The search descends into containers and returns the deepest control hit.
    if (!found->isContainer()) return hit;
    container = found;
  }
}

void Form::renderChildren(const Control* container, RenderItem& into) const {
  const Control* focus = active_.get();
  const Control* defaultFrame = defaultButton_.get();
  // A focused command button takes the default frame instead of the default button.
  if (focus && focus->kind() == ControlKind::CommandButton) defaultFrame = focus;
  for (Control* c : childrenOf(container)) {
    RenderItem item;
    c->render(item);
    item.focused = c == focus;
    item.isDefault = c == defaultFrame;
    if (c->isContainer()) renderChildren(c, item);
    into.children.push_back(std::move(item));
  }
}

RenderItem Form::picture() {
  load();
  RenderItem root;
  root.kind = RenderKind::Form;
  root.rect = {0, 0, scaleWidth(), scaleHeight()};
  root.text = caption_;
  root.backColor = backColor_;
  root.foreColor = foreColor_;
  root.font = font_;
  root.surface = &surface_;
  root.icon = icon();
  root.minMaxBoxes = design_->borderStyle != FormBorderStyle::FixedDialog;
  renderChildren(nullptr, root);
  // The dropped list and the edit menu are appended last, so they are drawn above every control.
  if (auto* combo = dynamic_cast<const ComboBox*>(droppedList())) root.children.push_back(combo->listPicture());
  if (const EditMenu* menu = editMenu()) root.children.push_back(menu->picture());
  return root;
}

EditMenu* Form::editMenu() {
  if (!menu_) return nullptr;
  Control* c = menuField_.get();
  // The menu stays open only while its field is on this form, shown, enabled and active; otherwise
  // it is closed here.
  if (c && c->form() == this && c->shownOnForm() && c->enabledOnForm() && active_.get() == c) return &*menu_;
  menu_.reset();
  return nullptr;
}

void Form::openEditMenu(Control& field, double x, double y) {
  if (!field.hasEditMenu() || field.form() != this) return;
  // Opening the menu closes a dropped combo list, so only one popup is open at a time.
  if (auto* combo = dynamic_cast<ComboBox*>(droppedList())) combo->closeList();
  menuField_ = WeakRef<Control>(&field);
  // canDo holds the field weakly and answers false once the field is gone; EditMenu asks it only
  // while opening.
  menu_.emplace([f = WeakRef<Control>(&field)](EditCommand c) { return f.get() && f.get()->canEdit(c); }, x, y,
                scaleWidth(), scaleHeight());
}

void Form::chooseFromEditMenu(int entry) {
  EditMenu* menu = editMenu();
  if (!menu) return;
  // The entry's state is read before reset destroys the menu, and the menu is closed before the
  // command runs.
  const bool enabled = menu->enabled(entry);
  Ref<Control> field(menuField_.get());
  menu_.reset();
  if (enabled) field->editCommand(EditMenu::command(entry));
}

// A design without an icon shows the program's icon.
const Picture& Form::icon() const { return design_->icon.isNone() ? programIcon() : design_->icon; }

Control* Form::droppedList() const {
  Control* c = dropped_.get();
  if (c && c->form() == this && c->shownOnForm() && c->enabledOnForm()) return c;
  // A list whose box is hidden, disabled or unloaded is forgotten here, so reopening it takes a
  // new drop.
  dropped_ = {};  // a list hidden, disabled or unloaded with its box stays closed
  return nullptr;
}

void Form::snapshot(const std::filesystem::path& file) { renderItemsToPng(picture(), file); }

// Automation members.

void Form::letVisible(Variant& v) {
  if (toBool(v))
    show(false);
  else
    hide();
}

Variant Form::Controls() {
  load();
  // Each call returns a new collection object over the same form.
  return Variant(ObjectRef(makeRef<FormControls>(*this)));
}

Variant Form::Show(Variant& modal) {
  // A missing argument or 0 gives a modeless show.
  show(!modal.isMissing() && toI2(modal) != 0);
  return {};
}

void Form::Move(Variant& l, Variant& t, Variant& w, Variant& h) {
  auto opt = [](const Variant& v) -> std::optional<double> {
    if (v.isMissing()) return std::nullopt;
    return toR4(v);
  };
  move(toR4(l), opt(t), opt(w), opt(h));
}

void Form::letFontSize(Variant& v) {
  const double size = toR4(v);
  // Zero and negative sizes raise InvalidPropertyValue.
  if (size <= 0) raise(err::InvalidPropertyValue);
  font_.size = size;
}

const ClassInfo& Form::info() {
  static const ClassInfo ci =
      ClassInfo(u"Form")
          .get<&Form::Name>(u"Name")
          .get<&Form::Caption>(u"Caption")
          .let<&Form::letCaption>(u"Caption", {in(u"Value")})
          .get<&Form::Left>(u"Left")
          .let<&Form::letLeft>(u"Left", {in(u"Value")})
          .get<&Form::Top>(u"Top")
          .let<&Form::letTop>(u"Top", {in(u"Value")})
          .get<&Form::Width>(u"Width")
          .let<&Form::letWidth>(u"Width", {in(u"Value")})
          .get<&Form::Height>(u"Height")
          .let<&Form::letHeight>(u"Height", {in(u"Value")})
          .get<&Form::ScaleWidth>(u"ScaleWidth")
          .get<&Form::ScaleHeight>(u"ScaleHeight")
          .get<&Form::Visible>(u"Visible")
          .let<&Form::letVisible>(u"Visible", {in(u"Value")})
          .get<&Form::WindowState>(u"WindowState")
          .let<&Form::letWindowState>(u"WindowState", {in(u"Value")})
          .get<&Form::KeyPreview>(u"KeyPreview")
          .let<&Form::letKeyPreview>(u"KeyPreview", {in(u"Value")})
          .get<&Form::HWnd>(u"hWnd")
          .get<&Form::Controls>(u"Controls")
          .method<&Form::Show>(u"Show", {inOpt(u"Modal")})
          .method<&Form::Hide>(u"Hide", {})
          .method<&Form::Move>(u"Move", {in(u"Left"), inOpt(u"Top"), inOpt(u"Width"), inOpt(u"Height")})
          .get<&Form::ForeColor>(u"ForeColor")
          .let<&Form::letForeColor>(u"ForeColor", {in(u"Value")})
          .get<&Form::BackColor>(u"BackColor")
          .let<&Form::letBackColor>(u"BackColor", {in(u"Value")})
          .get<&Form::FontName>(u"FontName")
          .let<&Form::letFontName>(u"FontName", {in(u"Value")})
          .get<&Form::FontSize>(u"FontSize")
          .let<&Form::letFontSize>(u"FontSize", {in(u"Value")})
          .get<&Form::LinkTopic>(u"LinkTopic");
  return ci;
}

}  // namespace svx
