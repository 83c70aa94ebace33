# The "Image" menu's commands as velmora-batch --image runs them, against
# the nearest ImageMagick and libvips commands. The radii are the window's
# for a 6000-pixel-wide photo: Blur round(6000 / 375) = 16, a Gaussian of
# that sigma; Shadow round(6000 / 70) = 86 with offsets 69, over white.
# ImageMagick's -shadow at that sigma takes many minutes per run on a busy
# machine: `bench/compare.sh build 1` keeps the whole table to one run each.
row "--image Blur (sigma 16)" \
  "$(median_ms "$BATCH" --quiet "$PHOTO" --image Blur -o "$O")" \
  "$(median_ms vips gaussblur "$PHOTO" "$O[Q=80]" 16)" \
  "$(median_ms convert "$PHOTO" -blur 0x16 -quality 80 "$O")"
row "--image Shadow (86, offset 69)" \
  "$(median_ms "$BATCH" --quiet "$PHOTO" --image Shadow -o "$O")" \
  "-" \
  "$(median_ms convert "$PHOTO" \( +clone -background black -shadow 100x86+69+69 \) +swap \
      -background white -layers merge +repage -quality 80 "$O")"
row "--image \"Resize 3000,2000,Mitchell\"" \
  "$(median_ms "$BATCH" --quiet "$PHOTO" --image "Resize 3000,2000,Mitchell" -o "$O")" \
  "$(median_ms vips resize "$PHOTO" "$O[Q=80]" 0.5 --kernel mitchell)" \
  "$(median_ms convert "$PHOTO" -filter Mitchell -resize 3000x2000 -quality 80 "$O")"
