"""Panel backgrounds of the module types whose faces carry particular marks.

Each entry of DESCRIBED takes a module type's record as `patchtool catalogue`
prints it and returns the SVG elements of its panel background, in the units of
a drawing 250 wide and 15 * height - 6 high.  The module view centres that
drawing on the 256 x 15 * height panel, so a drawing unit (x, y) lands on panel
pixel (x + 3, y + 3); jack and element positions from the record are shifted
by that margin before anything is lined up with them.

Types without an entry here get the generator's generic background.
"""

MARGIN = 3.0
JACK = 13.0

GREY = "#808080"
DARK_GREY = "#666666"
LIGHT_GREY = "#CCCCCC"
BLACK = "#000000"

# Panel element kinds as the record stores them
KNOB = 0x10001
TOGGLE = 0x10002


# ---------------------------------------------------------------------------
# Drawing primitives

def _num(value):
    text = "%.2f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("", "-0") else text


def _points(points):
    return " ".join("%s,%s" % (_num(x), _num(y)) for x, y in points)


def _stroke(colour, width):
    return 'fill="none" stroke="%s" stroke-width="%s"' % (colour, _num(width))


def line(x1, y1, x2, y2, colour=GREY, width=1.0):
    return '<line x1="%s" y1="%s" x2="%s" y2="%s" %s/>' % (
        _num(x1), _num(y1), _num(x2), _num(y2), _stroke(colour, width))


def polyline(points, colour=GREY, width=1.0):
    return '<polyline points="%s" %s stroke-linejoin="miter"/>' % (
        _points(points), _stroke(colour, width))


def polygon(points, colour=GREY, fill="none", width=1.0):
    return '<polygon points="%s" fill="%s" stroke="%s" stroke-width="%s"/>' % (
        _points(points), fill, colour, _num(width))


def filled(points, colour):
    return '<polygon points="%s" fill="%s" stroke="none"/>' % (_points(points), colour)


def rect(x, y, w, h, colour=GREY, fill="none", width=1.0, radius=0.0):
    corner = ' rx="%s" ry="%s"' % (_num(radius), _num(radius)) if radius > 0 else ""
    return '<rect x="%s" y="%s" width="%s" height="%s"%s fill="%s" stroke="%s" stroke-width="%s"/>' % (
        _num(x), _num(y), _num(w), _num(h), corner, fill, colour, _num(width))


def circle(cx, cy, r, colour=GREY, fill="none", width=1.0):
    stroke = 'stroke="%s" stroke-width="%s"' % (colour, _num(width)) if colour else 'stroke="none"'
    return '<circle cx="%s" cy="%s" r="%s" fill="%s" %s/>' % (
        _num(cx), _num(cy), _num(r), fill, stroke)


def path(d, colour=GREY, fill="none", width=1.0):
    stroke = 'stroke="%s" stroke-width="%s"' % (colour, _num(width)) if colour else 'stroke="none"'
    return '<path d="%s" fill="%s" %s/>' % (d, fill, stroke)


def head(x, y, direction, colour=BLACK, size=3.0):
    """A small filled arrowhead whose tip is at (x, y)."""
    half = size * 0.6
    if direction == "up":
        pts = [(x, y), (x - half, y + size), (x + half, y + size)]
    elif direction == "down":
        pts = [(x, y), (x - half, y - size), (x + half, y - size)]
    elif direction == "left":
        pts = [(x, y), (x + size, y - half), (x + size, y + half)]
    else:
        pts = [(x, y), (x - size, y - half), (x - size, y + half)]
    return filled(pts, colour)


def arrow(x, y_from, y_to, colour=BLACK, size=3.0):
    """A thin vertical arrow from y_from to its head at y_to."""
    direction = "up" if y_to < y_from else "down"
    shaft_end = y_to + size if direction == "up" else y_to - size
    return line(x, y_from, x, shaft_end, colour) + head(x, y_to, direction, colour, size)


