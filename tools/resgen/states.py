"""The small pictures that selectors and switches of module panels show for
their states, and five spare pictures of the same style that no panel names.

Each is black line art on a transparent ground, at the pixel size the panel
layouts are made for.
"""

import math

from raster import Canvas

INK = (0, 0, 0, 255)
FAINT = (0, 0, 0, 90)  # axes and guides, so that the curve itself stands out
CLEAR = (0, 0, 0, 0)


def _canvas(width, height):
    return Canvas(width, height, CLEAR)


def _axis(c, y):
    for x in range(0, c.width, 2):
        c.set(x, y, FAINT)


def _sine(c, centre, amplitude, shape=lambda s: s):
    c.curve(lambda x: centre - amplitude * shape(math.sin(2 * math.pi * x / (c.width - 1))),
            0, c.width - 1, INK)


# Waveforms, one period over the width, 11 x 9.
def wf_sine():
    c = _canvas(11, 9)
    _sine(c, 4, 3.6)
    return c


def wf_tri():
    c = _canvas(11, 9)
    c.polyline([(0, 4), (2.5, 1), (7.5, 7), (10, 4)], INK)
    return c


def wf_saw():
    c = _canvas(11, 9)
    c.polyline([(0, 7), (5, 1), (5, 7), (10, 1), (10, 7)], INK)
    return c


def wf_saw_inv():
    c = _canvas(11, 9)
    c.polyline([(0, 7), (0, 1), (5, 7), (5, 1), (10, 7)], INK)
    return c


def wf_square():
    c = _canvas(11, 9)
    c.polyline([(0, 7), (0, 1), (5, 1), (5, 7), (10, 7), (10, 1)], INK)
    return c


# Diode: the sine with its lower half cut off, or folded upwards; 11 x 9.
def diode_half():
    c = _canvas(11, 9)
    _axis(c, 5)
    _sine(c, 5, 4, lambda s: max(s, 0.0))
    return c


def diode_full():
    c = _canvas(11, 9)
    _axis(c, 7)
    _sine(c, 7, 6, abs)
    return c


# Attack shapes of the ADSR envelope: a rise from lower left to upper right.
def _attack(bend):
    c = _canvas(11, 9)
    c.curve(lambda x: 8 - 8 * bend(x / 10), 0, 10, INK)
    return c


def env_log():
    return _attack(lambda t: 1 - (1 - t) ** 2.6)


def env_lin():
    return _attack(lambda t: t)


def env_exp():
    return _attack(lambda t: t ** 2.6)


def env_inv():
    """An envelope upside down: it falls, climbs back to its sustain and
    returns to the top on release; 15 x 7."""
    c = _canvas(15, 7)
    c.polyline([(0, 0), (3, 6), (6, 3), (10, 3), (14, 0)], INK)
    return c


# Curves of the multi-stage envelope, 11 x 9.
def env_multi_bipolar():
    c = _canvas(11, 9)
    _axis(c, 4)
    c.polyline([(0, 4), (2, 0), (5, 8), (8, 8), (10, 4)], INK)
    return c


def env_multi_uniexp():
    c = _canvas(11, 9)
    rise = lambda x: 8 - 8 * (1 - math.exp(-1.6 * x)) / (1 - math.exp(-1.6 * 3))
    fall = lambda x: 8 - 8 * math.exp(-0.55 * (x - 3))
    c.curve(lambda x: rise(x) if x <= 3 else fall(x), 0, 10, INK)
    return c


def env_multi_unilin():
    c = _canvas(11, 9)
    c.polyline([(0, 8), (3, 0), (6, 4), (8, 4), (10, 8)], INK)
    return c


# Level shifter: one wave, centred on its axis, sitting above it, or below
# it; the axis is drawn faint across the whole width.
def _shifted(axis, centre):
    c = _canvas(11, 9)
    c.line(0, axis, 10, axis, FAINT)
    _sine(c, centre, 2.5)
    return c


def lev_shift_noshift():
    return _shifted(4, 4)


def lev_shift_up():
    return _shifted(6, 3)


