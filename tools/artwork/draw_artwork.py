#!/usr/bin/python3
"""Draws every image the plug-in embeds, deterministically, with cairo.

Regenerate all images (run from the repository root):

    /usr/bin/python3 tools/artwork/draw_artwork.py resources/images

Add --contact-sheet sheet.png to also write one overview picture of all images.
Needs Debian's python3-cairo (the python3 on PATH may lack it; /usr/bin/python3 has it).

The look is that of a vintage instrument: black bakelite knobs with machined aluminium caps,
chrome toggle bats in nickel bezels, jewel lamps, slotted screws, and lettering built here
from straight strokes and arcs (no font files are involved, so the output depends on cairo
alone). Colours follow the editor's theme: near-black (20, 20, 20), amber accent
(250, 221, 107), cream text (248, 240, 227) and the sage panel tones.

Images that rotate (the knob bases) carry only rotation-symmetric shading apart from their
pointer; the fixed light comes from the unrotated top images drawn over them.
"""

import math
import os
import sys

import cairo

# ---------------------------------------------------------------------------------------------
# Theme

BLACK = (20, 20, 20)
ACCENT = (250, 221, 107)
CREAM = (248, 240, 227)
MID = (120, 120, 120)
DARK = (95, 95, 95)
PANEL_A = (133, 158, 138)
PANEL_B = (94, 118, 99)
PANEL_C = (133, 158, 158)
PANEL_D = (143, 143, 143)
PLATE = (243, 243, 243)
GREEN_LAMP = (96, 236, 112)

TAU = 2.0 * math.pi


def rgb(colour, alpha=1.0):
    r, g, b = colour
    return (r / 255.0, g / 255.0, b / 255.0, alpha)


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def set_colour(ctx, colour, alpha=1.0):
    ctx.set_source_rgba(*rgb(colour, alpha))


def gradient_stops(pattern, stops):
    for offset, colour, alpha in stops:
        pattern.add_color_stop_rgba(offset, *rgb(colour, alpha))
    return pattern


def linear(x0, y0, x1, y1, stops):
    return gradient_stops(cairo.LinearGradient(x0, y0, x1, y1), stops)


def radial(cx, cy, r0, r1, stops, fx=None, fy=None):
    fx = cx if fx is None else fx
    fy = cy if fy is None else fy
    return gradient_stops(cairo.RadialGradient(fx, fy, r0, cx, cy, r1), stops)


def circle(ctx, cx, cy, r):
    ctx.new_sub_path()
    ctx.arc(cx, cy, r, 0, TAU)


def ring(ctx, cx, cy, r_outer, r_inner):
    ctx.new_sub_path()
    ctx.arc(cx, cy, r_outer, 0, TAU)
    ctx.new_sub_path()
    ctx.arc_negative(cx, cy, r_inner, TAU, 0)


def rounded_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2.0, h / 2.0)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def new_image(width, height):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_BEST)
    return surface, ctx


def soft_shadow(ctx, draw_shape, offset, blur, alpha):
    """A cheap blur: the shape stacked at growing sizes with falling opacity."""
    steps = 12
    for i in range(steps, 0, -1):
        grow = blur * i / steps
        ctx.save()
        ctx.translate(offset[0], offset[1])
        draw_shape(ctx, grow)
        set_colour(ctx, (0, 0, 0), alpha / steps)
        ctx.fill()
        ctx.restore()


# ---------------------------------------------------------------------------------------------
# Lettering: a small geometric face of strokes and rounded corners, on a 100-unit cap height.
# Each glyph is (advance width, list of strokes); a stroke is a list of drawing commands.

def _glyphs():
    w = 64.0  # standard letter width
    c = 22.0  # corner radius of the rounded letters
    g = {}

    def line(*points):
        return ("line", points)

    def rpath(points, radius):
        return ("round", points, radius)

    # Strokes may run past the cap band; drawing clips them flat at the top and bottom lines.
    g["K"] = (w, [line((0, -20), (0, 120)), line((w + 12, -14), (6, 54)), line((22, 44), (w + 12, 114))])
    g["E"] = (w - 6, [line((w - 6, 0), (0, 0), (0, 100), (w - 6, 100)), line((0, 50), (w - 16, 50))])
    g["S"] = (w, [rpath([(w, 0), (0, 0), (0, 50), (w, 50), (w, 100), (0, 100)], c)])
    g["T"] = (w, [line((0, 0), (w, 0)), line((w / 2, 0), (w / 2, 120))])
    g["A"] = (w + 8, [line((-6, 120), ((w + 8) / 2, -12), (w + 14, 120)), line((12, 66), (w - 4, 66))])
    g["V"] = (w + 8, [line((-6, -20), ((w + 8) / 2, 112), (w + 14, -20))])
    g["O"] = (w + 4, [rpath([((w + 4) / 2, 0), (w + 4, 0), (w + 4, 100), (0, 100), (0, 0), ((w + 4) / 2, 0)], c + 6)])
    g["N"] = (w, [line((0, 120), (0, 0), (w, 100), (w, -20))])
    g["D"] = (w, [rpath([(0, 0), (w, 0), (w, 100), (0, 100)], c + 10), line((0, -20), (0, 120))])
    g["R"] = (w, [rpath([(0, 120), (0, 0), (w, 0), (w, 58), (0, 58)], c), line((28, 58), (w + 10, 114))])
    g["I"] = (0, [line((0, -20), (0, 120))])
    return g


GLYPHS = _glyphs()


def _stroke_glyph_path(ctx, strokes):
    for stroke in strokes:
        if stroke[0] == "line":
            points = stroke[1]
            ctx.move_to(*points[0])
            for p in points[1:]:
                ctx.line_to(*p)
        else:
            _, points, radius = stroke
            ctx.move_to(*points[0])
            for i in range(1, len(points) - 1):
                ctx_arc_corner(ctx, points[i - 1], points[i], points[i + 1], radius)
            ctx.line_to(*points[-1])


def ctx_arc_corner(ctx, p0, p1, p2, radius):
    """Line towards corner p1 and round it with the given radius on the way to p2."""
    v0 = (p0[0] - p1[0], p0[1] - p1[1])
    v1 = (p2[0] - p1[0], p2[1] - p1[1])
    l0 = math.hypot(*v0)
    l1 = math.hypot(*v1)
    if l0 == 0 or l1 == 0:
        ctx.line_to(*p1)
        return
    u0 = (v0[0] / l0, v0[1] / l0)
    u1 = (v1[0] / l1, v1[1] / l1)
    r = min(radius, l0 / 2, l1 / 2)
    a = (p1[0] + u0[0] * r, p1[1] + u0[1] * r)
    b = (p1[0] + u1[0] * r, p1[1] + u1[1] * r)
    ctx.line_to(*a)
    ctx.curve_to(p1[0] + u0[0] * r * 0.45, p1[1] + u0[1] * r * 0.45,
                 p1[0] + u1[0] * r * 0.45, p1[1] + u1[1] * r * 0.45, b[0], b[1])


def text_width(text, spacing, weight):
    total = 0.0
    for i, ch in enumerate(text):
        total += GLYPHS[ch][0] + weight
        if i + 1 < len(text):
            total += spacing
    return total


def lettering_path(ctx, text, x, y, height, spacing=30.0, weight=20.0):
    """Adds the stroked centre lines of the text; the caller strokes with width weight * scale."""
    scale = height / (100.0 + weight)
    ctx.save()
    ctx.translate(x + weight * scale / 2, y + weight * scale / 2)
    ctx.scale(scale, scale)
    cursor = 0.0
    for ch in text:
        advance, strokes = GLYPHS[ch]
        ctx.save()
        ctx.translate(cursor, 0)
        _stroke_glyph_path(ctx, strokes)
        ctx.restore()
        cursor += advance + weight + spacing
    ctx.restore()
    return scale


