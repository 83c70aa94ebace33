"""Drawing helpers shared by the card, frame, collage and mask generators.

Pictures are float32 numpy arrays in 0..1: colour images are H x W x 3,
coverage, height and alpha maps are H x W.  Everything is seeded, so the
same sources always give the same files.
"""
from __future__ import annotations

import io
import pathlib
import subprocess

import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = pathlib.Path(__file__).resolve().parent
SVG_DIR = HERE / "svg"

FONT_FILES = {
    "lobster": "/usr/share/fonts/opentype/lobstertwo/LobsterTwo-BoldItalic.otf",
    "lobster-bold": "/usr/share/fonts/opentype/lobstertwo/LobsterTwo-Bold.otf",
    "dancing": "/usr/share/fonts/opentype/dancingscript/DancingScript-Bold.otf",
    "kaushan": "/usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf",
    "chorus": "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrechorus-mediumitalic.otf",
    "garamond": "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Italic.otf",
}

# Colour stops of the metals, from deepest shadow to highlight.
GOLD = [(0.00, (0.22, 0.13, 0.03)), (0.35, (0.55, 0.38, 0.10)), (0.62, (0.83, 0.64, 0.26)),
        (0.85, (0.98, 0.86, 0.52)), (1.00, (1.00, 0.98, 0.86))]
SILVER = [(0.00, (0.18, 0.19, 0.21)), (0.40, (0.50, 0.52, 0.55)), (0.70, (0.78, 0.79, 0.81)),
          (0.90, (0.93, 0.94, 0.95)), (1.00, (1.00, 1.00, 1.00))]
ROSEGOLD = [(0.00, (0.25, 0.12, 0.10)), (0.40, (0.62, 0.38, 0.32)), (0.70, (0.86, 0.62, 0.55)),
            (0.90, (0.97, 0.84, 0.78)), (1.00, (1.00, 0.97, 0.95))]


def rgb(hexstr: str) -> np.ndarray:
    h = hexstr.lstrip("#")
    return np.array([int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)], np.float32)


def rng(seed: int) -> np.random.Generator:
    return np.random.default_rng(seed)


def grid(w: int, h: int):
    """Pixel-centre coordinates."""
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    return x + 0.5, y + 0.5


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3 - 2 * t)


# ----------------------------------------------------------------- blurring

def _box(a: np.ndarray, r: int, axis: int) -> np.ndarray:
    """Mean over a window of 2r+1 along one axis, edges extended."""
    if r < 1:
        return a
    pad = [(0, 0)] * a.ndim
    pad[axis] = (r + 1, r)
    c = np.cumsum(np.pad(a, pad, mode="edge"), axis=axis, dtype=np.float32)
    n = a.shape[axis]
    hi = [slice(None)] * a.ndim
    lo = [slice(None)] * a.ndim
    hi[axis] = slice(2 * r + 1, 2 * r + 1 + n)
    lo[axis] = slice(0, n)
    return (c[tuple(hi)] - c[tuple(lo)]) * np.float32(1.0 / (2 * r + 1))


def _blur_full(a: np.ndarray, sigma: float) -> np.ndarray:
    r = max(1, int(round(np.sqrt(12 * sigma * sigma / 3 + 1) / 2)))
    out = a.astype(np.float32)
    for _ in range(3):
        out = _box(_box(out, r, 0), r, 1)
    return out


