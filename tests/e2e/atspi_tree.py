#!/usr/bin/env python3
"""Prints the accessibility tree of the running program named on the command
line, as assistive technology reads it over AT-SPI: one line an object,
indented by depth, with its role, name, description and screen extents.

    atspi_tree.py APPLICATION_NAME          the tree
    atspi_tree.py APPLICATION_NAME LABEL    then doAction(0), a click, on the
                                            first menu item labelled LABEL

Each line reads "PATH ROLE | NAME | DESCRIPTION | X,Y WxH | showing",
PATH the child indices from the application down ("0/0/1").

Exit status 1 when no such application is on the bus.
"""
import sys

import pyatspi


def find_application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == name:
            return app
    return None


def extents(obj):
    try:
        box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return "%d,%d %dx%d" % (box.x, box.y, box.width, box.height)
    except NotImplementedError:
        return "-"


def show(obj, depth, path):
    showing = "showing" if obj.getState().contains(pyatspi.STATE_SHOWING) else "hidden"
    print("%s%s %s | %s | %s | %s | %s" % ("  " * depth, "/".join(path) or ".", obj.getRoleName(),
                                           obj.name, obj.description, extents(obj), showing))
    for index in range(obj.childCount):
        child = obj.getChildAtIndex(index)
        if child is not None:
            show(child, depth + 1, path + [str(index)])


def main():
    app = find_application(sys.argv[1])
    if app is None:
        return 1
    show(app, 0, [])
    if len(sys.argv) > 2:
        item = pyatspi.findDescendant(
            app, lambda o: o.getRoleName() == "menu item" and o.name == sys.argv[2])
        if item is None or not item.queryAction().doAction(0):
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
