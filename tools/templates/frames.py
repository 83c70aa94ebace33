"""Picture frames: mouldings drawn from height maps, mats and photo windows.

A moulding is a profile across its width (beads, coves, tori, flats) swept
along the four sides and mitred at the corners; patterns that repeat along a
side (beads, rope, egg-and-dart) are laid out so that each side holds a whole
number of repeats.  The light comes from the top, so that a frame turned a
quarter for an upright photo is lit from the side and still reads right.
Frames carry no lettering and no upright motifs.
"""
from __future__ import annotations

import pathlib

import numpy as np

import common as c

W, H = 1800, 1200
LIGHT = np.array([-0.22, -0.80, 0.70], np.float32)
LIGHT /= np.linalg.norm(LIGHT)
GAMMA = 1.7          # metal contrast: faces turned from the light go deep


def sides():
    """Distance from the outer edge, position along the side, and side length."""
    x, y = c.grid(W, H)
    dist = np.stack([y, H - y, x, W - x])           # top, bottom, left, right
    side = np.argmin(dist, axis=0)
    d = np.min(dist, axis=0)
    horizontal = side < 2
    t = np.where(horizontal, x, y)
    length = np.where(horizontal, W, H).astype(np.float32)
    return d, t, length, horizontal


def bump(u, centre, half, height=1.0):
    """Round (torus) section across the moulding; negative height gives a cove."""
    q = np.clip(1 - ((u - centre) / half) ** 2, 0, None)
    return height * np.sqrt(q)


def band(u, a, b, soft=0.01):
    return c.smoothstep(a - soft, a + soft, u) * c.smoothstep(b + soft, b - soft, u)


def periodic(t, length, period):
    """Phase in -0.5..0.5 of a pattern with a whole number of repeats per side."""
    n = np.maximum(1, np.round(length / period))
    p = length / n
    return ((t / p) % 1.0) - 0.5, p


def beads(u, t, length, centre, half, period, height):
    ph, p = periodic(t, length, period)
    along = ph * p / (p * 0.46)
    across = (u - centre) / half
    return height * np.sqrt(np.clip(1 - along ** 2 - across ** 2, 0, None))


def rope(u, t, d, length, a, b, period, height):
    ph, p = periodic(t + d * 0.9, length, period)
    across = (u - (a + b) / 2) / ((b - a) / 2)
    env = np.sqrt(np.clip(1 - across ** 2, 0, None))
    return height * env * (0.55 + 0.45 * np.cos(ph * 2 * np.pi))


def egg_and_dart(u, t, length, a, b, period, height):
    ph, p = periodic(t, length, period)
    mid = (a + b) / 2
    across = (u - mid) / ((b - a) / 2)
    egg = np.sqrt(np.clip(1 - (ph / 0.36) ** 2 - (across / 0.85) ** 2, 0, None))
    dart = np.clip(1 - np.abs(np.abs(ph) - 0.5) / 0.05, 0, 1) * np.clip(1 - np.abs(across + 0.2) / 0.8, 0, 1)
    rim = band(u, a, b, 0.005) * 0.25
    return height * (egg * 0.9 + dart * 0.6 + rim)


def wood_grain(d, t, horizontal, seed, dark, light):
    """Wood whose grain runs along each side (mitred at the corners)."""
    along_x = c.streaks(W, H, 240, 4, seed, 4)
    along_y = c.streaks(H, W, 240, 4, seed + 1, 4).T
    grain = np.where(horizontal, along_x, along_y)
    # Growth rings: bands across the moulding's width that drift along it.
    drift = np.where(horizontal, c.streaks(W, H, 600, 80, seed + 2, 2), c.streaks(H, W, 600, 80, seed + 3, 2).T)
    rings = 0.5 + 0.5 * np.sin(d * 0.22 + drift * 16)
    tval = np.clip((grain - 0.5) * 1.7 + rings * 0.35 + 0.33, 0, 1)
    dark, light = np.asarray(dark, np.float32), np.asarray(light, np.float32)
    return dark * (1 - tval[..., None]) + light * tval[..., None]


# --------------------------------------------------------------- mouldings

