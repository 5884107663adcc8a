#!/usr/bin/python3
"""Reads Tazuro's window the way a screen reader does, over the AT-SPI bus.

  atspi-tree.py [--app NAME] [--wait SECONDS]        print the tree: role, name, description
  atspi-tree.py --where NAME                          print the screen centre "x y" of the
                                                      first object named NAME (for xdotool)

Each line: role "name" (description) [value of a text field]. Needs python3-gi
and gir1.2-atspi-2.0, and an AT-SPI bus (at-spi-bus-launcher) on the session bus.
"""
import argparse
import sys
import time

import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

warnings.filterwarnings("ignore", category=DeprecationWarning)


def find_app(name, wait):
    deadline = time.monotonic() + wait
    while True:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        if time.monotonic() > deadline:
            return None
        time.sleep(0.2)


def field_text(acc):
    text = acc.get_text_iface()
    if text is None or acc.get_role() != Atspi.Role.TEXT:
        return None
    return text.get_text(0, text.get_character_count())


def walk(acc, depth, visit):
    visit(acc, depth)
    for i in range(acc.get_child_count()):
        child = acc.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, visit)


def line(acc, depth):
    out = '%s%s "%s"' % ("  " * depth, acc.get_role_name(), acc.get_name())
    desc = acc.get_description()
    if desc:
        out += " (%s)" % desc
    value = field_text(acc)
    if value is not None:
        out += ' [text "%s"]' % value
    states = acc.get_state_set()
    if not states.contains(Atspi.StateType.SHOWING):
        out += " hidden"
    elif not states.contains(Atspi.StateType.ENABLED):
        out += " disabled"
    if states.contains(Atspi.StateType.CHECKED):
        out += " checked"
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--app", default="tazuro")
    ap.add_argument("--wait", type=float, default=10)
    ap.add_argument("--where")
    args = ap.parse_args()
    app = find_app(args.app, args.wait)
    if app is None:
        sys.exit("no application %r on the accessibility bus" % args.app)
    if args.where:
        found = []

        def look(acc, _depth):
            if not found and acc.get_name() == args.where:
                found.append(acc)

        walk(app, 0, look)
        if not found:
            sys.exit("nothing named %r" % args.where)
        box = found[0].get_extents(Atspi.CoordType.SCREEN)
        print(box.x + box.width // 2, box.y + box.height // 2)
        return
    walk(app, 0, lambda acc, depth: print(line(acc, depth)))


if __name__ == "__main__":
    main()
