# A greeting card as whole processes: the 24 MP photo fitted into an
# 1800 x 1200 card (90 % of it, 1620 x 1080 at (90, 60)) under the card made
# transparent by its mask. velmora-batch --card against ImageMagick
# compositing the same card and mask over the resized photo, once with
# nearest-pixel sampling as velmora draws layers and once with its
# default resize filter.
CARD="$WORK/card.jpg"
if [ ! -f "$CARD" ]; then
  convert -size 1800x1200 gradient:'#f3dfb0-#b8743c' -quality 92 "$CARD"
  convert -size 1800x1200 xc:white -fill black -draw "ellipse 900,600 720,480 0,360" -blur 0x3 \
    -quality 92 "jpeg:$CARD.jpeg"
fi
im_card() {  # the resize option of ImageMagick
  convert -size 1800x1200 xc:white \( "$PHOTO" "$1" 1620x1080! \) -geometry +90+60 -composite \
    \( "$CARD" "$CARD.jpeg" -alpha off -compose copy_opacity -composite \) -compose over -composite "$O"
}
V=$(median_ms "$BATCH" --quiet "$PHOTO" --card "$CARD" -o "$O")
row "card 1800 px (convert -sample)" "$V" - "$(median_ms im_card -sample)"
row "card 1800 px (convert -resize)" "$V" - "$(median_ms im_card -resize)"