def moulding(kind: str, M: float, seed: int):
    """Colour and height of a moulding M pixels wide."""
    d, t, length, horizontal = sides()
    u = d / M
    h = np.zeros((H, W), np.float32)
    if kind == "gold-ornate":
        h = (bump(u, 0.05, 0.05, 4) + bump(u, 0.20, 0.10, 10) - bump(u, 0.36, 0.07, 5) +
             beads(u, t, length, 0.52, 0.075, M * 0.16, 9) + bump(u, 0.72, 0.12, 14) +
             bump(u, 0.92, 0.06, 5) + 8 * band(u, 0, 1))
    elif kind == "gold-classic":
        h = (bump(u, 0.06, 0.06, 5) + bump(u, 0.33, 0.24, 20) - bump(u, 0.62, 0.07, 4) +
             beads(u, t, length, 0.76, 0.06, M * 0.11, 6) + bump(u, 0.92, 0.07, 5) + 8 * band(u, 0, 1))
    elif kind == "gold-rope":
        h = (bump(u, 0.06, 0.06, 5) + rope(u, t, d, length, 0.13, 0.45, M * 0.22, 16) -
             bump(u, 0.52, 0.06, 4) + bump(u, 0.72, 0.16, 12) +
             beads(u, t, length, 0.93, 0.05, M * 0.09, 5) + 8 * band(u, 0, 1))
    elif kind == "silver-beaded":
        h = (bump(u, 0.08, 0.08, 6) + bump(u, 0.34, 0.17, 14) +
             beads(u, t, length, 0.64, 0.10, M * 0.2, 9) + bump(u, 0.88, 0.1, 6) + 6 * band(u, 0, 1))
    elif kind == "silver-modern":
        # Brushed aluminium: chamfered outer edge, flat face, a step down to a
        # narrow lip and a chamfer into the mat.
        h = (10 * c.smoothstep(0.0, 0.16, u) - 4 * c.smoothstep(0.70, 0.74, u)
             + 2 * bump(u, 0.84, 0.06, 1) - 6 * c.smoothstep(0.90, 1.0, u))
    elif kind == "walnut" or kind == "oak":
        h = (bump(u, 0.10, 0.10, 8) + 12 * c.smoothstep(0.2, 0.55, u) * (1 - c.smoothstep(0.8, 1.0, u)) +
             bump(u, 0.62, 0.12, 6) - bump(u, 0.82, 0.05, 3) + 6)
    elif kind == "cherry-carved":
        h = (bump(u, 0.07, 0.07, 6) + egg_and_dart(u, t, length, 0.16, 0.52, M * 0.2, 12) +
             bump(u, 0.70, 0.14, 12) + bump(u, 0.92, 0.06, 5) + 6)
    elif kind == "black-modern":
        h = 10 * c.smoothstep(0.0, 0.25, u) - 3 * c.smoothstep(0.6, 0.95, u)
    elif kind == "champagne":
        h = bump(u, 0.25, 0.25, 10) + bump(u, 0.75, 0.2, 6)
    ao = np.clip(1 - 0.035 * np.clip(c.blur(h, M * 0.05) - h, 0, None), 0.55, 1)

    if kind.startswith("gold"):
        grain = (c.fbm(W, H, 30, seed, 2) - 0.5) * 0.06
        col = c.metal(h, c.GOLD, depth=0.6, ao=ao, spec_amount=0.55, sheen=grain, light=LIGHT, gamma=GAMMA)
    elif kind.startswith("silver"):
        brushed = np.where(horizontal, c._box(c.rng(seed).random((H, W), dtype=np.float32), 20, 1),
                           c._box(c.rng(seed + 1).random((H, W), dtype=np.float32), 20, 0))
        col = c.metal(h, c.SILVER, depth=0.6, ao=ao, spec_amount=0.55, sheen=(brushed - 0.5) * 0.12, light=LIGHT,
                      gamma=GAMMA)
    elif kind == "champagne":
        stops = [(0.0, (0.35, 0.30, 0.24)), (0.5, (0.78, 0.72, 0.62)), (0.85, (0.95, 0.92, 0.86)),
                 (1.0, (1.0, 1.0, 0.97))]
        col = c.metal(h, stops, depth=0.5, ao=ao, spec_amount=0.3, light=LIGHT)
    elif kind == "black-modern":
        base = np.broadcast_to(np.array((0.075, 0.075, 0.08), np.float32), (H, W, 3)).copy()
        base *= (1 + 0.15 * (c.fbm(W, H, 4, seed, 2) - 0.5))[..., None]
        col = c.lit(base, h, depth=0.8, ambient=0.6, spec_amount=0.22, shininess=12, light=LIGHT) * ao[..., None]
    else:
        palette = {"walnut": ((0.17, 0.09, 0.05), (0.42, 0.25, 0.13)),
                   "oak": ((0.55, 0.38, 0.20), (0.86, 0.70, 0.47)),
                   "cherry-carved": ((0.25, 0.08, 0.04), (0.58, 0.26, 0.13))}[kind]
        base = wood_grain(d, t, horizontal, seed, *palette)
        col = c.lit(base, h, depth=0.7, ambient=0.5, spec_amount=0.12, shininess=25, light=LIGHT) * ao[..., None]
    cover = c.smoothstep(M + 0.7, M - 0.7, d)
    return np.clip(col, 0, 1), cover


# --------------------------------------------------------------- mats and windows

