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


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--data", type=pathlib.Path, default=HERE.parent.parent / "data",
                    help="library folder to write (default: the repository's data/)")
    ap.add_argument("modules", nargs="*", help=f"which parts to draw (default: all of {', '.join(MODULES)})")
    a = ap.parse_args()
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
    return 0


if __name__ == "__main__":
    sys.exit(main())
