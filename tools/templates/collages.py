"""Collage backgrounds: scrapbook scenes with one photo window each.

Each template N.jpg has its mask InMask/N.jpg (white opaque, black window,
grey inner shadow) and N.INI whose [Frame] x0, y0, x1, y1 give the window's
bounding rectangle (left, top, width, height): the photo is scaled to cover
that rectangle, so a tilted window inside it is always filled.
"""
from __future__ import annotations

import pathlib

import numpy as np

import common as c

LAND = (1800, 1200)
PORT = (1200, 1800)


def sd_box(w, h, cx, cy, hw, hh, angle_deg=0.0, radius=0.0):
    """Signed distance to a rectangle of half-size hw x hh turned by angle."""
    x, y = c.grid(w, h)
    a = np.deg2rad(angle_deg)
    dx, dy = x - cx, y - cy
    lx = np.cos(a) * dx + np.sin(a) * dy
    ly = -np.sin(a) * dx + np.cos(a) * dy
    qx, qy = np.abs(lx) - (hw - radius), np.abs(ly) - (hh - radius)
    return (np.sqrt(np.maximum(qx, 0) ** 2 + np.maximum(qy, 0) ** 2) + np.minimum(np.maximum(qx, qy), 0)
            - radius)


def rot_bbox(cx, cy, hw, hh, angle_deg):
    a = np.deg2rad(angle_deg)
    ex = abs(np.cos(a)) * hw + abs(np.sin(a)) * hh
    ey = abs(np.sin(a)) * hw + abs(np.cos(a)) * hh
    return int(np.floor(cx - ex)), int(np.floor(cy - ey)), int(np.ceil(2 * ex)) + 1, int(np.ceil(2 * ey)) + 1


# ------------------------------------------------------------------ backgrounds

def cork(w, h, seed):
    base = c.rgb("#b98a57")
    n = c.fbm(w, h, 40, seed, 4)
    speck = c.blur(c.rng(seed).random((h, w), dtype=np.float32), 0.8)
    img = base * (0.78 + 0.35 * n)[..., None]
    dark = c.smoothstep(0.56, 0.62, speck)
    img = c.over(img, c.rgb("#5a3b1e"), dark * 0.55)
    light = c.smoothstep(0.58, 0.64, 1 - speck)
    return c.over(img, c.rgb("#dcb486"), light * 0.35) * c.vignette(w, h, 0.25)[..., None]


def kraft(w, h, seed):
    return c.paper(w, h, c.rgb("#c9a77c"), seed, contrast=0.9) * c.vignette(w, h, 0.2)[..., None]


def planks(w, h, seed, dark="#6b4425", light="#a8754a"):
    """Floor boards: long grain streaks, each board its own tone, dark joints."""
    x, y = c.grid(w, h)
    pw = h / 5.0
    plank = np.floor(y / pw).astype(int)
    grain = c.streaks(w, h, 260, 5, seed, 4)
    # Growth rings: bands that bend slowly along the board.
    bend = c.streaks(w, h, 700, 60, seed + 1, 2)
    rings = 0.5 + 0.5 * np.sin((y - plank * pw) * 0.16 + bend * 14 + plank * 2.1)
    tone = 0.82 + 0.3 * c.rng(seed + 2).random(plank.max() + 1)[plank]
    t = np.clip((grain - 0.5) * 1.6 + rings * 0.35 + 0.35, 0, 1) * tone
    col = c.rgb(dark) * (1 - t[..., None]) + c.rgb(light) * t[..., None]
    joint = c.smoothstep(3.0, 0.5, np.minimum(y % pw, pw - y % pw))
    col = col * (1 - 0.65 * joint[..., None])
    return np.clip(col * c.vignette(w, h, 0.25)[..., None], 0, 1)


def watercolour(w, h, seed, colours=("#f4b6c2", "#b8d8e8", "#f9e3a3", "#c8e6c1")):
    img = c.paper(w, h, c.rgb("#fbf8f2"), seed, contrast=0.5)
    r = c.rng(seed)
    for i, col in enumerate(colours):
        cx, cy = r.random() * w, r.random() * h
        blob = c.fbm(w, h, 180, seed + 10 + i, 4)
        x, y = c.grid(w, h)
        d = np.sqrt((x - cx) ** 2 + (y - cy) ** 2) / (0.55 * max(w, h))
        wash = c.smoothstep(0.55, 0.42, d + (blob - 0.5) * 0.5)
        edge = c.smoothstep(0.0, 0.04, wash) * c.smoothstep(0.16, 0.04, wash)
        img = c.over(img, c.rgb(col), wash * 0.45 + edge * 0.2)
    return img


