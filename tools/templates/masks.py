"""Photo masks: grey shapes stretched over the whole photo, white keeps it.

Every shape keeps the upper middle of the picture (where faces are) fully
white, and its edges are soft enough to survive being stretched to any
photo proportion.
"""
from __future__ import annotations

import pathlib

import numpy as np

import common as c

W, H = 1200, 900


def _feather(a: np.ndarray, sigma: float) -> np.ndarray:
    return np.clip(c.blur(a, sigma), 0, 1)


def oval():
    sd = c.sd_ellipse(W, H, (W * 0.07, H * 0.05, W * 0.93, H * 0.95))
    return c.smoothstep(18, -18, sd)


def rounded_rect():
    sd = c.sd_rrect(W, H, (W * 0.07, H * 0.08, W * 0.93, H * 0.92), H * 0.12)
    return c.smoothstep(6, -6, sd)


def heart():
    """Two round lobes that overlap a good deal, so the notch between them
    stays near the top edge and clear of faces, and a body tapering to the tip."""
    r = W * 0.27
    d = r * 0.66
    ry = H * 0.36
    cy = ry + H * 0.015
    tip = (W / 2, H * 0.985)

    # The body runs from the tip along the lines that touch each lobe.
    t = np.linspace(0, 2 * np.pi, 720)
    touch = []
    for sign in (-1, 1):
        px, py = W / 2 + sign * d + r * np.cos(t), cy + ry * np.sin(t)
        ang = np.arctan2(px - tip[0], tip[1] - py) * sign
        k = int(np.argmax(ang))
        touch.append((float(px[k]), float(py[k])))

    def draw(dr, s):
        for cx in (W / 2 - d, W / 2 + d):
            dr.ellipse(((cx - r) * s, (cy - ry) * s, (cx + r) * s, (cy + ry) * s), fill=255)
        dr.polygon(c.scaled([touch[0], tip, touch[1], (W / 2 + d, cy), (W / 2 - d, cy)], s), fill=255)
    return _feather(c.coverage(W, H, draw), 7)


def star():
    a = c.coverage(W, H, lambda d, s: d.polygon(
        c.scaled(c.star_polygon(W / 2, H * 0.53, H * 0.56, H * 0.30), s), fill=255))
    # Round the sharp tips a little so the stretched star still looks drawn.
    return np.clip((_feather(a, 6) - 0.5) * 1.6 + 0.5, 0, 1)


def cloud():
    puffs = [(0.50, 0.50, 0.33), (0.28, 0.55, 0.24), (0.72, 0.55, 0.24), (0.38, 0.30, 0.22),
             (0.62, 0.30, 0.22), (0.50, 0.22, 0.20), (0.17, 0.62, 0.16), (0.83, 0.62, 0.16),
             (0.30, 0.75, 0.19), (0.70, 0.75, 0.19), (0.50, 0.78, 0.20), (0.22, 0.40, 0.16),
             (0.78, 0.40, 0.16)]

    def draw(d, s):
        for px, py, r in puffs:
            rx, ry = r * W * 0.78, r * H
            d.ellipse(((px * W - rx) * s, (py * H - ry) * s, (px * W + rx) * s, (py * H + ry) * s), fill=255)
    a = c.coverage(W, H, draw)
    return _feather(a, 9)


def torn_paper():
    x, y = c.grid(W, H)
    n1 = c.fbm(W, H, 60, 101, 5) - 0.5
    n2 = c.fbm(W, H, 9, 102, 3) - 0.5
    sd = c.sd_rrect(W, H, (W * 0.06, H * 0.07, W * 0.94, H * 0.93), 4)
    rough = sd + 90 * n1 + 22 * n2
    core = c.smoothstep(1.2, -1.2, rough)
    # A fibrous fringe: the torn edge frays into a paler band.
    fringe = c.smoothstep(10, 0, rough) * (0.55 + 0.45 * (c.fbm(W, H, 3, 103, 2)))
    return np.clip(np.maximum(core, fringe * 0.8), 0, 1)


