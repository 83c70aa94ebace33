#!/usr/bin/python3
"""Writes Velmora's template library into data/.

    /usr/bin/python3 tools/templates/generate.py [--data DIR] [MODULE ...]

Each module draws one part of the library through `generate(data_dir)`.
Without module names every module that is present runs.  The output is
deterministic: the same sources give the same files.
"""
from __future__ import annotations

import argparse
import importlib
import pathlib
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

# Cards, frames, collages and masks; then clip art, frame tiles, textures and
# the scratch overlay, whose modules may be absent from a checkout.
MODULES = ["cards", "frames", "collages", "masks", "clipart", "tiles", "textures", "scratches"]


def load(name: str):
    try:
        return importlib.import_module(name)
    except ImportError as e:
        if e.name != name:
            raise
        return None


def check(data: pathlib.Path) -> list[str]:
    """Faults in the photo-holding templates that the program would show badly."""
    import configparser
    import numpy as np
    from PIL import Image
    faults = []

    def window_of(template: pathlib.Path, mask_path: pathlib.Path):
        if not mask_path.is_file():
            faults.append(f"{template}: no mask {mask_path.name}")
            return None
        t, m = Image.open(template), Image.open(mask_path)
        if m.format != "JPEG" or m.size != t.size:
            faults.append(f"{template}: mask is {m.format} {m.size}, template {t.size}")
            return None
        win = np.asarray(m.convert("L")) < 128
        share = win.mean()
        if not 0.05 < share < 0.9:
            faults.append(f"{template}: window is {share:.0%} of the picture")
        return win

    for t in sorted(data.glob("Cards/*/*.jpg")) + sorted(data.glob("TempFrames/*.jpg")):
        win = window_of(t, pathlib.Path(str(t) + ".jpeg"))
        if win is not None and not win[win.shape[0] // 2, win.shape[1] // 2]:
            faults.append(f"{t}: the window misses the centre")
    for t in sorted(data.glob("Custom/*.jpg")):
        win = window_of(t, t.parent / "InMask" / t.name)
        cp = configparser.ConfigParser()
        cp.read(t.with_suffix(".INI"))
        try:
            x0, y0, x1, y1 = (int(cp["Frame"][k]) for k in ("x0", "y0", "x1", "y1"))
        except (KeyError, ValueError):
            faults.append(f"{t}: no window in {t.with_suffix('.INI').name}")
            continue
        w, h = Image.open(t).size
        if not (0 <= x0 and 0 <= y0 and x1 > 0 and y1 > 0 and x0 + x1 <= w and y0 + y1 <= h):
            faults.append(f"{t}: window {x0},{y0} {x1}x{y1} leaves the {w}x{h} picture")
        elif win is not None:
            ys, xs = np.nonzero(win)
            if xs.min() < x0 or ys.min() < y0 or xs.max() >= x0 + x1 or ys.max() >= y0 + y1:
                faults.append(f"{t}: the mask's window reaches outside the INI rectangle")
    for m in sorted(data.glob("Masks/*.jpg")):
        a = np.asarray(Image.open(m).convert("L"))
        h, w = a.shape
        if a[int(h * 0.25):int(h * 0.5), int(w * 0.4):int(w * 0.6)].min() < 230:
            faults.append(f"{m}: the upper middle, where faces are, is not kept")
    return faults


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--data", type=pathlib.Path, default=HERE.parent.parent / "data",
                    help="library folder to write (default: the repository's data/)")
    ap.add_argument("modules", nargs="*", help=f"which parts to draw (default: all of {', '.join(MODULES)})")
    ap.add_argument("--check", action="store_true", help="only check the library in --data")
    a = ap.parse_args()
    if a.check:
        faults = check(a.data)
        print("\n".join(faults) or "library checked: no faults")
        return 1 if faults else 0
    names = a.modules or MODULES
    unknown = [n for n in names if n not in MODULES]
    if unknown:
        ap.error(f"unknown module(s): {', '.join(unknown)}")
    for name in names:
        mod = load(name)
        if mod is None:
            if a.modules:
                print(f"{name}: not in this checkout", file=sys.stderr)
                return 1
            continue
        t = time.monotonic()
        mod.generate(a.data)
        print(f"{name}: {time.monotonic() - t:.1f} s")
    faults = check(a.data)
    print("\n".join(faults) or "library checked: no faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