def double_arrow(x, y_low, y_high, colour=BLACK, size=3.0):
    return (line(x, y_low - size, x, y_high + size, colour)
            + head(x, y_high, "up", colour, size) + head(x, y_low, "down", colour, size))


# ---------------------------------------------------------------------------
# Record helpers, all in drawing units

def _connectors(record, output):
    return [c for c in record.get("connectors", []) if bool(c.get("isOutput")) == output]


def inputs(record):
    return _connectors(record, False)


def outputs(record):
    return _connectors(record, True)


def jack_box(connector):
    """Left, top, right and bottom of a jack in drawing units."""
    x = connector["x"] - MARGIN
    y = connector["y"] - MARGIN
    return x, y, x + JACK, y + JACK


def jack_centre(connector):
    left, top, right, bottom = jack_box(connector)
    return (left + right) / 2.0, (top + bottom) / 2.0


def elements(record, kind=None):
    found = record.get("elements", [])
    return [e for e in found if kind is None or e.get("kind") == kind]


def element_box(element):
    x = element["x"] - MARGIN
    y = element["y"] - MARGIN
    return x, y, x + element["width"], y + element["height"]


def drawing_height(record):
    return 15 * record["height"] - 6


def _join(parts):
    return "\n".join(parts)


# ---------------------------------------------------------------------------
# Small signs shared by several faces

def _gain_triangle(left, right, centre_y=11.5, half_height=6.95):
    """An amplifier sign pointing right; returns the SVG and its top corner."""
    top = (left, centre_y - half_height)
    pts = [top, (right, centre_y - 0.1), (left, centre_y + half_height)]
    return polygon(pts, DARK_GREY), top


def _leads(record, left_end, right_end, y=11.5, colour=DARK_GREY):
    """Lead lines from the last input jack to left_end and from right_end to the output jack."""
    parts = []
    ins, outs = inputs(record), outputs(record)
    if ins:
        parts.append(line(jack_box(ins[-1])[2], y, left_end, y, colour))
    if outs:
        parts.append(line(right_end, y, jack_box(outs[0])[0] - 1.0, y, colour))
    return parts


def _small_box(y, lead_from, lead_to):
    """The small light box between a control input and output, with its two leads."""
    return _join([rect(216.5, y - 5.0, 11, 10, DARK_GREY, LIGHT_GREY),
                  line(lead_from, y, 216.25, y, DARK_GREY),
                  line(227.5, y, lead_to, y, DARK_GREY)])


def _logic_wave(grey, black):
    return _join([polyline(grey, GREY), polyline(black, BLACK)])


def _pulse(x_rise, x_fall, left=214.0, right=231.0, low=16.5, high=6.5):
    return [(left, low), (x_rise, low), (x_rise, high), (x_fall, high), (x_fall, low), (right, low)]


def _crescent(cx, cy, colour=DARK_GREY):
    """A small filled crescent with a dot inside its hollow."""
    d = ("M%s %s A4 4 0 1 0 %s %s A3 3 0 1 1 %s %s Z" %
         (_num(cx + 1.5), _num(cy - 3.7), _num(cx + 1.5), _num(cy + 3.7),
          _num(cx + 1.5), _num(cy - 3.7)))
    return path(d, None, colour) + circle(cx + 2.6, cy, 1.0, None, colour)


# ---------------------------------------------------------------------------
# Faces given point by point

def _mixer_8(record):
    return _join([line(x1, 11.5, x2, 11.5, GREY, 3.0)
                  for x1, x2 in ((101, 107), (152, 158), (203, 209))])


def _gain_control(record):
    triangle, _ = _gain_triangle(215.5, 227.5)
    return _join([triangle,
                  line(210, 11.5, 215, 11.5, DARK_GREY),
                  line(227, 11.5, 234, 11.5, DARK_GREY),
                  polyline([(215.5, 4.5), (215.5, 0.5), (189.5, 0.5), (189.5, 11.5), (143.5, 11.5)],
                            DARK_GREY)])


