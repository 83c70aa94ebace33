"""Decor: clip art with real transparency, rendered from public-domain SVGs
(svg/decor, see SOURCES.txt there) at four times the final size and reduced
with premultiplied area averaging, so edges are smooth and carry no colour
from transparent pixels. A soft shadow lifts each clip off the photo."""
import pathlib
import subprocess
import tempfile

import numpy as np
from PIL import Image

try:
    from . import _raster as R
except ImportError:  # run as a plain script from this folder
    import _raster as R

SVG_DIR = pathlib.Path(__file__).resolve().parent / "svg" / "decor"

LONG_SIDE = 520   # the drawing's long side; the shadow margin comes on top
SUPER = 4

# (file written to Decor, source SVG, treatment). Treatments: "shadow" (a
# soft drop shadow), "flat" (none: thin line art), "gold" (the shape cast
# in gold with a bevel, for the corner flourishes).
CLIPS = [
    ("01-sakura.png", "sakura_01.svg", "shadow"),
    ("02-yellow-daisy.png", "flower1_juliane_krug_01.svg", "shadow"),
    ("03-orange-flower.png", "flower_peterm_01.svg", "shadow"),
    ("04-tulips.png", "tulips_ganson.svg", "shadow"),
    ("05-red-rose.png", "rosa2.svg", "shadow"),
    ("06-rosebuds.png", "rose.svg", "shadow"),
    ("07-orange-blossom.png", "red_flower_raphael_seban_01.svg", "shadow"),
    ("08-daisy.png", "daisy_jonathan_dietrich_01.svg", "shadow"),
    ("09-daffodil.png", "daffodil_jonathan_dietri_01.svg", "shadow"),
    ("10-geranium.png", "geranium_ganson.svg", "shadow"),
    ("11-lilac-daisy.png", "funnyflower_02.svg", "shadow"),
    ("12-glossy-heart.png", "hearth_christoph_brill_01.svg", "shadow"),
    ("13-hearts.png", "heart_cluster_jon_philli_01.svg", "shadow"),
    ("14-red-heart.png", "heart.svg", "shadow"),
    ("15-heart-and-arrow.png", "heart-arrow_benji_park_01.svg", "shadow"),
    ("16-heart-balloons.png", "heart-ballons_benji_park_01.svg", "shadow"),
    ("17-songbird.png", "bird_of_peace_mauro_oliv_01.svg", "shadow"),
    ("18-puffin.png", "puffin-md.svg", "shadow"),
    ("19-flamingo.png", "flamand_jean-victor_bali_01.svg", "shadow"),
    ("20-swallowtail.png", "butterfly_jonathan_dietr_01.svg", "shadow"),
    ("21-butterfly.png", "farfalla_butterfly_fra1.svg", "shadow"),
    ("22-purple-butterfly.png", "butterfly_jonvdveen_01.svg", "shadow"),
    ("23-balloons.png", "balloons-aj.svg", "shadow"),
    ("24-party-balloons.png", "balloons_01.svg", "shadow"),
    ("25-balloon-bunch.png", "palloncini_architetto_fr_01.svg", "shadow"),
    ("26-golden-bow.png", "fiocco.svg", "shadow"),
    ("27-rosette.png", "ribbon.svg", "shadow"),
    ("28-scroll.png", "yellow-scroll_benji_park_01.svg", "shadow"),
    ("29-star.png", "star.svg", "shadow"),
    ("30-golden-star.png", "estrella_02.svg", "shadow"),
    ("31-christmas-tree.png", "christmas_tree_02.svg", "shadow"),
    ("32-jingle-bells.png", "jingle_bells_01.svg", "shadow"),
    ("33-holly-wreath.png", "wreath_of_evergreen_with_red_berries_01.svg", "shadow"),
    ("34-gift.png", "gift01.svg", "shadow"),
    ("35-snowman.png", "snowman_01.svg", "shadow"),
    ("36-birthday-cake.png", "birthday_cake.svg", "shadow"),
    ("37-teddy-bear.png", "teddybear_jarno_vasamaa_.svg", "shadow"),
    ("38-gold-flourish.png", "flourish_two_horizontal_01.svg", "gold"),
    ("39-corner-vine.png", "celtic-vine-corner_steve_01.svg", "gold"),
    ("40-corner-scroll.png", "left_top_corner_tribal_b_.svg", "gold"),
]


def _rsvg(svg, width, height, out):
    subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-o", str(out), str(svg)], check=True)


def render_svg(svg, long_side):
    """The SVG's drawing (its empty page margins cropped) as a premultiplied
    RGBA array whose long side is about `long_side`."""
    with tempfile.TemporaryDirectory() as tmp:
        out = pathlib.Path(tmp) / "out.png"
        subprocess.run(["rsvg-convert", "-o", str(out), str(svg)], check=True)
        w, h = Image.open(out).size
        # A first pass finds how much of the page the drawing covers, so
        # the second renders the drawing itself at the wanted size.
        k = 2048 / max(w, h)
        _rsvg(svg, round(w * k), round(h * k), out)
        probe = R.trim(R.to_premultiplied(Image.open(out)), 0)
        k *= long_side / max(probe.shape[:2])
        _rsvg(svg, round(w * k), round(h * k), out)
        return R.trim(R.to_premultiplied(Image.open(out)), 0)


def goldify(p):
    """Casts the shape in polished gold: a bevel from the blurred alpha,
    lit from the upper left, over a warm gold ramp."""
    a = p[..., 3]
    height = R.blur(a, 2.5 * SUPER) * 6.0 * SUPER
    light, _, d = R.shade(height, light=(-0.5, -0.6, 0.62), strength=1.0, ambient=0.25)
    specular = np.clip(d, 0, 1) ** 24
    t = np.clip(light * 0.85, 0, 1)
    col = R.ramp(t, [(0.0, "#5a3a0a"), (0.35, "#9a6b1c"), (0.6, "#d8a93e"), (0.85, "#f4d77a"), (1.0, "#fff4c4")])
    col = np.clip(col + specular[..., None] * 0.5, 0, 1)
    out = np.empty_like(p)
    out[..., :3] = col * a[..., None]
    out[..., 3] = a
    return out


def make_clip(svg, treatment):
    p = render_svg(svg, LONG_SIDE * SUPER)
    if treatment == "gold":
        # Thin line art reads better a little bolder once it is gold.
        a = np.clip(R.blur(p[..., 3], 1.2 * SUPER) * 1.6, 0, 1)
        a = np.maximum(a, p[..., 3])
        p = np.concatenate([p[..., :3], a[..., None]], axis=-1)
        p = goldify(p)
    p = R.box_reduce(p, SUPER)
    p = R.trim(p, 18)
    if treatment in ("shadow", "gold"):
        p = R.drop_shadow(p, 5, 7, 5.0, 0.38)
    return p


def generate(data_dir: pathlib.Path) -> None:
    out_dir = pathlib.Path(data_dir) / "Decor"
    out_dir.mkdir(parents=True, exist_ok=True)
    for name, svg, treatment in CLIPS:
        p = make_clip(SVG_DIR / svg, treatment)
        R.from_premultiplied(p).save(out_dir / name, optimize=True)
