/*
 * Turns calls on the scripts' User object into the forms runtime's person:: input paths and into
 * queued answers for the platform's boxes and dialogs. Each method first unwraps its Variant
 * arguments: controlArg and formArg dereference and cast to a control or form and raise
 * ObjectRequired or TypeMismatch otherwise, and optI2 and optR4 fill in omitted buttons, shifts
 * and coordinates. Methods that accept either a form or a control test for a Form first, because
 * controlArg rejects forms. info() publishes every method under its script name with its required
 * (in) and optional (inOpt) parameters. answer routes a dialog kind to its queue, reading array
 * answers element by element through answerItem, printAnswer and fontAnswer.
 */
#include "platform/user/simulated_user.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/automation/safearray.h"
#include "platform/dialogs/common_dialogs.h"
#include "platform/dialogs/dialog_window.h"
#include "platform/dialogs/file_dialogs.h"
#include "platform/dialogs/font_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/dialogs/print_dialog.h"
#include "platform/forms/person.h"
#include "platform/forms/user_control.h"
#include "platform/shell/shell.h"

namespace svx {

namespace {

// Dereferences first, so an argument passed by reference yields the object it refers to.
Control& controlArg(const Variant& v) {
  const Variant& o = v.deref();
  Object* obj = o.isObject() ? o.asObject().get() : nullptr;
  // Both a Variant that is no object and an object Variant holding no object end here.
  if (!obj) raise(err::ObjectRequired);
  // A control, most often; or a user control handed out as itself.
  if (auto* c = dynamic_cast<Control*>(obj)) return *c;
  // A user control handed out as itself is unwrapped to the control it hosts.
  if (auto* u = dynamic_cast<UserControlObject*>(obj)) return u->control();
  // Any other object, a form included, is a type mismatch; callers that also take forms must test
  // for a Form before calling this.
  raise(err::TypeMismatch);
}

// Like controlArg, but only a Form passes; a control given here raises TypeMismatch.
Form& formArg(const Variant& v) {
  const Variant& o = v.deref();
  if (!o.isObject() || !o.asObject()) raise(err::ObjectRequired);
  auto* f = dynamic_cast<Form*>(o.asObject().get());
  if (!f) raise(err::TypeMismatch);
  return *f;
}

// An omitted argument takes the caller's default; a given one goes through toI2 or toR4, which
// decide what converts. An omitted coordinate is passed on as -1, the same as a script passing -1
// itself.
int16_t optI2(const Variant& v, int16_t otherwise) { return v.isMissing() ? otherwise : toI2(v); }
float optR4(const Variant& v) { return v.isMissing() ? -1.0f : toR4(v); }

}  // namespace

void SimulatedUser::click(Variant& c) { person::click(controlArg(c)); }
// x and y are required here, unlike mouseDown; a form target is clicked on its background through
// the form overload.
void SimulatedUser::clickAt(Variant& target, Variant& x, Variant& y) {
  const Variant& o = target.deref();
  if (o.isObject() && dynamic_cast<Form*>(o.asObject().get())) return person::clickAt(formArg(target), toR4(x), toR4(y));
  person::clickAt(controlArg(target), toR4(x), toR4(y));
}
void SimulatedUser::dblClick(Variant& c) { person::dblClick(controlArg(c)); }
void SimulatedUser::tripleClick(Variant& c) { person::tripleClick(controlArg(c)); }
void SimulatedUser::rightClick(Variant& c) { person::rightClick(controlArg(c)); }
// The button defaults to 1 and the shift to 0; a form is accepted as a target, as in clickAt.
void SimulatedUser::mouseDown(Variant& target, Variant& b, Variant& s, Variant& x, Variant& y) {
  const Variant& o = target.deref();
  if (o.isObject() && dynamic_cast<Form*>(o.asObject().get()))
    return person::mouseDown(formArg(target), optI2(b, 1), optI2(s, 0), optR4(x), optR4(y));
  person::mouseDown(controlArg(target), optI2(b, 1), optI2(s, 0), optR4(x), optR4(y));
}
// Only controls are accepted, and the button defaults to 0 where mouseDown and mouseUp default to
// 1.
void SimulatedUser::mouseMove(Variant& c, Variant& b, Variant& s, Variant& x, Variant& y) {
  person::mouseMove(controlArg(c), optI2(b, 0), optI2(s, 0), optR4(x), optR4(y));
}
void SimulatedUser::mouseUp(Variant& c, Variant& b, Variant& s, Variant& x, Variant& y) {
  person::mouseUp(controlArg(c), optI2(b, 1), optI2(s, 0), optR4(x), optR4(y));
}
// The key code is required and converted to a 16-bit integer; only the shift state may be omitted.
void SimulatedUser::keyDown(Variant& c, Variant& code, Variant& s) {
  person::keyDown(controlArg(c), toI2(code), optI2(s, 0));
}
void SimulatedUser::keyPress(Variant& c, Variant& code, Variant& s) {
  person::keyPress(controlArg(c), toI2(code), optI2(s, 0));
}
void SimulatedUser::keyUp(Variant& c, Variant& code, Variant& s) {
  person::keyUp(controlArg(c), toI2(code), optI2(s, 0));
}
// type and press hand their second argument on as a string; choose and check pass an item index.
void SimulatedUser::type(Variant& c, Variant& text) { person::type(controlArg(c), toBStr(text)); }
void SimulatedUser::press(Variant& c, Variant& key) { person::press(controlArg(c), toBStr(key)); }
void SimulatedUser::choose(Variant& c, Variant& i) { person::choose(controlArg(c), toI2(i)); }
void SimulatedUser::check(Variant& c, Variant& i) { person::check(controlArg(c), toI2(i)); }
void SimulatedUser::scroll(Variant& c, Variant& v) { person::scroll(controlArg(c), toI2(v)); }
// clickArrow and clickTrack differ only in the flag they pass to clickScrollPart: false for the
// arrow, true for the track.
void SimulatedUser::clickArrow(Variant& c, Variant& direction) {
  person::clickScrollPart(controlArg(c), false, toI2(direction));
}
void SimulatedUser::clickTrack(Variant& c, Variant& direction) {
  person::clickScrollPart(controlArg(c), true, toI2(direction));
}
void SimulatedUser::wheel(Variant& target, Variant& notches, Variant& x, Variant& y) {
  // notches is converted before the target is examined, so a bad notch count raises even when the
  // target is also wrong.
  const int16_t n = toI2(notches);
  const Variant& o = target.deref();
  if (o.isObject() && dynamic_cast<Form*>(o.asObject().get())) {
    Form& f = formArg(target);
    // On a form, an omitted coordinate means the middle of its scale area: a ScaleWidth of 4800
    // gives x = 2400. On a control the -1 from optR4 is passed on instead.
    return person::wheelAt(f, n, x.isMissing() ? f.scaleWidth() / 2 : toR4(x),
                         y.isMissing() ? f.scaleHeight() / 2 : toR4(y));
  }
  person::wheel(controlArg(target), n, optR4(x), optR4(y));
}
void SimulatedUser::close(Variant& f) { person::close(formArg(f)); }
// Returns Nothing when person::activeForm finds no active form.
Variant SimulatedUser::activeForm() {
  Form* f = person::activeForm();
  return f ? Variant(ObjectRef(f)) : Variant::nothing();
}
void SimulatedUser::snapshot(Variant& f, Variant& file) {
  // The file is converted first, so a missing or unconvertible path raises before the target is
  // examined.
  const std::filesystem::path path(utf8(toBStr(file)));
  // A string, even one passed by reference, names a kind of common dialog. Only Open, Save and
  // Font are accepted, and that dialog is pictured as it ends.
  if (f.deref().vt() == VT_BSTR) {
    // A kind of common dialog: the next one of that kind, as it ends.
    const BStr kind = toBStr(f);
    if (!sameName(kind, u"Open") && !sameName(kind, u"Save") && !sameName(kind, u"Font"))
      raise(err::InvalidProcedureCall);
    queueDialogSnapshot(kind, path);
    return;
  }
  // Anything else must be a form, pictured at once.
  person::snapshot(formArg(f), path);
}

const ClassInfo& SimulatedUser::info() {
  // Built once, on the first call; the names and parameter lists here are what scripts call and
  // pass, and inOpt parameters arrive as missing when omitted.
  static const ClassInfo ci =
      ClassInfo(u"User")
          .method<&SimulatedUser::click>(u"click", {in(u"control")})
          .method<&SimulatedUser::dblClick>(u"dblClick", {in(u"control")})
          .method<&SimulatedUser::tripleClick>(u"tripleClick", {in(u"control")})
          .method<&SimulatedUser::rightClick>(u"rightClick", {in(u"control")})
          .method<&SimulatedUser::clickAt>(u"clickAt", {in(u"control"), in(u"x"), in(u"y")})
          .method<&SimulatedUser::mouseDown>(u"mouseDown", {in(u"target"), inOpt(u"button"), inOpt(u"shift"),
                                                            inOpt(u"x"), inOpt(u"y")})
          .method<&SimulatedUser::mouseMove>(u"mouseMove", {in(u"control"), inOpt(u"button"), inOpt(u"shift"),
                                                            inOpt(u"x"), inOpt(u"y")})
          .method<&SimulatedUser::mouseUp>(u"mouseUp", {in(u"control"), inOpt(u"button"), inOpt(u"shift"),
                                                        inOpt(u"x"), inOpt(u"y")})
          .method<&SimulatedUser::keyDown>(u"keyDown", {in(u"control"), in(u"code"), inOpt(u"shift")})
          .method<&SimulatedUser::keyPress>(u"keyPress", {in(u"control"), in(u"code"), inOpt(u"shift")})
          .method<&SimulatedUser::keyUp>(u"keyUp", {in(u"control"), in(u"code"), inOpt(u"shift")})
          .method<&SimulatedUser::type>(u"type", {in(u"control"), in(u"text")})
          .method<&SimulatedUser::press>(u"press", {in(u"control"), in(u"key")})
          .method<&SimulatedUser::choose>(u"choose", {in(u"control"), in(u"itemIndex")})
          .method<&SimulatedUser::check>(u"check", {in(u"control"), in(u"itemIndex")})
          .method<&SimulatedUser::scroll>(u"scroll", {in(u"control"), in(u"value")})
          .method<&SimulatedUser::clickArrow>(u"clickArrow", {in(u"control"), in(u"direction")})
          .method<&SimulatedUser::clickTrack>(u"clickTrack", {in(u"control"), in(u"direction")})
          .method<&SimulatedUser::wheel>(u"wheel", {in(u"target"), in(u"notches"), inOpt(u"x"), inOpt(u"y")})
          .method<&SimulatedUser::close>(u"close", {in(u"form")})
          .method<&SimulatedUser::activeForm>(u"activeForm", {})
          .method<&SimulatedUser::snapshot>(u"snapshot", {in(u"form"), in(u"file")})
          .method<&SimulatedUser::answer>(u"answer", {in(u"kind"), in(u"value")});
  // Every call returns the same static instance.
  return ci;
}

}  // namespace svx

