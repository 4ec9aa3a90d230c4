"""The 16 x 15 button pictures of the module palette.

A picture is a sign of the type's family on the family's own tint, with a
strip along the bottom in the colours of the signals the type gives out (or,
for a type with no outputs, takes in): red audio, blue control, yellow logic,
grey slave. A few names pick a variant of the family sign, so that the
drum, noise or equaliser types do not look like their neighbours. Ids that no
module type uses get a plain grey button.
"""

import math

from raster import Canvas

WIDTH, HEIGHT = 16, 15
INK = (34, 34, 40)

FAMILY_TINTS = {
    "In | Out": (196, 206, 222),
    "Oscillators": (236, 196, 184),
    "LFO": (240, 214, 170),
    "Envelope": (236, 230, 170),
    "Filter": (190, 226, 186),
    "Mixer": (180, 222, 226),
    "Audio": (214, 196, 232),
    "Control": (188, 204, 240),
    "Logic": (226, 226, 196),
    "Sequencer": (236, 196, 218),
    "Morph": (220, 220, 220),
}
UNUSED_TINT = (168, 168, 168)

SIGNAL_COLOURS = [
    (200, 34, 34),    # audio
    (36, 72, 210),    # control
    (226, 190, 0),    # logic
    (140, 140, 140),  # slave
]

# The sign stands in x 2..13, y 2..10.
LEFT, RIGHT, TOP, BOTTOM = 2, 13, 2, 10


def _shade(colour, factor):
    return tuple(max(0, min(255, int(v * factor))) for v in colour)


def _wave(c, periods, amplitude=3.5, centre=6):
    c.curve(lambda x: centre - amplitude * math.sin(2 * math.pi * periods * (x - LEFT) / (RIGHT - LEFT)),
            LEFT, RIGHT, INK)


def _bars(c, heights):
    for i, h in enumerate(heights):
        x = LEFT + 1 + 2 * i
        c.line(x, BOTTOM, x, BOTTOM - h, INK)


def sign_inout(c, record):
    name = record["shortName"].lower()

    if "keyb" in name or "kbd" in name:
        c.frame(LEFT, TOP + 1, RIGHT, BOTTOM, INK)

        for x in range(LEFT + 2, RIGHT, 2):
            c.line(x, TOP + 1, x, BOTTOM, INK)

        for x in (LEFT + 2, LEFT + 6, LEFT + 8):
            c.fill_rect(x, TOP + 1, x + 1, TOP + 4, INK)
        return

    # A jack with an arrow: into the program for types that give signals out,
    # out of it for the output modules.
    gives = any(con["isOutput"] for con in record["connectors"])
    c.frame(LEFT, TOP + 2, LEFT + 4, TOP + 6, INK)
    c.set(LEFT + 2, TOP + 4, INK)
    c.line(LEFT + 6, TOP + 4, RIGHT, TOP + 4, INK)
    tip, back = (RIGHT, RIGHT - 3) if gives else (LEFT + 6, LEFT + 9)
    c.line(tip, TOP + 4, back, TOP + 1, INK)
    c.line(tip, TOP + 4, back, TOP + 7, INK)


def sign_oscillator(c, record):
    name = record["shortName"].lower()

    if "noise" in name:
        c.polyline([(2, 6), (3, 3), (4, 8), (5, 4), (6, 9), (7, 2), (8, 7), (9, 5), (10, 9), (11, 3), (12, 7), (13, 5)], INK)
    elif "drum" in name or "perc" in name:
        c.curve(lambda x: 6 - 4 * math.exp(-(x - LEFT) / 4) * math.sin(2 * math.pi * (x - LEFT) / 4), LEFT, RIGHT, INK)
    elif "formant" in name or "spectral" in name or "sinebank" in name:
        _bars(c, [7, 5, 6, 3, 4, 2])
    else:
        _wave(c, 2 if "slv" in name else 1.5)


def sign_lfo(c, record):
    name = record["shortName"].lower()

    if "rnd" in name or "random" in name:
        c.polyline([(2, 7), (4, 7), (4, 3), (7, 3), (7, 9), (9, 9), (9, 5), (13, 5)], INK)
    elif "clk" in name or "clock" in name or "pattern" in name:
        for x in (2, 6, 10):
            c.polyline([(x, 9), (x, 3), (x + 2, 3), (x + 2, 9), (x + 4, 9)], INK)
    else:
        _wave(c, 1, 3.0)
        c.line(LEFT, BOTTOM, RIGHT, BOTTOM, _shade(INK, 3.0))


def sign_envelope(c, record):
    name = record["shortName"].lower()

    if "follow" in name or "envfollow" in name:
        _wave(c, 3, 2.5)
        c.polyline([(2, 3), (7, 2), (13, 3)], INK)
    else:
        c.polyline([(2, 10), (4, 2), (7, 6), (10, 6), (13, 10)], INK)