def chalkboard(w, h, seed):
    base = c.rgb("#2e3a35")
    n = c.fbm(w, h, 120, seed, 4)
    smudge = c.blur(c._box(c.rng(seed).random((h, w), dtype=np.float32), 40, 1), 6)
    img = base * (0.85 + 0.3 * n + 0.4 * (smudge - 0.5))[..., None]
    return np.clip(img * c.vignette(w, h, 0.3)[..., None], 0, 1)


def night(w, h, seed):
    img = c.vgradient(w, h, c.rgb("#0d1633"), c.rgb("#2a3f7a"))
    r = c.rng(seed)
    n = 260
    pts = r.random((n, 3))
    stars = c.coverage(w, h, lambda d, s: [d.ellipse(((px * w - 1 - pr * 2.2) * s, (py * h - 1 - pr * 2.2) * s,
                                                         (px * w + 1 + pr * 2.2) * s, (py * h + 1 + pr * 2.2) * s),
                                                        fill=255) for px, py, pr in pts], ss=2)
    glow = c.blur(stars, 4) * 1.5
    img = c.over(img, np.array((1.0, 0.97, 0.85), np.float32), np.clip(stars + glow, 0, 1))
    return img


def blush(w, h, seed):
    img = c.paper(w, h, c.rgb("#f8e1e4"), seed, contrast=0.4)
    x, y = c.grid(w, h)
    p = 80
    gx = ((x + (np.floor(y / p) % 2) * p / 2) % p) - p / 2
    gy = (y % p) - p / 2
    dots = c.smoothstep(9, 7, np.sqrt(gx * gx + gy * gy))
    return c.over(img, c.rgb("#ffffff"), dots * 0.6)


# ------------------------------------------------------------------ composition

def pushpin(img, mask, x, y, colour):
    r = 30
    w, h = img.shape[1], img.shape[0]
    X, Y = c.grid(w, h)
    d = np.sqrt((X - x) ** 2 + (Y - y) ** 2)
    cov = c.smoothstep(r + 0.8, r - 0.8, d)
    hgt = np.sqrt(np.clip(1 - (d / r) ** 2, 0, 1)) * r * 0.8
    col = c.lit(np.broadcast_to(c.rgb(colour), (h, w, 3)).copy(), hgt, depth=1.0, ambient=0.45, spec_amount=0.6,
                shininess=40)
    img = c.drop_shadow(img, cov, 8, 12, 6, 0.5)
    mask[:] = mask + (1 - mask) * c.blur(c.shift(cov, 8, 12), 6) * 0.5
    img = c.over(img, col, cov)
    mask[:] = np.maximum(mask, cov)
    return img


def tape(img, mask, cx, cy, length, angle, colour, alpha=0.75):
    h, w = img.shape[:2]
    sd = sd_box(w, h, cx, cy, length / 2, 26, angle)
    # Torn ends: a zigzag along the strip's short sides.
    x, y = c.grid(w, h)
    a = np.deg2rad(angle)
    along = np.cos(a) * (x - cx) + np.sin(a) * (y - cy)
    across = -np.sin(a) * (x - cx) + np.cos(a) * (y - cy)
    zig = np.abs(((across / 7) % 2) - 1) * 5
    sd = np.maximum(sd, np.abs(along) - (length / 2 - zig))
    cov = c.fill_from_sd(sd) * alpha
    tex = c.paper(w, h, c.rgb(colour), 77, contrast=0.5)
    img = c.drop_shadow(img, cov, 2, 3, 3, 0.25)
    img = c.over(img, tex, cov)
    mask[:] = mask + (1 - mask) * cov
    return img