def window_sd(kind: str, box):
    if kind == "oval":
        return c.sd_ellipse(W, H, box)
    if kind == "rounded":
        return c.sd_rrect(W, H, box, 70)
    return c.sd_rrect(W, H, box, 0.0)


def mat(color, texture: str, seed: int):
    if texture == "linen":
        return c.linen(W, H, color, seed, contrast=0.45)
    if texture == "velvet":
        v = c.fbm(W, H, 40, seed, 3)
        return np.clip(np.asarray(color, np.float32) * (0.85 + 0.3 * v)[..., None], 0, 1)
    return c.paper(W, H, color, seed, contrast=0.35)


def compose(design: dict, seed: int):
    M = design["M"]
    mould, mcover = moulding(design["kind"], M, seed)
    box = design["window"]
    sd = window_sd(design["shape"], box)
    img = mat(c.rgb(design["mat"]), design.get("texture", "paper"), seed + 5)
    # A second, inner mat shows as a narrow coloured rim around the window.
    if "inner_mat" in design:
        rim = design.get("rim", 16)
        inner = c.lit(mat(c.rgb(design["inner_mat"]), "paper", seed + 6), np.zeros((H, W), np.float32),
                      light=LIGHT)
        cut1 = c.fill_from_sd(sd - rim)
        # The outer mat's cut edge casts a thin shadow onto the inner mat.
        inner = c.over(inner, np.array((0.1, 0.07, 0.05), np.float32), c.blur(c.shift(1 - cut1, 2, 5), 4) * 0.45)
        img = c.over(img, inner, cut1)
    # Bevelled cut: the mat's white core slopes down into the window.
    bev = design.get("bevel", 11)
    core = np.broadcast_to(c.rgb(design.get("core", "#f7f4ec")), (H, W, 3)).copy()
    slope = np.clip(sd / bev, 0, 1) * bev * 1.2
    core = c.lit(core, slope, depth=0.6, ambient=0.85, spec_amount=0.05, light=LIGHT)
    img = c.over(img, core, c.fill_from_sd(sd - bev))
    # The moulding's inner edge casts a soft shadow onto the mat.
    img = c.drop_shadow(img, mcover, int(M * 0.04) + 2, int(M * 0.09) + 4, M * 0.10 + 4, 0.55)
    img = c.over(img, mould, mcover)
    # The window: dark, with grey mask levels for the mat's shadow on the photo.
    inside = c.fill_from_sd(sd)
    outside = 1 - inside
    sh = c.blur(c.shift(outside, 3, 9), 10) * 0.58
    sh = np.maximum(sh, c.blur(outside, 2.5) * 0.3)
    img = c.over(img, np.array((0.03, 0.025, 0.02), np.float32), inside)
    mask = (1 - inside) + np.clip(sh, 0, 1) * inside
    return img, np.clip(mask, 0, 1)


FRAMES = [
    dict(kind="gold-ornate", M=150, mat="#efe8d6", texture="linen", shape="oval",
         window=(300, 215, 1500, 985)),
    dict(kind="gold-classic", M=175, mat="#e9e0c9", texture="linen", shape="rect",
         window=(235, 235, 1565, 965), bevel=14, core="#f3ead2"),
    dict(kind="silver-beaded", M=125, mat="#f6f6f3", shape="rect", window=(290, 230, 1510, 970)),
    dict(kind="silver-modern", M=95, mat="#3b3e44", texture="velvet", shape="rounded",
         window=(255, 185, 1545, 1015), core="#f4f4f2"),
    dict(kind="walnut", M=150, mat="#f1e9d8", shape="rect", window=(295, 240, 1505, 960)),
    dict(kind="oak", M=135, mat="#e8dcc3", texture="linen", shape="rounded", window=(215, 190, 1585, 1010),
         bevel=9),
    dict(kind="gold-rope", M=160, mat="#1f4a3a", texture="velvet", shape="oval",
         window=(285, 210, 1515, 990), core="#efe6cf"),
    dict(kind="cherry-carved", M=165, mat="#1f2c4d", texture="velvet", shape="rect",
         window=(300, 250, 1500, 950), core="#f0ead8"),
    dict(kind="black-modern", M=62, mat="#fbfbf8", shape="rect", window=(330, 250, 1470, 950), bevel=8),
    dict(kind="champagne", M=85, mat="#f3eee4", shape="rounded", window=(270, 200, 1530, 1000),
         inner_mat="#7a1e2c", rim=16),
]


def generate(data_dir: pathlib.Path, only: int | None = None) -> None:
    out = data_dir / "TempFrames"
    out.mkdir(parents=True, exist_ok=True)
    for i, design in enumerate(FRAMES, 1):
        if only and only != i:
            continue
        img, mask = compose(design, 2000 + i)
        c.save_jpeg(img, out / f"{i:02d}.jpg")
        c.save_mask(mask, out / f"{i:02d}.jpg.jpeg")
