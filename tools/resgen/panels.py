"""The SVG panel drawings of the module faces.

A drawing is 250 pixels wide and 15 x rows - 6 high; the module component
draws it unscaled and centred on its 256 x 15 x rows face, so a point of the
face at (x, y) is at (x - 3, y - 3) in the drawing.

Every drawing gets a quiet generic background made from the type's record:
a thin plate around each jack with a short lead towards the panel, and, for
types whose own art is not described, thin frames around the groups of
controls. What a type's description adds (frames, rules, small signs) comes
from panels_described.DESCRIBED, when that module is there.
"""

from xml.etree import ElementTree

try:
    from panels_described import DESCRIBED
except ModuleNotFoundError as missing:  # without the described art the generic drawing stands alone
    if missing.name != "panels_described":
        raise

    DESCRIBED = {}

WIDTH = 250
OFFSET = 3
GREY = "#a6a6a6"
FRAME_GREY = "#b8b8b8"
GROUP_REACH = 3  # items closer than twice this belong to one group


def drawing_height(rows):
    return 15 * rows - 6


def _fmt(v):
    text = ("%.2f" % v).rstrip("0").rstrip(".")
    return text if text not in ("-0", "") else "0"


def _jack_plates(record, height):
    out = []

    for con in record["connectors"]:
        x = con["x"] - OFFSET
        y = con["y"] - OFFSET
        # A jack at the face's edge reaches past the drawing: keep its plate inside.
        x0, y0 = max(0.25, x - 1), max(0.25, y - 1)
        x1, y1 = min(WIDTH - 0.25, x + 14), min(height - 0.25, y + 14)
        out.append('<rect x="%s" y="%s" width="%s" height="%s" rx="2" ry="2"/>'
                   % (_fmt(x0), _fmt(y0), _fmt(x1 - x0), _fmt(y1 - y0)))

        # The lead runs from the plate towards the inside of the panel: to the
        # left for a jack on the right half, to the right otherwise.
        cy = _fmt(y + 6.5)

        if x + 6.5 > WIDTH / 2:
            out.append('<line x1="%s" y1="%s" x2="%s" y2="%s"/>' % (_fmt(x - 1), cy, _fmt(max(0, x - 5)), cy))
        else:
            out.append('<line x1="%s" y1="%s" x2="%s" y2="%s"/>' % (_fmt(x + 14), cy, _fmt(min(WIDTH, x + 18)), cy))

    return out


def _items(record):
    boxes = [(e["x"] - OFFSET, e["y"] - OFFSET, e["width"], e["height"]) for e in record["elements"]]
    boxes += [(c["x"] - OFFSET, c["y"] - OFFSET, 13, 13) for c in record["connectors"]]
    return boxes


def _groups(record):
    """Bounding boxes of the groups of controls: items whose boxes, grown by
    GROUP_REACH on every side, touch belong to one group."""
    boxes = [b for b in _items(record) if b[2] > 0 and b[3] > 0]
    parent = list(range(len(boxes)))

    def root(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    for i, (xa, ya, wa, ha) in enumerate(boxes):
        for j in range(i + 1, len(boxes)):
            xb, yb, wb, hb = boxes[j]

            if (xa - GROUP_REACH < xb + wb + GROUP_REACH and xb - GROUP_REACH < xa + wa + GROUP_REACH
                    and ya - GROUP_REACH < yb + hb + GROUP_REACH and yb - GROUP_REACH < ya + ha + GROUP_REACH):
                parent[root(i)] = root(j)

    members = {}

    for i, box in enumerate(boxes):
        members.setdefault(root(i), []).append(box)

    groups = [(len(g), min(b[0] for b in g), min(b[1] for b in g),
               max(b[0] + b[2] for b in g), max(b[1] + b[3] for b in g)) for g in members.values()]

    # Groups whose frames would cross are one group: frames never overlap.
    merged = True

    while merged:
        merged = False

        for i in range(len(groups)):
            for j in range(i + 1, len(groups)):
                a, b = groups[i], groups[j]

                if a[1] - 6 < b[3] and b[1] - 6 < a[3] and a[2] - 6 < b[4] and b[2] - 6 < a[4]:
                    groups[i] = (a[0] + b[0], min(a[1], b[1]), min(a[2], b[2]), max(a[3], b[3]), max(a[4], b[4]))
                    del groups[j]
                    merged = True
                    break

            if merged:
                break

    return groups


def _group_frames(record, height):
    """A thin rounded frame around each group of controls; a group that fills
    most of the panel, or a lone item, gets none."""
    out = []

    for count, x0, y0, x1, y1 in _groups(record):
        x0, y0 = max(0.5, x0 - 2.5), max(0.5, y0 - 2.5)
        x1, y1 = min(WIDTH - 0.5, x1 + 2.5), min(height - 0.5, y1 + 2.5)

        if count < 2 or (x1 - x0) * (y1 - y0) > 0.6 * WIDTH * height:
            continue

        out.append('<rect x="%s" y="%s" width="%s" height="%s" rx="3" ry="3"/>'
                   % (_fmt(x0), _fmt(y0), _fmt(x1 - x0), _fmt(y1 - y0)))

    return out


def panel_svg(type_id, record):
    height = drawing_height(record["height"])
    described = DESCRIBED.get(type_id)
    lines = [
        '<?xml version="1.0" encoding="iso-8859-1"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="%d" height="%d" viewBox="0 0 %d %d">'
        % (WIDTH, height, WIDTH, height),
        '<g fill="none" stroke="%s" stroke-width="0.5">' % GREY,
    ]
    lines += _jack_plates(record, height)
    lines.append('</g>')

    if described is None:
        frames = _group_frames(record, height)

        if frames:
            lines.append('<g fill="none" stroke="%s" stroke-width="0.75">' % FRAME_GREY)
            lines += frames
            lines.append('</g>')
    else:
        try:
            art = described(record)
        except Exception as e:
            raise SystemExit("resgen: the described art of type %d failed: %r" % (type_id, e))

        lines += [line.rstrip() for line in art.replace("\r\n", "\n").replace("\r", "\n").split("\n") if line.strip()]

    lines.append('</svg>')
    text = "\r\n".join(lines) + "\r\n"

    try:
        data = text.encode("iso-8859-1")
        ElementTree.fromstring(data)
    except (UnicodeEncodeError, ElementTree.ParseError) as e:
        raise SystemExit("resgen: the drawing of type %d is not well-formed ISO-8859-1 XML: %s" % (type_id, e))

    return data