def draw_lettering(ctx, text, x, y, height, spacing, weight, layers):
    """Strokes the text once per (extra width, source) layer, widest first."""
    scale = height / (100.0 + weight)
    for extra, source in layers:
        ctx.save()
        grow = extra * scale / 2
        ctx.rectangle(x - weight * scale - grow, y - grow, text_width(text, spacing, weight) * scale + 2 * weight * scale + 2 * grow,
                      height + 2 * grow)
        ctx.clip()
        lettering_path(ctx, text, x, y, height, spacing, weight)
        ctx.set_line_width((weight + extra) * scale)
        ctx.set_line_join(cairo.LINE_JOIN_MITER)
        ctx.set_miter_limit(1.6)
        ctx.set_line_cap(cairo.LINE_CAP_SQUARE)
        if isinstance(source, tuple):
            ctx.set_source_rgba(*source)
        else:
            ctx.set_source(source)
        ctx.stroke()
        ctx.restore()


def fit_height(text, max_width, spacing, weight, max_height):
    """The largest cap height (up to max_height) at which the text fits max_width."""
    return min(max_height, max_width * (100.0 + weight) / text_width(text, spacing, weight))


def lettering_extent(text, height, spacing, weight):
    scale = height / (100.0 + weight)
    return text_width(text, spacing, weight) * scale


# ---------------------------------------------------------------------------------------------
# Knobs

KNOB_SKIRT = 0.94   # radius fractions of the half size
KNOB_BODY = 0.80
KNOB_CAP = 0.40


def knob_base(size, pointer_angle, lit):
    """Bakelite knob with a knurled skirt, aluminium cap and a cream (lit: amber) pointer.

    pointer_angle is measured clockwise from straight up, in radians.
    """
    surface, ctx = new_image(size, size)
    c = size / 2.0
    r_skirt = c * KNOB_SKIRT
    r_body = c * KNOB_BODY
    r_cap = c * KNOB_CAP

    # Skirt with evenly spaced knurls.
    circle(ctx, c, c, r_skirt)
    ctx.set_source(radial(c, c, r_body * 0.9, r_skirt, [(0, (58, 58, 56), 1), (0.7, (36, 36, 35), 1), (1, (14, 14, 14), 1)]))
    ctx.fill()
    knurls = 48
    for i in range(knurls):
        a = TAU * i / knurls
        ctx.save()
        ctx.translate(c, c)
        ctx.rotate(a)
        ctx.move_to(-r_skirt * 0.028, -r_skirt + 1.5)
        ctx.line_to(r_skirt * 0.028, -r_skirt + 1.5)
        ctx.line_to(r_skirt * 0.012, -r_body - 1)
        ctx.line_to(-r_skirt * 0.012, -r_body - 1)
        ctx.close_path()
        set_colour(ctx, (92, 92, 88), 0.55)
        ctx.fill()
        ctx.restore()

    # Skirt scale ticks: dots around the outer edge, evenly spaced.
    # Body.
    circle(ctx, c, c, r_body)
    ctx.set_source(radial(c, c, 0, r_body, [(0, (40, 40, 39), 1), (0.85, (26, 26, 26), 1), (1, (10, 10, 10), 1)]))
    ctx.fill()
    # Bevel line between body and skirt.
    circle(ctx, c, c, r_body)
    ctx.set_line_width(max(1.0, size / 128.0))
    set_colour(ctx, (0, 0, 0), 0.8)
    ctx.stroke()

    # Machined aluminium cap: concentric grooves.
    circle(ctx, c, c, r_cap)
    ctx.set_source(radial(c, c, 0, r_cap, [(0, (206, 206, 200), 1), (0.8, (170, 170, 166), 1), (1, (120, 120, 118), 1)]))
    ctx.fill()
    grooves = int(r_cap / 2.2)
    for i in range(1, grooves):
        rr = r_cap * i / grooves
        circle(ctx, c, c, rr)
        ctx.set_line_width(0.6)
        set_colour(ctx, (255, 255, 255) if i % 2 else (60, 60, 60), 0.18)
        ctx.stroke()
    circle(ctx, c, c, r_cap)
    ctx.set_line_width(max(1.5, size / 90.0))
    set_colour(ctx, (8, 8, 8), 0.9)
    ctx.stroke()

    # Pointer: an inlaid line across the body and a notch through the skirt.
    pointer = ACCENT if lit else CREAM
    ctx.save()
    ctx.translate(c, c)
    ctx.rotate(pointer_angle)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.move_to(0, -(r_cap + size * 0.035))
    ctx.line_to(0, -(r_skirt - size * 0.02))
    ctx.set_line_width(size * 0.056)
    set_colour(ctx, (0, 0, 0), 0.6)
    ctx.stroke_preserve()
    ctx.set_line_width(size * 0.038)
    set_colour(ctx, pointer)
    ctx.stroke()
    ctx.restore()

    if lit:
        ring(ctx, c, c, r_skirt, r_skirt - size * 0.02)
        set_colour(ctx, ACCENT, 0.55)
        ctx.fill()
    return surface


def knob_top(size):
    """The fixed light over a knob: shadow, sheen from the upper left, cap highlight."""
    surface, ctx = new_image(size, size)
    c = size / 2.0
    r_skirt = c * KNOB_SKIRT
    r_cap = c * KNOB_CAP

    # Drop shadow falling to the lower right, outside the knob only.
    ctx.save()
    ring(ctx, c, c, c, r_skirt - 0.5)
    ctx.clip()
    for i in range(10, 0, -1):
        circle(ctx, c + size * 0.018, c + size * 0.03, r_skirt + size * 0.0045 * i)
        set_colour(ctx, (0, 0, 0), 0.045)
        ctx.fill()
    ctx.restore()

    # Directional sheen over the whole knob.
    circle(ctx, c, c, r_skirt)
    ctx.set_source(linear(c - r_skirt, c - r_skirt, c + r_skirt, c + r_skirt,
                          [(0, (255, 255, 255), 0.22), (0.45, (255, 255, 255), 0.03),
                           (0.55, (0, 0, 0), 0.0), (1, (0, 0, 0), 0.35)]))
    ctx.fill()

    # Rim light on the upper left of the skirt and the body edge.
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for radius, width, alpha in ((r_skirt - size * 0.006, size * 0.012, 0.5), (c * KNOB_BODY, size * 0.008, 0.35)):
        ctx.new_path()
        ctx.arc(c, c, radius, math.radians(180), math.radians(300))
        ctx.set_line_width(width)
        set_colour(ctx, (255, 255, 255), alpha)
        ctx.stroke()

    # Specular highlight on the aluminium cap.
    circle(ctx, c, c, r_cap)
    ctx.set_source(radial(c - r_cap * 0.35, c - r_cap * 0.45, 0, r_cap * 0.95,
                          [(0, (255, 255, 255), 0.55), (0.5, (255, 255, 255), 0.12), (1, (255, 255, 255), 0.0)]))
    ctx.fill()
    # A soft glint on the body.
    ctx.save()
    ring(ctx, c, c, c * KNOB_BODY, r_cap)
    ctx.clip()
    circle(ctx, c - r_skirt * 0.45, c - r_skirt * 0.5, r_skirt * 0.35)
    ctx.set_source(radial(c - r_skirt * 0.45, c - r_skirt * 0.5, 0, r_skirt * 0.35,
                          [(0, (255, 255, 255), 0.16), (1, (255, 255, 255), 0.0)]))
    ctx.fill()
    ctx.restore()
    return surface


# LFO shape knob: pointer angles for the eight shapes, 45 degrees apart, the gap at the bottom.
def lfo_shape_angle(shape):
    return math.radians(-157.5 + 45.0 * shape)


# Shape glyphs as polylines in a unit box (0 = top, 1 = bottom), in shape order TRI, SAW,
# SAW-1, RAMP, RAMP-1, SQUARE, SINE, S & H.
LFO_SHAPE_POINTS = [
    [(0, 0.5), (0.25, 0), (0.75, 1), (1, 0.5)],
    [(0, 0), (0.5, 1), (0.5, 0), (1, 1)],
    [(0, 1), (0.5, 0), (0.5, 1), (1, 0)],
    [(0, 1), (0.8, 0), (0.8, 1), (1, 1)],
    [(0, 0), (0.8, 1), (0.8, 0), (1, 0)],
    [(0, 1), (0, 0), (0.5, 0), (0.5, 1), (1, 1), (1, 0)],
    [(i / 32, 0.5 - 0.5 * math.sin(TAU * i / 32)) for i in range(33)],
    [(0, 0.65), (0.2, 0.65), (0.2, 0.1), (0.4, 0.1), (0.4, 0.9), (0.6, 0.9), (0.6, 0.35), (0.8, 0.35),
     (0.8, 0.75), (1, 0.75)],
]


