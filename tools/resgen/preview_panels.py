#!/usr/bin/env python3
"""Writes each described panel background to an SVG, with the type's jacks and
elements overlaid the way the module view places them, for review by eye.

    preview_panels.py CATALOGUE.json OUT_DIR [--bare] [TYPE ...]

Only the background goes into the resources; the overlay is for checking that
the marks line up with the jacks and controls.  Convert the SVGs to PNG with
any SVG renderer (rsvg-convert, ImageMagick).
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import panels_described as panels  # noqa: E402


def _types(catalogue):
    entries = catalogue.get("types", catalogue) if isinstance(catalogue, dict) else catalogue
    if isinstance(entries, dict):
        return {int(k): v for k, v in entries.items()}
    return {int(t.get("id", index)): t for index, t in enumerate(entries) if t}


def _overlay(record):
    parts = []
    for element in panels.elements(record):
        if element.get("kind") in ("none", 0):
            continue
        left, top, right, bottom = panels.element_box(element)
        parts.append('<rect x="%g" y="%g" width="%g" height="%g" fill="#3060ff" fill-opacity="0.18" '
                     'stroke="#3060ff" stroke-opacity="0.6" stroke-width="0.5"/>'
                     % (left, top, right - left, bottom - top))
    for connector in record.get("connectors", []):
        left, top, _, _ = panels.jack_box(connector)
        colour = "#d02020" if connector.get("isOutput") else "#20a020"
        parts.append('<rect x="%g" y="%g" width="13" height="13" fill="%s" fill-opacity="0.35" '
                     'stroke="%s" stroke-width="0.5"/>' % (left, top, colour, colour))
    return "\n".join(parts)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        records = _types(json.load(f))
    out_dir = argv[2]
    bare = "--bare" in argv[3:]
    wanted = [int(a) for a in argv[3:] if a.isdigit()] or sorted(panels.DESCRIBED)
    os.makedirs(out_dir, exist_ok=True)
    for type_id in wanted:
        record = records[type_id]
        height = panels.drawing_height(record)
        body = panels.DESCRIBED[type_id] (record)
        overlay = "" if bare else _overlay(record)
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="250" height="%d" viewBox="0 0 250 %d">\n'
               '<rect width="250" height="%d" fill="#cbcbcb"/>\n%s\n%s\n</svg>\n'
               % (height, height, height, body, overlay))
        with open(os.path.join(out_dir, "module%d.svg" % type_id), "w", encoding="utf-8") as f:
            f.write(svg)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
