# Captions: a line of text in Liberation Sans (Arial's metric twin) at the
# size "Add New Caption" gives a 6000-pixel photo (74 points, 99 pixels),
# centred in the lower band; then the same with a soft shadow, which
# ImageMagick gets from a blurred black copy of the text composed under it.
# libvips has no direct equivalent on the command line.
PPM="$WORK/photo24.ppm"
[ -f "$PPM" ] || vips copy "$PHOTO" "$PPM"
FONT=$(fc-match -f '%{file}' 'Liberation Sans')
TEXT="Summer in Provence 2026"
row "caption (annotate)" \
  "$(median_ms "$BATCH" --quiet "$PPM" --caption "$TEXT" --caption-font "Liberation Sans" -o "$O")" \
  "-" \
  "$(median_ms convert "$PPM" -font "$FONT" -pointsize 99 -fill "rgb(255,115,47)" -gravity North \
      -annotate +0+2940 "$TEXT" "$O")"
row "caption with soft shadow" \
  "$(median_ms "$BATCH" --quiet "$PPM" --caption "$TEXT" --caption-font "Liberation Sans" --caption-shadow -o "$O")" \
  "-" \
  "$(median_ms convert "$PPM" \( -size 4800x400 xc:none -font "$FONT" -pointsize 99 -fill black -gravity center \
      -annotate +0+0 "$TEXT" -blur 0x3 -fill "rgb(255,115,47)" -annotate +0+0 "$TEXT" \) -gravity NorthWest \
      -geometry +600+2800 -composite "$O")"
