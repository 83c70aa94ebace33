"""Look check: every card, frame, collage and mask of a library with photos in
it, placed as Velmora places them, on contact sheets.

    /usr/bin/python3 tools/templates/preview.py DATA_DIR PHOTO... --out DIR
    /usr/bin/python3 tools/templates/preview.py DATA_DIR --overview docs/template-library.jpg

Cards and frames get the photo at 90 % of the template in its limiting
direction, centred, beneath the template whose mask is its opacity; frames
are shown turned as well, with an upright photo.  Collages get the photo
covering their INI window.  Masks are stretched over the photo, white keeps it.
"""
from __future__ import annotations

import argparse
import configparser
import pathlib
import sys

from PIL import Image, ImageDraw, ImageFont, ImageOps

THUMB = 420


def fit_photo(photo: Image.Image, w2: int, h2: int) -> tuple[Image.Image, int, int]:
    r1, r2 = photo.width / photo.height, w2 / h2
    if r2 > r1:
        dh = round(0.9 * h2)
        dw = round(dh * r1)
    else:
        dw = round(0.9 * w2)
        dh = round(dw / r1)
    return photo.resize((dw, dh), Image.LANCZOS), round((w2 - dw) / 2), round((h2 - dh) / 2)


def merge(template: Image.Image, mask: Image.Image, photo: Image.Image, x: int, y: int) -> Image.Image:
    if mask.size != template.size:
        raise ValueError(f"mask {mask.size} differs from template {template.size}")
    out = Image.new("RGB", template.size, "white")
    out.paste(photo, (x, y))
    out.paste(template.convert("RGB"), (0, 0), mask.convert("L"))
    return out


def upright(photo: Image.Image) -> Image.Image:
    """A 2:3 upright crop of a photo, standing in for an upright photo."""
    if photo.height > photo.width:
        return photo
    w = round(photo.height * 2 / 3)
    x = (photo.width - w) // 2
    return photo.crop((x, 0, x + w, photo.height))


def card(template_path: pathlib.Path, photo: Image.Image, turn: bool = False) -> Image.Image:
    t = Image.open(template_path).convert("RGB")
    m = Image.open(str(template_path) + ".jpeg").convert("L")
    if turn:
        t, m = t.rotate(90, expand=True), m.rotate(90, expand=True)
    if t.height > t.width:
        photo = upright(photo)
    p, x, y = fit_photo(photo, t.width, t.height)
    return merge(t, m, p, x, y)


def ini_window(path: pathlib.Path) -> tuple[int, int, int, int]:
    cp = configparser.ConfigParser()
    cp.read(path)
    return tuple(int(cp.get("Frame", k, fallback="55"), 0) for k in ("x0", "y0", "x1", "y1"))


def collage(template_path: pathlib.Path, photo: Image.Image) -> Image.Image:
    t = Image.open(template_path).convert("RGB")
    m = Image.open(template_path.parent / "InMask" / template_path.name).convert("L")
    x0, y0, x1, y1 = ini_window(template_path.with_suffix(".INI"))
    r = photo.width / photo.height
    if x1 / y1 >= r:
        w, h = x1, round(x1 / r)
        x, y = x0, y0 - round((h - y1) / 2)
    else:
        w, h = round(y1 * r), y1
        x, y = x0 - round((w - x1) / 2), y0
    return merge(t, m, photo.resize((w, h), Image.LANCZOS), x, y)


def masked(mask_path: pathlib.Path, photo: Image.Image) -> Image.Image:
    m = Image.open(mask_path).convert("L").resize(photo.size, Image.BILINEAR)
    out = Image.new("RGB", photo.size, "white")
    out.paste(photo, (0, 0), m)
    return out