def _amplifier(record):
    triangle, _ = _gain_triangle(216.5, 228.5)
    return _join([triangle,
                  line(202, 11.5, 216, 11.5, DARK_GREY),
                  line(228, 11.5, 242, 11.5, DARK_GREY),
                  polyline([(216.5, 4.5), (216.5, 1.5), (154.5, 1.5)], DARK_GREY)])


def _lev_mult(record):
    triangle, top = _gain_triangle(217.5, 227.1, half_height=5.5)
    return _join([triangle]
                 + _leads(record, 217.5, 227.1)
                 + [polyline([top, (217.5, 1.5), (172.5, 1.5), (172.5, 4.5)], DARK_GREY)])


def _lev_add(record):
    cx, cy, r = 221.5, 11.7, 5.0
    return _join([circle(cx, cy, r, DARK_GREY),
                  line(cx - 2.5, cy, cx + 2.5, cy, DARK_GREY),
                  line(cx, cy - 2.5, cx, cy + 2.5, DARK_GREY)]
                 + _leads(record, cx - r, cx + r)
                 + [polyline([(173.5, 4.5), (173.5, 1.5), (cx, 1.5), (cx, cy - r - 2.5)], DARK_GREY),
                     head(cx, cy - r, "down", DARK_GREY, 2.5)])


def _fader_marks():
    return [_crescent(98.5, 11.5), _crescent(128.5, 11.5)]


def _fade_1_to_2(record):
    ins, outs = inputs(record), outputs(record)
    parts = _fader_marks()
    if ins and len(outs) >= 2:
        in_left, in_top, in_right, _ = jack_box(ins[0])
        in_x = (in_left + in_right) / 2.0
        parts += [line(in_right, 11.5, jack_box(outs[0])[0] - 1.0, 11.5, DARK_GREY),
                  line(219.5, 11.5, jack_box(outs[1])[0] - 1.0, 11.5, DARK_GREY),
                  polyline([(in_x, in_top), (in_x, 0.5), (219.5, 0.5), (219.5, 8.0)], DARK_GREY),
                  head(219.5, 11.0, "down", DARK_GREY, 3.0)]
    return _join(parts)


def _fade_2_to_1(record):
    ins, outs = inputs(record), outputs(record)
    parts = _fader_marks()
    if len(ins) >= 2 and outs:
        out_left, out_top, out_right, _ = jack_box(outs[0])
        out_x = (out_left + out_right) / 2.0
        parts += [line(jack_box(ins[0])[2], 11.5, 181.5, 11.5, DARK_GREY),
                  line(jack_box(ins[1])[2], 11.5, out_left - 1.0, 11.5, DARK_GREY),
                  polyline([(181.5, 11.5), (181.5, 0.5), (out_x, 0.5), (out_x, out_top)], DARK_GREY),
                  head(181.5, 4.5, "up", DARK_GREY, 3.0)]
    return _join(parts)


def _smooth(record):
    square = [(214, 16.5), (216.4, 16.5), (216.4, 7.4), (224.1, 7.4), (224.1, 16.5), (231, 16.5)]
    curve = ("M214 16.5 L216.4 16.5 C217.6 9.4 219.4 7.4 224.1 7.4 "
             "C225.3 14.2 227.2 16.5 231 16.5")
    return _join([polyline(square, GREY), path(curve, BLACK)])


def _portamento_a(record):
    return _small_box(11.5, 210.25, 234.5)


def _portamento_b(record):
    return _join([_small_box(11.5, 210.25, 234.5), arrow(171.5, 16, 5)])


def _control_mixer(record):
    return _join([line(x, 0, x, 23, GREY) for x in (104.5, 168.5)])


def _pos_edge_delay(record):
    return _logic_wave([(214, 16.5), (218.5, 16.5), (218.5, 6.5), (222.5, 6.5)],
                       _pulse(222.5, 226.5))


def _neg_edge_delay(record):
    return _logic_wave([(219.5, 6.5), (223.5, 6.5), (223.5, 16.5), (227.5, 16.5)],
                       _pulse(217.5, 227.5))


