# Throughput for a folder: six photos through Negative, velmora-batch
# taking them several at a time against libvips and ImageMagick run two
# processes at a time (xargs -P 2).
SIX="$WORK/six" SIXOUT="$WORK/six-out"
mkdir -p "$SIX" "$SIXOUT"
for i in 1 2 3 4 5 6; do cp "$PHOTO" "$SIX/p$i.jpg"; done
row "six photos, Negative (folder)" \
  "$(median_ms "$BATCH" --quiet "$SIX"/p1.jpg "$SIX"/p2.jpg "$SIX"/p3.jpg "$SIX"/p4.jpg "$SIX"/p5.jpg "$SIX"/p6.jpg \
       --op Negative -o "$SIXOUT")" \
  "$(median_ms sh -c "ls \"$SIX\"/*.jpg | xargs -P 2 -I{} sh -c 'vips invert {} \"$SIXOUT\"/\$(basename {})[Q=80]'")" \
  "$(median_ms sh -c "ls \"$SIX\"/*.jpg | xargs -P 2 -I{} sh -c 'convert {} -negate -quality 80 \"$SIXOUT\"/\$(basename {})'")"
rm -rf "$SIX" "$SIXOUT"
