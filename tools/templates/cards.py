"""Greeting cards: six categories of six cards, each with its mask.

A card is paper with a light pattern, an optional gold border with corner
ornaments, a photo window with a mount and an inner shadow, clip art that
overlaps the window's edge, and lettering.  The mask is white where the
card is opaque; the window is black with grey inner-shadow levels.
"""
from __future__ import annotations

import pathlib

import numpy as np

import common as c

LAND = (1800, 1200)
PORT = (1200, 1800)

# Window boxes as fractions of the card (x0, y0, x1, y1).  Each covers the
# card's centre and lies within the area the photo covers when it is placed
# at 90 % of the card.
LAYOUTS = {
    "top":      dict(size=LAND, win=(0.255, 0.075, 0.745, 0.715), title=(0.5, 0.835, 0.74, 0.15)),
    "left":     dict(size=LAND, win=(0.075, 0.10, 0.585, 0.90), title=(0.79, 0.50, 0.36, 0.20)),
    "right":    dict(size=LAND, win=(0.415, 0.10, 0.925, 0.90), title=(0.21, 0.50, 0.36, 0.20)),
    "portrait": dict(size=PORT, win=(0.10, 0.065, 0.90, 0.665), title=(0.5, 0.79, 0.84, 0.11)),
    "wide":     dict(size=LAND, win=(0.15, 0.11, 0.85, 0.89), title=None),
    "wide-titled": dict(size=LAND, win=(0.16, 0.075, 0.84, 0.815), title=(0.5, 0.915, 0.46, 0.10)),
}


# ------------------------------------------------------------------ patterns

def pattern(kind: str, w: int, h: int, seed: int) -> np.ndarray:
    """Coverage of a light background pattern."""
    x, y = c.grid(w, h)
    if kind == "dots":
        p = 46
        off = (np.floor(y / p) % 2) * p / 2      # every other row shifted half a step
        gx, gy = ((x + off) % p) - p / 2, (y % p) - p / 2
        return c.smoothstep(6.5, 5.0, np.sqrt(gx * gx + gy * gy))
    if kind == "stripes":
        t = x % 60
        return c.smoothstep(0, 1.5, t) * c.smoothstep(22, 20.5, t)
    if kind == "diag":
        t = (x + y) % 70
        return c.smoothstep(0, 1.5, t) * c.smoothstep(12, 10.5, t)
    if kind == "rays":
        ang = np.arctan2(y - h * 0.42, x - w / 2)
        return c.smoothstep(0.2, 0.5, np.sin(ang * 24)) * 1.0
    if kind in ("hearts", "snow", "stars"):
        r = c.rng(seed)
        n = int(w * h / 26000)
        pts = r.random((n, 3))

        def draw(d, s):
            for px, py, pr in pts:
                cx, cy, sz = px * w, py * h, 10 + pr * 18
                if kind == "hearts":
                    d.polygon(c.scaled(c.heart_polygon(cx, cy, sz * 1.6, 60), s), fill=255)
                elif kind == "stars":
                    d.polygon(c.scaled(c.star_polygon(cx, cy, sz * 0.9, sz * 0.38), s), fill=255)
                else:
                    for k in range(3):
                        a = k * np.pi / 3 + pr
                        dx, dy = np.cos(a) * sz, np.sin(a) * sz
                        d.line(((cx - dx) * s, (cy - dy) * s, (cx + dx) * s, (cy + dy) * s),
                               fill=255, width=int(3 * s))
        return c.coverage(w, h, draw, ss=2)
    return np.zeros((h, w), np.float32)


# ------------------------------------------------------------------ window