def lfo_shape_path(ctx, shape, x, y, w, h):
    """Adds one LFO shape glyph to the path."""
    for i, (u, v) in enumerate(LFO_SHAPE_POINTS[shape]):
        if i == 0:
            ctx.move_to(x + w * u, y + h * v)
        else:
            ctx.line_to(x + w * u, y + h * v)


# The LFO shape knob writes its shape name below itself, across the lower part of the ring (the
# window draws the ring 89 design pixels square at (12, 139); the knob's name strip starts 63.36
# design pixels below the ring's top). The ring stops at a chord just above the tallest letters,
# so that the name, drawn in black, stands on the bare panel at every window size: the knob's
# bounds are truncated to whole pixels, which lifts the name by up to two pixels at some widths.
# The chord as a fraction of the ring image's height:
LFO_RING_CHORD = 0.855


def lfo_ring(size):
    """Dial ring behind the LFO shape knob with the eight shape glyphs at the pointer angles.

    The ring is open at the bottom, cut along a chord above the shape name. The ticks mark the
    pointer angles exactly; the two glyphs next to the opening (TRI and S & H) move up along the
    ring just far enough to stay clear of the cut.
    """
    surface, ctx = new_image(size, size)
    c = size / 2.0
    r_outer = c * 0.985
    r_inner = c * 0.66
    chord_y = size * LFO_RING_CHORD

    ctx.save()
    ctx.rectangle(0, 0, size, chord_y)
    ctx.clip()
    ring(ctx, c, c, r_outer, r_inner)
    ctx.set_source(radial(c, c, r_inner, r_outer, [(0, (12, 12, 12), 1), (0.12, (32, 32, 31), 1),
                                                   (0.9, (26, 26, 25), 1), (1, (8, 8, 8), 1)]))
    ctx.fill_preserve()
    ctx.set_source(linear(0, 0, size, size, [(0, (255, 255, 255), 0.14), (0.5, (255, 255, 255), 0.0),
                                             (1, (0, 0, 0), 0.25)]))
    ctx.fill()
    for radius, alpha in ((r_outer - 2, 0.6), (r_inner + 2, 0.35)):
        circle(ctx, c, c, radius)
        ctx.set_line_width(2.5)
        set_colour(ctx, ACCENT, alpha)
        ctx.stroke()
    ctx.restore()

    # The cut edge, finished like the ring's rims.
    half = math.sqrt(max(0.0, (r_outer - 2) ** 2 - (chord_y - c) ** 2))
    ctx.move_to(c - half, chord_y - 1.25)
    ctx.line_to(c + half, chord_y - 1.25)
    ctx.set_line_width(2.5)
    set_colour(ctx, ACCENT, 0.6)
    ctx.stroke()

    glyph = size * 0.105
    r_glyph = (r_outer + r_inner) / 2
    lowest_centre = chord_y - glyph * 0.38 - size * 0.005  # the glyph box ends just above the cut
    for shape in range(8):
        a = lfo_shape_angle(shape)
        # Tick towards the knob, at the pointer angle.
        ctx.move_to(c + math.sin(a) * (r_inner + 3), c - math.cos(a) * (r_inner + 3))
        ctx.line_to(c + math.sin(a) * (r_inner + size * 0.03), c - math.cos(a) * (r_inner + size * 0.03))
        ctx.set_line_width(size * 0.012)
        set_colour(ctx, ACCENT)
        ctx.stroke()

        if c - math.cos(a) * r_glyph > lowest_centre:
            # Slide along the ring, away from the opening, until the glyph clears the cut.
            a = math.copysign(math.acos((c - lowest_centre) / r_glyph), a)
        gx = c + math.sin(a) * r_glyph
        gy = c - math.cos(a) * r_glyph
        ctx.new_path()
        lfo_shape_path(ctx, shape, gx - glyph / 2, gy - glyph * 0.38, glyph, glyph * 0.76)
        ctx.set_line_width(size * 0.014)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        set_colour(ctx, CREAM)
        ctx.stroke()
    return surface


# ---------------------------------------------------------------------------------------------
# Levers: a nickel bezel, a chrome bat in three positions and a jewel lamp.

LEVER_PIVOT = (128.0, 128.0)


def lever_base(lit):
    size = 256
    surface, ctx = new_image(size, size)
    cx, cy = LEVER_PIVOT

    def plate(ctx, grow):
        rounded_rect(ctx, 70 - grow, 14 - grow, 116 + 2 * grow, 228 + 2 * grow, 22 + grow)

    soft_shadow(ctx, plate, (4, 7), 9, 0.5)
    plate(ctx, 0)
    ctx.set_source(linear(70, 0, 186, 0, [(0, (26, 26, 26), 1), (0.5, (40, 40, 39), 1), (1, (18, 18, 18), 1)]))
    ctx.fill()
    plate(ctx, 0)
    ctx.set_line_width(3)
    set_colour(ctx, ACCENT if lit else (70, 70, 68), 0.9 if lit else 1.0)
    ctx.stroke()

    # Engraved position marks at the top and bottom of the plate.
    for y in (32, 224):
        ctx.move_to(108, y)
        ctx.line_to(148, y)
        ctx.set_line_width(5)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        set_colour(ctx, CREAM if not lit else ACCENT, 0.85)
        ctx.stroke()
    circle(ctx, cx, 128, 3.5)
    set_colour(ctx, CREAM, 0.0)
    ctx.fill()

    # Knurled mounting nut and washer.
    circle(ctx, cx, cy, 50)
    ctx.set_source(radial(cx - 12, cy - 14, 4, 54, [(0, (236, 236, 232), 1), (0.55, (160, 160, 156), 1), (1, (84, 84, 82), 1)]))
    ctx.fill()
    circle(ctx, cx, cy, 50)
    ctx.set_line_width(2)
    set_colour(ctx, (0, 0, 0), 0.7)
    ctx.stroke()
    # Hexagonal nut.
    ctx.new_path()
    for i in range(6):
        a = TAU * i / 6 + math.pi / 6
        ctx.line_to(cx + math.cos(a) * 38, cy + math.sin(a) * 38)
    ctx.close_path()
    ctx.set_source(linear(cx - 38, cy - 38, cx + 38, cy + 38, [(0, (242, 242, 238), 1), (0.5, (176, 176, 172), 1), (1, (98, 98, 96), 1)]))
    ctx.fill_preserve()
    ctx.set_line_width(2)
    set_colour(ctx, (40, 40, 40), 0.8)
    ctx.stroke()
    for i in range(6):
        a = TAU * i / 6 + math.pi / 6
        ctx.move_to(cx, cy)
        ctx.line_to(cx + math.cos(a) * 38, cy + math.sin(a) * 38)
        ctx.set_line_width(1)
        set_colour(ctx, (255, 255, 255) if i < 3 else (0, 0, 0), 0.12)
        ctx.stroke()
    # Threaded bushing.
    circle(ctx, cx, cy, 22)
    ctx.set_source(radial(cx, cy, 4, 22, [(0, (40, 40, 40), 1), (0.7, (120, 120, 118), 1), (1, (60, 60, 58), 1)]))
    ctx.fill()
    for rr in (12, 15, 18):
        circle(ctx, cx, cy, rr)
        ctx.set_line_width(1)
        set_colour(ctx, (0, 0, 0), 0.4)
        ctx.stroke()
    circle(ctx, cx, cy, 9)
    set_colour(ctx, (6, 6, 6))
    ctx.fill()
    return surface


