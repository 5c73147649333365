/*
 * Implements PrintDlgA on a runtime form: print() checks the caller's PRINTDLGA, lists the
 * installed printers, records a session and runs frmPrintDialog modally until it ends. A scripted
 * answer from the printDialogs() queue is carried out on the form by simulated clicks and typing,
 * and accept() validates the entries into a Choice. After OK, print() writes that Choice back into
 * the structure's flags, pages and copies and into a new DEVMODEA. With PD_RETURNDC it also
 * returns a device-context handle, which it registers in a file-wide map that printerDeviceOfDC
 * and printerModeOfDC read.
 */
#include "platform/dialogs/print_dialog.h"

#include <algorithm>
#include <map>

#include "platform/automation/coerce.h"
#include "platform/automation/error.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/message_loop.h"
#include "platform/dialogs/common_dialogs.h"
#include "platform/dialogs/dialog_window.h"
#include "platform/dialogs/message_box.h"
#include "platform/forms/check_box.h"
#include "platform/forms/combo_box.h"
#include "platform/forms/label.h"
#include "platform/forms/option_button.h"
#include "platform/forms/text_box.h"
#include "platform/forms/person.h"
#include "platform/print/printers.h"

namespace svx {

namespace {

// Must stay within int16_t because it bounds the value stored in nCopies and dmCopies; the refusal
// text in accept() spells out the same 9999.
constexpr int16_t kMaxCopies = 9999;

// Device contexts handed out by the dialog, by handle: each is for the
// device with the copies and collation chosen in the dialog.
std::map<HDC, DEVMODEA>& printerDCs() {
  // Entries are added by createPrinterDC and never erased here, so a returned handle stays
  // resolvable for the rest of the run.
  static std::map<HDC, DEVMODEA> dcs;
  return dcs;
}

HDC createPrinterDC(const DEVMODEA& mode) {
  // Each call takes the next value of this counter, so every handle handed out is distinct; a
  // handle counts as valid only because of its entry in printerDCs().
  static HDC next = 0x7D0001;
  printerDCs()[next] = mode;
  return next++;
}

using dialog_design::part;
using dialog_design::v;

FormDesign printDesign() {
  using K = ControlKind;
  FormDesign d;
  d.name = u"frmPrintDialog";
  d.caption = u"Print";
  d.clientLeft = 2400;
  d.clientTop = 2400;
  d.clientWidth = 5760;
  d.clientHeight = 4440;
  auto caption = [](const char16_t* text) { return v(u"Caption", Variant(text)); };
  // The name label's access key (&Name) gives the focus to the combo that follows it; Style 2
  // makes the printer list a drop-down the user cannot type into.
  d.controls = {
      part(u"lblPrinter", K::Label, 120, 150, 720, 255, {caption(u"&Name:")}),
      part(u"cboPrinter", K::ComboBox, 1020, 120, 4620, 315, {v(u"Style", Variant::i2(2))}),
  };
  // The lines about the chosen queue: each name on the left, the scheduler's
  // words beside it, shown as they are (an '&' in them is no access key).
  const struct {
    const char16_t* name;
    const char16_t* text;
  } lines[] = {{u"lblStatus", u"Status:"}, {u"lblType", u"Type:"}, {u"lblWhere", u"Where:"}, {u"lblComment", u"Comment:"}};
  // Each of the four pairs sits 270 below the previous one, so their tops are 540, 810, 1080 and
  // 1350.
  int32_t top = 540;
  for (const auto& line : lines) {
    // The caption label is named after the value label plus "Caption" (for example
    // lblStatusCaption), leaving the bare name for the label that showQueue fills.
    d.controls.push_back(part(BStr(line.name) + u"Caption", K::Label, 120, top, 900, 255, {caption(line.text)}));
    d.controls.push_back(part(line.name, K::Label, 1020, top, 4620, 255, {v(u"UseMnemonic", Variant(false))}));
    top += 270;
  }
  // Every lower part is placed relative to this offset; for example, optAll's top is 1080 + 660 =
  // 1740.
  constexpr int32_t kDown = 1080;  // the parts below the queue's lines
  for (ControlDesign& c : std::vector<ControlDesign>{
           part(u"optAll", K::OptionButton, 120, kDown + 660, 1500, 255, {caption(u"&All")}),
           part(u"optPages", K::OptionButton, 120, kDown + 1000, 900, 255, {caption(u"Pa&ges")}),
           part(u"lblFrom", K::Label, 1080, kDown + 1030, 480, 255, {caption(u"&from:")}),
           part(u"txtFromPage", K::TextBox, 1560, kDown + 1000, 720, 285),
           part(u"lblTo", K::Label, 2400, kDown + 1030, 300, 255, {caption(u"&to:")}),
           part(u"txtToPage", K::TextBox, 2760, kDown + 1000, 720, 285),
           part(u"optSelection", K::OptionButton, 120, kDown + 1340, 1500, 255, {caption(u"&Selection")}),
           part(u"lblCopies", K::Label, 120, kDown + 1900, 1800, 255, {caption(u"Number of &copies:")}),
           part(u"txtCopies", K::TextBox, 1980, kDown + 1870, 720, 285),
           part(u"chkCollate", K::CheckBox, 2940, kDown + 1900, 1200, 255, {caption(u"C&ollate")}),
           part(u"chkPrintToFile", K::CheckBox, 120, kDown + 2400, 1800, 255, {caption(u"Print to fi&le")}),
           part(u"cmdOK", K::CommandButton, 3240, kDown + 2880, 1140, 375, {caption(u"OK"), v(u"Default", Variant(true))}),
           part(u"cmdCancel", K::CommandButton, 4500, kDown + 2880, 1140, 375,
                {caption(u"Cancel"), v(u"Cancel", Variant(true))}),
       })
    d.controls.push_back(std::move(c));
  return d;
}

// A whole number from an entry, when it is one.
std::optional<int32_t> number(const BStr& text) {
  Variant v(text);
  int32_t n = 0;
  // ignoreErrors reports false when toI4 raised, so text that does not convert at all, such as
  // "abc", gives no number.
  if (!ignoreErrors([&] { n = toI4(v); })) return std::nullopt;
  // Text that converts but is written with a decimal point, a comma or an exponent is refused too:
  // "3" gives 3, while "2.0" or "1e2" give none.
  if (text.find_first_of(u".,eE") != BStr::npos) return std::nullopt;
  return n;
}

// What the dialog says of a queue's state.
BStr queueStatus(const PrintDestination& p) {
  // A refusal first: it is what printing on the queue would meet.
  if (!p.acceptingJobs)
    return p.stateMessage.empty() ? BStr(u"Not accepting jobs") : u"Not accepting jobs: " + p.stateMessage;
  // This point is reached only for a queue that accepts jobs, and Idle falls through to "Ready".
  switch (p.state) {
    case QueueState::Processing: return u"Printing";
    case QueueState::Stopped: return p.stateMessage.empty() ? BStr(u"Stopped") : u"Stopped: " + p.stateMessage;
    case QueueState::Idle: break;
  }
  return u"Ready";
}

}  // namespace

// The print dialog's form. What the user confirmed is in `chosen` once OK
// has been accepted.
class frmPrintDialog : public CommonDialogWindow {
 public:
  // range uses the same coding as PrintDialogAnswer::range: 0 all, 1 pages, 2 selection.
  struct Choice {
    BStr device;
    int32_t range = 0;
    int32_t fromPage = 0, toPage = 0;
    int16_t copies = 1;
    bool collate = false, printToFile = false;
  };

