#!/usr/bin/python3
# Reads the running client's accessibility tree over AT-SPI, as a screen reader does, and moves
# the keyboard focus with xdotool, for the end-to-end run. Debian's python3-pyatspi imports
# under /usr/bin/python3 only. Needs the client's D-Bus session (DBUS_SESSION_BUS_ADDRESS) and
# its display (DISPLAY).
#
# usage: accessibility.py names
#            every focusable element on screen with its role and name; fails when one has none
#        accessibility.py describe PATTERN [--role ROLE]
#            name, role, states and description of the first element whose name matches (and
#            whose role is ROLE, as AT-SPI names it: "push button", "check box", "image"...)
#        accessibility.py tab-to PATTERN [--back] [--presses N]
#            presses Tab (Shift+Tab) until the focus lands on an element whose name matches
#        accessibility.py changed-description PATTERN OLD SECONDS
#            waits for the element whose name matches to announce a description other than OLD
import argparse
import re
import subprocess
import sys

import pyatspi
from gi.repository import GLib

APPLICATION = "obrix-client"
STATES = {
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_CHECKABLE: "checkable",
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_EXPANDABLE: "expandable",
    pyatspi.STATE_EXPANDED: "expanded",
    pyatspi.STATE_COLLAPSED: "collapsed",
}


def fail(message):
    print(f"accessibility: {message}", file=sys.stderr)
    sys.exit(1)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APPLICATION:
            return app
    fail(f"no application named {APPLICATION} on the accessibility bus")


def shown(node):
    """The element and everything under it that is on screen, depth first."""
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None and child.getState().contains(pyatspi.STATE_SHOWING):
            yield from shown(child)


def states(node):
    held = node.getState()
    return [word for state, word in STATES.items() if held.contains(state)]


def of_client(event):
    try:
        return event.source.getApplication().name == APPLICATION
    except Exception:  # the element went away meanwhile
        return False


def find(pattern, role=None):
    rx = re.compile(pattern)
    for node in shown(application()):
        if rx.search(node.name or "") and role in (None, node.getRoleName()):
            return node
    fail(f"no element on screen is named like {pattern!r}" + (f" with role {role}" if role else ""))


def names():
    focusable = [n for n in shown(application()) if n.getState().contains(pyatspi.STATE_FOCUSABLE)]
    for node in focusable:
        print(f"{node.getRoleName()}: {node.name}")
    unnamed = [n.getRoleName() for n in focusable if not (n.name or "").strip()]
    if unnamed:
        fail(f"{len(unnamed)} focusable elements have no name: {', '.join(unnamed)}")


def describe(pattern, role):
    node = find(pattern, role)
    print(f"{node.name} | {node.getRoleName()} | {' '.join(states(node))} | {node.description}")


def tab_to(pattern, back, presses):
    rx = re.compile(pattern)
    key = "shift+Tab" if back else "Tab"
    run = {"presses": 0, "reached": None, "seen": [], "press": 0}

    def press():
        if run["presses"] >= presses:
            pyatspi.Registry.stop()
            return False
        run["presses"] += 1
        run["press"] += 1
        subprocess.run(["xdotool", "key", key], check=True)
        # A press that moves no focus (none is reported) is followed by another after a while.
        GLib.timeout_add(2000, retry, run["press"])
        return False

    def retry(pending):
        if run["press"] == pending:
            press()
        return False

    def on_focus(event):
        if event.detail1 != 1 or not of_client(event):
            return
        name = event.source.name or ""
        run["seen"].append(name)
        if rx.search(name):
            run["reached"] = name
            pyatspi.Registry.stop()
        else:
            run["press"] += 1  # the pending retry is void
            GLib.idle_add(press)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.idle_add(press)
    GLib.timeout_add_seconds(30, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    if run["reached"] is None:
        fail(f"{run['presses']} presses of {key} never reached {pattern!r}; focus went to {run['seen']}")
    print(f"{run['presses']} x {key}: {run['reached']}")


def changed_description(pattern, old, seconds):
    node = find(pattern)
    run = {"announced": None}

    # Qt sends the element itself with the event, not the text: the text is read afresh.
    def on_change(event):
        if of_client(event) and event.source == node and node.description != old:
            run["announced"] = node.description
            pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(on_change, "object:property-change:accessible-description")
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    if run["announced"] is None:
        fail(f"{node.name} announced no new description within {seconds} s (reads {node.description!r})")
    print(run["announced"])


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("names")
    describing = commands.add_parser("describe")
    describing.add_argument("pattern")
    describing.add_argument("--role")
    tabbing = commands.add_parser("tab-to")
    tabbing.add_argument("pattern")
    tabbing.add_argument("--back", action="store_true")
    tabbing.add_argument("--presses", type=int, default=15)
    changing = commands.add_parser("changed-description")
    changing.add_argument("pattern")
    changing.add_argument("old")
    changing.add_argument("seconds", type=float)
    args = parser.parse_args()
    if args.command == "names":
        names()
    elif args.command == "describe":
        describe(args.pattern, args.role)
    elif args.command == "tab-to":
        tab_to(args.pattern, args.back, args.presses)
    else:
        changed_description(args.pattern, args.old, args.seconds)


if __name__ == "__main__":
    main()