def _pulse_gen(record):
    return _logic_wave([(222.5, 6.5), (226.5, 6.5), (226.5, 16.5), (231, 16.5)],
                       _pulse(218.5, 222.5))


def _logic_delay(record):
    return _logic_wave(_pulse(216.5, 220.5), _pulse(224.5, 228.5))


def _logic_inv(record):
    upright = [(180.5, 16.5), (184.5, 16.5), (184.5, 6.5), (190.5, 6.5), (190.5, 16.5), (194.5, 16.5)]
    inverted = [(218.5, 6.5), (222.5, 6.5), (222.5, 16.5), (228.5, 16.5), (228.5, 6.5), (232.5, 6.5)]
    return _join([polyline(upright, DARK_GREY), polyline(inverted, DARK_GREY)])


def _logic_proc(record):
    ins = inputs(record)
    upper_x, lower_x = 183.5, 203.5
    upper_top = jack_box(ins[0])[1] if ins else 5.0
    lower_bottom = jack_box(ins[1])[3] if len(ins) > 1 else 18.0
    gate = "M222.5 6.5 L225 6.5 A4.5 5 0 0 1 225 16.5 L222.5 16.5 Z"
    return _join([path(gate, DARK_GREY),
                  polyline([(222.5, 8.5), (218.5, 8.5), (218.5, 2.5), (upper_x, 2.5), (upper_x, upper_top)],
                            DARK_GREY),
                  polyline([(222.5, 14.5), (218.5, 14.5), (218.5, 20.5), (lower_x, 20.5),
                             (lower_x, lower_bottom)], DARK_GREY),
                  line(229.5, 11.5, 234.5, 11.5, DARK_GREY)])


def _clock_divider(record):
    return _join([arrow(148.5, 16, 5), double_arrow(107.5, 16, 6)])


def _fixed_clock_divider(record):
    return _join([arrow(112.5, 16, 5), arrow(149.5, 16, 5)])


# ---------------------------------------------------------------------------
# Faces described by their parts, placed from the record

def _knob_group_frame(record, frame_right=178.5):
    """A rounded frame around the modulation input and the two knobs of the crossfader and panner."""
    knobs = elements(record, KNOB)
    modulation = [c for c in inputs(record) if c["x"] < 150]
    boxes = [element_box(k) for k in knobs] + [jack_box(c) for c in modulation]
    left = min(b[0] for b in boxes) - 3.5 if boxes else 84.5
    left = min(left, 84.5)
    return rect(left, 0.5, frame_right - left, drawing_height(record) - 1.0, GREY, radius=3.0)


def _x_fade(record):
    parts = [_knob_group_frame(record)]
    sides = [c for c in inputs(record) if c["x"] >= 150]
    outs = outputs(record)
    if len(sides) >= 2 and outs:
        (_, y1), (_, y2) = jack_centre(sides[0]), jack_centre(sides[1])
        right = jack_box(sides[0])[2]
        out_left = jack_box(outs[0])[0]
        _, out_y = jack_centre(outs[0])
        bend = right + 12.0
        parts += [polyline([(right, y1), (bend, y1), (bend, y2), (right, y2)], GREY),
                  line(bend, out_y, out_left - 1.0, out_y, GREY)]
    return _join(parts)


def _pan(record):
    parts = [_knob_group_frame(record)]
    sides = [c for c in inputs(record) if c["x"] >= 150]
    outs = outputs(record)
    if sides and len(outs) >= 2:
        _, in_y = jack_centre(sides[0])
        right = jack_box(sides[0])[2]
        (_, y1), (_, y2) = jack_centre(outs[0]), jack_centre(outs[1])
        split = right + 10.0
        # the side labels stand just left of the outputs, so the branches stop short of them
        end = jack_box(outs[0])[0] - 9.0
        parts += [line(right, in_y, split, in_y, GREY),
                  line(split, y1, split, y2, GREY),
                  line(split, y1, end, y1, GREY),
                  line(split, y2, end, y2, GREY)]
    return _join(parts)