  // pd_ keeps a reference to the caller's structure, so the form must not outlive the print() call
  // that built it.
  frmPrintDialog(PrintDialogProvider& provider, const PRINTDLGA& pd, std::vector<PrintDestination> printers,
                 BStr shown)
      : CommonDialogWindow(printDesign(), u"Print"),
        provider_(provider),
        pd_(pd),
        printers_(std::move(printers)),
        shown_(std::move(shown)),
        minPage_(pd.nMinPage),
        maxPage_(pd.nMaxPage) {}

  // Shows the printers and the values of the caller's structure.
  void onLoad() override {
    const PRINTDLGA& pd = pd_;
    auto& combo = element<ComboBox>(u"cboPrinter");
    for (const PrintDestination& p : printers_) combo.addItem(p.name);
    for (int16_t i = 0; i < combo.listCount(); ++i)
      if (combo.list(i) == shown_) {
        combo.setListIndex(i);
        break;
      }
    const DWORD f = pd.Flags;
    // PD_PAGENUMS takes precedence when the caller also set PD_SELECTION.
    const BStr range = (f & PD_PAGENUMS) ? u"optPages" : (f & PD_SELECTION) ? u"optSelection" : u"optAll";
    element<OptionButton>(range).setValue(true);
    for (const char16_t* name : {u"optPages", u"lblFrom", u"txtFromPage", u"lblTo", u"txtToPage"})
      control(name).setEnabled((f & PD_NOPAGENUMS) == 0);
    control(u"optSelection").setEnabled((f & PD_NOSELECTION) == 0);
    element<TextBox>(u"txtFromPage").setText(toBStr(Variant(static_cast<int32_t>(pd.nFromPage))));
    element<TextBox>(u"txtToPage").setText(toBStr(Variant(static_cast<int32_t>(pd.nToPage))));
    // A count below 1 is shown as 1; for example, nCopies 0 displays "1".
    element<TextBox>(u"txtCopies").setText(toBStr(Variant(static_cast<int32_t>(std::max<int16_t>(1, pd.nCopies)))));
    element<CheckBox>(u"chkCollate").setValue((f & PD_COLLATE) ? 1 : 0);
    element<CheckBox>(u"chkPrintToFile").setValue((f & PD_PRINTTOFILE) ? 1 : 0);
    control(u"chkPrintToFile").setVisible((f & PD_HIDEPRINTTOFILE) == 0);
    control(u"chkPrintToFile").setEnabled((f & PD_DISABLEPRINTTOFILE) == 0);
    // Runs last so the queue labels describe the selection made above.
    showQueue();
  }
  static const ClassInfo& info() {
    static const ClassInfo ci = ClassInfo(u"frmPrintDialog", &Form::info());
    return ci;
  }
  const ClassInfo& classInfo() const override { return info(); }

