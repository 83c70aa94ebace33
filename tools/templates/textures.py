"""Textures: seamless background pictures for the Borders mode, which
repeats them unscaled from the top-left corner. Every texture is built
from noise that wraps around both edges and from patterns whose periods
divide the picture, so tiles join without a seam."""
import pathlib

import numpy as np

try:
    from . import _raster as R
except ImportError:  # run as a plain script from this folder
    import _raster as R

# The pattern functions draw at the current size; generate() sets it per
# texture (large washes and boards need a larger picture to hide the
# repeat).
SIZE = 512
SHAPE = (SIZE, SIZE)
_Y, _X = np.mgrid[0:SIZE, 0:SIZE].astype(np.float32)


def _use_size(n):
    # Waves written over "/ 512" keep their scale at any size that is a
    # multiple of 512 and still wrap around.
    global SIZE, SHAPE, _Y, _X
    SIZE, SHAPE = n, (n, n)
    _Y, _X = np.mgrid[0:n, 0:n].astype(np.float32)


def tint(t, stops):
    return R.ramp(t, stops)


def paper():
    # Laid paper: a soft cloud of pulp, a fine grain and a few short fibres
    # in every direction.
    cloud = R.periodic_noise(SHAPE, 45, 103, octaves=4, persistence=0.6)
    grain = R.periodic_noise(SHAPE, 1.3, 104)
    fibres = (R.directional_noise(SHAPE, 9, 0.9, 101) + R.directional_noise(SHAPE, 0.9, 9, 102)) * 0.5
    fibre_lines = np.clip((fibres - 0.62) * 6, 0, 1)
    t = 0.62 + 0.22 * (cloud - 0.5) + 0.16 * (grain - 0.5) - 0.18 * fibre_lines
    return tint(t, [(0, "#d6cfbf"), (0.5, "#efeadf"), (1, "#fffdf8")])


