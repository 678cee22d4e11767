#!/usr/bin/env python3
"""Draws the contacts library's small pictures (icons, arrows, check marks) as PNG files
and writes contacts.qrc listing them."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pngfile import write_png  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CLEAR = (0, 0, 0, 0)


def png(name, width, height, colour_at):
    write_png(os.path.join(HERE, "images", name), width, height, colour_at, offset=0)


GREY = (0x9D, 0xA6, 0xA8, 255)
BLUE = (0x3D, 0x8B, 0xE8, 255)
DARK = (0x66, 0x66, 0x66, 255)
WHITE = (255, 255, 255, 255)


def magnifier(x, y):
    if abs(math.hypot(x + .5 - 6.5, y + .5 - 6.5) - 4.5) < 1.1:
        return GREY
    return GREY if 10 <= x < 15 and abs(x - y) <= 1 else CLEAR


def checked_box(x, y):
    if x in (0, 15) or y in (0, 15):
        return BLUE
    if (3 <= x <= 6 and abs(y - (x + 5)) <= 1) or (6 <= x <= 12 and abs(y - (17 - x)) <= 1):
        return WHITE
    return BLUE


def head(side):
    def colour(x, y):
        if math.hypot(x + .5 - side / 2, y + .5 - side * 0.38) < side * 0.2:
            return WHITE
        if math.hypot(x + .5 - side / 2, y + .5 - side * 1.05) < side * 0.42:
            return WHITE
        return (0xC8, 0xD2, 0xDC, 255)
    return colour


def org_icon(fg):
    def colour(x, y):
        if 9 <= x <= 14 and 1 <= y <= 6:
            return fg
        if x in (11, 12) and 6 <= y <= 10:
            return fg
        if y == 10 and 3 <= x <= 20:
            return fg
        if x in (3, 4, 19, 20) and 10 <= y <= 13:
            return fg
        return fg if (1 <= x <= 6 or 17 <= x <= 22) and 13 <= y <= 18 else CLEAR
    return colour


def frame(x, y):
    return BLUE if x < 2 or y < 2 or x > 49 or y > 49 else CLEAR


def chevron(width, height, left, fg):
    mid = (height - 1) / 2

    def colour(x, y):
        reach = (width - 1) * abs(y - mid) / mid
        cx = reach if left else (width - 1) - reach
        return fg if abs(x - cx) < 1.2 else CLEAR
    return colour


def cross(fg):
    return lambda x, y: fg if abs(x - y) < 1 or abs(x + y - 9) < 1 else CLEAR


def popup_ground(x, y):
    # The switcher's ground: white with a grey rim, the margins of the border image.
    if x < 9 or x >= 39 or y >= 36:
        edge = min(x, 47 - x, 47 - y)
        return (0xC7, 0xCB, 0xD2, 40 + 20 * edge) if edge < 9 else WHITE
    return WHITE


png("icon-search.png", 16, 16, magnifier)
png("checkbox_checked_normal.png", 16, 16, checked_box)
png("mycard_icon_46_head.png", 46, 46, head(46))
png("icon_org_struct_normal.png", 24, 20, org_icon((0x75, 0x8A, 0xA4, 255)))
png("icon_org_struct_hover.png", 24, 20, org_icon(WHITE))
png("border_image.png", 52, 52, frame)
png("btn_return_nor.png", 9, 16, chevron(9, 16, True, DARK))
png("btn_return_pre.png", 9, 16, chevron(9, 16, True, BLUE))
png("department_btn_close_nor.png", 10, 10, cross((0x99, 0x99, 0x99, 255)))
png("department_btn_close_pre.png", 10, 10, cross(BLUE))
png("btn_arrow_left_nor.png", 8, 14, chevron(8, 14, True, DARK))
png("btn_arrow_left_pre.png", 8, 14, chevron(8, 14, True, BLUE))
png("btn_arrow_right_nor.png", 8, 14, chevron(8, 14, False, DARK))
png("btn_arrow_right_pre.png", 8, 14, chevron(8, 14, False, BLUE))


def centred(width, inner, draw):
    # A narrower picture in the middle of a wider one.
    left = (width - inner) // 2
    return lambda x, y: draw(x - left, y) if left <= x < left + inner else CLEAR


# The breadcrumb's separator points on to the next, deeper department.
CRUMB = (0x58, 0x73, 0xB3, 255)
png("ic_arrow.png", 12, 8, centred(12, 5, chevron(5, 8, False, CRUMB)))
png("ic_arrow@2x.png", 24, 16, centred(24, 10, chevron(10, 16, False, CRUMB)))
png("switch_bg.png", 48, 48, popup_ground)


def disc(side, fg, mark):
    def colour(x, y):
        d = math.hypot(x + .5 - side / 2, y + .5 - side / 2)
        if d > side / 2:
            return CLEAR
        return WHITE if mark(x / side, y / side) else fg
    return colour


def plus(u, v):
    return (abs(u - .5) < .06 and .3 < v < .7) or (abs(v - .5) < .06 and .3 < u < .7)


def person(u, v):
    return math.hypot(u - .5, v - .4) < .14 or (math.hypot(u - .5, v - .95) < .3 and v < .8)


def bubble(u, v):
    return .28 < u < .72 and .3 < v < .6 or (.35 < u < .45 and .6 <= v < .7)


def horn(u, v):
    return .3 < u < .45 and .4 < v < .6 or (.45 <= u < .7 and abs(v - .5) < (u - .45) * 1.2 + .1)


def placeholder(width, height, fg):
    def colour(x, y):
        u, v = x / width, y / height
        if .3 < u < .7 and .25 < v < .75 and (abs(u - .3) < .02 or abs(u - .7) < .02 or abs(v - .25) < .02
                                               or abs(v - .75) < .02 or abs(v - .45) < .015):
            return fg
        return CLEAR
    return colour


def tab_ground(x, y):
    return (0x75, 0x8A, 0xA4, 255)


png("newcontact.png", 40, 40, disc(40, (0xF5, 0x9A, 0x23, 255), plus))
png("icon_org_manager_40.png", 40, 40, disc(40, (0x3D, 0x8B, 0xE8, 255), person))
png("head_dyh.png", 40, 40, disc(40, (0x2E, 0xB8, 0x72, 255), bubble))
png("btn_return_manage_nor.png", 9, 16, chevron(9, 16, True, (0x99, 0x99, 0x99, 255)))
png("btn_return_manage_pre.png", 9, 16, chevron(9, 16, True, WHITE))
png("non_department.png", 126, 124, placeholder(126, 124, (0xB8, 0xBE, 0xCC, 255)))
png("org_card_no_authorization.png", 324, 222, placeholder(324, 222, (0xB8, 0xBE, 0xCC, 255)))
png("org_tab_unselected_left.png", 8, 8, tab_ground)
png("org_tab_unselected_right.png", 8, 8, tab_ground)

names = sorted(os.listdir(os.path.join(HERE, "images")))
with open(os.path.join(HERE, "contacts.qrc"), "w") as qrc:
    qrc.write("<RCC>\n  <qresource prefix=\"/\">\n")
    qrc.writelines("    <file>images/%s</file>\n" % name for name in names)
    qrc.write("  </qresource>\n</RCC>\n")
