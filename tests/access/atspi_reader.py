#!/usr/bin/python3
# A screen reader's side of the accessibility tests: reads and operates the
# windows of the process PID through AT-SPI (pyatspi), and prints what it
# found, one fact a line, for the test to check.
#
#   atspi_reader.py PID CAPTION STEP...
#
# Waits (up to 15 s) for a window named CAPTION of that process, then runs
# each step in turn:
#   tree                    every node: depth, role, name, states, place
#   press ROLE NAME         does the node's first action
#   wait-state ROLE NAME S  waits for the node to have state S ("!S": not)
#   text ROLE NAME          its text, caret, selection and character count
#   insert ROLE NAME AT S   inserts S at AT through EditableText
#   value ROLE NAME V       sets the value of a scroll bar
#   select ROLE NAME I      chooses child I through Selection
#   focus ROLE NAME         grabs the focus through Component
#   relations ROLE NAME     the node's relations
#   expect TYPE SOURCE      waits for an event of TYPE (a prefix) from
#                           SOURCE ("role:name")
#   events                  the events heard so far (type, source, details)
#   window CAPTION          waits for another window of the process
import sys
import time

import pyatspi
from gi.repository import GLib

pid = int(sys.argv[1])
heard = []


def on_event(e):
    try:
        source = "%s:%s" % (e.source.getRoleName(), e.source.name)
    except Exception:
        source = "?"
    heard.append("%s|%s|%s|%s|%s" % (e.type, source, e.detail1, e.detail2, e.any_data))


pyatspi.Registry.registerEventListener(
    on_event, "object:state-changed", "object:text-changed", "object:text-caret-moved", "focus:",
    "window:activate", "window:create", "object:selection-changed", "object:children-changed",
    "object:property-change:accessible-value")


def until(condition, seconds=15):
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        while context.iteration(False):
            pass
        try:
            found = condition()
        except Exception:
            found = None
        if found:
            return found
        time.sleep(0.02)
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    desktop.clearCache()  # asked again next time: the process may embed later
    return None


def window(caption):
    app = application()
    if app is None:
        return None
    for w in app:
        if w is not None and w.name == caption:
            return w
    return None


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find(role, name):
    app = application()
    for node, _ in walk(app):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


def states(node):
    return sorted(pyatspi.stateToString(s) for s in node.getState().getStates())


def out(*parts):
    print("|".join(str(p) for p in parts), flush=True)


if not until(lambda: window(sys.argv[2])):
    out("no window", sys.argv[2])
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None:
            out("application", app.name, app.get_process_id(), app.childCount, [w.name for w in app])
    sys.exit(1)
out("window", sys.argv[2])

steps = sys.argv[3:]
i = 0
while i < len(steps):
    step = steps[i]
    if step == "tree":
        for node, depth in walk(application()):
            e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS) if depth > 0 else None
            place = "%d,%d,%d,%d" % (e.x, e.y, e.width, e.height) if e else ""
            out("node", depth, node.getRoleName(), node.name, ",".join(states(node)), place)
        i += 1
    elif step == "press":
        role, name = steps[i + 1], steps[i + 2]
        node = until(lambda: find(role, name))
        action = node.queryAction()
        out("action", role, name, action.getName(0), action.getKeyBinding(0), action.doAction(0))
        i += 3
    elif step == "wait-state":
        role, name, state = steps[i + 1], steps[i + 2], steps[i + 3]
        want = not state.startswith("!")
        state = state.lstrip("!")
        node = until(lambda: find(role, name))
        ok = until(lambda: (state in states(node)) == want)
        out("state", role, name, state if want else "!" + state, "yes" if ok else "no")
        i += 4
    elif step == "text":
        role, name = steps[i + 1], steps[i + 2]
        text = until(lambda: find(role, name)).queryText()
        selection = text.getSelection(0) if text.getNSelections() else (0, 0)
        out("text", role, name, text.getText(0, -1), text.caretOffset, text.characterCount,
            "%d-%d" % tuple(selection))
        i += 3
    elif step == "insert":
        role, name, at, s = steps[i + 1], steps[i + 2], int(steps[i + 3]), steps[i + 4]
        node = until(lambda: find(role, name))
        out("insert", node.queryEditableText().insertText(at, s, len(s)))
        i += 5
    elif step == "value":
        role, name, v = steps[i + 1], steps[i + 2], float(steps[i + 3])
        value = until(lambda: find(role, name)).queryValue()
        out("value", value.minimumValue, value.maximumValue, value.currentValue)
        value.currentValue = v
        i += 4
    elif step == "select":
        role, name, index = steps[i + 1], steps[i + 2], int(steps[i + 3])
        selection = until(lambda: find(role, name)).querySelection()
        out("select", selection.selectChild(index))
        i += 4
    elif step == "focus":
        role, name = steps[i + 1], steps[i + 2]
        out("focus", until(lambda: find(role, name)).queryComponent().grabFocus())
        i += 3
    elif step == "relations":
        role, name = steps[i + 1], steps[i + 2]
        node = until(lambda: find(role, name))
        for r in node.getRelationSet():
            out("relation", int(r.getRelationType()), r.getTarget(0).getRoleName(), r.getTarget(0).name)
        i += 3
    elif step == "expect":
        kind, source = steps[i + 1], steps[i + 2]
        ok = until(lambda: any(e.startswith(kind) and e.split("|")[1] == source for e in heard))
        out("expect", kind, source, "yes" if ok else "no")
        i += 3
    elif step == "events":
        until(lambda: True)
        for e in heard:
            out("event", e)
        i += 1
    elif step == "window":
        caption = steps[i + 1]
        w = until(lambda: window(caption))
        out("window", caption, w.getRoleName() if w else "none", ",".join(states(w)) if w else "")
        i += 2
    else:
        out("unknown step", step)
        sys.exit(2)