def lev_shift_down():
    return _shifted(2, 5)


# Shaper curves, all rising from lower left to upper right, 11 x 9.
def _shaper(g):
    c = _canvas(11, 9)
    c.curve(lambda x: 8 - 8 * g(x / 10), 0, 10, INK)
    return c


def _s_curve(k):
    return lambda t: 0.5 + 0.5 * math.tanh(k * (t - 0.5)) / math.tanh(k / 2)


def _steep_ends(p):
    def g(t):
        u = 2 * t - 1
        return 0.5 + 0.5 * math.copysign(abs(u) ** p, u)
    return g


def shaper_log2():
    return _shaper(_s_curve(6.0))


def shaper_log1():
    return _shaper(_s_curve(3.0))


def shaper_lin():
    return _shaper(lambda t: t)


def shaper_exp1():
    return _shaper(_steep_ends(2.0))


def shaper_exp2():
    return _shaper(_steep_ends(4.0))


# Sequencer switches.
def loop_on():
    """A closed loop with an arrowhead on its upper run; 15 x 7."""
    c = _canvas(15, 7)
    c.polyline([(3, 1), (11, 1), (13, 3), (11, 5), (3, 5), (1, 3), (3, 1)], INK)
    c.polyline([(8, 0), (9, 1), (8, 2)], INK)
    return c


def _ring(c, filled):
    centre = (c.width - 1) / 2
    radius = centre - 0.8

    for y in range(c.height):
        for x in range(c.width):
            d = math.hypot(x - centre, y - centre)

            if abs(d - radius) < 0.5 or (filled and d < radius):
                c.set(x, y, INK)


def rec_off():
    """The record sign, hollow: recording is off; 9 x 9."""
    c = _canvas(9, 9)
    _ring(c, False)
    return c


def stop():
    c = _canvas(9, 9)
    c.fill_rect(1, 1, 7, 7, INK)
    return c


def vocoder_emp():
    """A response that is flat and rises towards the high end: the emphasis of
    the upper bands; 11 x 9."""
    c = _canvas(11, 9)
    _axis(c, 8)
    c.polyline([(0, 6), (5, 6), (8, 2), (10, 2)], INK)
    return c


STATE_PICTURES = [
    wf_sine, wf_tri, wf_saw, wf_square, wf_saw_inv,
    diode_half, diode_full,
    env_log, env_lin, env_exp, env_inv,
    env_multi_bipolar, env_multi_uniexp, env_multi_unilin,
    lev_shift_noshift, lev_shift_up, lev_shift_down,
    shaper_exp1, shaper_exp2, shaper_lin, shaper_log1, shaper_log2,
    loop_on, rec_off, stop, vocoder_emp,
]


# Spare pictures in the same style: arrows, noise, a lit record sign, play.
def _arrow(pointing_right):
    c = _canvas(17, 11)
    tip, step = (15, -1) if pointing_right else (1, 1)
    c.line(1, 5, 15, 5, INK)
    c.line(tip, 5, tip + 4 * step, 1, INK)
    c.line(tip, 5, tip + 4 * step, 9, INK)
    return c


def arrow_left():
    return _arrow(False)


def arrow_right():
    return _arrow(True)


def wf_noise():
    c = _canvas(11, 9)
    c.polyline([(0, 4), (1, 1), (2, 6), (3, 3), (4, 8), (5, 2), (6, 5), (7, 0), (8, 7), (9, 3), (10, 5)], INK)
    return c


def rec_on():
    c = _canvas(9, 9)
    _ring(c, True)
    return c


def play():
    c = _canvas(9, 9)

    for x in range(1, 8):
        half = (x - 1) * 0.5
        c.line(x, 4 - (3.5 - half), x, 4 + (3.5 - half), INK)

    return c


SPARE_PICTURES = [arrow_left, arrow_right, wf_noise, rec_on, play]


def all_pictures():
    """(resource name, png bytes) for the state pictures, then the spares."""
    return [(f.__name__ + "_png", f().png(True)) for f in STATE_PICTURES + SPARE_PICTURES]
