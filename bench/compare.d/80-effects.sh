# The Effects tab's pages at their defaults through --effect, against
# ImageMagick's nearest effects. On the 6000-pixel-wide photo the wave is
# 75 pixels high and 825 long, and the watercolor's brush an opening of
# radius 22; ImageMagick's -paint takes minutes per run at that radius, so
# its row paints with radius 3, the slider's own position: the ratio
# favours ImageMagick. libvips has none of these effects.
row "Sepia 50 (-sepia-tone 80%)" \
  "$(median_ms "$BATCH" --quiet "$PHOTO" --effect "Sepia 50" -o "$O")" \
  "-" \
  "$(median_ms convert "$PHOTO" -sepia-tone 80% -quality 80 "$O")"
row "Wave 10,110,100 (-wave 75x825)" \
  "$(median_ms "$BATCH" --quiet "$PHOTO" --effect "Wave 10,110,100" -o "$O")" \
  "-" \
  "$(median_ms convert "$PHOTO" -wave 75x825 -quality 80 "$O")"
row "Watercolor 3,20,0 (-paint 3)" \
  "$(median_ms "$BATCH" --quiet "$PHOTO" --effect "Watercolor 3,20,0" -o "$O")" \
  "-" \
  "$(median_ms convert "$PHOTO" -paint 3 -quality 80 "$O")"
row "Reduce Colors 3 (-colors 3)" \
  "$(median_ms "$BATCH" --quiet "$PHOTO" --effect "Reduce Colors 3" -o "$O")" \
  "-" \
  "$(median_ms convert "$PHOTO" -colors 3 -quality 80 "$O")"
