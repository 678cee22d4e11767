#!/usr/bin/env python3
"""Draws the pictures of the sign-in window, the main window's tab bar and the close
confirmation as PNG files (flat shapes, 4x4 supersampled)."""
import math
import os

from draw_images import HERE, render, segment_distance, write_png

BLUE = (0x47, 0x62, 0x94)
LIGHT = (0x5B, 0x77, 0xA9)
DARK = (0x11, 0x35, 0x76)
GREY = (0xB7, 0xBD, 0xC7)
RED = (0xE6, 0x43, 0x40)
WHITE = (255, 255, 255)


def render_rect(width, height, coverage):
    """render() for a width x height picture."""
    pixels = []
    for y in range(height):
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    r, g, b, a = coverage(x + sx, y + sy)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / 4
            if alpha > 0:
                pixels += [round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(alpha * 255)]
            else:
                pixels += [0, 0, 0, 0]
    return pixels


def save(name, width, height, coverage):
    write_png(os.path.join(HERE, name), width, height, render_rect(width, height, coverage))


def in_round_rect(x, y, x0, y0, x1, y1, radius):
    cx = min(max(x, x0 + radius), x1 - radius)
    cy = min(max(y, y0 + radius), y1 - radius)
    return math.hypot(x - cx, y - cy) <= radius


def strokes(segments, width):
    return lambda x, y: any(segment_distance(x, y, *s) < width / 2 for s in segments)


def layered(*layers):
    """layers: (test(x, y) -> bool, (r, g, b), alpha); the last matching layer wins."""
    def paint(x, y):
        for test, colour, alpha in reversed(layers):
            if test(x, y):
                return colour + (alpha,)
        return (0, 0, 0, 0)
    return paint


def glyph(kind, cx, cy, s):
    """The shape of a tab-bar or field glyph of size s centred on (cx, cy)."""
    def at(u, v):
        return cx + u * s, cy + v * s
    if kind == "chat":
        body = lambda x, y: in_round_rect(x, y, *at(-0.5, -0.4), *at(0.5, 0.3), 0.18 * s)
        tail = strokes([(*at(-0.25, 0.25), *at(-0.35, 0.5))], 0.14 * s)
        dots = lambda x, y: any(math.hypot(x - at(u, -0.05)[0], y - at(u, -0.05)[1]) < 0.07 * s for u in (-0.22, 0, 0.22))
        return lambda x, y: (body(x, y) or tail(x, y)) and not dots(x, y)
    if kind == "group":
        heads = lambda x, y: math.hypot(x - at(-0.18, -0.2)[0], y - at(-0.18, -0.2)[1]) < 0.17 * s or \
            math.hypot(x - at(0.25, -0.12)[0], y - at(0.25, -0.12)[1]) < 0.13 * s
        bodies = lambda x, y: (math.hypot(x - at(-0.18, 0.45)[0], y - at(-0.18, 0.45)[1]) < 0.32 * s
                               or math.hypot(x - at(0.27, 0.45)[0], y - at(0.27, 0.45)[1]) < 0.24 * s) and y < at(0, 0.42)[1]
        return lambda x, y: heads(x, y) or bodies(x, y)
    if kind == "document":
        page = lambda x, y: in_round_rect(x, y, *at(-0.35, -0.45), *at(0.35, 0.45), 0.06 * s)
        lines = strokes([(*at(-0.2, -0.15), *at(0.2, -0.15)), (*at(-0.2, 0.05), *at(0.2, 0.05)),
                         (*at(-0.2, 0.25), *at(0.1, 0.25))], 0.08 * s)
        return lambda x, y: page(x, y) and not lines(x, y)
    if kind == "work":
        cells = [(-0.42, -0.42), (0.05, -0.42), (-0.42, 0.05), (0.05, 0.05)]
        return lambda x, y: any(in_round_rect(x, y, *at(u, v), *at(u + 0.37, v + 0.37), 0.06 * s) for u, v in cells)
    if kind == "plus":
        ring = lambda x, y: abs(math.hypot(x - cx, y - cy) - 0.4 * s) < 0.05 * s
        cross = strokes([(*at(-0.2, 0), *at(0.2, 0)), (*at(0, -0.2), *at(0, 0.2))], 0.09 * s)
        return lambda x, y: ring(x, y) or cross(x, y)
    if kind == "setting":
        def gear(x, y):
            r = math.hypot(x - cx, y - cy)
            angle = math.atan2(y - cy, x - cx)
            outer = 0.42 * s if math.cos(angle * 8) > 0.2 else 0.33 * s
            return 0.14 * s < r < outer
        return gear
    if kind == "user":
        head = lambda x, y: math.hypot(x - at(0, -0.2)[0], y - at(0, -0.2)[1]) < 0.2 * s
        body = lambda x, y: math.hypot(x - at(0, 0.5)[0], y - at(0, 0.5)[1]) < 0.42 * s and y < at(0, 0.42)[1]
        return lambda x, y: head(x, y) or body(x, y)
    if kind == "lock":
        shackle = lambda x, y: abs(math.hypot(x - at(0, -0.12)[0], y - at(0, -0.12)[1]) - 0.2 * s) < 0.05 * s \
            and y < at(0, -0.05)[1]
        body = lambda x, y: in_round_rect(x, y, *at(-0.3, -0.05), *at(0.3, 0.4), 0.06 * s)
        return lambda x, y: shackle(x, y) or body(x, y)
    raise ValueError(kind)