def window_sd(kind: str, w: int, h: int, box):
    """Signed distance (pixels, negative inside) of the photo window."""
    x0, y0, x1, y1 = box[0] * w, box[1] * h, box[2] * w, box[3] * h
    if kind == "oval":
        return c.sd_ellipse(w, h, (x0, y0, x1, y1))
    if kind == "circle":
        r = min(x1 - x0, y1 - y0) / 2
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        return c.sd_ellipse(w, h, (cx - r, cy - r, cx + r, cy + r))
    if kind == "arch":
        rx = (x1 - x0) / 2
        rect = c.sd_rrect(w, h, (x0, y0 + rx * 0.8, x1, y1), 18)
        top = c.sd_ellipse(w, h, (x0, y0, x1, y0 + rx * 1.6))
        return np.minimum(rect, top)
    if kind == "heart":
        pts = np.array(c.heart_polygon(0, 0, 1.0, 240))
        lo, hi = pts.min(0), pts.max(0)
        s = min((x1 - x0) / (hi[0] - lo[0]), (y1 - y0) / (hi[1] - lo[1]))
        ox = (x0 + x1) / 2 - (lo[0] + hi[0]) / 2 * s
        oy = (y0 + y1) / 2 - (lo[1] + hi[1]) / 2 * s
        return c.sd_polygon(w, h, pts * s + (ox, oy))
    radius = min(x1 - x0, y1 - y0) * 0.06
    return c.sd_rrect(w, h, (x0, y0, x1, y1), radius)


# ------------------------------------------------------------------ compose

def compose(design: dict, seed: int):
    lay = LAYOUTS[design["layout"]]
    w, h = lay["size"]
    win_box = design.get("win", lay["win"])
    paper = c.paper(w, h, c.rgb(design["paper"]), seed, contrast=design.get("grain", 0.4))
    if design.get("glow", True):
        paper = paper * c.radial_glow(w, h, w / 2, h * 0.45, max(w, h) * 0.8, 0.10)[..., None]
    paper = paper * c.vignette(w, h, 0.12)[..., None]
    if design.get("pattern"):
        pat = pattern(design["pattern"], w, h, seed)
        paper = c.over(paper, c.rgb(design["pat_color"]), pat * design.get("pat_alpha", 0.18))
    img = np.clip(paper, 0, 1)
    mask = np.ones((h, w), np.float32)

    # Border: a double gold rule and ornamental corners.
    if design.get("border", True):
        stops = design.get("metal", c.GOLD)
        inset = int(min(w, h) * 0.035)
        outer = c.sd_rrect(w, h, (inset, inset, w - inset, h - inset), 4)
        rule = c.smoothstep(2.2, 0.8, np.abs(outer)) + c.smoothstep(1.4, 0.4, np.abs(outer + 11))
        rule = np.clip(rule, 0, 1)
        img = c.drop_shadow(img, rule, 2, 3, 2.0, 0.35)
        img = c.over(img, c.tinted(rule, stops, soft=1.2), rule)
        corner = design.get("corner", "celtic-vine-corner_steve_01.svg")
        if corner:
            size = int(min(w, h) * 0.24)
            col, a = c.clip(corner, size, size)
            ornament = c.tinted(a, stops, soft=1.0)
            ch, cw = a.shape
            m = inset + 16
            for fx, fy in ((False, False), (True, False), (False, True), (True, True)):
                oa, oc = a, ornament
                if fx:
                    oa, oc = oa[:, ::-1], oc[:, ::-1]
                if fy:
                    oa, oc = oa[::-1], oc[::-1]
                px = w - m - cw if fx else m
                py = h - m - ch if fy else m
                img = c.paste(img, oc, oa, px, py, shadow=0.35, sdx=2, sdy=3, sigma=2)

    # Photo window with its mount.
    kind = design.get("window", "rrect")
    sd = window_sd(kind, w, h, win_box)
    mount_w = design.get("mount_w", 16)
    mount_kind = design.get("mount", "white")
    outer_cov = c.fill_from_sd(sd - mount_w)
    img = c.drop_shadow(img, outer_cov, 7, 10, 12, 0.42)
    if mount_kind == "gold" or mount_kind == "silver":
        stops = c.GOLD if mount_kind == "gold" else c.SILVER
        t = np.clip(sd / mount_w, 0, 1)
        hgt = np.sin(t * np.pi) * mount_w * 0.5
        col = c.metal(hgt, stops, depth=0.9, spec_amount=0.5)
    else:
        base = np.broadcast_to(c.rgb(design.get("mount_color", "#fbfaf6")), (h, w, 3))
        t = np.clip(sd / mount_w, 0, 1)
        col = c.lit(base.copy(), (1 - (1 - t) ** 3) * 3, depth=1.0, ambient=0.8, spec_amount=0.05)
    img = c.over(img, col, outer_cov)
    inside = c.fill_from_sd(sd)
    # Inner shadow: the mount casts a soft shadow onto the photo, more at top left.
    outside = 1 - inside
    sh = c.blur(c.shift(outside, 6, 8), 11) * 0.62
    sh = np.maximum(sh, c.blur(outside, 3) * 0.35)
    win_alpha = np.clip(sh, 0, 1)
    img = c.over(img, np.array((0.04, 0.03, 0.02), np.float32), inside)
    mask = mask * (1 - inside) + win_alpha * inside

    # Clip art, drawn over the window's edge where the design places it there.
    for item in design.get("clips", []):
        name, fx, fy, fs = item[:4]
        opts = item[4] if len(item) > 4 else {}
        size = int(fs * min(w, h))
        col, a = c.clip(name, size, size, flip=opts.get("flip", False), rotate=opts.get("rot", 0))
        if "tint" in opts:
            col = c.tinted(a, opts["tint"], soft=1.4)
        ch, cw = a.shape
        img = c.paste(img, col, a, int(fx * w - cw / 2), int(fy * h - ch / 2),
                      shadow=opts.get("shadow", 0.35), mask=mask)

    for t in design.get("text", []):
        text, font, fx, fy, fw, fh = t[:6]
        opts = t[6] if len(t) > 6 else {}
        img = c.letter(img, text, font, int(fx * w), int(fy * h), int(fw * w), int(fh * h),
                       stops=opts.get("metal", c.GOLD), solid=opts.get("solid"),
                       outline=opts.get("outline"), shadow=opts.get("shadow", 0.45), mask=mask)
    return img, np.clip(mask, 0, 1)