def chrome_across(x0, x1):
    return linear(x0, 0, x1, 0, [(0, (70, 70, 70), 1), (0.22, (250, 250, 248), 1), (0.4, (196, 196, 192), 1),
                                 (0.7, (110, 110, 108), 1), (1, (48, 48, 48), 1)])


def lever_bat(position):
    """position: 'up', 'middle' (towards the viewer) or 'down'."""
    size = 256
    surface, ctx = new_image(size, size)
    cx, cy = LEVER_PIVOT

    if position == "middle":
        # Seen end-on: the ball tip straight towards the viewer.
        def shape(ctx, grow):
            circle(ctx, cx, cy, 33 + grow)
        soft_shadow(ctx, shape, (5, 9), 10, 0.45)
        circle(ctx, cx, cy, 33)
        ctx.set_source(radial(cx, cy, 0, 33, [(0, (250, 250, 246), 1), (0.55, (184, 184, 180), 1), (1, (64, 64, 64), 1)],
                              fx=cx - 11, fy=cy - 13))
        ctx.fill()
        circle(ctx, cx, cy, 33)
        ctx.set_line_width(2)
        set_colour(ctx, (20, 20, 20), 0.8)
        ctx.stroke()
        ring(ctx, cx, cy, 22, 19)
        set_colour(ctx, (0, 0, 0), 0.12)
        ctx.fill()
        return surface

    up = position == "up"
    direction = -1 if up else 1
    length = 100.0
    base_half, neck_half, ball = 19.0, 12.0, 20.0
    tip = cy + direction * length

    def bat_outline(ctx, grow):
        ctx.new_path()
        ctx.move_to(cx - base_half - grow, cy)
        ctx.line_to(cx - neck_half - grow, tip - direction * ball * 0.6)
        ctx.line_to(cx + neck_half + grow, tip - direction * ball * 0.6)
        ctx.line_to(cx + base_half + grow, cy)
        ctx.close_path()
        circle(ctx, cx, tip, ball + grow)
        circle(ctx, cx, cy, base_half + grow)

    # The light comes from the upper left: a bat thrown down casts a longer shadow.
    soft_shadow(ctx, bat_outline, (7, 10 if up else 15), 12, 0.4)

    # Shaft, shaded across its width; a thrown-down bat shows its darker underside.
    ctx.new_path()
    ctx.move_to(cx - base_half, cy)
    ctx.line_to(cx - neck_half, tip - direction * ball * 0.6)
    ctx.line_to(cx + neck_half, tip - direction * ball * 0.6)
    ctx.line_to(cx + base_half, cy)
    ctx.close_path()
    ctx.set_source(chrome_across(cx - base_half, cx + base_half))
    ctx.fill_preserve()
    ctx.set_source(linear(0, cy, 0, tip, [(0, (0, 0, 0), 0.0 if up else 0.25), (1, (255, 255, 255), 0.12 if up else 0.0)]))
    ctx.fill()
    # Ball tip.
    circle(ctx, cx, tip, ball)
    ctx.set_source(radial(cx, tip, 0, ball, [(0, (252, 252, 250), 1), (0.55, (178, 178, 174), 1), (1, (58, 58, 58), 1)],
                          fx=cx - 6, fy=tip - 7))
    ctx.fill()
    circle(ctx, cx, tip, ball)
    ctx.set_line_width(1.5)
    set_colour(ctx, (20, 20, 20), 0.7)
    ctx.stroke()
    # Collar where the bat leaves the bushing.
    circle(ctx, cx, cy, base_half)
    ctx.set_source(radial(cx, cy, 0, base_half, [(0, (214, 214, 210), 1), (1, (66, 66, 66), 1)], fx=cx - 6, fy=cy - 6))
    ctx.fill()
    circle(ctx, cx, cy, base_half)
    ctx.set_line_width(1.5)
    set_colour(ctx, (20, 20, 20), 0.6)
    ctx.stroke()
    return surface


LAMP_CENTRE = (214.0, 44.0)


def lever_lamp(colour, on):
    size = 256
    surface, ctx = new_image(size, size)
    lx, ly = LAMP_CENTRE
    # Bezel.
    circle(ctx, lx + 3, ly + 5, 31)
    set_colour(ctx, (0, 0, 0), 0.35)
    ctx.fill()
    circle(ctx, lx, ly, 30)
    ctx.set_source(radial(lx, ly, 12, 30, [(0, (90, 90, 88), 1), (0.6, (200, 200, 196), 1), (1, (70, 70, 68), 1)], fx=lx - 6, fy=ly - 8))
    ctx.fill()
    # Jewel.
    if on:
        circle(ctx, lx, ly, 42)
        ctx.set_source(radial(lx, ly, 14, 42, [(0, colour, 0.6), (1, colour, 0.0)]))
        ctx.fill()
        circle(ctx, lx, ly, 20)
        ctx.set_source(radial(lx, ly, 0, 20, [(0, (255, 255, 240), 1), (0.45, colour, 1), (1, mix(colour, (0, 0, 0), 0.35), 1)]))
    else:
        circle(ctx, lx, ly, 20)
        ctx.set_source(radial(lx, ly, 0, 20, [(0, mix(colour, (0, 0, 0), 0.55), 1), (1, mix(colour, (0, 0, 0), 0.85), 1)]))
    ctx.fill()
    # Facets and glint.
    for i in range(6):
        a = TAU * i / 6
        ctx.move_to(lx, ly)
        ctx.line_to(lx + math.cos(a) * 20, ly + math.sin(a) * 20)
    ctx.set_line_width(1.2)
    set_colour(ctx, (255, 255, 255), 0.15)
    ctx.stroke()
    circle(ctx, lx - 6, ly - 7, 6)
    ctx.set_source(radial(lx - 6, ly - 7, 0, 6, [(0, (255, 255, 255), 0.9), (1, (255, 255, 255), 0)]))
    ctx.fill()
    return surface


# ---------------------------------------------------------------------------------------------
# Header buttons (save, settings, about) in three states.

def button_face(ctx, size, state):
    """state: 'normal', 'hover' (light up) or 'open' (light)."""
    m = size * 0.06
    s = size - 2 * m
    r = size * 0.16

    def shape(ctx, grow):
        rounded_rect(ctx, m - grow, m - grow, s + 2 * grow, s + 2 * grow, r + grow)

    soft_shadow(ctx, shape, (size * 0.015, size * 0.03), size * 0.04, 0.5)
    shape(ctx, 0)
    top = (46, 46, 45) if state != "open" else (24, 24, 24)
    bottom = (18, 18, 18) if state != "open" else (34, 34, 33)
    ctx.set_source(linear(0, m, 0, m + s, [(0, top, 1), (1, bottom, 1)]))
    ctx.fill()
    # Bevel.
    rounded_rect(ctx, m + 2, m + 2, s - 4, s - 4, r - 2)
    ctx.set_line_width(size * 0.02)
    ctx.set_source(linear(0, m, 0, m + s, [(0, (255, 255, 255), 0.25 if state != "open" else 0.05),
                                           (1, (0, 0, 0), 0.4)]))
    ctx.stroke()
    shape(ctx, 0)
    ctx.set_line_width(size * 0.025)
    if state == "open":
        set_colour(ctx, ACCENT)
    elif state == "hover":
        set_colour(ctx, CREAM, 0.85)
    else:
        set_colour(ctx, (8, 8, 8))
    ctx.stroke()
    return m, s


def icon_colour(state):
    return {"normal": ACCENT, "hover": CREAM, "open": ACCENT}[state]


def glow(ctx, draw_icon, colour, size):
    for i in range(6, 0, -1):
        ctx.save()
        draw_icon(ctx, size * 0.008 * i)
        set_colour(ctx, colour, 0.06)
        ctx.fill()
        ctx.restore()