namespace svx {

namespace {

// The k-th element of a one-dimensional answer array, or nothing where the
// array ends before it or the element is Empty or missing (the dialog then
// keeps what it showed).
std::optional<Variant> answerItem(const SafeArray& a, int32_t k) {
  // k counts from the lower bound: with lbound 1 and three elements, k = 2 reads element 3 and k =
  // 3 gives nothing.
  if (k >= a.elementCount()) return std::nullopt;
  Variant v = a.get(a.lbound() + k);
  // An Empty or missing element gives nothing, so the dialog keeps the value it showed.
  if (v.isEmpty() || v.isMissing()) return std::nullopt;
  return v;
}

// A print dialog answer: True is OK as shown, False cancels; an array
// [device, range, from, to, copies, collate, print to file] gives what the
// user sets, an Empty or missing element keeping what the dialog showed.
PrintDialogAnswer printAnswer(const Variant& value) {
  PrintDialogAnswer r;
  // Any non-array answer is read as a Boolean: True confirms the dialog as shown, False cancels.
  // answer() handles Null before this is reached.
  if (!value.isArray()) {
    r.ok = toBool(value);
    return r;
  }
  const SafeArray* a = value.deref().asArray();
  // A null array, more than one dimension or more than seven elements raise 5; shorter arrays are
  // allowed and leave the rest as shown.
  if (!a || a->dimensions() != 1 || a->elementCount() > 7) raise(err::InvalidProcedureCall);
  // An array answer always confirms, with its elements applied on top.
  r.ok = true;
  auto item = [a](int32_t i) { return answerItem(*a, i); };
  // For example, Array(Empty, Empty, 2, 5) keeps the device and range and sets pages 2 to 5.
  if (auto v = item(0)) r.device = toBStr(*v);
  if (auto v = item(1)) r.range = toI4(*v);
  if (auto v = item(2)) r.fromPage = toI4(*v);
  if (auto v = item(3)) r.toPage = toI4(*v);
  if (auto v = item(4)) r.copies = toI4(*v);
  if (auto v = item(5)) r.collate = toBool(*v);
  if (auto v = item(6)) r.printToFile = toBool(*v);
  return r;
}

}  // namespace

namespace {

// A font dialog's answer: Null or False cancels, True is OK as shown, an array
// [face, size, weight, italic, underline, strikeout, colour] is what the user
// picks (an Empty element keeps what the dialog showed).
FontDialogAnswer fontAnswer(const Variant& value) {
  FontDialogAnswer a;
  // Null is tested on the value itself; answer() has no separate cancel branch for fonts, so this
  // is where a Null font answer becomes a cancel.
  if (value.isNull()) {
    a.cancel = true;
    return a;
  }
  const Variant& given = value.deref();
  if (!given.isArray()) {
    // Only a true Boolean is accepted here; a number such as 0 raises 5 rather than being
    // converted.
    if (given.vt() != VT_BOOL) raise(err::InvalidProcedureCall);
    a.cancel = !toBool(given);
    return a;
  }
  const SafeArray* items = given.asArray();
  // There is no element limit as there is for print answers; elements past the seventh are never
  // read.
  if (!items || items->dimensions() != 1) raise(err::InvalidProcedureCall);
  auto item = [items](int32_t k) { return answerItem(*items, k); };
  if (auto v = item(0)) a.face = toBStr(*v);
  // The size is kept as text, as converted by toBStr.
  if (auto v = item(1)) a.size = toBStr(*v);
  if (auto v = item(2)) a.weight = toI4(*v);
  if (auto v = item(3)) a.italic = toBool(*v);
  if (auto v = item(4)) a.underline = toBool(*v);
  if (auto v = item(5)) a.strikeOut = toBool(*v);
  // The colour goes through a 32-bit integer and is reinterpreted as a COLORREF.
  if (auto v = item(6)) a.color = static_cast<COLORREF>(toI4(*v));
  return a;
}

}  // namespace

// Queues the answer of the next box or dialog of `kind`; Null (a script's
// null) cancels it.
void SimulatedUser::answer(Variant& kind, Variant& value) {
  const BStr k = toBStr(kind);
  // A Null value cancels the next dialog of the given kind, whichever kind that is, except fonts,
  // whose cancel fontAnswer works out.
  const bool cancel = value.isNull();
  if (sameName(k, u"MessageBox") || sameName(k, u"InputBox")) {
    // Both boxes share one responder, told apart by DialogKind; the value is queued as given and
    // not converted here.
    const DialogKind box = sameName(k, u"MessageBox") ? DialogKind::MessageBox : DialogKind::InputBox;
    if (cancel) dialogResponder().queueCancel(box);
    else dialogResponder().queueAnswer(box, value);
  } else if (sameName(k, u"Color")) {
    if (cancel) colorDialogs().queueCancel();
    else colorDialogs().queueAnswer(static_cast<COLORREF>(toI4(value)));
  } else if (sameName(k, u"Print")) {
    // A non-Null non-array value still reaches printAnswer, where False cancels through ok.
    if (cancel) printDialogs().queueCancel();
    else printDialogs().queue(printAnswer(value));
  } else if (sameName(k, u"Open") || sameName(k, u"Save")) {
    const FileDialogKind file = sameName(k, u"Open") ? FileDialogKind::Open : FileDialogKind::Save;
    if (cancel) {
      fileDialogs().queueCancel(file);
    } else if (const Variant& given = value.deref(); given.isArray() && given.asArray()) {
      const SafeArray& items = *given.asArray();
      // Only one-dimensional arrays are accepted; other shapes raise 5.
      if (items.dimensions() != 1) raise(err::InvalidProcedureCall);
      std::vector<BStr> paths;
      for (int32_t i = items.lbound(); i <= items.ubound(); ++i) paths.push_back(toBStr(items.get(i)));
      fileDialogs().queue(file, FileDialogAnswer{std::move(paths)});
    } else {
      fileDialogs().queueAnswer(file, toBStr(value));
    }
  } else if (sameName(k, u"Font")) {
    // The Font kind queues whatever fontAnswer builds, a cancel included.
    fontDialogs().queue(fontAnswer(value));
  } else if (sameName(k, u"Folder")) {
    if (cancel) folderDialogs().queueCancel();
    else folderDialogs().queueAnswer(utf8(toBStr(value)));
  } else {
    // An unknown kind raises 5 and queues nothing.
    raise(err::InvalidProcedureCall);
  }
}

}  // namespace svx
