"""M12.png: the scratch overlay of the sepia effect. White, with what old
film and prints collect: long vertical scratches from the projector gate,
fine hairlines, curled hairs, specks and dust. The effect stretches it to
the photo and makes its dark parts show the white beneath, so the marks
are dark here and appear as white scratches on the photo. Drawn with
anti-aliased strokes at twice the size and reduced."""
import math
import pathlib

import cairo
import numpy as np

try:
    from . import _raster as R
except ImportError:  # run as a plain script from this folder
    import _raster as R

WIDTH, HEIGHT = 1600, 1200
SS = 2


def _stroke(ctx, points, width, grey):
    ctx.set_source_rgb(grey, grey, grey)
    ctx.set_line_width(width)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)
    ctx.stroke()


def generate(data_dir: pathlib.Path) -> None:
    r = R.rng(1200)
    w, h = WIDTH * SS, HEIGHT * SS
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, w, h)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(1, 1, 1)
    ctx.paint()

    # Long vertical scratches, wandering a little, some broken.
    for _ in range(9):
        x = r.uniform(0.04, 0.96) * w
        y = r.uniform(-0.1, 0.3) * h
        end = r.uniform(0.6, 1.1) * h
        width = r.uniform(1.0, 3.2) * SS
        grey = r.uniform(0.05, 0.45)
        pts = []
        drift = r.uniform(-0.02, 0.02)
        while y < end:
            pts.append((x, y))
            y += r.uniform(20, 60) * SS
            x += drift * 40 * SS + r.normal(0, 0.8) * SS
            if r.random() < 0.04 and len(pts) > 2:
                _stroke(ctx, pts, width, grey)
                pts = []
                y += r.uniform(40, 160) * SS
        if len(pts) > 1:
            _stroke(ctx, pts, width, grey)

    # Fine hairlines in any direction, gently curved.
    for _ in range(30):
        x, y = r.uniform(0, w), r.uniform(0, h)
        ang = r.uniform(0, 2 * math.pi)
        length = r.uniform(30, 260) * SS
        bend = r.normal(0, 0.0015)
        pts = [(x, y)]
        steps = 14
        for _ in range(steps):
            ang += bend * length / steps / SS
            x += math.cos(ang) * length / steps
            y += math.sin(ang) * length / steps
            pts.append((x, y))
        _stroke(ctx, pts, r.uniform(0.5, 1.2) * SS, r.uniform(0.15, 0.6))

    # Hairs: small curls.
    for _ in range(12):
        x, y = r.uniform(0, w), r.uniform(0, h)
        ang = r.uniform(0, 2 * math.pi)
        curl = r.uniform(-0.12, 0.12)
        pts = [(x, y)]
        for _ in range(int(r.uniform(25, 60))):
            curl += r.normal(0, 0.03)
            ang += curl + r.normal(0, 0.1)
            x += math.cos(ang) * 3 * SS
            y += math.sin(ang) * 3 * SS
            pts.append((x, y))
        _stroke(ctx, pts, r.uniform(0.8, 1.6) * SS, r.uniform(0.05, 0.35))

    # Specks and dust: round and ragged dots of many sizes.
    for _ in range(700):
        x, y = r.uniform(0, w), r.uniform(0, h)
        rad = (r.pareto(2.5) + 0.3) * 1.1 * SS
        rad = min(rad, 9 * SS)
        grey = r.uniform(0.0, 0.55)
        ctx.set_source_rgb(grey, grey, grey)
        n = 7
        ctx.move_to(x + rad, y)
        for k in range(1, n + 1):
            a = 2 * math.pi * k / n
            rr = rad * r.uniform(0.6, 1.15)
            ctx.line_to(x + math.cos(a) * rr, y + math.sin(a) * rr)
        ctx.close_path()
        ctx.fill()

    buf = np.ndarray((h, surface.get_stride() // 4), np.uint32, surface.get_data())[:, :w]
    grey = ((buf >> 8) & 0xFF).astype(np.float32) / 255.0
    grey = R.box_reduce(grey, SS)
    # A faint mottle so the scratches do not sit on a perfectly clean sheet;
    # kept light enough that the photo stays whole.
    mottle = R.periodic_noise((HEIGHT, WIDTH), 3, 1201)
    grey = np.minimum(grey, 1.0 - np.clip(mottle - 0.93, 0, 1) * 4)
    R.save_grey_png(grey, pathlib.Path(data_dir) / "M12.png")