def title(spec_layout: str, text: str, font: str = "lobster", **opts):
    """Lettering in the layout's title place; a '|' splits it into two lines."""
    cx, cy, fw, fh = LAYOUTS[spec_layout]["title"]
    lines = text.split("|")
    if len(lines) == 1:
        return [(text, font, cx, cy, fw, fh, opts)]
    step = fh * 0.95
    top = cy - step * (len(lines) - 1) / 2
    return [(ln, font, cx, top + i * step, fw, fh, opts) for i, ln in enumerate(lines)]


# ------------------------------------------------------------------ the cards

RED = dict(solid=c.rgb("#b3202e"), outline=c.rgb("#ffffff"))
NAVY = dict(solid=c.rgb("#27407a"), outline=c.rgb("#ffffff"))
PLUM = dict(solid=c.rgb("#8b2a6a"), outline=c.rgb("#ffffff"))
SILVER = dict(metal=c.SILVER)
ROSE = dict(metal=c.ROSEGOLD)
WHITE_ON_DARK = dict(metal=c.SILVER)

CATEGORIES = {
    "Birthday": [
        dict(layout="top", paper="#f6e3e0", pattern="dots", pat_color="#e9a9a9", pat_alpha=0.35,
             clips=[("balloons-aj.svg", 0.155, 0.33, 0.50), ("fiocco.svg", 0.735, 0.09, 0.19),
                    ("ghirlande_festa.svg", 0.87, 0.26, 0.26), ("star.svg", 0.83, 0.60, 0.10),
                    ("star.svg", 0.90, 0.70, 0.07), ("star.svg", 0.12, 0.70, 0.06)],
             text=title("top", "Happy Birthday!")),
        dict(layout="left", paper="#dcebf5", pattern="stripes", pat_color="#ffffff", pat_alpha=0.45,
             border=False, mount_w=20,
             clips=[("birthday_cake.svg", 0.79, 0.80, 0.30), ("balloon-red-aj.svg", 0.70, 0.18, 0.24),
                    ("balloon-yellow-aj.svg", 0.80, 0.14, 0.26), ("balloon-blue-aj.svg", 0.90, 0.20, 0.24)],
             text=title("left", "Happy|Birthday", "lobster", **NAVY)),
        dict(layout="top", window="oval", paper="#fbf2dc", pattern="diag", pat_color="#f0c987",
             pat_alpha=0.3, mount="gold", mount_w=14,
             clips=[("fiocco.svg", 0.50, 0.07, 0.17), ("gift01.svg", 0.13, 0.83, 0.20),
                    ("gift03.svg", 0.87, 0.83, 0.20), ("star.svg", 0.19, 0.22, 0.09),
                    ("star.svg", 0.82, 0.25, 0.08)],
             text=title("top", "Make a Wish!", "dancing", **RED)),
        dict(layout="portrait", paper="#efe3f4", pattern="stars", pat_color="#c9a4d8", pat_alpha=0.35,
             clips=[("balloon-purple-aj.svg", 0.12, 0.60, 0.30), ("balloon-green-aj.svg", 0.88, 0.64, 0.28),
                    ("fiocco.svg", 0.86, 0.07, 0.20), ("ghirlande_festa.svg", 0.15, 0.90, 0.20),
                    ("ghirlande_festa.svg", 0.85, 0.90, 0.20, dict(flip=True))],
             text=title("portrait", "Happy Birthday", "kaushan", **PLUM)),
        dict(layout="right", paper="#e4f3ea", pattern="dots", pat_color="#ffffff", pat_alpha=0.6,
             clips=[("pink_cake_gabrielle_now_r.svg", 0.21, 0.78, 0.27), ("star.svg", 0.09, 0.20, 0.08),
                    ("star.svg", 0.33, 0.17, 0.06), ("fiocco.svg", 0.43, 0.10, 0.17)],
             text=title("right", "Birthday|Wishes")),
        dict(layout="wide-titled", paper="#fbf0c8", pattern="rays", pat_color="#ffffff", pat_alpha=0.35,
             border=False, mount_w=22,
             clips=[("balloons-aj.svg", 0.09, 0.30, 0.50), ("balloon-red-aj.svg", 0.93, 0.26, 0.32, dict(rot=-8)),
                    ("birthday_cake.svg", 0.88, 0.82, 0.28), ("star.svg", 0.10, 0.80, 0.12),
                    ("ghirlande_festa.svg", 0.50, 0.085, 0.16)],
             text=title("wide-titled", "Happy Birthday")),
    ],
    "Love": [
        dict(layout="top", window="heart", win=(0.30, 0.05, 0.70, 0.735), paper="#f7dfe3",
             pattern="hearts", pat_color="#e58a9c", pat_alpha=0.25,
             clips=[("rosa2.svg", 0.20, 0.58, 0.40), ("heart_cluster_jon_philli_01.svg", 0.83, 0.30, 0.28)],
             text=title("top", "With Love")),
        dict(layout="top", paper="#6e1020", grain=0.5, corner="celtic-vine-corner_steve_01.svg",
             mount="gold", mount_w=12,
             clips=[("rose.svg", 0.15, 0.50, 0.46), ("hearth_christoph_brill_01.svg", 0.86, 0.24, 0.18)],
             text=title("top", "I Love You")),
        dict(layout="top", window="oval", paper="#faf3e8", pattern="diag", pat_color="#e9cfc2",
             pat_alpha=0.4, metal=c.ROSEGOLD,
             clips=[("rosa1.svg", 0.20, 0.45, 0.50), ("rosa1.svg", 0.80, 0.45, 0.50, dict(flip=True))],
             text=title("top", "Forever Yours", "chorus", **RED)),
        dict(layout="portrait", paper="#fbe6ec", pattern="dots", pat_color="#ffffff", pat_alpha=0.7,
             border=False, mount_w=20,
             clips=[("heart-ballons_benji_park_01.svg", 0.83, 0.22, 0.42),
                    ("heart_highlight_jon_phil_01.svg", 0.14, 0.66, 0.15)],
             text=title("portrait", "Be My Valentine", "dancing", **RED)),
        dict(layout="left", paper="#f3d9d7", pattern="hearts", pat_color="#ffffff", pat_alpha=0.45,
             metal=c.ROSEGOLD, corner=None,
             clips=[("hearth_christoph_brill_01.svg", 0.79, 0.78, 0.28),
                    ("heart-arrow_benji_park_01.svg", 0.56, 0.12, 0.22)],
             text=[("Love", "lobster", 0.79, 0.26, 0.30, 0.20, {}), ("You", "lobster", 0.79, 0.47, 0.30, 0.20, {})]),
        dict(layout="top", window="circle", win=(0.30, 0.05, 0.70, 0.72), paper="#fdf1f3",
             pattern="stripes", pat_color="#f6c6d0", pat_alpha=0.35, mount="gold", mount_w=14,
             clips=[("heart_highlight_jon_phil_01.svg", 0.22, 0.30, 0.16),
                    ("heart_highlight_jon_phil_01.svg", 0.78, 0.30, 0.16, dict(flip=True)),
                    ("heart_highlight_jon_phil_01.svg", 0.14, 0.55, 0.10),
                    ("heart_highlight_jon_phil_01.svg", 0.86, 0.55, 0.10),
                    ("fiocco.svg", 0.64, 0.64, 0.16)],
             text=title("top", "You & Me")),
    ],
    "Holidays": [
        dict(layout="top", paper="#1d4a30", grain=0.5, pattern="snow", pat_color="#ffffff", pat_alpha=0.12,
             clips=[("christmas_tree_02.svg", 0.86, 0.52, 0.52), ("jingle_bells_01.svg", 0.25, 0.10, 0.25),
                    ("gift04.svg", 0.12, 0.72, 0.20)],
             text=title("top", "Merry Christmas")),
        dict(layout="top", window="oval", paper="#1b2c55", grain=0.5, pattern="snow", pat_color="#ffffff",
             pat_alpha=0.25, metal=c.SILVER, mount="silver",
             clips=[("snowman_01.svg", 0.15, 0.58, 0.40), ("star.svg", 0.86, 0.20, 0.12),
                    ("star.svg", 0.92, 0.42, 0.07)],
             text=title("top", "Happy Holidays", **SILVER)),
        dict(layout="portrait", window="circle", win=(0.18, 0.11, 0.82, 0.62), paper="#8e1b22",
             grain=0.5, pattern="snow", pat_color="#ffffff", pat_alpha=0.12, mount_w=10,
             clips=[("wreath_of_evergreen_with_red_berries_01.svg", 0.5, 0.365, 0.91, dict(shadow=0.5)),
                    ("fiocco.svg", 0.5, 0.655, 0.30)],
             text=title("portrait", "Season's Greetings", "chorus")),
        dict(layout="left", paper="#f8f1e2", pattern="snow", pat_color="#c8d6e0", pat_alpha=0.5,
             clips=[("xmas.svg", 0.87, 0.79, 0.30), ("gift01.svg", 0.68, 0.87, 0.15),
                    ("jingle_bells_01.svg", 0.57, 0.11, 0.20)],
             text=title("left", "Merry|Christmas", "dancing", **RED)),
        dict(layout="top", paper="#2a1838", grain=0.5, pattern="stars", pat_color="#f29b30",
             pat_alpha=0.18, border=False, mount="white", mount_color="#f4b54a",
             clips=[("pumpkin2_yemu_01.svg", 0.13, 0.62, 0.34), ("pumpkin2_yemu_01.svg", 0.88, 0.70, 0.24, dict(flip=True))],
             text=title("top", "Happy Halloween", "kaushan", solid=c.rgb("#f39a1e"), outline=c.rgb("#3a1a0a"))),
        dict(layout="right", paper="#101c3d", grain=0.5, pattern="stars", pat_color="#e8c770", pat_alpha=0.3,
             mount="gold", mount_w=12,
             clips=[("star.svg", 0.12, 0.80, 0.13), ("star.svg", 0.26, 0.84, 0.09),
                    ("estrella_02.svg", 0.35, 0.78, 0.07), ("jingle_bells_01.svg", 0.21, 0.16, 0.20)],
             text=title("right", "Happy|New Year")),
    ],
    "Baby": [
        dict(layout="top", paper="#deedf8", pattern="dots", pat_color="#ffffff", pat_alpha=0.75,
             metal=c.SILVER, corner=None,
             clips=[("teddybear_jarno_vasamaa_.svg", 0.14, 0.56, 0.42), ("rubber_duck1_ganson.svg", 0.86, 0.63, 0.26),
                    ("star.svg", 0.84, 0.20, 0.09), ("star.svg", 0.92, 0.33, 0.06)],
             text=title("top", "Welcome Baby", "lobster", **NAVY)),
        dict(layout="top", window="oval", paper="#fbe3ea", pattern="dots", pat_color="#ffffff", pat_alpha=0.75,
             metal=c.ROSEGOLD,
             clips=[("stylized_teddy_bear_wit_01.svg", 0.15, 0.60, 0.38), ("fiocco.svg", 0.5, 0.06, 0.18),
                    ("star.svg", 0.86, 0.22, 0.09)],
             text=title("top", "Baby Girl", "dancing", **PLUM)),
        dict(layout="left", paper="#e3f4ea", pattern="stripes", pat_color="#ffffff", pat_alpha=0.5,
             border=False, mount_w=20,
             clips=[("rubber_duck1_ganson.svg", 0.80, 0.80, 0.32), ("balloon-yellow-aj.svg", 0.72, 0.15, 0.22),
                    ("balloon-green-aj.svg", 0.86, 0.17, 0.22)],
             text=title("left", "Sweet|Baby", "lobster", solid=c.rgb("#2f7d5a"), outline=c.rgb("#ffffff"))),
        dict(layout="portrait", paper="#fbf3cf", pattern="stars", pat_color="#ffffff", pat_alpha=0.8,
             clips=[("teddybear_jarno_vasamaa_.svg", 0.82, 0.62, 0.34), ("star.svg", 0.15, 0.64, 0.16),
                    ("estrella_02.svg", 0.26, 0.70, 0.09)],
             text=title("portrait", "Little Star")),
        dict(layout="wide-titled", paper="#d9e8f6", pattern="diag", pat_color="#ffffff", pat_alpha=0.6,
             border=False, mount_w=22,
             clips=[("balloon-blue-aj.svg", 0.08, 0.28, 0.36), ("balloon-blue-aj.svg", 0.93, 0.30, 0.30, dict(flip=True)),
                    ("rubber_duck1_ganson.svg", 0.12, 0.84, 0.22), ("stylized_teddy_bear_wit_01.svg", 0.88, 0.80, 0.26)],
             text=title("wide-titled", "It's a Boy!", **NAVY)),
        dict(layout="right", paper="#ece4f6", pattern="dots", pat_color="#ffffff", pat_alpha=0.7,
             metal=c.SILVER, corner=None,
             clips=[("butterfly_jonathan_dietr_01.svg", 0.14, 0.20, 0.22, dict(rot=12)),
                    ("farfalla_butterfly_fra1.svg", 0.40, 0.88, 0.18, dict(rot=-10)),
                    ("funnyflower_02.svg", 0.16, 0.80, 0.24)],
             text=title("right", "Hello|World", "dancing", **PLUM)),
    ],
    "Wedding": [
        dict(layout="top", paper="#f7f1e3", grain=0.45,
             clips=[("dove_symbol.svg", 0.16, 0.26, 0.26, dict(tint=c.GOLD)),
                    ("dove_symbol.svg", 0.84, 0.26, 0.26, dict(flip=True, tint=c.GOLD)),
                    ("rosa2.svg", 0.28, 0.66, 0.24)],
             text=title("top", "Just Married", "chorus")),
        dict(layout="top", window="oval", paper="#efe4d0", pattern="diag", pat_color="#ffffff", pat_alpha=0.4,
             mount="gold",
             clips=[("flourish_two_horizontal_01.svg", 0.15, 0.40, 0.22, dict(tint=c.GOLD)),
                    ("flourish_two_horizontal_01.svg", 0.85, 0.40, 0.22, dict(tint=c.GOLD))],
             text=title("top", "Mr & Mrs", "chorus")),
        dict(layout="portrait", paper="#fbfaf7", pattern="dots", pat_color="#e9e2d6", pat_alpha=0.5,
             metal=c.SILVER,
             clips=[("rose.svg", 0.14, 0.62, 0.34), ("rosa2.svg", 0.86, 0.64, 0.26, dict(flip=True))],
             text=title("portrait", "Our Wedding Day", "garamond", **ROSE)),
        dict(layout="left", paper="#f6e6e2", pattern="diag", pat_color="#ffffff", pat_alpha=0.5,
             metal=c.ROSEGOLD,
             clips=[("rose.svg", 0.80, 0.78, 0.34), ("hearth_christoph_brill_01.svg", 0.57, 0.86, 0.12)],
             text=title("left", "Happily|Ever After", "chorus", **ROSE)),
        dict(layout="top", window="arch", paper="#e3ebdd", pattern="dots", pat_color="#ffffff", pat_alpha=0.5,
             clips=[("sakura_01.svg", 0.20, 0.22, 0.18), ("sakura_01.svg", 0.82, 0.58, 0.14),
                    ("sakura_01.svg", 0.76, 0.16, 0.10), ("flourish_one_horizontal_01.svg", 0.16, 0.62, 0.20, dict(tint=c.GOLD))],
             text=title("top", "Forever & Always", "chorus")),
        dict(layout="wide-titled", paper="#f4f4f6", pattern="hearts", pat_color="#dadbe4", pat_alpha=0.5,
             metal=c.SILVER, mount="silver", mount_w=12,
             clips=[("rosa2.svg", 0.115, 0.74, 0.34), ("rosa2.svg", 0.885, 0.74, 0.34, dict(flip=True)),
                    ("flourish_one_horizontal_01.svg", 0.24, 0.915, 0.16, dict(tint=c.SILVER)),
                    ("flourish_one_horizontal_01.svg", 0.76, 0.915, 0.16, dict(tint=c.SILVER, flip=True))],
             text=title("wide-titled", "Congratulations", "chorus", **SILVER)),
    ],
    "Универсальные": [
        dict(layout="top", paper="#f8f0df",
             clips=[("flower1_juliane_krug_01.svg", 0.15, 0.30, 0.28), ("flower1_juliane_krug_01.svg", 0.86, 0.58, 0.22),
                    ("butterfly_jonathan_dietr_01.svg", 0.80, 0.18, 0.18, dict(rot=-15))],
             text=title("top", "Best Wishes")),
        dict(layout="wide", window="oval", paper="#e5efdc", pattern="diag", pat_color="#ffffff", pat_alpha=0.45,
             clips=[("farfalla_butterfly_fra1.svg", 0.14, 0.16, 0.22, dict(rot=18)),
                    ("butterfly_jonathan_dietr_01.svg", 0.86, 0.82, 0.22, dict(rot=-20)),
                    ("daisy_jonathan_dietrich_01.svg", 0.11, 0.76, 0.34)]),
        dict(layout="portrait", paper="#e2eef8", pattern="dots", pat_color="#ffffff", pat_alpha=0.7,
             clips=[("bird_of_peace_mauro_oliv_01.svg", 0.80, 0.07, 0.30), ("tulips_ganson.svg", 0.13, 0.64, 0.30)],
             text=title("portrait", "Thinking of You", "dancing", **NAVY)),
        dict(layout="left", paper="#fbe9ee", pattern="dots", pat_color="#ffffff", pat_alpha=0.6,
             clips=[("sakura_01.svg", 0.59, 0.12, 0.17), ("sakura_01.svg", 0.90, 0.82, 0.14),
                    ("sakura_01.svg", 0.70, 0.85, 0.09), ("red_flower_raphael_seban_01.svg", 0.08, 0.86, 0.14)],
             text=title("left", "Warm|Wishes")),
        dict(layout="wide", paper="#efe6d6", grain=0.45,
             clips=[("flowers_jonathan_dietric_01.svg", 0.10, 0.72, 0.46),
                    ("flowers_jonathan_dietric_01.svg", 0.90, 0.72, 0.46, dict(flip=True)),
                    ("butterfly_jonathan_dietr_01.svg", 0.85, 0.14, 0.16, dict(rot=-12))]),
        dict(layout="right", paper="#efe8f5", pattern="diag", pat_color="#ffffff", pat_alpha=0.5,
             metal=c.SILVER, corner=None,
             clips=[("funnyflower_02.svg", 0.13, 0.80, 0.26), ("flower_peterm_01.svg", 0.31, 0.84, 0.22),
                    ("farfalla_butterfly_fra1.svg", 0.40, 0.11, 0.16, dict(rot=10))],
             text=title("right", "Thank|You", "lobster", **PLUM)),
    ],
}


def generate(data_dir: pathlib.Path, only: str | None = None) -> None:
    seed = 1000
    for category, cards in CATEGORIES.items():
        out = data_dir / "Cards" / category
        out.mkdir(parents=True, exist_ok=True)
        for i, design in enumerate(cards, 1):
            seed += 1
            name = f"{i:02d}.jpg"
            if only and only != f"{category}/{name}":
                continue
            img, mask = compose(design, seed)
            c.save_jpeg(img, out / name)
            c.save_mask(mask, out / (name + ".jpeg"))
