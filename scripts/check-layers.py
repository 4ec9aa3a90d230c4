#!/usr/bin/env python3
"""Checks that the sources under src/ include only their own layer and those below it.

    check-layers.py [--root PROJECT]     exit 0 when every include keeps the order
    check-layers.py --self-test          shows that a breach of each kind is found

The order, lowest first: model < catalogue < link < editor < view < ui < app.
The simulated instrument (src/simulator) stands beside the link: it may use the
model, the catalogue and the two headers of the virtual MIDI pair it plays on,
nothing else of the link (its frames are its own, so that a mistake in the
link's codec cannot hide behind the same mistake in the simulator), and only
the program (app) may use it. Nothing under src/ may reach into tools/.
Each quoted include is found as the compiler finds it: beside the including
file first, then in the folders the targets put on the include path.
"""

import argparse
import os
import re
import sys
import tempfile

ORDER = ["model", "catalogue", "link", "editor", "view", "ui", "app"]
SIMULATOR = "simulator"
SIMULATOR_MAY_USE = {"model", "catalogue", SIMULATOR}
SIMULATOR_LINK_HEADERS = {"link/QORVirtualMidiDevice.h", "link/QORMidiPorts.h"}
USERS_OF_SIMULATOR = {"app", SIMULATOR}

# The include path of the project's targets, as the CMake files set it.
INCLUDE_DIRS = ["src", "src/app", "src/view/resources", "tools/patchtool", "tools/syxtool"]
SOURCE = re.compile(r".*\.(h|hpp|cpp|c)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def layer_of(relative):
    """The layer of a path relative to the project, or 'tools', or None."""
    parts = relative.split("/")
    if parts[0] == "tools":
        return "tools"
    if parts[0] == "src" and len(parts) > 2:
        return parts[1]
    return None


def resolve(root, including, name):
    for folder in [os.path.dirname(including)] + INCLUDE_DIRS:
        candidate = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def allowed(source_layer, target_layer, target):
    if target_layer == "tools":
        return False
    if source_layer == SIMULATOR:
        return target_layer in SIMULATOR_MAY_USE or os.path.relpath(target, "src") in SIMULATOR_LINK_HEADERS
    if target_layer == SIMULATOR:
        return source_layer in USERS_OF_SIMULATOR
    return ORDER.index(target_layer) <= ORDER.index(source_layer)


def breaches(root):
    found = []
    for folder, _, files in os.walk(os.path.join(root, "src")):
        for file in sorted(files):
            if not SOURCE.match(file):
                continue
            path = os.path.relpath(os.path.join(folder, file), root)
            source_layer = layer_of(path)
            if source_layer not in ORDER and source_layer != SIMULATOR:
                found.append("%s: in no layer (src/ holds %s)" % (path, ", ".join(ORDER + [SIMULATOR])))
                continue
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for line_number, name in ((text.count("\n", 0, m.start()) + 1, m.group(1)) for m in INCLUDE.finditer(text)):
                target = resolve(root, path, name)
                if target is None:
                    found.append('%s:%d: "%s" is found nowhere on the include path' % (path, line_number, name))
                    continue
                target_layer = layer_of(target)
                if target_layer is None:
                    found.append('%s:%d: "%s" is %s, in no layer' % (path, line_number, name, target))
                elif not allowed(source_layer, target_layer, target):
                    found.append('%s:%d: the %s layer includes %s (%s)' % (path, line_number, source_layer, target, target_layer))
    return found


def self_test():
    """A small tree with one breach of each kind, and one include of each kind that is allowed."""
    files = {
        "src/model/A.h": '#include "B.h"\n',  # beside it: allowed
        "src/model/B.h": "",
        "src/link/L.h": '#include "model/A.h"\n#include "../model/B.h"\n',  # below: allowed
        "src/link/QORVirtualMidiDevice.h": "",
        "src/link/QORMidiPorts.h": "",
        "src/link/QORProtocol.h": "",
        "src/simulator/S.h": '#include "link/QORVirtualMidiDevice.h"\n#include "link/QORProtocol.h"\n',
        "src/editor/E.h": '#include "simulator/S.h"\n',
        "src/model/Up.h": '#include "view/V.h"\n',
        "src/view/V.h": '#include "../ui/U.h"\n',
        "src/ui/U.h": '#include "Missing.h"\n',
        "src/app/P.h": '#include "simulator/S.h"\n#include "Tool.h"\n',
        "tools/patchtool/Tool.h": "",
    }
    expected = [
        "src/simulator/S.h:2: the simulator layer includes src/link/QORProtocol.h",
        "src/editor/E.h:1: the editor layer includes src/simulator/S.h",
        "src/model/Up.h:1: the model layer includes src/view/V.h",
        "src/view/V.h:1: the view layer includes src/ui/U.h",
        'src/ui/U.h:1: "Missing.h" is found nowhere',
        "src/app/P.h:2: the app layer includes tools/patchtool/Tool.h",
    ]
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write(text)
        found = breaches(root)
    missed = [e for e in expected if not any(line.startswith(e) for line in found)]
    extra = [line for line in found if not any(line.startswith(e) for e in expected)]
    for line in missed:
        print("not found: " + line)
    for line in extra:
        print("found, though allowed: " + line)
    return 1 if missed or extra else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    found = breaches(os.path.abspath(args.root))
    for line in found:
        print(line)
    print("%d includes out of layer order" % len(found))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