def compose(design: dict, seed: int):
    w, h = design["size"]
    img = design["bg"](w, h, seed)
    mask = np.ones((h, w), np.float32)
    cx, cy, hw, hh = design["cx"] * w, design["cy"] * h, design["hw"] * w, design["hh"] * h
    ang = design.get("angle", 0.0)
    kind = design.get("shape", "rect")
    if kind == "rect":
        sd = sd_box(w, h, cx, cy, hw, hh, ang, design.get("radius", 0))
        bbox = rot_bbox(cx, cy, hw, hh, ang)
    else:                                   # circle / oval
        sd = c.sd_ellipse(w, h, (cx - hw, cy - hh, cx + hw, cy + hh))
        bbox = (int(cx - hw), int(cy - hh), int(2 * hw) + 1, int(2 * hh) + 1)

    # The photo's mount: a polaroid card, a white border or a metal ring.
    mount = design.get("mount", "border")
    if mount == "polaroid":
        m, bottom = 36, 150
        off, a = (bottom - m) / 2, np.deg2rad(ang)
        card = sd_box(w, h, cx - np.sin(a) * off, cy + np.cos(a) * off, hw + m, hh + (m + bottom) / 2, ang, 3)
        cov = c.fill_from_sd(card)
    elif mount == "border":
        cov = c.fill_from_sd(sd - design.get("border", 28))
    else:
        cov = c.fill_from_sd(sd - design.get("border", 18))
    img = c.drop_shadow(img, cov, 10, 16, 16, 0.5)
    if mount in ("gold", "silver"):
        t = np.clip(sd / design.get("border", 18), 0, 1)
        ring = c.metal(np.sin(t * np.pi) * 8, c.GOLD if mount == "gold" else c.SILVER, depth=0.9, spec_amount=0.5)
        img = c.over(img, ring, cov)
    else:
        face = c.paper(w, h, c.rgb(design.get("mount_color", "#fbfaf5")), seed + 3, contrast=0.3)
        img = c.over(img, face, cov)
    inside = c.fill_from_sd(sd)
    outside = 1 - inside
    sh = np.maximum(c.blur(c.shift(outside, 5, 8), 10) * 0.55, c.blur(outside, 2.5) * 0.3)
    img = c.over(img, np.array((0.03, 0.025, 0.02), np.float32), inside)
    mask = mask * (1 - inside) + np.clip(sh, 0, 1) * inside

    for kind_, *args in design.get("extras", []):
        if kind_ == "pin":
            img = pushpin(img, mask, args[0] * w, args[1] * h, args[2])
        elif kind_ == "tape":
            img = tape(img, mask, args[0] * w, args[1] * h, args[2], args[3], args[4])
    for item in design.get("clips", []):
        name, fx, fy, fs = item[:4]
        opts = item[4] if len(item) > 4 else {}
        size = int(fs * min(w, h))
        col, a = c.clip(name, size, size, flip=opts.get("flip", False), rotate=opts.get("rot", 0))
        if "tint" in opts:
            col = c.tinted(a, opts["tint"], soft=1.4)
        ch, cw = a.shape
        img = c.paste(img, col, a, int(fx * w - cw / 2), int(fy * h - ch / 2), shadow=0.35, mask=mask)
    for text, font, fx, fy, fw, fh, opts in design.get("text", []):
        img = c.letter(img, text, font, int(fx * w), int(fy * h), int(fw * w), int(fh * h),
                       stops=opts.get("metal", c.GOLD), solid=opts.get("solid"), outline=opts.get("outline"),
                       shadow=opts.get("shadow", 0.45), mask=mask)
    x0, y0, bw, bh = bbox
    x0, y0 = max(0, x0), max(0, y0)
    bw, bh = min(bw, w - x0), min(bh, h - y0)
    return img, np.clip(mask, 0, 1), (x0, y0, bw, bh)


CHALK = dict(solid=c.rgb("#f1efe6"))

