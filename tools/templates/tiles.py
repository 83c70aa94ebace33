"""SFrames: square frame tiles, 256 pixels, 24-bit BMP.

Row 0 of a tile is the outer edge of the frame; the frame generator turns
the tile for the other three sides so the same row faces outwards. So every
tile is lit from its outer edge (the top), and then all four sides of a
frame agree: the light always comes from outside the frame. Each tile is a
height map (a moulding profile across the rows plus an ornament that
repeats along the columns with a period dividing the tile, so tiles join
seamlessly) shaded with a light from the top and drawn in its material,
computed at three times the size and reduced."""
import math
import pathlib

import numpy as np

try:
    from . import _raster as R
except ImportError:  # run as a plain script from this folder
    import _raster as R

SIZE = 256
SS = 3
N = SIZE * SS

# Coordinates in tile pixels, at the supersampled resolution.
_y, _x = np.mgrid[0:N, 0:N].astype(np.float32) / SS
Y, X = _y, _x


def band(y0, y1):
    """0..1 position across rows y0..y1, and a mask of the rows."""
    t = (Y - y0) / (y1 - y0)
    return np.clip(t, 0, 1), ((Y >= y0) & (Y < y1)).astype(np.float32)


def torus(y0, y1, height):
    t, m = band(y0, y1)
    return m * height * np.sqrt(np.clip(1 - (2 * t - 1) ** 2, 0, 1))


def cove(y0, y1, depth):
    t, m = band(y0, y1)
    return -m * depth * np.sqrt(np.clip(1 - (2 * t - 1) ** 2, 0, 1))


def ramp_up(y0, y1, h0, h1):
    t, m = band(y0, y1)
    return m * (h0 + (h1 - h0) * t)


def beads(y0, y1, period, height, gap=0.15):
    """A row of round beads between rows y0 and y1."""
    cy = (y0 + y1) / 2
    r = (y1 - y0) / 2
    u = ((X % period) - period / 2) / (period / 2 * (1 - gap))
    v = (Y - cy) / r
    d = np.clip(1 - u * u - v * v, 0, 1)
    return height * np.sqrt(d)


def flutes(y0, y1, period, depth):
    _, m = band(y0, y1)
    return -m * depth * (0.5 + 0.5 * np.cos(2 * np.pi * X / period))


def leaves(y0, y1, period, height):
    """Carved acanthus-like leaves: a lobed teardrop per period, leaning
    along the row, with a midrib."""
    cy = (y0 + y1) / 2
    r = (y1 - y0) / 2
    u = ((X % period) - period / 2) / (period / 2)
    v = (Y - cy) / r
    lean = u + 0.35 * v
    shape = 1 - (lean ** 2) / (0.75 * (1.0 - 0.45 * v)) - v * v
    rad = np.sqrt(lean * lean + v * v)
    lobes = 0.12 * np.cos(6 * np.arctan2(v, lean + 1e-6)) * np.clip(rad * 1.5 - 0.3, 0, 1)
    h = np.clip(shape + lobes, 0, 1) ** 0.6
    rib = np.exp(-((lean) ** 2) / 0.004) * (np.abs(v) < 0.8) * 0.25
    return height * (h - rib * (h > 0)) * band(y0, y1)[1]


def egg_and_dart(y0, y1, period, height):
    """The classical egg-and-dart: an egg in a raised shell per period and a
    dart pointing outwards from the photo between the shells."""
    cy = (y0 + y1) / 2
    r = (y1 - y0) / 2
    px = (X % period) - period / 2
    u = px / (period * 0.28)
    v = (Y - cy) / (r * 0.64)
    d = np.sqrt(u * u + v * v)
    egg = np.sqrt(np.clip(1 - d * d, 0, 1))
    shell = np.sqrt(np.clip(1 - ((d - 1.28) / 0.16) ** 2, 0, 1)) * 0.55 * (v > -1.1)
    # The dart: a narrow ridge at the period's edge, widest towards row y0.
    ex = (np.abs(px) - period / 2) / period  # 0 at the edge, negative inside
    t = np.clip((Y - y0) / (y1 - y0), 0, 1)
    width = 0.05 + 0.05 * (1 - t)
    dart = np.sqrt(np.clip(1 - (ex / width) ** 2, 0, 1)) * 0.6 * (t < 0.92)
    return height * np.maximum(np.maximum(egg, shell), dart) * band(y0, y1)[1]