  const std::optional<Choice>& chosen() const { return chosen_; }

  // The scripted user's next answer, carried out on the form; false when
  // nothing is queued.
  bool takeAnswer();

 protected:
  void onControlEvent(ControlArray& array, ControlEvent event, int16_t&, std::span<Variant>) override {
    if (event != ControlEvent::Click) return;
    // A Click on the combo means another printer was chosen, so its details are shown anew.
    if (array.name() == u"cboPrinter") showQueue();
    else if (array.name() == u"cmdOK") accept();
    else if (array.name() == u"cmdCancel") end(false);
  }

 private:
  // The chosen queue's status, type, location and comment.
  void showQueue() {
    const int16_t chosen = element<ComboBox>(u"cboPrinter").listIndex();
    const PrintDestination none;
    // An index of -1 or one past the list falls back to a default-constructed destination, and the
    // status is left blank instead of being computed from it.
    const bool listed = chosen >= 0 && static_cast<std::size_t>(chosen) < printers_.size();
    const PrintDestination& p = listed ? printers_[static_cast<std::size_t>(chosen)] : none;
    element<Label>(u"lblStatus").setCaption(listed ? queueStatus(p) : BStr());
    element<Label>(u"lblType").setCaption(p.makeAndModel);
    element<Label>(u"lblWhere").setCaption(p.location);
    element<Label>(u"lblComment").setCaption(p.comment);
  }

  // OK: the entries are checked; a refused one keeps the dialog open.
  void accept() {
    Choice c;
    const auto& combo = element<ComboBox>(u"cboPrinter");
    c.device = combo.text();
    c.range = element<OptionButton>(u"optPages").value() ? 1 : element<OptionButton>(u"optSelection").value() ? 2 : 0;
    if (c.range == 1) {
      const auto from = number(element<TextBox>(u"txtFromPage").text());
      const auto to = number(element<TextBox>(u"txtToPage").text());
      // With nMinPage 1 and nMaxPage 10, the entries "3" and "12" are refused because 12 is out of
      // range, and so are "7" and "4" because the first exceeds the second.
      auto inRange = [&](const std::optional<int32_t>& n) { return n && *n >= minPage_ && *n <= maxPage_; };
      if (!inRange(from) || !inRange(to) || *from > *to) {
        refuse(u"Enter page numbers between " + toBStr(Variant(static_cast<int32_t>(minPage_))) + u" and " +
               toBStr(Variant(static_cast<int32_t>(maxPage_))) + u", the first not above the second.");
        return;
      }
      c.fromPage = *from;
      c.toPage = *to;
    } else {
      // Outside the page range the entries are not checked, and an entry that is not a number
      // becomes 0.
      c.fromPage = number(element<TextBox>(u"txtFromPage").text()).value_or(0);
      c.toPage = number(element<TextBox>(u"txtToPage").text()).value_or(0);
    }
    const auto copies = number(element<TextBox>(u"txtCopies").text());
    if (!copies || *copies < 1 || *copies > kMaxCopies) {
      refuse(u"Enter a number of copies between 1 and 9999.");
      return;
    }
    c.copies = static_cast<int16_t>(*copies);
    c.collate = element<CheckBox>(u"chkCollate").value() == 1;
    c.printToFile = element<CheckBox>(u"chkPrintToFile").value() == 1;
    // Set before end(true) so that print() finds the choice once runDialogSession returns.
    chosen_ = c;
    end(true);
  }