def vokara_mark(cx, cy, s):
    return strokes([(cx - 0.22 * s, cy - 0.18 * s, cx, cy + 0.22 * s), (cx, cy + 0.22 * s, cx + 0.22 * s, cy - 0.18 * s)],
                   0.11 * s)


def everywhere(x, y):
    return True


# Sign-in window.
def login_bg(x, y):
    if y < 150:
        t = y / 150
        return tuple(round(a + (b - a) * t) for a, b in zip(BLUE, LIGHT)) + (1,)
    return WHITE + (1,)


save("login-bg.png", 358, 498, login_bg)
save("login-logo.png", 75, 75, layered((lambda x, y: in_round_rect(x, y, 1, 1, 74, 74, 16), WHITE, 1),
                                       (lambda x, y: in_round_rect(x, y, 4, 4, 71, 71, 14), BLUE, 1),
                                       (vokara_mark(37.5, 37.5, 60), WHITE, 1)))
for name, colour in (("login-usersname.png", GREY), ("login-usersnamewrong.png", RED)):
    save(name, 50, 50, layered((glyph("user", 25, 25, 22), colour, 1)))
for name, colour in (("login-password.png", GREY), ("login-password-wrong.png", RED)):
    save(name, 50, 50, layered((glyph("lock", 25, 25, 24), colour, 1)))
save("login-input-bg.png", 40, 50, layered((everywhere, WHITE, 1), (lambda x, y: y > 48.5, (0xDF, 0xE3, 0xE8), 1)))
for name in ("login_error_up.png", "login_error_bg.png"):
    save(name, 40, 40, layered((lambda x, y: in_round_rect(x, y, 0.5, 0.5, 39.5, 39.5, 6), (0xF5, 0xA3, 0xA0), 1),
                               (lambda x, y: in_round_rect(x, y, 1.5, 1.5, 38.5, 38.5, 5), (0xFF, 0xF1, 0xF0), 1)))
close_cross = strokes([(1.5, 1.5, 10.5, 10.5), (1.5, 10.5, 10.5, 1.5)], 1.6)
for name, colour in (("login-close-normal.png", WHITE), ("login-close-hover.png", (0xFF, 0xD6, 0xD5)),
                     ("login-close-checked.png", (0xDD, 0xE3, 0xEE))):
    save(name, 12, 12, layered((close_cross, colour, 1)))
setting_bars = strokes([(1, 1.5, 15, 1.5), (1, 5, 15, 5), (1, 8.5, 15, 8.5)], 1.5)
for name, colour in (("login-setting-normal.png", WHITE), ("login-setting-hover.png", (0xDD, 0xE3, 0xEE)),
                     ("login-setting-pressed.png", (0xC0, 0xCA, 0xDB))):
    save(name, 16, 10, layered((setting_bars, colour, 1)))
save("logo_qrcode.png", 230, 230, layered(
    (everywhere, (0xF2, 0xF4, 0xF7), 1),
    *[(lambda x, y, u=u, v=v: in_round_rect(x, y, u, v, u + 50, v + 50, 4)
       and not in_round_rect(x, y, u + 8, v + 8, u + 42, v + 42, 2), GREY, 1) for u, v in ((15, 15), (165, 15), (15, 165))],
    *[(lambda x, y, u=u, v=v: in_round_rect(x, y, u + 15, v + 15, u + 35, v + 35, 2), GREY, 1)
      for u, v in ((15, 15), (165, 15), (15, 165))]))
save("logo_qrcode_center.png", 34, 34, layered((lambda x, y: in_round_rect(x, y, 0.5, 0.5, 33.5, 33.5, 6), WHITE, 1),
                                               (lambda x, y: in_round_rect(x, y, 3, 3, 31, 31, 5), BLUE, 1),
                                               (vokara_mark(17, 17, 26), WHITE, 1)))

# Main window tab bar: white glyphs on the bar's blue, checked on a darker band.
for kind, stem in (("chat", "icon-chat"), ("group", "icon-group"), ("document", "icon-document"),
                   ("work", "icon-work"), ("plus", "icon-buildnewgroup"), ("setting", "icon-setting")):
    shape = glyph(kind, 35, 25, 26)
    save(stem + "-normal.png", 70, 50, layered((shape, (0xC8, 0xD0, 0xDF), 1)))
    save(stem + "-hover.png", 70, 50, layered((shape, WHITE, 1)))
    save(stem + "-checked.png", 70, 50, layered((everywhere, DARK, 1), (shape, WHITE, 1)))
save("mycard_icon_head.png", 96, 96, layered((lambda x, y: math.hypot(x - 48, y - 48) < 48, (0xDD, 0xE3, 0xEA), 1),
                                             (glyph("user", 48, 52, 56), WHITE, 1)))
# Drawn at three times its 38 px place, which the style sheet's image shrinks it into at every
# scale (stretched from 38 px it blurs at scale 2).
info = layered(
    (lambda x, y: math.hypot(x - 19, y - 19) < 18.5, BLUE, 1),
    (strokes([(19, 16, 19, 28)], 3.4), WHITE, 1),
    (lambda x, y: math.hypot(x - 19, y - 10.5) < 2.1, WHITE, 1))
save("logo_confirm_update.png", 114, 114, lambda x, y: info(x / 3, y / 3))