def rosettes(y0, y1, period, height, phase=0.0):
    """Small five-petalled flowers with a round heart."""
    cy = (y0 + y1) / 2
    r = (y1 - y0) / 2
    u = (((X + phase) % period) - period / 2) / r
    v = (Y - cy) / r
    rad = np.sqrt(u * u + v * v)
    ang = np.arctan2(v, u)
    petal = 0.72 + 0.28 * np.cos(5 * ang)
    h = np.clip(1 - rad / petal, 0, 1) ** 0.5
    heart = np.clip(1 - rad / 0.28, 0, 1) ** 0.5
    return height * (h + 0.6 * heart), (rad < petal).astype(np.float32), (rad < 0.28).astype(np.float32)


def rope(y0, y1, period, height):
    cy = (y0 + y1) / 2
    r = (y1 - y0) / 2
    v = np.clip((Y - cy) / r, -1, 1)
    inside = (np.abs(Y - cy) < r).astype(np.float32)
    body = np.sqrt(np.clip(1 - v * v, 0, 1))
    # Strands wind diagonally: a sawtooth across the rope, rounded.
    phase = ((X + (Y - cy) * 0.9) % period) / period
    strand = np.sqrt(np.clip(1 - (2 * phase - 1) ** 2, 0, 1))
    fibres = 0.08 * np.sin(2 * np.pi * (X * 3 - Y * 2.2) / period * 4)
    return inside * height * body * (0.55 + 0.45 * strand + fibres), inside, strand


def gloss(d, power, amount):
    return np.clip(d, 0, 1) ** power * amount


def finish(rgb, h):
    """Darkens the outermost and innermost rows a little so each side of a
    frame has a crisp edge, and reduces the supersampled picture."""
    edge = np.ones((N, 1), np.float32)
    edge[: 2 * SS] = 0.55
    edge[-3 * SS:] = 0.45
    rgb = rgb * edge[..., None]
    return R.box_reduce(np.clip(rgb, 0, 1), SS)


GOLD = [(0.0, "#3d2605"), (0.3, "#7a5314"), (0.55, "#b88a2e"), (0.75, "#e2bd5e"), (0.9, "#f7e09a"), (1.0, "#fff8dc")]
SILVER = [(0.0, "#2c3036"), (0.35, "#6d737c"), (0.6, "#aeb4bc"), (0.82, "#dfe3e8"), (1.0, "#ffffff")]
BRONZE = [(0.0, "#2a1a0c"), (0.35, "#5e3e1e"), (0.6, "#8f6535"), (0.85, "#c49a5c"), (1.0, "#f0d9a8")]


def metal(h, stops, light=(0.0, -0.7, 0.7), strength=2.2, shine=0.45, seed=0, grain=0.0):
    shadeval, _, d = R.shade(h, light=light, strength=strength, ambient=0.05)
    t = np.clip(shadeval * 0.95 + gloss(d, 30, shine) - 0.08, 0, 1)
    if grain:
        t = t + (R.directional_noise((N, N), 40 * SS, 1.5 * SS, seed) - 0.5) * grain
    return R.ramp(t, stops)


def occlusion(h, sigma=6):
    """Ambient occlusion: troughs lower than their surroundings darken."""
    s = R.periodic_blur(h, sigma * SS)
    return np.clip(1 - np.clip(s - h, 0, None) * 0.05, 0.55, 1)[..., None]


def wood(h, stops, seed, light=(0.0, -0.6, 0.8), rings=14.0, varnish=0.35):
    shadeval, _, d = R.shade(h, light=light, strength=2.0, ambient=0.25)
    g = R.directional_noise((N, N), 90 * SS, 1.2 * SS, seed)
    g2 = R.periodic_noise((N, N), 30 * SS, seed + 1)
    grain = 0.5 + 0.5 * np.sin((g * 3.0 + Y / SIZE * rings + g2 * 1.5) * 2 * np.pi)
    base = R.ramp(0.3 + 0.3 * grain + (g - 0.5) * 0.4, stops)
    col = base * (0.3 + 0.95 * shadeval)[..., None] + gloss(d, 40, varnish)[..., None]
    return col


def tile_gold_beaded():
    h = (ramp_up(0, 14, 4, 10) + torus(14, 62, 26) + cove(62, 100, 12) + 12 * band(62, 100)[1]
         + beads(102, 146, 32, 20) + band(146, 180)[1] * 8 + torus(180, 214, 14) + cove(214, 240, 6)
         + ramp_up(240, 256, 8, 0))
    return metal(h, GOLD) * occlusion(h), h


def tile_gold_egg_and_dart():
    h = (torus(0, 40, 20) + cove(40, 60, 6) + egg_and_dart(60, 170, 64, 26) + torus(172, 204, 12)
         + beads(206, 232, 16, 10) + ramp_up(232, 256, 6, 0))
    return metal(h, GOLD, seed=3, grain=0.06) * occlusion(h, 4), h