def weave(period_x, period_y, warp_seed, weft_seed, slub=0.0):
    """Threads over and under: a plain weave height with thread noise."""
    u = (_X % period_x) / period_x
    v = (_Y % period_y) / period_y
    cx = ((_X // period_x) % 2)
    cy = ((_Y // period_y) % 2)
    over = (cx + cy) % 2
    warp = np.sin(np.pi * u) ** 0.7
    weft = np.sin(np.pi * v) ** 0.7
    h = np.where(over > 0, warp, weft)
    n1 = R.directional_noise(SHAPE, 0.8, 30, warp_seed)
    n2 = R.directional_noise(SHAPE, 30, 0.8, weft_seed)
    thread = np.where(over > 0, n1, n2)
    if slub:
        thread = thread + slub * (R.periodic_noise(SHAPE, 6, warp_seed + 7) - 0.5)
    return h, thread, over


def linen():
    h, thread, _ = weave(4, 4, 111, 112, slub=0.6)
    cloud = R.periodic_noise(SHAPE, 80, 113)
    t = 0.35 + 0.35 * h + 0.6 * (thread - 0.5) + 0.12 * (cloud - 0.5)
    return tint(t, [(0, "#a89a80"), (0.5, "#d8ccb4"), (1, "#f3ecdc")])


def canvas():
    h, thread, _ = weave(6, 6, 121, 122, slub=0.3)
    sh, _, _ = R.shade(h * 3, light=(-0.5, -0.5, 0.7), strength=1.0, ambient=0.4)
    t = 0.3 + 0.5 * sh + 0.4 * (thread - 0.5)
    return tint(t, [(0, "#8d8068"), (0.5, "#cfc4ab"), (1, "#f6efe0")])


def denim():
    # Twill: the weft shows on a diagonal that steps one thread per row.
    p = 4
    u = (_X % p) / p
    diag = (((_X // p) + (_Y // p)) % 4) < 3
    warp = np.sin(np.pi * u) ** 0.6
    v = (_Y % p) / p
    weft = np.sin(np.pi * v) ** 0.6
    n = R.directional_noise(SHAPE, 0.8, 40, 131)
    fade = R.periodic_noise(SHAPE, 40, 132, octaves=2)
    indigo = tint(0.35 + 0.45 * warp * n + 0.35 * (fade - 0.5), [(0, "#1b2a4a"), (0.5, "#35507e"), (1, "#6f88b4")])
    # The white weft shows only where it floats, and only partly, through
    # the indigo.
    white = tint(0.5 + 0.4 * weft * n, [(0, "#9aa3b4"), (1, "#d9dde6")])
    weft_face = indigo * 0.6 + white * 0.4
    return np.where(diag[..., None], indigo, weft_face)


def marble():
    # Long veins along a diagonal: lines where a slanted wave, warped by
    # smooth noise, crosses zero; finer veins from a second wave.
    warp = R.periodic_noise(SHAPE, 150, 141, octaves=4, persistence=0.5) - 0.5
    warp2 = R.periodic_noise(SHAPE, 40, 142, octaves=3) - 0.5
    cloud = R.periodic_noise(SHAPE, 80, 143, octaves=3)
    phase = np.pi * ((_X + _Y) / 512 * 4 + warp * 1.3 + warp2 * 0.25)
    veins = np.exp(-np.abs(np.sin(phase)) / 0.05) * (0.55 + 0.45 * cloud)
    phase2 = np.pi * ((_X - 2 * _Y) / 512 * 6 + warp2 * 0.9 + warp * 0.8)
    fine = np.exp(-np.abs(np.sin(phase2)) / 0.02) * np.clip(cloud * 1.4 - 0.3, 0, 1)
    halo = R.periodic_blur(veins, 6)
    t = 0.86 + 0.18 * (cloud - 0.5) - 0.5 * veins - 0.18 * halo - 0.25 * fine
    return tint(t, [(0, "#4f4a47"), (0.4, "#9d9791"), (0.75, "#e2ded8"), (1, "#fbfaf7")])


def wood():
    g = R.directional_noise(SHAPE, 160, 2.0, 151)
    g2 = R.periodic_noise(SHAPE, 50, 152, octaves=2)
    # Boards along x: rings follow rows, bent by the noise; the period over
    # the rows divides the picture.
    rings = 0.5 + 0.5 * np.sin(2 * np.pi * (_Y / 512 * 12 + g2 * 1.6 + g * 1.2))
    pores = R.directional_noise(SHAPE, 20, 0.7, 153)
    t = 0.25 + 0.45 * rings + 0.5 * (g - 0.5) + 0.35 * (pores - 0.5)
    col = tint(t, [(0, "#5b3415"), (0.5, "#8f5a2c"), (1, "#c08a52")])
    # Board joints every 128 rows, each board a slightly different shade.
    board = (_Y // 128).astype(int)
    shade = np.array([1.0, 0.92, 1.05, 0.96], np.float32)[board % 4]
    joint = np.where((_Y % 128) < 2, 0.55, 1.0)
    return col * (shade * joint)[..., None]


def cork():
    grains = R.periodic_noise(SHAPE, 2.5, 161)
    blobs = R.periodic_noise(SHAPE, 7, 162, octaves=2)
    cloud = R.periodic_noise(SHAPE, 60, 163)
    holes = np.clip((0.18 - blobs) * 6, 0, 1)
    t = 0.5 + 0.55 * (grains - 0.5) + 0.2 * (cloud - 0.5) - 0.6 * holes
    return tint(t, [(0, "#5a3818"), (0.4, "#9b6a3a"), (0.75, "#c99a62"), (1, "#e3bf86")])


def felt():
    fibres = sum(R.directional_noise(SHAPE, a, b, 170 + k) for k, (a, b) in enumerate(((3, 0.6), (0.6, 3), (1.5, 1.5))))
    fibres = fibres / 3.0
    cloud = R.periodic_noise(SHAPE, 30, 174, octaves=2)
    t = 0.5 + 1.4 * (fibres - 0.5) + 0.25 * (cloud - 0.5)
    return tint(t, [(0, "#3d1016"), (0.5, "#7a2430"), (1, "#a8424e")])


def parchment():
    cloud = R.periodic_noise(SHAPE, 90, 181, octaves=4, persistence=0.6)
    stains = R.periodic_noise(SHAPE, 35, 182, octaves=2)
    fibres = R.directional_noise(SHAPE, 18, 1.0, 183)
    grain = R.periodic_noise(SHAPE, 1.0, 184)
    t = 0.6 + 0.45 * (cloud - 0.5) - 0.35 * np.clip(stains - 0.7, 0, 1) + 0.3 * (fibres - 0.5) + 0.08 * (grain - 0.5)
    return tint(t, [(0, "#9c7a44"), (0.4, "#cfae74"), (0.75, "#ead3a0"), (1, "#f7e9c6")])


def watercolour():
    a = R.periodic_blur(R.periodic_noise(SHAPE, 150, 191, octaves=3), 6)
    b = R.periodic_blur(R.periodic_noise(SHAPE, 110, 192, octaves=3), 6)
    c = R.periodic_noise(SHAPE, 200, 195, octaves=2)
    bloom = R.periodic_noise(SHAPE, 12, 194, octaves=2)
    paper_grain = R.periodic_noise(SHAPE, 1.5, 193)
    c1, c2, c3 = R.hex_rgb("#7fb0dc"), R.hex_rgb("#c3a0d6"), R.hex_rgb("#f1c49c")
    # Soft-edged washes; pigment gathers a little where a wash dries out.
    wa = np.clip((a - 0.4) * 2.2, 0, 1)
    wb = np.clip((b - 0.5) * 2.2, 0, 1)
    wc = np.clip((0.45 - c) * 2.0, 0, 1)
    col = np.ones(SHAPE + (3,), np.float32)
    for w, colour, strength in ((wc, c3, 0.5), (wa, c1, 0.6), (wb, c2, 0.5)):
        k = (strength * w * (0.85 + 0.3 * (bloom - 0.5)))[..., None]
        col = col * (1 - k) + colour * k
    rim = (np.exp(-((a - 0.42) ** 2) / 0.0008) + np.exp(-((b - 0.52) ** 2) / 0.0008)) * 0.05
    col = col - rim[..., None] * 0.6 - (paper_grain - 0.5)[..., None] * 0.05
    return col


TEXTURES = [
    ("01-paper.jpg", paper, 512),
    ("02-linen.jpg", linen, 512),
    ("03-canvas.jpg", canvas, 512),
    ("04-marble.jpg", marble, 1024),
    ("05-wood.jpg", wood, 1024),
    ("06-cork.jpg", cork, 512),
    ("07-felt.jpg", felt, 512),
    ("08-denim.jpg", denim, 512),
    ("09-parchment.jpg", parchment, 1024),
    ("10-watercolour.jpg", watercolour, 1024),
]


def generate(data_dir: pathlib.Path) -> None:
    out_dir = pathlib.Path(data_dir) / "Textures"
    out_dir.mkdir(parents=True, exist_ok=True)
    for name, make, size in TEXTURES:
        _use_size(size)
        R.save_rgb(make(), out_dir / name, quality=90)
