// Text measured on a picture box, which the renderer does.
var dlg = WScript.CreateObject("Sorvanelix.Dialog");
var box = dlg.PictureCtrlObject(dlg.LoadPictureCtrl());
var one = box.TextWidth("Hello"), two = box.TextWidth("Hello Hello");
WScript.Echo(one > 0 && two > one ? "measured" : "not measured: " + one + " " + two);