def tile_silver():
    h = (torus(0, 30, 14) + ramp_up(30, 60, 14, 6) + flutes(60, 150, 16, 6) + 10 * band(60, 150)[1]
         + torus(150, 200, 20) + cove(200, 226, 6) + torus(226, 250, 8))
    return metal(h, SILVER, shine=0.6) * occlusion(h), h


def tile_walnut():
    h = torus(0, 120, 40) + ramp_up(120, 200, 12, 6) + torus(200, 240, 12) + cove(240, 256, 3)
    return wood(h, [(0, "#2a160b"), (0.5, "#5a3319"), (1.0, "#8a5a33")], seed=11) * occlusion(h), h


def tile_oak():
    h = ramp_up(0, 30, 6, 18) + 18 * band(30, 180)[1] + torus(30, 70, 8) + ramp_up(180, 236, 18, 6) + torus(236, 256, 5)
    return wood(h, [(0, "#8a5e2e"), (0.5, "#b88a52"), (1.0, "#dcb886")], seed=12, rings=9, varnish=0.2) * occlusion(h), h


def tile_carved_bronze():
    h = (torus(0, 26, 12) + leaves(26, 130, 64, 26) + cove(130, 150, 6) + beads(150, 184, 32, 14)
         + torus(186, 230, 16) + ramp_up(230, 256, 6, 0))
    return metal(h, BRONZE, shine=0.25, seed=5, grain=0.08) * occlusion(h, 4), h


def tile_floral():
    rh, petals, hearts = rosettes(70, 170, 64, 18)
    rh2, petals2, hearts2 = rosettes(190, 230, 32, 8, phase=16)
    h = torus(0, 50, 16) + cove(50, 70, 4) + rh + torus(176, 186, 4) + rh2 + torus(236, 256, 6)
    shadeval, _, d = R.shade(h, strength=1.0, ambient=0.35)
    ivory = R.ramp(np.full((N, N), 0.5, np.float32), [(0, "#efe6d2"), (1, "#efe6d2")])
    col = ivory.copy()
    pink = R.hex_rgb("#e58aa3")
    leaf = R.hex_rgb("#7fa46a")
    gold = R.hex_rgb("#caa24a")
    col = np.where(petals[..., None] > 0, pink, col)
    col = np.where(hearts[..., None] > 0, gold, col)
    col = np.where(petals2[..., None] > 0, leaf, col)
    col = np.where(hearts2[..., None] > 0, pink, col)
    col = col * (0.3 + 0.8 * shadeval)[..., None] + gloss(d, 30, 0.2)[..., None]
    return col * occlusion(h, 4), h


def tile_rope():
    rh, inside, strand = rope(40, 200, 32, 36)
    h = torus(0, 30, 10) + rh + (1 - inside) * band(30, 256)[1] * 4 + torus(214, 250, 10)
    shadeval, _, d = R.shade(h, strength=2.0, ambient=0.2)
    body = np.sqrt(np.clip(1 - ((Y - 120) / 80) ** 2, 0, 1))
    hemp = R.ramp(0.4 + 0.5 * strand * body + 0.5 * (R.directional_noise((N, N), 3 * SS, 12 * SS, 21) - 0.5),
                  [(0, "#6a5030"), (0.5, "#c2a470"), (1, "#f4e6bc")])
    back = R.ramp(np.full((N, N), 0.5, np.float32), [(0, "#3b2a1a"), (1, "#3b2a1a")])
    col = np.where(inside[..., None] > 0, hemp, back)
    col = col * (0.25 + 0.9 * shadeval)[..., None] + gloss(d, 30, 0.1)[..., None]
    return col * occlusion(h, 3), h


def tile_bamboo():
    # Two canes on a dark backing; each cane is a tube with raised rings
    # at its nodes, which fall at different places on the two canes.
    h = np.zeros((N, N), np.float32)
    col = np.zeros((N, N, 3), np.float32)
    col[:] = R.hex_rgb("#3a2c14")
    for (y0, y1, period, phase, seed) in ((10, 132, 256, 60, 31), (140, 246, 256, 188, 32)):
        t, m = band(y0, y1)
        body = np.sqrt(np.clip(1 - (2 * t - 1) ** 2, 0, 1))
        dx = ((X + phase) % period) - period / 2
        ring = np.exp(-(dx ** 2) / 10.0) * 0.14 - np.exp(-((dx - 2.5) ** 2) / 1.5) * 0.05
        swell = 0.04 * np.cos(2 * np.pi * dx / period)
        h += m * (y1 - y0) * 0.45 * (body * (1 + swell) + ring)
        fib = R.directional_noise((N, N), 80 * SS, 0.8 * SS, seed)
        tone = 0.62 + 0.6 * (fib - 0.5) - 0.45 * np.exp(-(dx ** 2) / 12.0)
        c = R.ramp(tone, [(0, "#5e5a26"), (0.45, "#9c9350"), (0.8, "#c4b77e"), (1, "#ddd3a4")])
        # A cane is round: bright along its upper third, dark at its sides.
        c = c * (0.35 + 0.85 * body ** 0.7 * (1.15 - 0.5 * t))[..., None]
        col = np.where(m[..., None] > 0, c, col)
    shadeval, _, d = R.shade(h, strength=1.3, ambient=0.3)
    col = col * (0.55 + 0.55 * shadeval)[..., None] + gloss(d, 30, 0.2)[..., None]
    return col * occlusion(h, 4), h