def blur(a: np.ndarray, sigma: float) -> np.ndarray:
    """Gaussian-like blur (three box passes) of a 2-D or H x W x C array.
    Wide blurs run on a reduced copy: the result is smooth anyway."""
    if sigma <= 0.3:
        return a.astype(np.float32)
    k = int(sigma // 3)
    if k < 2 or a.ndim != 2:
        return _blur_full(a, sigma)
    h, w = a.shape
    small = np.asarray(Image.fromarray(a.astype(np.float32), "F").resize(
        ((w + k - 1) // k, (h + k - 1) // k), Image.BOX), np.float32)
    small = _blur_full(small, sigma / k)
    big = Image.fromarray(small, "F").resize((small.shape[1] * k, small.shape[0] * k), Image.BICUBIC)
    return np.asarray(big, np.float32)[:h, :w]


def shift(a: np.ndarray, dx: int, dy: int, fill=0.0) -> np.ndarray:
    out = np.full_like(a, fill)
    h, w = a.shape[:2]
    xs, xd = (0, dx) if dx >= 0 else (-dx, 0)
    ys, yd = (0, dy) if dy >= 0 else (-dy, 0)
    out[yd:yd + h - abs(dy), xd:xd + w - abs(dx)] = a[ys:ys + h - abs(dy), xs:xs + w - abs(dx)]
    return out


# ------------------------------------------------------------------ noise

def value_noise(w: int, h: int, cell: float, seed: int) -> np.ndarray:
    """Smooth noise in 0..1 with features about `cell` pixels across."""
    r = rng(seed)
    gw, gh = max(2, int(w / cell) + 3), max(2, int(h / cell) + 3)
    small = Image.fromarray(r.random((gh, gw), dtype=np.float32), "F")
    big = small.resize((int(gw * cell), int(gh * cell)), Image.BICUBIC)
    a = np.asarray(big, np.float32)[:h, :w]
    return np.clip(a, 0, 1)


def fbm(w: int, h: int, cell: float, seed: int, octaves: int = 4) -> np.ndarray:
    total = np.zeros((h, w), np.float32)
    amp, norm = 1.0, 0.0
    for i in range(octaves):
        total += amp * value_noise(w, h, max(1.5, cell / 2 ** i), seed * 31 + i)
        norm += amp
        amp *= 0.5
    return total / norm


def streaks(w: int, h: int, along: float, across: float, seed: int, octaves: int = 3) -> np.ndarray:
    """Noise stretched along x (features `along` long and `across` thick):
    the fibre of wood grain, brushed metal or a dry brush."""
    r = rng(seed)
    total = np.zeros((h, w), np.float32)
    amp, norm = 1.0, 0.0
    for i in range(octaves):
        gw = max(2, int(w / along * 2 ** i) + 3)
        gh = max(2, int(h / across * 2 ** i) + 3)
        small = Image.fromarray(r.random((gh, gw), dtype=np.float32), "F")
        big = small.resize((int(gw * along / 2 ** i) + 1, int(gh * across / 2 ** i) + 1), Image.BICUBIC)
        total += amp * np.asarray(big, np.float32)[:h, :w]
        norm += amp
        amp *= 0.55
    return np.clip(total / norm, 0, 1)


def paper(w: int, h: int, color, seed: int, contrast: float = 0.4) -> np.ndarray:
    """Paper: cloudy fibre mottling and a fine grain around a base colour."""
    c = np.asarray(color, np.float32)
    cloud = fbm(w, h, 220, seed, 4) - 0.5
    fibre = blur(rng(seed + 7).random((h, w), dtype=np.float32) - 0.5, 1.2)
    fibre_long = blur(_box(rng(seed + 9).random((h, w), dtype=np.float32) - 0.5, 6, 1), 0.8)
    grain = rng(seed + 11).random((h, w), dtype=np.float32) - 0.5
    lum = 1 + contrast * (0.10 * cloud + 0.22 * fibre + 0.30 * fibre_long + 0.025 * grain)
    return np.clip(c[None, None, :] * lum[..., None], 0, 1)


def linen(w: int, h: int, color, seed: int, contrast: float = 0.4, pitch: float = 3.2) -> np.ndarray:
    """Woven linen: threads with uneven thickness in both directions."""
    c = np.asarray(color, np.float32)
    r = rng(seed)
    x, y = grid(w, h)
    rows = blur(r.random(h, dtype=np.float32)[:, None].repeat(3, 1), 0)[:, 0]
    cols = r.random(w, dtype=np.float32)
    rows = np.convolve(rows, np.ones(3) / 3, mode="same").astype(np.float32)
    cols = np.convolve(cols, np.ones(3) / 3, mode="same").astype(np.float32)
    weft = 0.5 + 0.5 * np.cos(2 * np.pi * y / pitch)
    warp = 0.5 + 0.5 * np.cos(2 * np.pi * x / pitch)
    checker = np.where((np.floor(x / pitch) + np.floor(y / pitch)) % 2 == 0, weft, warp)
    slub = (rows[:, None] - 0.5) * 0.6 + (cols[None, :] - 0.5) * 0.6
    cloud = fbm(w, h, 260, seed + 3, 3) - 0.5
    lum = 1 + contrast * (0.16 * (checker - 0.5) + 0.12 * slub + 0.10 * cloud)
    return np.clip(c[None, None, :] * lum[..., None], 0, 1)


def vgradient(w: int, h: int, top, bottom) -> np.ndarray:
    t = np.linspace(0, 1, h, dtype=np.float32)[:, None, None]
    return np.broadcast_to((1 - t) * np.asarray(top, np.float32) + t * np.asarray(bottom, np.float32),
                           (h, w, 3)).copy()


def radial_glow(w: int, h: int, cx, cy, radius, strength) -> np.ndarray:
    """A brightening factor, 1 at the rim, 1+strength in the middle."""
    x, y = grid(w, h)
    d = np.sqrt((x - cx) ** 2 + (y - cy) ** 2) / radius
    return 1 + strength * np.clip(1 - d, 0, 1) ** 2


def vignette(w: int, h: int, strength: float) -> np.ndarray:
    x, y = grid(w, h)
    d = ((x / w - 0.5) ** 2 + (y / h - 0.5) ** 2) * 2
    return 1 - strength * np.clip(d, 0, 1) ** 1.5


# ------------------------------------------------------------------ shapes

def coverage(w: int, h: int, draw_fn, ss: int = 4) -> np.ndarray:
    """Anti-aliased coverage: draw_fn(draw, s) paints white at scale s."""
    im = Image.new("L", (w * ss, h * ss), 0)
    draw_fn(ImageDraw.Draw(im), ss)
    return np.asarray(im.resize((w, h), Image.BOX), np.float32) / 255.0


def sd_rrect(w, h, box, radius):
    """Signed distance to a rounded rectangle (negative inside)."""
    x, y = grid(w, h)
    x0, y0, x1, y1 = box
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius
    qx = np.abs(x - cx) - hx
    qy = np.abs(y - cy) - hy
    out = np.sqrt(np.maximum(qx, 0) ** 2 + np.maximum(qy, 0) ** 2)
    inside = np.minimum(np.maximum(qx, qy), 0)
    return out + inside - radius


def sd_ellipse(w, h, box):
    """Approximate signed distance to an ellipse (exact on the axes)."""
    x, y = grid(w, h)
    x0, y0, x1, y1 = box
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    a, b = (x1 - x0) / 2, (y1 - y0) / 2
    px, py = (x - cx) / a, (y - cy) / b
    k = np.sqrt(px * px + py * py)
    g = np.sqrt((px / a) ** 2 + (py / b) ** 2) + 1e-9
    return (k - 1) * k / g


def sd_shape(w, h, kind: str, box, radius=0.0):
    if kind == "oval":
        return sd_ellipse(w, h, box)
    if kind == "rect":
        return sd_rrect(w, h, box, 0.0)
    return sd_rrect(w, h, box, radius)


def sd_polygon(w, h, pts, step: int = 4):
    """Signed distance to a closed polygon (negative inside).  Computed on a
    grid `step` pixels apart and interpolated: the field is smooth, so the
    outline keeps its precision while the cost stays low."""
    gw, gh = w // step + 3, h // step + 3
    gy, gx = np.mgrid[0:gh, 0:gw].astype(np.float64)
    gx, gy = (gx - 1) * step + step / 2, (gy - 1) * step + step / 2
    p = np.asarray(pts, np.float64)
    q = np.roll(p, -1, axis=0)
    best = np.full(gx.shape, np.inf)
    inside = np.zeros(gx.shape, bool)
    for (ax, ay), (bx, by) in zip(p, q):
        dx, dy = bx - ax, by - ay
        L = dx * dx + dy * dy or 1e-12
        t = np.clip(((gx - ax) * dx + (gy - ay) * dy) / L, 0, 1)
        best = np.minimum(best, (gx - ax - t * dx) ** 2 + (gy - ay - t * dy) ** 2)
        crosses = ((ay > gy) != (by > gy)) & (gx < ax + (gy - ay) * dx / (by - ay + 1e-12))
        inside ^= crosses
    sd = np.sqrt(best) * np.where(inside, -1, 1)
    im = Image.fromarray(sd.astype(np.float32), "F").resize((gw * step, gh * step), Image.BICUBIC)
    off = step
    return np.asarray(im, np.float32)[off - step // 2 + step // 2: off + h, off: off + w][:h, :w]


def fill_from_sd(sd: np.ndarray, soft: float = 0.7) -> np.ndarray:
    """Coverage from a signed distance, anti-aliased over about one pixel."""
    return np.clip(0.5 - sd / (2 * soft), 0, 1).astype(np.float32)


def heart_polygon(cx, cy, size, n=400):
    t = np.linspace(0, 2 * np.pi, n, endpoint=False)
    x = 16 * np.sin(t) ** 3
    y = -(13 * np.cos(t) - 5 * np.cos(2 * t) - 2 * np.cos(3 * t) - np.cos(4 * t))
    x = x / 34.0 * size + cx
    y = (y + 2.5) / 34.0 * size + cy
    return list(zip(x.tolist(), y.tolist()))


def star_polygon(cx, cy, r_out, r_in, points=5, rot=-np.pi / 2):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = rot + i * np.pi / points
        pts.append((cx + r * np.cos(a), cy + r * np.sin(a)))
    return pts


def scaled(pts, s):
    return [(x * s, y * s) for x, y in pts]


# ----------------------------------------------------------------- lighting

LIGHT = np.array([-0.55, -0.65, 0.75], np.float32)
LIGHT /= np.linalg.norm(LIGHT)


def shade(height: np.ndarray, depth: float = 1.0, light=None, shininess: float = 30.0):
    """Lambert and Blinn-Phong terms of a height map lit from the upper left
    (or from `light`, a unit vector towards the light)."""
    light = LIGHT if light is None else np.asarray(light, np.float32)
    gy, gx = np.gradient(height.astype(np.float32))
    nx, ny, nz = -gx * depth, -gy * depth, np.ones_like(height)
    n = np.sqrt(nx * nx + ny * ny + nz * nz)
    nx, ny, nz = nx / n, ny / n, nz / n
    lam = np.clip(nx * light[0] + ny * light[1] + nz * light[2], 0, 1)
    hv = light + np.array([0, 0, 1], np.float32)
    hv /= np.linalg.norm(hv)
    specular = np.clip(nx * hv[0] + ny * hv[1] + nz * hv[2], 0, 1) ** shininess
    return lam, specular


def ramp(t: np.ndarray, stops) -> np.ndarray:
    t = np.clip(t, 0, 1)
    xs = np.array([s[0] for s in stops], np.float32)
    out = np.empty(t.shape + (3,), np.float32)
    for c in range(3):
        out[..., c] = np.interp(t, xs, np.array([s[1][c] for s in stops], np.float32))
    return out


def metal(height: np.ndarray, stops, depth=1.0, ao=None, spec_amount=0.5, sheen=None, light=None,
          gamma: float = 1.0):
    """Polished metal: the lighting picks the colour along the metal's ramp;
    a gamma above 1 deepens the faces turned from the light."""
    lam, specular = shade(height, depth, light)
    t = 0.12 + 0.78 * lam ** gamma if gamma != 1.0 else 0.12 + 0.78 * lam
    if sheen is not None:
        t = t + sheen
    if ao is not None:
        t = t * ao
    col = ramp(t, stops)
    return np.clip(col + spec_amount * specular[..., None] * np.array([1.0, 0.97, 0.88], np.float32), 0, 1)


def lit(base: np.ndarray, height: np.ndarray, depth=1.0, ambient=0.45, spec_amount=0.15, shininess=20.0,
        light=None):
    """Diffuse material (wood, paint, paper) lit through a height map."""
    lam, specular = shade(height, depth, light, shininess=shininess)
    flat = (LIGHT if light is None else light)[2]
    light = ambient + (1 - ambient) * lam / flat
    return np.clip(base * light[..., None] + spec_amount * specular[..., None], 0, 1)


# ----------------------------------------------------------------- compositing

def over(dst: np.ndarray, src, alpha: np.ndarray) -> np.ndarray:
    a = np.clip(alpha, 0, 1)[..., None]
    src = np.asarray(src, np.float32)
    return dst * (1 - a) + src * a


def drop_shadow(dst, alpha, dx=8, dy=10, sigma=10.0, opacity=0.45, color=(0.1, 0.07, 0.05)):
    sh = blur(shift(alpha, dx, dy), sigma) * opacity
    return over(dst, np.asarray(color, np.float32), sh)


def svg_rgba(name: str, width: int | None = None, height: int | None = None) -> Image.Image:
    """Render one of the kept SVG files at the given size (aspect kept)."""
    cmd = ["rsvg-convert", "--keep-aspect-ratio"]
    if width:
        cmd += ["-w", str(int(width))]
    if height:
        cmd += ["-h", str(int(height))]
    cmd.append(str(SVG_DIR / name))
    png = subprocess.run(cmd, check=True, capture_output=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGBA")


def fit_box(im: Image.Image, w: int, h: int) -> tuple[int, int]:
    s = min(w / im.width, h / im.height)
    return max(1, round(im.width * s)), max(1, round(im.height * s))


def clip(name: str, w: int, h: int | None = None, flip: bool = False, rotate: float = 0.0):
    """An SVG clip cropped to its ink and fitted into w x h, as straight-alpha
    rgb and alpha arrays.  Rendered larger and reduced premultiplied, so the
    edges are smooth and transparent pixels lend no colour."""
    h = h or w
    probe = svg_rgba(name, 400)
    l, t, r, b = probe.getchannel("A").getbbox()
    s = min(w / (r - l), h / (b - t)) * 2
    im = svg_rgba(name, probe.width * s)
    sx = im.width / probe.width
    im = im.crop((int(l * sx), int(t * sx), int(np.ceil(r * sx)), int(np.ceil(b * sx))))
    if flip:
        im = im.transpose(Image.FLIP_LEFT_RIGHT)
    if rotate:
        im = im.rotate(rotate, resample=Image.BICUBIC, expand=True)
    cw, ch = fit_box(im, w, h)
    im = im.convert("RGBa").resize((cw, ch), Image.LANCZOS).convert("RGBA")
    a = np.asarray(im, np.float32) / 255.0
    return a[..., :3], a[..., 3]


def paste(dst, rgb_, alpha, x: int, y: int, shadow: float = 0.35, sdx=None, sdy=None, sigma=None,
          mask=None):
    """Composite a clip with its soft shadow at (x, y), cropping at the edges.
    When a template mask is given, the clip's cover is added to it (white = opaque)."""
    H, W = dst.shape[:2]
    h, w = alpha.shape
    s = max(w, h)
    sdx = sdx if sdx is not None else int(s * 0.025) + 2
    sdy = sdy if sdy is not None else int(s * 0.035) + 3
    sigma = sigma if sigma is not None else s * 0.02 + 2
    m = int(3 * sigma + max(abs(sdx), abs(sdy)) + 2) if shadow > 0 else 0
    # Work in the clip's neighbourhood only.
    bx0, by0 = max(0, x - m), max(0, y - m)
    bx1, by1 = min(W, x + w + m), min(H, y + h + m)
    if bx1 <= bx0 or by1 <= by0:
        return dst
    lw, lh = bx1 - bx0, by1 - by0
    la = np.zeros((lh, lw), np.float32)
    lc = np.zeros((lh, lw, 3), np.float32)
    x0, y0 = max(bx0, x), max(by0, y)
    x1, y1 = min(bx1, x + w), min(by1, y + h)
    if x1 <= x0 or y1 <= y0:
        return dst
    la[y0 - by0:y1 - by0, x0 - bx0:x1 - bx0] = alpha[y0 - y:y1 - y, x0 - x:x1 - x]
    lc[y0 - by0:y1 - by0, x0 - bx0:x1 - bx0] = rgb_[y0 - y:y1 - y, x0 - x:x1 - x]
    region = dst[by0:by1, bx0:bx1]
    if shadow > 0:
        sh = blur(shift(la, sdx, sdy), sigma) * shadow
        region = over(region, np.array((0.1, 0.07, 0.05), np.float32), sh)
        if mask is not None:
            mr = mask[by0:by1, bx0:bx1]
            mask[by0:by1, bx0:bx1] = mr + (1 - mr) * sh
    dst[by0:by1, bx0:bx1] = over(region, lc, la)
    if mask is not None:
        mr = mask[by0:by1, bx0:bx1]
        mask[by0:by1, bx0:bx1] = mr + (1 - mr) * la
    return dst


def tinted(alpha: np.ndarray, stops=GOLD, depth=1.6, soft=2.0, specular=0.45) -> np.ndarray:
    """Colour an alpha shape as embossed metal: its blurred alpha is the height."""
    hgt = blur(alpha, soft) * 3.0
    x = np.linspace(0, 1, alpha.shape[0], dtype=np.float32)[:, None]
    sheen = 0.10 * np.sin(x * np.pi * 2.2) * np.ones_like(alpha)
    return metal(hgt, stops, depth=depth, spec_amount=specular, sheen=sheen)


# ----------------------------------------------------------------- lettering

def text_alpha(text: str, font: str, size: int, ss: int = 2):
    """Alpha of a line of text, tightly cropped, with a little room around it."""
    f = ImageFont.truetype(FONT_FILES[font], size * ss)
    l, t, r, b = f.getbbox(text)
    pad = size * ss // 4
    im = Image.new("L", (r - l + 2 * pad, b - t + 2 * pad), 0)
    ImageDraw.Draw(im).text((pad - l, pad - t), text, font=f, fill=255)
    im = im.resize((im.width // ss, im.height // ss), Image.BOX)
    return np.asarray(im, np.float32) / 255.0


def fit_text(text: str, font: str, max_w: int, max_h: int):
    size = max_h
    while size > 10:
        a = text_alpha(text, font, size)
        pad = size // 4
        if a.shape[1] - 2 * pad <= max_w:
            return a
        size = int(size * 0.92)
    return text_alpha(text, font, size)


def letter(dst, text: str, font: str, cx: int, cy: int, max_w: int, max_h: int,
           stops=GOLD, solid=None, outline=None, shadow=0.45, mask=None):
    """Gold (or solid coloured) lettering centred on (cx, cy), embossed, with shadow."""
    a = fit_text(text, font, max_w, max_h)
    h, w = a.shape
    if solid is not None:
        hgt = blur(a, 1.5) * 2.0
        col = lit(np.broadcast_to(np.asarray(solid, np.float32), a.shape + (3,)).copy(), hgt,
                  depth=1.2, ambient=0.7, spec_amount=0.25)
    else:
        hgt = blur(a, max(1.2, h / 60)) * 3.0
        y = np.linspace(0, 1, h, dtype=np.float32)[:, None] * np.ones_like(a)
        sheen = 0.22 * (0.5 - y) + 0.06 * np.sin(y * 9)
        col = metal(hgt, stops, depth=1.4, spec_amount=0.35, sheen=sheen)
    x, y0 = cx - w // 2, cy - h // 2
    if outline is not None:
        ring = np.clip(blur(a, max(1.6, h / 80)) * 3, 0, 1)
        dst = paste(dst, np.broadcast_to(np.asarray(outline, np.float32), a.shape + (3,)),
                    ring, x, y0, shadow=0, mask=mask)
    return paste(dst, col, a, x, y0, shadow=shadow, sdx=max(2, h // 40), sdy=max(3, h // 28),
                 sigma=max(2.0, h / 40), mask=mask)


# ------------------------------------------------------------------ output

def to_u8(a: np.ndarray) -> np.ndarray:
    return (np.clip(a, 0, 1) * 255 + 0.5).astype(np.uint8)


def save_jpeg(a: np.ndarray, path: pathlib.Path, quality: int = 92) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    Image.fromarray(to_u8(a), "RGB").save(path, "JPEG", quality=quality, subsampling=0, optimize=True)


def save_mask(a: np.ndarray, path: pathlib.Path, quality: int = 92) -> None:
    """A grey JPEG mask (the program reads masks with the JPEG reader)."""
    path.parent.mkdir(parents=True, exist_ok=True)
    Image.fromarray(to_u8(a), "L").save(path, "JPEG", quality=quality, optimize=True)