def save_icon_path(ctx, size, grow=0.0):
    c = size / 2
    # Tray.
    w = size * 0.46
    ctx.new_path()
    ctx.move_to(c - w / 2 - grow, c + size * 0.04 - grow)
    ctx.line_to(c - w / 2 - grow, c + size * 0.24 + grow)
    ctx.line_to(c + w / 2 + grow, c + size * 0.24 + grow)
    ctx.line_to(c + w / 2 + grow, c + size * 0.04 - grow)
    ctx.line_to(c + w / 2 - size * 0.07 + grow, c + size * 0.04 - grow)
    ctx.line_to(c + w / 2 - size * 0.07 + grow, c + size * 0.17 - grow)
    ctx.line_to(c - w / 2 + size * 0.07 - grow, c + size * 0.17 - grow)
    ctx.line_to(c - w / 2 + size * 0.07 - grow, c + size * 0.04 - grow)
    ctx.close_path()
    # Arrow into the tray.
    aw = size * 0.09
    ctx.move_to(c - aw / 2 - grow, c - size * 0.27 - grow)
    ctx.line_to(c + aw / 2 + grow, c - size * 0.27 - grow)
    ctx.line_to(c + aw / 2 + grow, c - size * 0.04)
    ctx.line_to(c + size * 0.13 + grow, c - size * 0.04)
    ctx.line_to(c, c + size * 0.12 + grow)
    ctx.line_to(c - size * 0.13 - grow, c - size * 0.04)
    ctx.line_to(c - aw / 2 - grow, c - size * 0.04)
    ctx.close_path()


def settings_icon_path(ctx, size, grow=0.0):
    c = size / 2
    teeth = 8
    r_out = size * 0.25 + grow
    r_in = size * 0.19 + grow
    ctx.new_path()
    for i in range(teeth * 2):
        a0 = TAU * i / (teeth * 2) - TAU / (teeth * 8)
        a1 = a0 + TAU / (teeth * 2)
        r = r_out if i % 2 == 0 else r_in
        ctx.arc(c, c, r, a0, a1)
    ctx.close_path()
    ctx.new_sub_path()
    ctx.arc_negative(c, c, max(1.0, size * 0.085 - grow), TAU, 0)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)


def about_icon_path(ctx, size, grow=0.0):
    c = size / 2
    ctx.new_path()
    ring(ctx, c, c, size * 0.27 + grow, max(1.0, size * 0.215 - grow))
    # The letter i: dot and stem.
    circle(ctx, c, c - size * 0.115, size * 0.04 + grow)
    rounded_rect(ctx, c - size * 0.035 - grow, c - size * 0.045 - grow, size * 0.07 + 2 * grow, size * 0.2 + 2 * grow, size * 0.02)
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)


def header_button(icon_path, state):
    size = 160
    surface, ctx = new_image(size, size)
    button_face(ctx, size, state)
    colour = icon_colour(state)
    if state != "normal":
        glow(ctx, lambda cx, g: icon_path(cx, size, g), colour, size)
    ctx.save()
    ctx.translate(0, size * 0.01)
    icon_path(ctx, size)
    set_colour(ctx, (0, 0, 0), 0.6)
    ctx.fill()
    ctx.restore()
    icon_path(ctx, size)
    set_colour(ctx, colour)
    ctx.fill()
    return surface


# ---------------------------------------------------------------------------------------------
# Small parts

def screw(size):
    surface, ctx = new_image(size, size)
    c = size / 2.0
    r = size * 0.44
    circle(ctx, c + size * 0.03, c + size * 0.05, r)
    set_colour(ctx, (0, 0, 0), 0.35)
    ctx.fill()
    circle(ctx, c, c, r)
    ctx.set_source(radial(c, c, 0, r, [(0, (236, 236, 232), 1), (0.6, (176, 176, 172), 1), (1, (96, 96, 94), 1)],
                          fx=c - r * 0.35, fy=c - r * 0.4))
    ctx.fill()
    circle(ctx, c, c, r)
    ctx.set_line_width(size * 0.04)
    set_colour(ctx, (30, 30, 30), 0.9)
    ctx.stroke()
    # Slot at a settled angle.
    ctx.save()
    ctx.translate(c, c)
    ctx.rotate(math.radians(-35))
    rounded_rect(ctx, -r * 0.86, -size * 0.06, r * 1.72, size * 0.12, size * 0.03)
    set_colour(ctx, (26, 26, 26))
    ctx.fill()
    ctx.move_to(-r * 0.82, size * 0.06)
    ctx.line_to(r * 0.82, size * 0.06)
    ctx.set_line_width(size * 0.02)
    set_colour(ctx, (255, 255, 255), 0.45)
    ctx.stroke()
    ctx.restore()
    return surface


def arrow(direction):
    size = 96
    surface, ctx = new_image(size, size)
    c = size / 2.0
    sign = -1 if direction == "left" else 1
    ctx.move_to(c + sign * size * 0.34, c)
    ctx.line_to(c - sign * size * 0.22, c - size * 0.36)
    ctx.line_to(c - sign * size * 0.22, c + size * 0.36)
    ctx.close_path()
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(size * 0.08)
    set_colour(ctx, BLACK)
    ctx.fill_preserve()
    ctx.stroke()
    return surface


# Preset list icons: white silhouettes, since the list fills their alpha with its own colour.

def icon_arrow_path(ctx, size, direction):
    c = size / 2.0
    sign = -1 if direction == "left" else 1
    shaft = size * 0.13
    ctx.new_path()
    ctx.move_to(c + sign * size * 0.4, c)
    ctx.line_to(c + sign * size * 0.02, c - size * 0.34)
    ctx.line_to(c + sign * size * 0.02, c - shaft)
    ctx.line_to(c - sign * size * 0.4, c - shaft)
    ctx.line_to(c - sign * size * 0.4, c + shaft)
    ctx.line_to(c + sign * size * 0.02, c + shaft)
    ctx.line_to(c + sign * size * 0.02, c + size * 0.34)
    ctx.close_path()


def icon_folder_path(ctx, size):
    s = size
    ctx.new_path()
    ctx.move_to(s * 0.06, s * 0.2)
    ctx.line_to(s * 0.38, s * 0.2)
    ctx.line_to(s * 0.46, s * 0.3)
    ctx.line_to(s * 0.94, s * 0.3)
    ctx.line_to(s * 0.94, s * 0.84)
    ctx.line_to(s * 0.06, s * 0.84)
    ctx.close_path()


def icon_document_path(ctx, size):
    s = size
    fold = s * 0.22
    ctx.new_path()
    ctx.move_to(s * 0.18, s * 0.06)
    ctx.line_to(s * 0.82 - fold, s * 0.06)
    ctx.line_to(s * 0.82, s * 0.06 + fold)
    ctx.line_to(s * 0.82, s * 0.94)
    ctx.line_to(s * 0.18, s * 0.94)
    ctx.close_path()


def cut_out(ctx, draw):
    ctx.save()
    ctx.set_operator(cairo.OPERATOR_CLEAR)
    draw()
    ctx.restore()


def file_icon(kind, outlined=False):
    size = 96
    surface, ctx = new_image(size, size)
    white = (255, 255, 255)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)

    def body():
        if kind == "arrow":
            icon_arrow_path(ctx, size, "left")
        elif kind == "arrow_right":
            icon_arrow_path(ctx, size, "right")
        elif kind == "folder":
            icon_folder_path(ctx, size)
        else:
            icon_document_path(ctx, size)

    body()
    if outlined:
        ctx.set_line_width(size * 0.09)
        set_colour(ctx, white)
        ctx.stroke()
    else:
        set_colour(ctx, white)
        ctx.fill_preserve()
        ctx.set_line_width(size * 0.04)
        ctx.stroke()

    if kind == "arrow_right":
        # Shaded version for use in its own colours.
        icon_arrow_path(ctx, size, "right")
        ctx.set_source(linear(0, 0, 0, size, [(0, CREAM, 1), (1, mix(CREAM, BLACK, 0.35), 1)]))
        ctx.fill_preserve()
        ctx.set_line_width(size * 0.035)
        set_colour(ctx, BLACK, 0.8)
        ctx.stroke()
    elif kind == "folder":
        def tab_line():
            ctx.move_to(size * 0.1, size * 0.4)
            ctx.line_to(size * 0.9, size * 0.4)
            ctx.set_line_width(size * 0.05)
            ctx.stroke()
        if not outlined:
            cut_out(ctx, tab_line)
    elif kind in ("preset", "fpreset"):
        fold = size * 0.22

        def corner():
            ctx.move_to(size * 0.82 - fold, size * 0.06)
            ctx.line_to(size * 0.82 - fold, size * 0.06 + fold)
            ctx.line_to(size * 0.82, size * 0.06 + fold)
            ctx.set_line_width(size * 0.05)
            ctx.stroke()

        if kind == "preset":
            def wave():
                ctx.new_path()
                for i in range(41):
                    t = i / 40
                    x = size * (0.28 + 0.44 * t)
                    y = size * 0.6 - math.sin(TAU * t) * size * 0.13
                    ctx.line_to(x, y)
                ctx.set_line_width(size * 0.075)
                ctx.set_line_cap(cairo.LINE_CAP_ROUND)
                ctx.stroke()
            if outlined:
                set_colour(ctx, white)
                wave()
            else:
                cut_out(ctx, wave)
                cut_out(ctx, corner)
        else:
            def star():
                cx, cy = size * 0.5, size * 0.6
                ctx.new_path()
                for i in range(10):
                    a = -math.pi / 2 + TAU * i / 10
                    r = size * (0.22 if i % 2 == 0 else 0.09)
                    ctx.line_to(cx + math.cos(a) * r, cy + math.sin(a) * r)
                ctx.close_path()
                ctx.fill()
            cut_out(ctx, star)
            cut_out(ctx, corner)
    return surface