def tile_black_lacquer():
    # A modern flat moulding: a rounded outer edge, a wide glossy face and
    # a silver fillet along the photo.
    h = torus(0, 36, 10) + 10 * band(36, 210)[1] + ramp_up(210, 226, 10, 4) + torus(228, 244, 6) + 3 * band(244, 256)[1]
    shadeval, _, d = R.shade(h, strength=1.6, ambient=0.2)
    t = np.full((N, N), 0.08, np.float32) + 0.35 * np.clip(shadeval - 0.6, 0, 1) + gloss(d, 40, 0.55)
    # A soft reflection across the face, as lacquer shows a window.
    face = band(36, 210)[1] * np.exp(-((Y - 80) ** 2) / (2 * 30.0 ** 2)) * 0.07
    col = R.ramp(t + face, [(0, "#0b0b0d"), (0.3, "#2a2b30"), (0.7, "#8a8c94"), (1, "#ffffff")])
    _, fillet = band(226, 246)
    silver = metal(h, SILVER, shine=0.7)
    return np.where(fillet[..., None] > 0, silver, col), h


def tile_mahogany_gold():
    h = torus(0, 36, 14) + ramp_up(36, 176, 16, 10) + cove(60, 140, 8) + torus(180, 218, 12) + beads(220, 246, 16, 9)
    col = wood(h, [(0, "#3a0f08"), (0.5, "#6e2414"), (1.0, "#9a4a2c")], seed=41, rings=20, varnish=0.4)
    _, lip = band(178, 256)
    col = np.where(lip[..., None] > 0, metal(h, GOLD), col)
    return col * occlusion(h), h


def tile_white_shabby():
    h = torus(0, 44, 18) + ramp_up(44, 200, 8, 14) + flutes(80, 170, 21.333, 4) + torus(200, 240, 12) + ramp_up(240, 256, 5, 0)
    shadeval, _, d = R.shade(h, strength=1.0, ambient=0.35)
    wear = R.periodic_noise((N, N), 10 * SS, 51, octaves=3)
    base = R.ramp(np.full((N, N), 0.5, np.float32), [(0, "#f3efe6"), (1, "#f3efe6")])
    under = R.ramp(R.directional_noise((N, N), 50 * SS, 1.5 * SS, 52), [(0, "#8d6a45"), (1, "#b5926a")])
    # Paint wears through where hands touch: on the crests of the profile.
    crest = np.clip(R.shade(h, strength=1.0)[1] < 0.9, 0, 1) * 0 + np.clip(np.abs(np.gradient(h, axis=0)) * 3, 0, 1)
    worn = np.clip((wear - 0.82) * 10, 0, 1) * crest * 0.7
    col = base * (1 - worn[..., None]) + under * worn[..., None]
    col = col * (0.35 + 0.75 * shadeval)[..., None] + gloss(d, 30, 0.1)[..., None]
    return col * occlusion(h, 4), h


TILES = [
    ("01-gold-beaded.bmp", tile_gold_beaded),
    ("02-gold-egg-and-dart.bmp", tile_gold_egg_and_dart),
    ("03-silver-fluted.bmp", tile_silver),
    ("04-walnut.bmp", tile_walnut),
    ("05-oak.bmp", tile_oak),
    ("06-carved-bronze.bmp", tile_carved_bronze),
    ("07-floral-ivory.bmp", tile_floral),
    ("08-rope.bmp", tile_rope),
    ("09-bamboo.bmp", tile_bamboo),
    ("10-black-lacquer.bmp", tile_black_lacquer),
    ("11-mahogany-gold.bmp", tile_mahogany_gold),
    ("12-white-shabby.bmp", tile_white_shabby),
]


def generate(data_dir: pathlib.Path) -> None:
    out_dir = pathlib.Path(data_dir) / "SFrames"
    out_dir.mkdir(parents=True, exist_ok=True)
    for name, make in TILES:
        rgb, h = make()
        R.save_rgb(finish(rgb, h), out_dir / name)