  // The message box is modal and gets its own answer; the form stays open because accept() returns
  // without ending it.
  void refuse(BStr text) { MsgBox(Variant(std::move(text)), Variant(vbExclamation), Variant(u"Print")); }

  PrintDialogProvider& provider_;
  const PRINTDLGA& pd_;
  std::vector<PrintDestination> printers_;  // in the list's order
  BStr shown_;
  int32_t minPage_ = 0;
  int32_t maxPage_ = 0;
  std::optional<Choice> chosen_;
};

namespace {

// Retypes a text box's whole text as a user would.
void retype(TextBox& box, int32_t value) {
  // A field disabled on the form (for example, the page fields under PD_NOPAGENUMS) is skipped, so
  // the scripted value is dropped.
  if (!box.enabledOnForm()) return;
  person::click(box);
  // Selecting everything first makes the typed digits replace the old text instead of being added
  // to it.
  box.selectAll();
  person::type(box, toBStr(Variant(value)));
}

void setCheck(Form& f, BStrView name, bool on) {
  auto& box = f.element<CheckBox>(name);
  // A click toggles the box, so the box is clicked only when its state differs from the one
  // wanted.
  if ((box.value() == 1) != on) person::click(box);
}

// Carries out a scripted answer on the form.
void carryOut(frmPrintDialog& f, const PrintDialogAnswer& r) {
  // A cancelling answer applies none of its other values.
  if (!r.ok) return person::click(f.control(u"cmdCancel"));
  if (r.device) {
    auto& combo = f.element<ComboBox>(u"cboPrinter");
    int16_t found = -1;
    for (int16_t i = 0; i < combo.listCount() && found < 0; ++i)
      if (combo.list(i) == *r.device) found = i;
    // The device name must match a list entry exactly; any other name raises InvalidProcedureCall.
    if (found < 0) raise(err::InvalidProcedureCall, u"The print dialog lists no printer named '" + *r.device + u"'");
    person::click(combo);
    person::choose(combo, found);
  }
  if (r.range) {
    static constexpr const char16_t* options[] = {u"optAll", u"optPages", u"optSelection"};
    if (*r.range < 0 || *r.range > 2) raise(err::InvalidProcedureCall);
    person::click(f.control(options[*r.range]));
  }
  if (r.fromPage) retype(f.element<TextBox>(u"txtFromPage"), *r.fromPage);
  if (r.toPage) retype(f.element<TextBox>(u"txtToPage"), *r.toPage);
  if (r.copies) retype(f.element<TextBox>(u"txtCopies"), *r.copies);
  if (r.collate) setCheck(f, u"chkCollate", *r.collate);
  if (r.printToFile) setCheck(f, u"chkPrintToFile", *r.printToFile);
  // OK is clicked last, after every entry; if accept() refuses an entry, the dialog stays open
  // with those entries.
  person::click(f.control(u"cmdOK"));
}

}  // namespace

bool frmPrintDialog::takeAnswer() {
  // take() removes the next queued answer, so each answer is used by only one dialog.
  const std::optional<PrintDialogAnswer> answer = provider_.take();
  if (!answer) return false;
  carryOut(*this, *answer);
  return true;
}

BStr printerDeviceOfDC(HDC hdc) {
  const auto it = printerDCs().find(hdc);
  if (it == printerDCs().end()) return BStr();
  const std::string& name = it->second.dmDeviceName;
  // The stored name is padded with NULs, so it is cut at the first one; "Laser" padded to 32
  // characters gives "Laser".
  return utf16(name.substr(0, name.find('\0')));
}

std::optional<DEVMODEA> printerModeOfDC(HDC hdc) {
  const auto it = printerDCs().find(hdc);
  if (it == printerDCs().end()) return std::nullopt;
  return it->second;
}

void PrintDialogProvider::resetOwn() { SetCommDlgExtendedError(0); }

BOOL PrintDialogProvider::print(PRINTDLGA& pd) {
  Desktop& d = desktop();
  // The error is cleared first, so a call that succeeds leaves CommDlgExtendedError() at 0.
  SetCommDlgExtendedError(0);
  if (pd.lStructSize != kPrintDlgSize) {
    SetCommDlgExtendedError(CDERR_STRUCTSIZE);
    return 0;
  }
  // A nonzero owner must be a window the desktop knows; a zero owner is accepted.
  if (pd.hwndOwner != 0 && !d.find(pd.hwndOwner)) {
    SetCommDlgExtendedError(CDERR_DIALOGFAILURE);
    return 0;
  }
  const std::vector<PrintDestination> printers = installedPrinters();
  if (printers.empty()) {
    // The person is told, unless the caller keeps it quiet.
    if ((pd.Flags & PD_NOWARNING) == 0)
      MsgBox(Variant(kNoPrinterWarning), Variant(vbExclamation), Variant(u"Print"));
    SetCommDlgExtendedError(PDERR_NODEFAULTPRN);
    return 0;
  }
  // The default printer is shown first; if no printer is marked default, the first one listed is
  // shown.
  const auto preferred = std::ranges::find_if(printers, [](const PrintDestination& p) { return p.isDefault; });
  const BStr shown = preferred != printers.end() ? preferred->name : printers.front().name;

  PrintDialogSession s;
  // The session records the top-level window of hwndOwner, which the dialog disables while it is
  // open.
  s.owner = pd.hwndOwner ? d.rootOf(pd.hwndOwner) : 0;
  s.flags = pd.Flags;
  for (const PrintDestination& p : printers) s.printers.push_back(p.name);
  s.deviceShown = shown;
  s.open = true;
  // The session is recorded before the form exists so that runDialogSession can update it by
  // index.
  const std::size_t index = record(std::move(s));
  Ref<frmPrintDialog> form = makeRef<frmPrintDialog>(*this, pd, printers, shown);
  const bool confirmed = runDialogSession(*this, index, *form, [](PrintDialogSession& s) { s.answered = true; });
  if (!confirmed) return 0;
  const auto& chosen = form->chosen();
  // A confirmed session without a Choice is still reported as a failure and leaves pd untouched.
  if (!chosen) return 0;
  PrintDialogSession& done = session(index);
  done.confirmed = true;
  done.device = chosen->device;
  // The four choice flags are cleared first so that none left over from the caller survives, and
  // the rest of Flags is kept as passed.
  pd.Flags &= ~(PD_PAGENUMS | PD_SELECTION | PD_PRINTTOFILE | PD_COLLATE);
  if (chosen->range == 1) pd.Flags |= PD_PAGENUMS;
  if (chosen->range == 2) pd.Flags |= PD_SELECTION;
  if (chosen->printToFile) pd.Flags |= PD_PRINTTOFILE;
  if (chosen->collate) pd.Flags |= PD_COLLATE;
  pd.nFromPage = static_cast<int16_t>(chosen->fromPage);
  pd.nToPage = static_cast<int16_t>(chosen->toPage);
  pd.nCopies = chosen->copies;
  auto mode = std::make_shared<DEVMODEA>();
  mode->dmDeviceName = utf8(chosen->device);
  // A short name is padded to CCHDEVICENAME with NULs; a longer one is kept whole.
  if (mode->dmDeviceName.size() < CCHDEVICENAME) mode->dmDeviceName.resize(CCHDEVICENAME, '\0');
  mode->dmCopies = chosen->copies;
  mode->dmCollate = chosen->collate ? 1 : 0;
  // Without PD_RETURNDC the handle is set to 0, and no entry is added to the map.
  pd.hDC = (pd.Flags & PD_RETURNDC) ? createPrinterDC(*mode) : 0;
  // Any DEVMODEA the caller had attached is replaced by this new one.
  pd.hDevMode = std::move(mode);
  return 1;
}

PrintDialogProvider& printDialogs() {
  // All PrintDlgA calls share this instance, and with it its answer queue and recorded sessions.
  static PrintDialogProvider instance;
  return instance;
}

BOOL PrintDlgA(PRINTDLGA* lppd) {
  if (!lppd) {
    // A null pointer fails before any dialog is recorded.
    SetCommDlgExtendedError(CDERR_INITIALIZATION);
    return 0;
  }
  return printDialogs().print(*lppd);
}

}  // namespace svx