# ---------------------------------------------------------------------------------------------
# Marks and plates

def dovrin_mark_path(ctx, cx, cy, r):
    """The maker's mark: a D-shaped ring enclosing one cycle of a wave."""
    ctx.new_path()
    ring(ctx, cx, cy, r, r * 0.76)


def draw_dovrin_mark(ctx, cx, cy, r, colour, background):
    # Outer ring.
    ring(ctx, cx, cy, r, r * 0.8)
    set_colour(ctx, colour)
    ctx.fill()
    # Inner disc with a wave that leaves the ring on both sides.
    circle(ctx, cx, cy, r * 0.66)
    set_colour(ctx, colour)
    ctx.fill()
    ctx.new_path()
    for i in range(61):
        t = i / 60
        x = cx - r * 0.9 + r * 1.8 * t
        y = cy - math.sin(TAU * t) * r * 0.32
        ctx.line_to(x, y)
    ctx.set_line_width(r * 0.16)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    set_colour(ctx, background)
    ctx.stroke()
    # Vertical bar: the D's spine.
    ctx.move_to(cx - r * 0.3, cy - r * 0.52)
    ctx.line_to(cx - r * 0.3, cy + r * 0.52)
    ctx.set_line_width(r * 0.1)
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    set_colour(ctx, background)
    ctx.stroke()


def dovrin_logo():
    size = 96
    surface, ctx = new_image(size, size)
    draw_dovrin_mark(ctx, size / 2, size / 2, size * 0.46, BLACK, ACCENT)
    return surface


def dovrin_full_logo():
    w, h = 600, 168
    surface, ctx = new_image(w, h)
    r = 64
    draw_dovrin_mark(ctx, 12 + r, h / 2, r, BLACK, ACCENT)
    weight = 22
    spacing = 26
    x = 12 + 2 * r + 30
    height = fit_height("DOVRIN", w - 12 - x, spacing, weight, 96)
    y = (h - height) / 2 - 6
    draw_lettering(ctx, "DOVRIN", x, y, height, spacing, weight, [(0, rgb(BLACK))])
    # Underline rule to the letter's end.
    end = x + lettering_extent("DOVRIN", height, spacing, weight)
    ctx.rectangle(x, y + height + 10, end - x, 5)
    set_colour(ctx, BLACK)
    ctx.fill()
    return surface


def kestavon_wordmark(w, h, height, colour_layers, rule=True):
    surface, ctx = new_image(w, h)
    spacing = 40
    weight = 22
    height = fit_height("KESTAVON", w * 0.94, spacing, weight, height)
    extent = lettering_extent("KESTAVON", height, spacing, weight)
    x = (w - extent) / 2
    y = (h - height) / 2 - (h * 0.04 if rule else 0)
    draw_lettering(ctx, "KESTAVON", x, y, height, spacing, weight, colour_layers)
    if rule:
        ry = y + height + h * 0.07
        ctx.rectangle(x, ry, extent, h * 0.035)
        set_colour(ctx, BLACK)
        ctx.fill()
        ctx.rectangle(x, ry + h * 0.05, extent * 0.38, h * 0.02)
        set_colour(ctx, ACCENT)
        ctx.fill()
    return surface, ctx, x, y, extent


def kestavon_logo():
    w, h = 1066, 170
    layers = [(0, rgb(BLACK)), (-13, rgb(mix(BLACK, CREAM, 0.14)))]
    surface, _, _, _, _ = kestavon_wordmark(w, h, 124, layers)
    return surface


def plugin_logo():
    """KESTAVON on a black enamel nameplate."""
    w, h = 856, 112
    surface, ctx = new_image(w, h)
    rounded_rect(ctx, 4, 4, w - 8, h - 8, 14)
    ctx.set_source(linear(0, 0, 0, h, [(0, (40, 40, 39), 1), (1, (14, 14, 14), 1)]))
    ctx.fill()
    rounded_rect(ctx, 4, 4, w - 8, h - 8, 14)
    ctx.set_line_width(4)
    set_colour(ctx, (150, 150, 146))
    ctx.stroke()
    height = 64
    spacing = 30
    weight = 22
    extent = lettering_extent("KESTAVON", height, spacing, weight)
    draw_lettering(ctx, "KESTAVON", (w - extent) / 2, (h - height) / 2, height, spacing, weight,
                   [(0, linear(0, (h - height) / 2, 0, (h + height) / 2,
                               [(0, (255, 250, 236), 1), (0.5, ACCENT, 1), (1, mix(ACCENT, BLACK, 0.3), 1)]))])
    for x in (26, w - 26):
        screw_image = screw(24)
        ctx.set_source_surface(screw_image, x - 12, h / 2 - 12)
        ctx.paint()
    return surface


def metal_plate():
    w, h = 576, 232
    surface, ctx = new_image(w, h)
    rounded_rect(ctx, 2, 2, w - 4, h - 4, 10)
    ctx.set_source(linear(0, 0, w, h, [(0, (206, 206, 202), 1), (0.5, (168, 168, 164), 1), (1, (132, 132, 128), 1)]))
    ctx.fill()
    # Brushed grain: fine horizontal lines from a fixed pseudo-random sequence.
    ctx.save()
    rounded_rect(ctx, 2, 2, w - 4, h - 4, 10)
    ctx.clip()
    seed = 12345
    for y in range(2, h - 2):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        shade = (seed >> 8) % 100 / 100.0
        ctx.move_to(0, y + 0.5)
        ctx.line_to(w, y + 0.5)
        ctx.set_line_width(1)
        set_colour(ctx, (255, 255, 255) if shade > 0.5 else (0, 0, 0), 0.05 + 0.06 * abs(shade - 0.5))
        ctx.stroke()
    ctx.restore()
    rounded_rect(ctx, 2, 2, w - 4, h - 4, 10)
    ctx.set_line_width(3)
    set_colour(ctx, (80, 80, 78))
    ctx.stroke()
    for x, y in ((18, 18), (w - 18, 18), (18, h - 18), (w - 18, h - 18)):
        ctx.set_source_surface(screw(24), x - 12, y - 12)
        ctx.paint()
    return surface


