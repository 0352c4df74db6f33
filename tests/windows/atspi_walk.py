#!/usr/bin/python3
"""Prints what assistive technology sees of one application on the AT-SPI bus: one line per element,
"depth<TAB>role<TAB>name<TAB>text<TAB>states", where text is what the element's text interface holds
(line breaks as "\\n") and states lists "focusable" and "focused" where they hold, separated by spaces."""
import sys

import pyatspi


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, -1)


def flat(value):
    return (value or "").replace("\n", "\\n").replace("\t", " ")


def states_of(node):
    state = node.getState()
    wanted = (("focusable", pyatspi.STATE_FOCUSABLE), ("focused", pyatspi.STATE_FOCUSED))
    return " ".join(name for name, value in wanted if state.contains(value))


def walk(node, depth, seen):
    if node is None or seen[0] > 3000:
        return
    seen[0] += 1
    print(f"{depth}\t{node.getRoleName()}\t{flat(node.name)}\t{flat(text_of(node))}\t{states_of(node)}")
    for index in range(node.childCount):
        walk(node.getChildAtIndex(index), depth + 1, seen)


def main():
    wanted = sys.argv[1]
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == wanted:
            walk(application, 0, [0])
            return 0
    print(f"no application {wanted} on the bus", file=sys.stderr)
    return 1


sys.exit(main())