def sign_filter(c, record):
    name = record["shortName"].lower()

    if "eq" in name:
        c.curve(lambda x: 8 - 5 * math.exp(-((x - 7.5) / 1.8) ** 2), LEFT, RIGHT, INK)
    elif "vocoder" in name or "bank" in name:
        _bars(c, [4, 6, 3, 7, 5, 4])
    else:
        c.curve(lambda x: 4 if x < 8 else 4 + (x - 8) * 1.3, LEFT, RIGHT, INK)
        c.set(8, 3, INK)


def sign_mixer(c, record):
    name = record["shortName"].lower()

    if "fade" in name:
        c.line(LEFT, TOP, RIGHT, BOTTOM, INK)
        c.line(LEFT, BOTTOM, RIGHT, TOP, INK)
    elif "gain" in name or "amp" in name:
        c.polyline([(3, 2), (12, 6), (3, 10), (3, 2)], INK)
    else:
        for x, knob in ((4, 4), (8, 8), (12, 5)):
            c.line(x, TOP, x, BOTTOM, INK)
            c.fill_rect(x - 1, knob, x + 1, knob + 1, INK)


def sign_audio(c, record):
    name = record["shortName"].lower()

    if "delay" in name or "chorus" in name:
        for x, h in ((3, 7), (7, 5), (11, 3)):
            c.line(x, BOTTOM, x, BOTTOM - h, INK)
    elif "s&h" in name or "sample" in name or "quant" in name or "digit" in name:
        c.polyline([(2, 9), (4, 9), (4, 6), (7, 6), (7, 3), (10, 3), (10, 6), (13, 6)], INK)
    else:
        # A wave through a box: the signal is reshaped.
        c.curve(lambda x: 6 - max(-2.5, min(2.5, 4.5 * math.sin(2 * math.pi * (x - LEFT) / 11))), LEFT, RIGHT, INK)
        c.line(LEFT, 3, RIGHT, 3, _shade(INK, 3.0))
        c.line(LEFT, 9, RIGHT, 9, _shade(INK, 3.0))


def sign_control(c, record):
    centre_x, centre_y, r = 7.5, 6, 4.2

    for y in range(TOP, BOTTOM + 1):
        for x in range(LEFT, RIGHT + 1):
            if abs(math.hypot(x - centre_x, y - centre_y) - r) < 0.55:
                c.set(x, y, INK)

    c.line(7.5, 6, 10, 3, INK)


def sign_logic(c, record):
    c.polyline([(2, 9), (4, 9), (4, 3), (8, 3), (8, 9), (10, 9), (10, 3), (13, 3)], INK)


def sign_sequencer(c, record):
    for i, h in enumerate([3, 6, 2, 7, 4, 5]):
        x = LEFT + 2 * i
        c.fill_rect(x, BOTTOM - h, x + 1, BOTTOM, INK)


def sign_morph(c, record):
    for i in range(4):
        x = LEFT + 1 + 3 * i
        c.frame(x, 4, x + 1, 8, INK)


SIGNS = {
    "In | Out": sign_inout,
    "Oscillators": sign_oscillator,
    "LFO": sign_lfo,
    "Envelope": sign_envelope,
    "Filter": sign_filter,
    "Mixer": sign_mixer,
    "Audio": sign_audio,
    "Control": sign_control,
    "Logic": sign_logic,
    "Sequencer": sign_sequencer,
    "Morph": sign_morph,
}


def _signal_kinds(record):
    connectors = record["connectors"]
    outputs = [con["signalKind"] for con in connectors if con["isOutput"]]
    chosen = outputs or [con["signalKind"] for con in connectors]
    return sorted({k for k in chosen if 0 <= k < len(SIGNAL_COLOURS)})


def picture(record, family):
    """The PNG bytes of one button; record and family are None for an unused id."""
    tint = FAMILY_TINTS.get(family, UNUSED_TINT) if record is not None else UNUSED_TINT
    c = Canvas(WIDTH, HEIGHT, tint)
    c.frame(0, 0, WIDTH - 1, HEIGHT - 1, _shade(tint, 0.62))

    if record is None:
        for x in range(3, 13, 2):
            c.set(x, 7, _shade(tint, 0.75))
        return c.png(False)

    SIGNS.get(family, sign_morph)(c, record)
    kinds = _signal_kinds(record)

    if kinds:
        span = RIGHT - LEFT + 1

        for i, kind in enumerate(kinds):
            x0 = LEFT + span * i // len(kinds)
            x1 = LEFT + span * (i + 1) // len(kinds) - 1
            c.fill_rect(x0, 12, x1, 13, SIGNAL_COLOURS[kind])

    return c.png(False)