def _on_off(record):
    ins, outs = inputs(record), outputs(record)
    if not ins or not outs:
        return ""
    _, y = jack_centre(ins[0])
    start, stop = jack_box(ins[0])[2], jack_box(outs[0])[0] - 1.0
    pivot, contact = start + 8.0, stop - 7.0
    return _join([line(start, y, pivot, y, GREY),
                  line(pivot, y, contact - 1.0, y - 5.0, GREY),
                  line(contact, y, stop, y, GREY),
                  circle(pivot, y, 1.0, None, GREY),
                  circle(contact, y, 1.0, None, GREY)])


def _four_to_one(record):
    ins, outs = inputs(record), outputs(record)
    if not ins or not outs:
        return ""
    bus_y = min(jack_box(c)[1] for c in ins) - 6.5
    xs = [jack_centre(c)[0] for c in ins]
    out_left = jack_box(outs[0])[0]
    _, out_y = jack_centre(outs[0])
    drop = jack_box(ins[-1])[2] + 13.5
    parts = [line(x, jack_box(c)[1], x, bus_y, GREY) for x, c in zip(xs, ins)]
    parts.append(polyline([(min(xs), bus_y), (drop, bus_y), (drop, out_y), (out_left - 1.0, out_y)], GREY))
    return _join(parts)


def _one_to_four(record):
    ins, outs = inputs(record), outputs(record)
    if not ins or not outs:
        return ""
    first = min(outs, key=lambda c: c["x"])
    _, y = jack_centre(ins[0])
    start = jack_box(ins[0])[2]
    feed = jack_box(first)[0] - 2.5
    bus_y = max(jack_box(c)[3] for c in outs) + 2.5
    xs = [jack_centre(c)[0] for c in outs]
    parts = [polyline([(start, y), (feed, y), (feed, bus_y), (max(xs), bus_y)], GREY)]
    parts += [line(x, bus_y, x, jack_box(c)[3], GREY) for x, c in zip(xs, outs)]
    return _join(parts)


def _quantiser_box(record):
    """The small box, at the height of the one control input and output."""
    ins, outs = inputs(record), outputs(record)
    if not ins or not outs:
        return _small_box(11.5, 210.25, 234.5)
    _, y = jack_centre(ins[0])
    return _small_box(y, jack_box(ins[0])[2], jack_box(outs[0])[0] - 0.5)


def _key_quant(record):
    """The box, and under the D, E and F keys a minus, a zero and a plus with arrows out of the zero."""
    keys = {e["strings"][0]: element_box(e) for e in elements(record, TOGGLE) if e.get("strings")}
    mark_y = drawing_height(record) - 3.5
    d_box, e_box, f_box = keys.get("D"), keys.get("E"), keys.get("F")
    if not (d_box and e_box and f_box):
        d_box, e_box, f_box = (38, 32, 58, 47), (60, 32, 80, 47), (82, 32, 102, 47)
    minus_x = ((d_box[0] + d_box[2]) / 2.0 - 6.0, (d_box[0] + d_box[2]) / 2.0 + 6.0)
    zero_x = (e_box[0] + e_box[2]) / 2.0
    plus_x = (f_box[0] + f_box[2]) / 2.0
    return _join([_quantiser_box(record),
                  line(minus_x[0], mark_y, minus_x[1], mark_y, BLACK, 1.5),
                  circle(zero_x, mark_y, 2.2, BLACK),
                  line(plus_x - 3.0, mark_y, plus_x + 3.0, mark_y, BLACK, 1.5),
                  line(plus_x, mark_y - 3.0, plus_x, mark_y + 3.0, BLACK, 1.5),
                  line(zero_x - 3.5, mark_y, minus_x[1] + 4.5, mark_y, BLACK, 0.75),
                  head(minus_x[1] + 2.0, mark_y, "left", BLACK, 2.5),
                  line(zero_x + 3.5, mark_y, plus_x - 6.5, mark_y, BLACK, 0.75),
                  head(plus_x - 4.5, mark_y, "right", BLACK, 2.5)])


