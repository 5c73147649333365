// What a script writer tries first: a script array as a list, a walk over
// a collection with Enumerator, one script object per object, two groups of option buttons, console.log.
var dlg = new ActiveXObject("Sorvanelix.Dialog");
var err = new Ref(0), desc = new Ref("");
function check(cond, what) { if (!cond) { console.error("FAIL " + what); WScript.Quit(1); } }

var list = dlg.LoadList(Missing, err, desc);
dlg.SetList(list, Named({arrayItemsList: ["red", "green", "blue"], lngErrNumber: err}));
check(err.value == 0, "SetList with a script array: " + err.value);
var items = new Ref();
dlg.GetList(list, items);
check(items.value.toArray().join() == "red,green,blue", "the list's items: " + items.value.toArray());
var failed = 0;
try { var sparse = ["a"]; sparse[2] = "c"; dlg.SetList(list, sparse); } catch (e) { failed = e.number & 0xFFFF; }
check(failed == 13, "a sparse array is an error: " + failed);

var form = dlg.FormObject(err, desc), controls = form.Controls, names = [], seen = [];
check(dlg.FormObject(err, desc) === form && [1, form].indexOf(dlg.FormObject()) == 1, "one form object");
for (var e = new Enumerator(controls); !e.atEnd(); e.moveNext()) { names.push(e.item().Name); seen.push(e.item()); }
check(seen[0] === controls(0) && seen[1] === controls.Item(1), "the same control objects");
check(names.length == controls.Count && names.length > 1, "the form's controls: " + names.length);
check(names.join().indexOf("List") >= 0, "the list among the controls: " + names);
var printers = 0;
for (var p = new Enumerator(dlg.ListOfInstalledPrinters()); !p.atEnd(); p.moveNext()) ++printers;
check(printers >= 0, "the printers");
// Two groups of option buttons: one in each picture box.
var box1 = dlg.LoadPictureCtrl(Missing, err, desc), box2 = dlg.LoadPictureCtrl(Missing, err, desc);
var a1 = dlg.LoadOption(box1, err, desc), a2 = dlg.LoadOption(box1, err, desc);
var b1 = dlg.LoadOption(box2, err, desc), b2 = dlg.LoadOption(box2, err, desc);
function option(i) { return dlg.OptionObject(i, err, desc); }
option(a2).Value = true; option(b1).Value = true; option(b2).Value = true;
check(!option(a1).Value && option(a2).Value && !option(b1).Value && option(b2).Value, "two option groups");
console.log("script writer ok");