def badge():
    """The About screen's emblem: an amber rosette seal with the K monogram and a waveform."""
    size = 256
    surface, ctx = new_image(size, size)
    c = size / 2.0
    # Scalloped rosette.
    points = 24
    ctx.new_path()
    for i in range(points * 2):
        a = TAU * i / (points * 2)
        r = size * (0.48 if i % 2 == 0 else 0.44)
        ctx.line_to(c + math.cos(a) * r, c + math.sin(a) * r)
    ctx.close_path()
    ctx.set_source(radial(c, c, 0, size * 0.48, [(0, (255, 236, 150), 1), (0.7, ACCENT, 1), (1, (196, 160, 60), 1)]))
    ctx.fill_preserve()
    ctx.set_line_width(3)
    set_colour(ctx, BLACK)
    ctx.stroke()
    # Black enamel centre with an amber ring.
    circle(ctx, c, c, size * 0.37)
    set_colour(ctx, BLACK)
    ctx.fill()
    circle(ctx, c, c, size * 0.33)
    ctx.set_line_width(3)
    set_colour(ctx, ACCENT)
    ctx.stroke()
    # Eight dots around, one per LFO shape.
    for i in range(8):
        a = TAU * i / 8
        circle(ctx, c + math.cos(a) * size * 0.35, c + math.sin(a) * size * 0.35, 3)
        set_colour(ctx, CREAM)
        ctx.fill()
    # Monogram K.
    height = 86
    weight = 24
    extent = lettering_extent("K", height, 0, weight)
    draw_lettering(ctx, "K", c - extent / 2, c - height / 2 - 14, height, 0, weight, [(0, rgb(CREAM))])
    # Waveform under the monogram.
    ctx.new_path()
    for i in range(81):
        t = i / 80
        x = c - size * 0.22 + size * 0.44 * t
        y = c + size * 0.2 - math.sin(TAU * 1.5 * t) * size * 0.04
        ctx.line_to(x, y)
    ctx.set_line_width(5)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    set_colour(ctx, ACCENT)
    ctx.stroke()
    return surface


def app_icon():
    size = 892
    surface, ctx = new_image(size, size)
    m = 36
    rounded_rect(ctx, m, m, size - 2 * m, size - 2 * m, 150)
    ctx.set_source(linear(0, m, 0, size - m, [(0, PANEL_A, 1), (1, PANEL_B, 1)]))
    ctx.fill()
    rounded_rect(ctx, m, m, size - 2 * m, size - 2 * m, 150)
    ctx.set_line_width(24)
    set_colour(ctx, BLACK)
    ctx.stroke()
    # A large knob in the middle, pointer at mid travel.
    knob = 520
    base = knob_base(knob, 0.0, False)
    top = knob_top(knob)
    x = (size - knob) / 2
    y = 130
    ctx.set_source_surface(base, x, y)
    ctx.paint()
    ctx.set_source_surface(top, x, y)
    ctx.paint()
    # Wordmark on the lower band.
    height = 92
    spacing = 26
    weight = 22
    extent = lettering_extent("KESTAVON", height, spacing, weight)
    draw_lettering(ctx, "KESTAVON", (size - extent) / 2, 690, height, spacing, weight, [(0, rgb(BLACK))])
    for sx, sy in ((110, 110), (size - 110, 110), (110, size - 110), (size - 110, size - 110)):
        ctx.set_source_surface(screw(48), sx - 24, sy - 24)
        ctx.paint()
    return surface


# ---------------------------------------------------------------------------------------------
# Catalogue of images: file name -> drawing function.

def images():
    knob_top_256 = lambda: knob_top(256)
    table = [
        ("dovrin_full_logo.png", dovrin_full_logo),
        ("dovrin_logo.png", dovrin_logo),
        ("dovrin_dot_01.png", lambda: screw(96)),
        ("dovrin_plugin_logo_01.png", plugin_logo),
        ("dovrin_knob_top_01.png", knob_top_256),
        ("dovrin_knob_base_01.png", lambda: knob_base(256, 0.0, False)),
        ("dovrin_knob_base_light_01.png", lambda: knob_base(256, 0.0, True)),
        ("dovrin_lever_on_01.png", lambda: lever_lamp(ACCENT, True)),
        ("dovrin_lever_on_green_01.png", lambda: lever_lamp(GREEN_LAMP, True)),
        ("dovrin_lever_off_01.png", lambda: lever_lamp(ACCENT, False)),
        ("dovrin_lever_up_01.png", lambda: lever_bat("up")),
        ("dovrin_lever_middle_01.png", lambda: lever_bat("middle")),
        ("dovrin_lever_down_01.png", lambda: lever_bat("down")),
        ("dovrin_lever_base_01.png", lambda: lever_base(False)),
        ("dovrin_lever_base_light_01.png", lambda: lever_base(True)),
        ("dovrin_save_01.png", lambda: header_button(save_icon_path, "normal")),
        ("dovrin_save_light_01.png", lambda: header_button(save_icon_path, "open")),
        ("dovrin_save_light_up_01.png", lambda: header_button(save_icon_path, "hover")),
        ("dovrin_settings_01.png", lambda: header_button(settings_icon_path, "normal")),
        ("dovrin_settings_light_01.png", lambda: header_button(settings_icon_path, "open")),
        ("dovrin_settings_light_up_01.png", lambda: header_button(settings_icon_path, "hover")),
        ("dovrin_about_01.png", lambda: header_button(about_icon_path, "normal")),
        ("dovrin_about_light_01.png", lambda: header_button(about_icon_path, "open")),
        ("dovrin_about_light_up_01.png", lambda: header_button(about_icon_path, "hover")),
        ("dovrin_lfo_knob_top_01.png", lambda: lfo_ring(348)),
        ("dovrin_lfo_knob_top_only.png", lambda: knob_top(240)),
    ]
    for shape in range(8):
        table.append(("dovrin_lfo_knob_base_%d.png" % shape,
                      lambda shape=shape: knob_base(240, lfo_shape_angle(shape), False)))
    for shape in range(8):
        table.append(("dovrin_lfo_knob_base_light_%d.png" % shape,
                      lambda shape=shape: knob_base(240, lfo_shape_angle(shape), True)))
    table += [
        ("dovrin_kestavon_01.png", kestavon_logo),
        ("dovrin_qu1nd4r_256.png", badge),
        ("dovrin_arrow_left.png", lambda: arrow("left")),
        ("dovrin_arrow_right.png", lambda: arrow("right")),
        ("dovrin_metal_plate_01.png", metal_plate),
        ("dovrin_kestavon_icon.png", app_icon),
        ("file_arrow_h.png", lambda: file_icon("arrow", outlined=True)),
        ("file_arrow.png", lambda: file_icon("arrow")),
        ("file_arrow_right.png", lambda: file_icon("arrow_right")),
        ("file_folder_h.png", lambda: file_icon("folder", outlined=True)),
        ("file_folder.png", lambda: file_icon("folder")),
        ("file_fpreset.png", lambda: file_icon("fpreset")),
        ("file_preset_h.png", lambda: file_icon("preset", outlined=True)),
        ("file_preset.png", lambda: file_icon("preset")),
    ]
    return table


# ---------------------------------------------------------------------------------------------
# Contact sheet: every image on the panel colours, with the composites the editor shows.