def _edge_arrows(record, x):
    """Thin arrows pointing up beside the clock and reset inputs of a sequencer."""
    parts = []
    for connector in inputs(record):
        _, top, _, bottom = jack_box(connector)
        parts.append(arrow(x, bottom - 2.0, top + 2.0, BLACK, 2.5))
    return parts


def _note_seq_a(record):
    return _join(_edge_arrows(record, 2.0))


def _event_seq(record):
    parts = _edge_arrows(record, 2.0)
    steps = [element_box(e) for e in elements(record, TOGGLE) if not (e.get("strings") or [""])[0]]
    gates = [element_box(e) for e in elements(record, TOGGLE) if (e.get("strings") or [""])[0] == "G"]
    outs = outputs(record)
    for gate in gates:
        row_y = (gate[1] + gate[3]) / 2.0
        target = min(outs, key=lambda c: abs(jack_centre(c)[1] - row_y), default=None)
        if target is None:
            continue
        _, y = jack_centre(target)
        row_end = max((b[2] for b in steps if abs((b[1] + b[3]) / 2.0 - row_y) < 4.0), default=gate[0] - 4.0)
        parts.append(line(row_end, y, jack_box(target)[0], y, GREY))
    return _join(parts)


def _drum_synth(record):
    return _join([rect(23.5, 13.5, 94, 112, GREY, radius=4.0),
                  rect(120.5, 1.5, 128, 46, GREY, radius=4.0),
                  rect(137.5, 94.5, 75, 31, GREY, radius=4.0),
                  line(119.5, 54, 119.5, 83, GREY),
                  line(182.5, 54, 182.5, 83, GREY)])


def _spectral_osc(record):
    bars = []
    for i, height in enumerate((12, 9.5, 7.5, 5.5, 4, 2.5)):
        x = 233.0 + i * 2.5
        bars.append(line(x, 15.5, x, 15.5 - height, BLACK, 1.0))
    return _join([rect(161.5, 0.5, 43, drawing_height(record) - 1.0, GREY, radius=4.0)]
                 + [line(x1, 55, x2, 55, BLACK, 2.0) for x1, x2 in ((16, 22), (61, 67), (107, 113), (177, 183))]
                 + [rect(230.5, 2.5, 17, 15, GREY, LIGHT_GREY)]
                 + [line(231.5, 15.5, 246.5, 15.5, BLACK, 0.5)]
                 + bars)


def _sine_bank(record):
    height = drawing_height(record)
    ins = inputs(record)
    bottom_row = [c for c in ins if jack_box(c)[3] > height - 4.0]
    rule_y = (min(jack_box(c)[1] for c in bottom_row) - 1.5) if bottom_row else height - 15.5
    sync = [c for c in bottom_row if (c.get("name") or "").lower() == "sync"]
    if sync:
        left, top, _, bottom = jack_box(sync[0])
        arrow_x = left - 3.5
    else:
        arrow_x, top, bottom = 88.5, height - 13.0, height - 1.0
    return _join([line(0, rule_y, 250, rule_y, GREY),
                  arrow(arrow_x, bottom - 2.0, top + 2.0, BLACK, 2.5)])


DESCRIBED = {
    15: _note_seq_a,
    16: _portamento_b,
    17: _event_seq,
    18: _x_fade,
    19: _mixer_8,
    22: _quantiser_box,
    36: _pos_edge_delay,
    37: _logic_delay,
    38: _pulse_gen,
    39: _smooth,
    44: _gain_control,
    47: _pan,
    48: _portamento_a,
    58: _drum_synth,
    64: _neg_edge_delay,
    66: _control_mixer,
    69: _clock_divider,
    70: _logic_inv,
    72: _quantiser_box,
    73: _logic_proc,
    75: _quantiser_box,
    76: _on_off,
    77: _fixed_clock_divider,
    79: _four_to_one,
    81: _amplifier,
    88: _one_to_four,
    98: _key_quant,
    106: _sine_bank,
    107: _spectral_osc,
    111: _lev_mult,
    112: _lev_add,
    113: _fade_1_to_2,
    114: _fade_2_to_1,
}
