#!/usr/bin/python3
# Reads an application's accessible objects the way a screen reader does,
# over AT-SPI, and prints one line per object that has an accessible id or
# label relations:
#   id <TAB> own <TAB> role <TAB> name <TAB> labelled-by ids <TAB> label-for ids
# An object without an id of its own (a part of a control, such as the title
# of a frame) goes by the id of its nearest ancestor that has one; own is 1
# for an object with its own id, else 0. Ids are joined by commas.
# Usage: atspi_names.py PID
import sys
import time

import pyatspi


def ident(obj):
    while obj is not None:
        if obj.accessibleId:
            return obj.accessibleId
        obj = obj.parent
    return "?"


def related(obj, kind):
    ids = []
    for relation in obj.getRelationSet():
        if relation.getRelationType() == kind:
            ids += [ident(relation.getTarget(i)) for i in range(relation.getNTargets())]
    return ",".join(sorted(ids))


def walk(obj):
    labelled_by = related(obj, pyatspi.RELATION_LABELLED_BY)
    label_for = related(obj, pyatspi.RELATION_LABEL_FOR)
    if obj.accessibleId or labelled_by or label_for:
        print("\t".join([ident(obj), "1" if obj.accessibleId else "0", obj.getRoleName(), obj.name,
                         labelled_by, label_for]))
    for child in obj:
        if child is not None:
            walk(child)


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + 10
    while True:
        apps = [a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.get_process_id() == pid]
        if apps or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    if not apps:
        sys.exit("no application with process id %d on the accessibility bus" % pid)
    for app in apps:
        walk(app)


main()
