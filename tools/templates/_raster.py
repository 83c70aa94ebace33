"""Raster helpers shared by the clip, tile, texture and scratch generators.

Everything works on float32 numpy arrays in 0..1. Colour pictures that carry
transparency are kept premultiplied while they are resized, blurred or
composed, so that fully transparent pixels never lend their colour to an
edge. Every random choice comes from a seeded generator, so a run always
writes the same files.
"""
import io
import pathlib

import numpy as np
from PIL import Image, ImageFilter


def rng(seed):
    return np.random.default_rng(seed)


# --- periodic noise -------------------------------------------------------

def periodic_noise(shape, scale, seed, octaves=1, persistence=0.5):
    """Band-limited noise that wraps around both edges (FFT-filtered white
    noise is periodic by construction). `scale` is the feature size in
    pixels; returns values normalised to 0..1."""
    h, w = shape
    r = rng(seed)
    out = np.zeros(shape, np.float64)
    amp = 1.0
    total = 0.0
    fy = np.fft.fftfreq(h)[:, None]
    fx = np.fft.fftfreq(w)[None, :]
    f2 = fx * fx + fy * fy
    for o in range(octaves):
        s = scale / (2 ** o)
        white = r.standard_normal(shape)
        spectrum = np.fft.fft2(white) * np.exp(-f2 * (np.pi * s) ** 2 / 2.0)
        layer = np.real(np.fft.ifft2(spectrum))
        layer /= layer.std() + 1e-12
        out += amp * layer
        total += amp
        amp *= persistence
    out /= total
    lo, hi = np.percentile(out, 0.5), np.percentile(out, 99.5)
    return np.clip((out - lo) / (hi - lo + 1e-12), 0.0, 1.0).astype(np.float32)


def directional_noise(shape, sx, sy, seed):
    """Periodic noise stretched along x (fibres, grain): feature sizes sx
    across columns and sy across rows."""
    h, w = shape
    white = rng(seed).standard_normal(shape)
    fy = np.fft.fftfreq(h)[:, None]
    fx = np.fft.fftfreq(w)[None, :]
    spectrum = np.fft.fft2(white) * np.exp(-((fx * np.pi * sx) ** 2 + (fy * np.pi * sy) ** 2) / 2.0)
    layer = np.real(np.fft.ifft2(spectrum))
    layer /= layer.std() + 1e-12
    return np.clip(layer * 0.18 + 0.5, 0.0, 1.0).astype(np.float32)


def periodic_blur(a, sigma):
    """Gaussian blur that wraps around the edges (keeps textures seamless)."""
    if sigma <= 0:
        return a
    h, w = a.shape[:2]
    fy = np.fft.fftfreq(h)[:, None]
    fx = np.fft.fftfreq(w)[None, :]
    g = np.exp(-2.0 * (np.pi * sigma) ** 2 * (fx * fx + fy * fy))
    if a.ndim == 2:
        return np.real(np.fft.ifft2(np.fft.fft2(a) * g)).astype(np.float32)
    return np.stack([periodic_blur(a[..., c], sigma) for c in range(a.shape[2])], axis=-1)


def blur(a, sigma):
    """Gaussian blur with the edges clamped (for pictures that do not tile)."""
    if sigma <= 0:
        return a
    pad = int(3 * sigma) + 1
    p = np.pad(a, ((pad, pad), (pad, pad)) + ((0, 0),) * (a.ndim - 2), mode="edge")
    return periodic_blur(p, sigma)[pad:-pad, pad:-pad]


# --- colour ---------------------------------------------------------------

def hex_rgb(s):
    s = s.lstrip("#")
    return np.array([int(s[i:i + 2], 16) / 255.0 for i in (0, 2, 4)], np.float32)


def ramp(t, stops):
    """Maps t (0..1, any shape) through colour stops [(pos, '#rrggbb'), ...]."""
    pos = np.array([p for p, _ in stops], np.float32)
    cols = np.stack([hex_rgb(c) for _, c in stops])
    t = np.clip(t, 0.0, 1.0)
    return np.stack([np.interp(t, pos, cols[:, c]) for c in range(3)], axis=-1).astype(np.float32)


