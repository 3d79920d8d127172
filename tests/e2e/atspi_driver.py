#!/usr/bin/python3
"""Presses and reads controls of the program's pages by accessible name over AT-SPI. Run with the
system's Python (which has pyatspi) on the test's private session bus:

  atspi_driver.py press NAME [INDEX]   presses the INDEX-th (default 0) control named NAME
  atspi_driver.py count NAME           prints how many controls are named NAME
  atspi_driver.py text PART            exits 0 when a shown text contains PART
  atspi_driver.py text-in SCOPE PART   exits 0 when a shown text inside an element named SCOPE contains PART
  atspi_driver.py names                prints the name of every control, one a line (for a failure's report)
  atspi_driver.py press-in SCOPE NAME  presses the control named NAME inside the first element named
                                       SCOPE (a group or a dialog), once that control is enabled
  atspi_driver.py state NAME           prints "pressed" or "not-pressed", a tab and the description of
                                       the first control named NAME
  atspi_driver.py progress             prints the value and the maximum of the first progress bar
  atspi_driver.py focus NAME           gives the keyboard focus to the first focusable element named
                                       NAME; for what AT-SPI cannot do in the page (typing into a
                                       field), the caller then uses the keys
  atspi_driver.py describe NAME        prints the accessible description of the first control named NAME
  atspi_driver.py controls WINDOW      prints every control of the window named WINDOW (also those scrolled out of sight) as one
                                       JSON line each: role, name, description, the dialog it is in,
                                       whether it can be expanded and is, and its actions

Exits 3 when nothing matches (the caller retries); never waits itself."""

import json
import sys

import pyatspi


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and (app.name or "").lower() == "parlune":
            return app
    return None


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        children = list(node)
    except Exception:
        return
    for child in children:
        yield from walk(child, depth + 1)


CONTROLS = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_LINK)


def named(app, name):
    return [n for n in walk(app) if n.name == name and n.getRole() in CONTROLS]


def enabled(node):
    return node.getState().contains(pyatspi.STATE_SENSITIVE)


# Elements of one name may be several (a group and an option of a list, say): the scope is the first
# of them that holds such a control.
def press_in(app, scope_name, name):
    for scope in (n for n in walk(app) if n.name == scope_name):
        found = named(scope, name)
        if found:
            if not enabled(found[0]):
                return 3
            found[0].queryAction().doAction(0)
            return 0
    return 3


def progress(app):
    bars = [n for n in walk(app) if n.getRole() == pyatspi.ROLE_PROGRESS_BAR]
    if not bars:
        return 3
    value = bars[0].queryValue()
    print(f"{value.currentValue:.0f} {value.maximumValue:.0f}")
    return 0


def focus(app, name):
    found = [n for n in walk(app) if n.name == name and n.getState().contains(pyatspi.STATE_FOCUSABLE)]
    if not found or not enabled(found[0]):
        return 3
    return 0 if found[0].queryComponent().grabFocus() else 3


# Roles a user operates, beside CONTROLS: fields, lists and whatever the page exposes with an action
# but no role (a disclosure a bridge does not understand, say).
OPERATED = CONTROLS + (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT,
                       pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_UNKNOWN)


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def scoped(node, scope="", depth=0):
    """Each element below `node` with the name of the dialog it is in ("" outside dialogs)."""
    if node is None or depth > 60:
        return
    yield node, scope
    if node.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT):
        scope = node.name or "dialog"
    try:
        children = list(node)
    except Exception:
        return
    for child in children:
        yield from scoped(child, scope, depth + 1)


def controls(app, window_name):
    windows = [w for w in app if w is not None and w.name == window_name]
    if not windows:
        return 3
    for node, scope in scoped(windows[0]):
        state = node.getState()
        role = node.getRole()
        if role not in OPERATED or not state.contains(pyatspi.STATE_VISIBLE):
            continue
        acts = actions(node)
        if role == pyatspi.ROLE_UNKNOWN and not acts:
            continue
        print(json.dumps({"role": node.getRoleName(), "name": node.name, "description": node.description,
                          "scope": scope, "expandable": state.contains(pyatspi.STATE_EXPANDABLE),
                          "expanded": state.contains(pyatspi.STATE_EXPANDED), "actions": acts}))
    return 0


def shows(root, part):
    for node in walk(root):
        try:
            text = node.queryText().getText(0, -1)
        except Exception:
            continue
        if part in text:
            return True
    return False


def main(argv):
    app = application()
    if app is None:
        return 3
    command = argv[1]
    if command == "names":
        for node in walk(app):
            if node.getRole() in CONTROLS:
                print(node.name)
        return 0
    if command == "progress":
        return progress(app)
    value = argv[2]
    if command == "press-in":
        return press_in(app, value, argv[3])
    if command == "focus":
        return focus(app, value)
    if command == "controls":
        return controls(app, value)
    if command == "describe":
        found = named(app, value)
        if not found:
            return 3
        print(found[0].description)
        return 0
    if command == "state":
        found = named(app, value)
        if not found:
            return 3
        pressed = found[0].getState().contains(pyatspi.STATE_PRESSED)
        print(("pressed" if pressed else "not-pressed") + "\t" + (found[0].description or ""))
        return 0
    if command == "count":
        print(len(named(app, value)))
        return 0
    if command == "press":
        found = named(app, value)
        index = int(argv[3]) if len(argv) > 3 else 0
        if len(found) <= index:
            return 3
        action = found[index].queryAction()
        action.doAction(0)
        return 0
    if command == "text":
        return 0 if shows(app, value) else 3
    if command == "text-in":
        return 0 if any(shows(scope, argv[3]) for scope in walk(app) if scope.name == value) else 3
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