def sheet(items: list[tuple[str, Image.Image]], path: pathlib.Path, cols: int = 4, thumb: int = THUMB):
    cell_h = thumb + 24
    rows = (len(items) + cols - 1) // cols
    out = Image.new("RGB", (cols * (thumb + 12) + 12, rows * cell_h + 12), (58, 58, 62))
    d = ImageDraw.Draw(out)
    try:
        font = ImageFont.truetype("DejaVuSans.ttf", 14)
    except OSError:
        font = ImageFont.load_default()
    for i, (label, im) in enumerate(items):
        im = ImageOps.contain(im, (thumb, thumb - 6), Image.LANCZOS)
        x = 12 + (i % cols) * (thumb + 12)
        y = 12 + (i // cols) * cell_h
        out.paste(im, (x + (thumb - im.width) // 2, y + (thumb - 6 - im.height) // 2))
        d.text((x, y + thumb - 4), label, fill=(225, 225, 225), font=font)
    path.parent.mkdir(parents=True, exist_ok=True)
    out.save(path)


def scene(w: int = 1500, h: int = 1000, seed: int = 7) -> Image.Image:
    """A drawn landscape (sky, sun, hills, lake) standing in for a photo, so the
    library's overview sheet needs no third-party picture."""
    import numpy as np
    import common as c
    x, y = c.grid(w, h)
    img = c.vgradient(w, h, c.rgb("#5f8fd0"), c.rgb("#f3d2a6"))
    sun = np.exp(-((x - w * 0.68) ** 2 + (y - h * 0.36) ** 2) / (2 * (w * 0.05) ** 2))
    glow = np.exp(-((x - w * 0.68) ** 2 + (y - h * 0.36) ** 2) / (2 * (w * 0.22) ** 2))
    img = c.over(img, c.rgb("#fff4d6"), np.clip(sun * 1.4 + glow * 0.35, 0, 1))
    clouds = c.smoothstep(0.55, 0.75, c.fbm(w, h, 260, seed, 5)) * c.smoothstep(0.55, 0.1, y / h)
    img = c.over(img, c.rgb("#ffffff"), clouds * 0.6)
    layers = [(0.50, "#9aaccb", 0.16), (0.60, "#6a8797", 0.14), (0.70, "#4a7a4c", 0.10), (0.84, "#32602c", 0.06)]
    for i, (base, col, amp) in enumerate(layers):
        ridge = h * (base - amp * c.fbm(w, 1, 300 - i * 50, seed + i, 4)[0])[None, :]
        cover = c.smoothstep(ridge - 1, ridge + 1, y)
        shade = (1 - 0.25 * c.smoothstep(ridge, ridge + h * 0.25, y))[..., None]
        tex = (0.96 + (0.04 + 0.05 * i) * c.fbm(w, h, 14 + 10 * i, seed + 10 + i, 3))[..., None]
        img = c.over(img, c.rgb(col) * shade * tex, cover)
    return Image.fromarray(c.to_u8(img), "RGB")


def overview(data: pathlib.Path, path: pathlib.Path, tile: int = 200, cols: int = 10) -> None:
    """One small sheet of the whole library with a drawn scene as the photo."""
    land = scene()
    tiles = []
    for cat in sorted((data / "Cards").iterdir(), key=lambda p: p.name.lower()):
        tiles += [card(t, land) for t in sorted(cat.glob("*.jpg"))]
    tiles += [card(t, land) for t in sorted((data / "TempFrames").glob("*.jpg"))]
    tiles += [collage(t, land if Image.open(t).width > Image.open(t).height else upright(land))
              for t in sorted((data / "Custom").glob("*.jpg"))]
    tiles += [masked(t, land) for t in sorted((data / "Masks").glob("*.jpg"))]
    rows = (len(tiles) + cols - 1) // cols
    gap = 8
    out = Image.new("RGB", (cols * (tile + gap) + gap, rows * (tile + gap) + gap), (58, 58, 62))
    for i, im in enumerate(tiles):
        im = ImageOps.contain(im, (tile, tile), Image.LANCZOS)
        x = gap + (i % cols) * (tile + gap) + (tile - im.width) // 2
        y = gap + (i // cols) * (tile + gap) + (tile - im.height) // 2
        out.paste(im, (x, y))
    path.parent.mkdir(parents=True, exist_ok=True)
    out.save(path, "JPEG", quality=86, optimize=True)


def main() -> None:
    ap = argparse.ArgumentParser()
    ap.add_argument("data", type=pathlib.Path)
    ap.add_argument("photos", type=pathlib.Path, nargs="*")
    ap.add_argument("--out", type=pathlib.Path, help="folder for the contact sheets (needs photos)")
    ap.add_argument("--overview", type=pathlib.Path, help="write one small sheet of the whole library here")
    a = ap.parse_args()
    if a.overview:
        sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
        overview(a.data, a.overview)
    if not a.photos or not a.out:
        return
    photos = [Image.open(p).convert("RGB") for p in a.photos]
    n = 0
    for cat in sorted((a.data / "Cards").iterdir(), key=lambda p: p.name.lower()):
        items = []
        for t in sorted(cat.glob("*.jpg")):
            ph = photos[n % len(photos)]
            n += 1
            items.append((f"{cat.name}/{t.name}", card(t, ph)))
        sheet(items, a.out / f"cards-{cat.name}.png", cols=3)
    items = []
    for i, t in enumerate(sorted((a.data / "TempFrames").glob("*.jpg"))):
        items.append((t.name, card(t, photos[i % len(photos)])))
        items.append((t.name + " turned", card(t, photos[(i + 1) % len(photos)], turn=True)))
    sheet(items, a.out / "frames.png", cols=4)
    items = [(t.name, collage(t, photos[i % len(photos)] if Image.open(t).width > Image.open(t).height
                                  else upright(photos[i % len(photos)])))
             for i, t in enumerate(sorted((a.data / "Custom").glob("*.jpg")))]
    sheet(items, a.out / "collages.png", cols=4)
    items = [(t.name, masked(t, photos[i % len(photos)]))
             for i, t in enumerate(sorted((a.data / "Masks").glob("*.jpg")))]
    sheet(items, a.out / "masks.png", cols=4, thumb=300)


if __name__ == "__main__":
    main()