COLLAGES = [
    dict(size=LAND, bg=cork, cx=0.46, cy=0.45, hw=0.27, hh=0.30, angle=-4, mount="polaroid",
         extras=[("pin", 0.465, 0.135, "#d23a3a")],
         clips=[("butterfly_jonathan_dietr_01.svg", 0.86, 0.22, 0.20, dict(rot=-18)),
                ("sakura_01.svg", 0.84, 0.78, 0.16), ("sakura_01.svg", 0.92, 0.66, 0.10)]),
    dict(size=LAND, bg=kraft, cx=0.42, cy=0.50, hw=0.28, hh=0.34, angle=0, mount="border", border=30,
         extras=[("tape", 0.165, 0.17, 230, -35, "#9fd3c7"), ("tape", 0.675, 0.83, 230, -35, "#f4a6b4")],
         clips=[("flower1_juliane_krug_01.svg", 0.86, 0.74, 0.26), ("daisy_jonathan_dietrich_01.svg", 0.90, 0.34, 0.34)],
         text=[("Memories", "kaushan", 0.84, 0.12, 0.26, 0.10, dict(solid=c.rgb("#fdf8ee")))]),
    dict(size=PORT, bg=planks, cx=0.5, cy=0.40, hw=0.36, hh=0.27, angle=3, mount="polaroid",
         clips=[("rosa2.svg", 0.20, 0.86, 0.34), ("sakura_01.svg", 0.78, 0.84, 0.18),
                ("sakura_01.svg", 0.88, 0.93, 0.10)]),
    dict(size=LAND, bg=watercolour, cx=0.5, cy=0.47, hw=0.30, hh=0.36, shape="oval", mount="gold", border=16,
         clips=[("farfalla_butterfly_fra1.svg", 0.14, 0.20, 0.20, dict(rot=15)),
                ("butterfly_jonathan_dietr_01.svg", 0.88, 0.78, 0.20, dict(rot=-15)),
                ("flower_peterm_01.svg", 0.12, 0.80, 0.22)]),
    dict(size=LAND, bg=chalkboard, cx=0.38, cy=0.50, hw=0.27, hh=0.36, angle=0, mount="border", border=26,
         mount_color="#f6f3ea",
         clips=[("star.svg", 0.75, 0.78, 0.10), ("star.svg", 0.84, 0.86, 0.07)],
         text=[("Best", "kaushan", 0.80, 0.26, 0.30, 0.13, CHALK), ("Day", "kaushan", 0.80, 0.42, 0.30, 0.13, CHALK),
               ("Ever!", "kaushan", 0.80, 0.58, 0.30, 0.13, CHALK)]),
    dict(size=LAND, bg=lambda w, h, s: c.linen(w, h, c.rgb("#e6dccb"), s, contrast=0.6), cx=0.5, cy=0.47,
         hw=0.25, hh=0.375, shape="oval", mount="border", border=34, mount_color="#fffdf8",
         clips=[("rose.svg", 0.16, 0.55, 0.50), ("rosa1.svg", 0.84, 0.55, 0.50, dict(flip=True))]),
    dict(size=PORT, bg=night, cx=0.5, cy=0.42, hw=0.40, hh=0.40 * 1200 / 1800, shape="oval", mount="silver",
         border=18, clips=[("star.svg", 0.15, 0.90, 0.12), ("star.svg", 0.85, 0.90, 0.09),
                           ("estrella_02.svg", 0.72, 0.95, 0.06)],
         text=[("Sweet Dreams", "dancing", 0.5, 0.80, 0.70, 0.07, dict(metal=c.SILVER))]),
    dict(size=LAND, bg=blush, cx=0.5, cy=0.48, hw=0.33, hh=0.33, angle=2, mount="polaroid",
         extras=[("tape", 0.5, 0.085, 280, 2, "#8fc6e8")],
         clips=[("heart_cluster_jon_philli_01.svg", 0.12, 0.30, 0.26),
                ("hearth_christoph_brill_01.svg", 0.88, 0.72, 0.20)]),
]


def generate(data_dir: pathlib.Path, only: int | None = None) -> None:
    out = data_dir / "Custom"
    (out / "InMask").mkdir(parents=True, exist_ok=True)
    for i, design in enumerate(COLLAGES, 1):
        if only and only != i:
            continue
        img, mask, (x0, y0, bw, bh) = compose(design, 3000 + i)
        name = f"{i:02d}"
        c.save_jpeg(img, out / f"{name}.jpg")
        c.save_mask(mask, out / "InMask" / f"{name}.jpg")
        (out / f"{name}.INI").write_text(f"[Frame]\r\nx0={x0}\r\ny0={y0}\r\nx1={bw}\r\ny1={bh}\r\n",
                                         encoding="ascii")