def contact_sheet(folder, path):
    """All images on panel colours, a few composites, and an editor excerpt at design size."""
    names = [name for name, _ in images()]
    cell = 200
    columns = 8
    composites = 4
    rows = (len(names) + composites + columns - 1) // columns
    mock_height = 380
    surface, ctx = new_image(columns * cell, rows * cell + mock_height)
    set_colour(ctx, BLACK)
    ctx.paint()

    def load(name):
        return cairo.ImageSurface.create_from_png(os.path.join(folder, name))

    def place(image, x, y, w, h, alpha_fill=None, angle=0.0):
        ctx.save()
        ctx.translate(x + w / 2, y + h / 2)
        ctx.rotate(angle)
        ctx.translate(-w / 2, -h / 2)
        ctx.scale(w / image.get_width(), h / image.get_height())
        if alpha_fill is None:
            ctx.set_source_surface(image, 0, 0)
            ctx.paint()
        else:
            set_colour(ctx, alpha_fill)
            ctx.mask_surface(image, 0, 0)
        ctx.restore()

    def key(x, y, w, h):
        """A grey key base under a light key top, as the editor paints its text keys."""
        ctx.rectangle(x, y + 2, w, h + 4)
        set_colour(ctx, (155, 155, 155))
        ctx.fill()
        ctx.rectangle(x + 2, y, w - 4, h - 2)
        set_colour(ctx, PLATE)
        ctx.fill()

    backgrounds = [PANEL_A, PANEL_C, PANEL_B, PANEL_D]
    for i, name in enumerate(names):
        x = (i % columns) * cell
        y = (i // columns) * cell
        ctx.rectangle(x + 4, y + 4, cell - 8, cell - 8)
        set_colour(ctx, backgrounds[(i // columns) % len(backgrounds)])
        ctx.fill()
        image = load(name)
        iw, ih = image.get_width(), image.get_height()
        scale = min((cell - 24) / iw, (cell - 24) / ih)
        fill = (0, 64, 0) if name.startswith("file_") and name != "file_arrow_right.png" else None
        place(image, x + (cell - iw * scale) / 2, y + (cell - ih * scale) / 2, iw * scale, ih * scale, fill)

    index = len(names)

    def next_cell():
        nonlocal index
        x = (index % columns) * cell
        y = (index // columns) * cell
        index += 1
        ctx.rectangle(x + 4, y + 4, cell - 8, cell - 8)
        set_colour(ctx, PANEL_A)
        ctx.fill()
        return x, y

    # Knob at minimum, middle and maximum of its travel, and hovered.
    x, y = next_cell()
    base = load("dovrin_knob_base_01.png")
    top = load("dovrin_knob_top_01.png")
    for j, angle in enumerate((1.2 * math.pi, 2.0 * math.pi, 2.8 * math.pi)):
        place(base, x + 12 + j * 60, y + 32, 56, 56, angle=angle)
        place(top, x + 12 + j * 60, y + 32, 56, 56)
    place(load("dovrin_knob_base_light_01.png"), x + 70, y + 110, 64, 64, angle=1.6 * math.pi)
    place(top, x + 70, y + 110, 64, 64)

    # LFO shape knob in its ring, enlarged.
    x, y = next_cell()
    place(load("dovrin_lfo_knob_top_01.png"), x + 12, y + 12, 176, 176)
    s = 176 * 60 / 89
    place(load("dovrin_lfo_knob_base_6.png"), x + 100 - s / 2, y + 100 - s / 2, s, s)
    place(load("dovrin_lfo_knob_top_only.png"), x + 100 - s / 2, y + 100 - s / 2, s, s)

    # Levers: off, on with lamp, middle.
    x, y = next_cell()
    for j, (bat, lamp) in enumerate((("dovrin_lever_down_01.png", "dovrin_lever_off_01.png"),
                                     ("dovrin_lever_up_01.png", "dovrin_lever_on_01.png"),
                                     ("dovrin_lever_middle_01.png", None))):
        lx = x + 8 + j * 62
        place(load("dovrin_lever_base_01.png"), lx, y + 60, 60, 60)
        place(load(bat), lx, y + 60, 60, 60)
        if lamp:
            place(load(lamp), lx, y + 60, 60, 60)

    # Selector key with arrows, header buttons, list icons.
    x, y = next_cell()
    key(x + 10, y + 78, 180, 36)
    place(load("dovrin_arrow_left.png"), x + 16, y + 86, 18, 18)
    place(load("dovrin_arrow_right.png"), x + 166, y + 86, 18, 18)
    for j, name in enumerate(("dovrin_save_01.png", "dovrin_settings_light_up_01.png", "dovrin_about_light_01.png")):
        place(load(name), x + 30 + j * 50, y + 20, 42, 42)
    for j, name in enumerate(("file_arrow.png", "file_folder.png", "file_preset.png", "file_fpreset.png")):
        place(load(name), x + 20 + j * 44, y + 140, 30, 30, (0, 255, 0))

    # Editor excerpt at the full window size (design pixels 1:1): header, two panels.
    ox, oy = 20, rows * cell + 10
    ctx.rectangle(ox, oy, 1100, mock_height - 20)
    set_colour(ctx, BLACK)
    ctx.fill()
    screw_image = load("dovrin_dot_01.png")
    ctx.rectangle(ox + 10, oy + 4, 1036, 90)
    set_colour(ctx, PANEL_C)
    ctx.fill()
    for sx in (14, 1030, 434, 866):
        for sy in (12, 78):
            place(screw_image, ox + sx, oy + sy, 12, 12)
    place(load("dovrin_kestavon_01.png"), ox + 42, oy + 22, 376.235, 60)
    key(ox + 461, oy + 33, 390, 36)
    for j, name in enumerate(("dovrin_save_01.png", "dovrin_settings_light_up_01.png", "dovrin_about_01.png")):
        place(load(name), ox + 886 + 48 * j, oy + 32, 42, 42)

    def panel(px, pw, colour):
        ctx.rectangle(ox + px, oy + 98, pw, 260)
        set_colour(ctx, colour)
        ctx.fill()
        ctx.rectangle(ox + px + (pw - 103.2) / 2, oy + 106, 103, 21)
        set_colour(ctx, PLATE)
        ctx.fill_preserve()
        ctx.set_line_width(3)
        set_colour(ctx, BLACK)
        ctx.stroke()
        for sx, sy in ((px + 4, 102), (px + pw - 16, 102), (px + 4, 342), (px + pw - 16, 342)):
            place(screw_image, ox + sx, oy + sy, 12, 12)

    def knob(kx, ky, angle, lit=False):
        place(load("dovrin_knob_base_light_01.png" if lit else "dovrin_knob_base_01.png"), ox + kx, oy + ky + 24, 64, 64, angle=angle)
        place(top, ox + kx, oy + ky + 24, 64, 64)

    def lever(kx, ky, bat, lamp=None, lit=False):
        place(load("dovrin_lever_base_light_01.png" if lit else "dovrin_lever_base_01.png"), ox + kx, oy + ky + 24, 64, 64)
        place(load(bat), ox + kx, oy + ky + 24, 64, 64)
        if lamp:
            place(load(lamp), ox + kx, oy + ky + 24, 64, 64)

    panel(10, 172, PANEL_A)
    place(load("dovrin_lfo_knob_top_01.png"), ox + 12, oy + 139, 89, 89)
    place(load("dovrin_lfo_knob_base_2.png"), ox + 26, oy + 154, 60, 60)
    place(load("dovrin_lfo_knob_top_only.png"), ox + 26, oy + 154, 60, 60)
    knob(104, 128, 1.5 * math.pi)
    knob(24, 240, 2.3 * math.pi)
    knob(104, 240, 2.0 * math.pi, lit=True)

    panel(186, 252, PANEL_B)
    for j, angle in enumerate((1.3 * math.pi, 2.0 * math.pi, 2.6 * math.pi)):
        knob(200 + 80 * j, 128, angle)
    knob(200, 240, 2.0 * math.pi)
    knob(280, 240, 2.45 * math.pi)
    lever(360, 240, "dovrin_lever_up_01.png", "dovrin_lever_on_01.png")

    panel(874 - 256 - 176 + 176, 172, PANEL_A)
    lever(632, 128, "dovrin_lever_middle_01.png")
    lever(712, 128, "dovrin_lever_down_01.png", "dovrin_lever_off_01.png", lit=True)
    knob(632, 240, 1.8 * math.pi)
    lever(712, 240, "dovrin_lever_up_01.png")

    ctx.rectangle(ox + 794, oy + 98, 252, 260)
    set_colour(ctx, PANEL_D)
    ctx.fill()
    place(load("dovrin_full_logo.png"), ox + 806, oy + 140, 228, 63.84)
    place(load("dovrin_qu1nd4r_256.png"), ox + 870, oy + 230, 81, 81)

    surface.write_to_png(path)


def main(argv):
    args = list(argv[1:])
    sheet = None
    if "--contact-sheet" in args:
        i = args.index("--contact-sheet")
        sheet = args[i + 1]
        del args[i:i + 2]
    if len(args) != 1:
        sys.stderr.write("usage: draw_artwork.py <output-folder> [--contact-sheet sheet.png]\n")
        return 2
    folder = args[0]
    os.makedirs(folder, exist_ok=True)
    for name, draw in images():
        draw().write_to_png(os.path.join(folder, name))
    if sheet:
        contact_sheet(folder, sheet)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