def shade(height, light=(0.0, -0.55, 0.83), strength=1.0, ambient=0.35):
    """Lambert shading of a height map (in pixels of height); the default
    light comes from the top edge (row 0) and from the viewer. Returns the
    shade, the normal's z and the cosine of the light's angle."""
    gy, gx = np.gradient(height.astype(np.float64))
    nx, ny, nz = -gx * strength, -gy * strength, np.ones_like(gx)
    n = np.sqrt(nx * nx + ny * ny + nz * nz)
    lx, ly, lz = light
    ll = np.sqrt(lx * lx + ly * ly + lz * lz)
    d = (nx * lx + ny * ly + nz * lz) / (n * ll)
    return np.clip(ambient + (1 - ambient) * d, 0, 1.5).astype(np.float32), (nz / n).astype(np.float32), d.astype(np.float32)


# --- premultiplied pictures ----------------------------------------------

def to_premultiplied(img):
    a = np.asarray(img.convert("RGBA"), np.float32) / 255.0
    a[..., :3] *= a[..., 3:4]
    return a


def from_premultiplied(p):
    out = p.copy()
    alpha = out[..., 3:4]
    out[..., :3] = np.where(alpha > 1e-6, out[..., :3] / np.maximum(alpha, 1e-6), 0.0)
    return Image.fromarray((np.clip(out, 0, 1) * 255.0 + 0.5).astype(np.uint8), "RGBA")


def box_reduce(p, k):
    """Area-average reduction by an integer factor (supersampling)."""
    h, w = p.shape[:2]
    h2, w2 = h // k, w // k
    p = p[:h2 * k, :w2 * k]
    return p.reshape(h2, k, w2, k, *p.shape[2:]).mean(axis=(1, 3))


def resize_premultiplied(p, size):
    """Resizes a premultiplied RGBA array with a Lanczos filter per channel."""
    w, h = size
    chans = [np.asarray(Image.fromarray(p[..., c].astype(np.float32), "F").resize((w, h), Image.LANCZOS))
             for c in range(p.shape[2])]
    out = np.stack(chans, axis=-1)
    out[..., 3] = np.clip(out[..., 3], 0, 1)
    out[..., :3] = np.clip(out[..., :3], 0, out[..., 3:4])
    return out


def over(top, bottom):
    """Premultiplied source-over."""
    return top + bottom * (1.0 - top[..., 3:4])


def trim(p, margin):
    """Crops to the visible part plus a transparent margin."""
    ys, xs = np.nonzero(p[..., 3] > 1.0 / 255.0)
    y0, y1, x0, x1 = ys.min(), ys.max() + 1, xs.min(), xs.max() + 1
    p = p[y0:y1, x0:x1]
    return np.pad(p, ((margin, margin), (margin, margin), (0, 0)))


def drop_shadow(p, dx, dy, sigma, opacity, colour=(0.0, 0.0, 0.0)):
    """Adds a soft shadow cast by the picture's alpha; `p` needs a margin
    wide enough for the offset and the blur."""
    a = blur(np.roll(np.roll(p[..., 3], dy, axis=0), dx, axis=1), sigma) * opacity
    sh = np.zeros_like(p)
    sh[..., 3] = a
    for c in range(3):
        sh[..., c] = a * colour[c]
    return over(p, sh)


# --- saving ---------------------------------------------------------------

def save_rgb(arr, path, quality=None):
    img = Image.fromarray((np.clip(arr, 0, 1) * 255.0 + 0.5).astype(np.uint8), "RGB")
    path = pathlib.Path(path)
    if path.suffix.lower() in (".jpg", ".jpeg"):
        img.save(path, "JPEG", quality=quality or 90, subsampling=0, optimize=True)
    elif path.suffix.lower() == ".bmp":
        img.save(path, "BMP")
    else:
        img.save(path, optimize=True)


def save_grey_png(arr, path):
    Image.fromarray((np.clip(arr, 0, 1) * 255.0 + 0.5).astype(np.uint8), "L").save(path, optimize=True)