def brush_stroke():
    """A wide dry-brush stroke: streaky ends left and right, wavy top and bottom."""
    x, y = c.grid(W, H)
    r = c.rng(200)

    def bristles(seed):
        # Each row of bristles has its own length; neighbouring rows are alike.
        raw = r.random(H).astype(np.float32)
        fine = np.convolve(raw, np.ones(3) / 3, "same")
        slow = c.value_noise(1, H, 90, seed)[:, 0]
        return fine, slow

    out = np.ones((H, W), np.float32)
    for side, seed in ((0, 201), (1, 202)):
        fine, slow = bristles(seed)
        end = W * (0.03 + 0.07 * slow + 0.05 * fine)[:, None]
        run = (90 + 140 * fine)[:, None]
        pos = x if side == 0 else W - x
        fade = c.smoothstep(end, end + run, pos)
        dry = 0.55 + 0.45 * c.smoothstep(0.25, 0.75, np.convolve(r.random(H), np.ones(2) / 2, "same"))[:, None]
        out *= np.where(fade >= 1, 1.0, fade * dry)
    top = H * (0.07 + 0.05 * c.value_noise(W, 1, 220, 203)[0])[None, :]
    bot = H * (0.93 - 0.05 * c.value_noise(W, 1, 220, 204)[0])[None, :]
    out *= c.smoothstep(top - 10, top + 14, y) * c.smoothstep(bot + 10, bot - 14, y)
    return np.clip(c.blur(out, 0.8), 0, 1)


def soft_vignette():
    x, y = c.grid(W, H)
    d = np.sqrt(((x - W / 2) / (W * 0.5)) ** 2 + ((y - H * 0.47) / (H * 0.5)) ** 2)
    return c.smoothstep(1.02, 0.55, d)


def circle():
    r = H * 0.45
    sd = c.sd_ellipse(W, H, (W / 2 - r, H / 2 - r, W / 2 + r, H / 2 + r))
    return c.smoothstep(2, -2, sd)


def diamond():
    pts = [(W / 2, H * 0.01), (W * 0.97, H * 0.5), (W / 2, H * 0.99), (W * 0.03, H * 0.5)]
    a = c.coverage(W, H, lambda d, s: d.polygon(c.scaled(pts, s), fill=255))
    return np.clip((_feather(a, 5) - 0.5) * 1.3 + 0.5, 0, 1)


def film_frame():
    x, y = c.grid(W, H)
    band = H * 0.12
    out = np.full((H, W), 0.5, np.float32)                        # the strip shows a ghost of the photo
    win = c.sd_rrect(W, H, (W * 0.03, band + 14, W * 0.97, H - band - 14), 14)
    out = np.where(win < 4, 0.0, out)                              # white rule around the frame
    out = np.maximum(out * (win >= 4), c.smoothstep(1, -1, win))
    holes = np.zeros((H, W), np.float32)
    pitch = W / 16
    hw, hh = pitch * 0.42, band * 0.36
    for cy in (band * 0.5, H - band * 0.5):
        for i in range(16):
            cx = pitch * (i + 0.5)
            sd = c.sd_rrect(W, H, (cx - hw / 2, cy - hh / 2, cx + hw / 2, cy + hh / 2), 5)
            holes = np.maximum(holes, c.smoothstep(1, -1, sd))
    return np.clip(out * (1 - holes), 0, 1)


def postage_stamp():
    x, y = c.grid(W, H)
    m = 28
    body = c.sd_rrect(W, H, (m, m, W - m, H - m), 0)
    a = c.smoothstep(1, -1, body)
    # Perforation: round bites along every edge, evenly spaced so the corners match.
    bites = np.zeros((H, W), np.float32)
    for length, horizontal in ((W - 2 * m, True), (H - 2 * m, False)):
        n = int(round(length / 34))
        step = length / n
        for i in range(n + 1):
            t = m + i * step
            for e in (m, (H if horizontal else W) - m):
                cx, cy = (t, e) if horizontal else (e, t)
                d = np.sqrt((x - cx) ** 2 + (y - cy) ** 2)
                bites = np.maximum(bites, c.smoothstep(11, 9, d))
    a = a * (1 - bites)
    # The stamp's paper margin: a pale band between the perforation and the picture.
    inner = c.sd_rrect(W, H, (m + 52, m + 52, W - m - 52, H - m - 52), 0)
    margin = np.maximum(np.where(inner > 0, 0.16, 1.0), c.smoothstep(1, -1, inner))
    return np.clip(a * margin, 0, 1)


SHAPES = [
    ("01 Oval", oval), ("02 Rounded", rounded_rect), ("03 Heart", heart), ("04 Star", star),
    ("05 Cloud", cloud), ("06 Torn paper", torn_paper), ("07 Brush stroke", brush_stroke),
    ("08 Vignette", soft_vignette), ("09 Circle", circle), ("10 Diamond", diamond),
    ("11 Film", film_frame), ("12 Stamp", postage_stamp),
]


def generate(data_dir: pathlib.Path) -> None:
    out = data_dir / "Masks"
    out.mkdir(parents=True, exist_ok=True)
    for name, fn in SHAPES:
        c.save_mask(fn().astype(np.float32), out / f"{name}.jpg")
