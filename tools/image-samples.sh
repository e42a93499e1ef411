#!/usr/bin/env bash
# Writes small images in every format the program reads, made by ImageMagick, into the given folder: the test
# samples of the decoders and the seeds of their fuzzing. Deterministic (a seeded plasma), so a second run changes
# nothing.
#
# Usage: tools/image-samples.sh FOLDER
set -euo pipefail
out=${1:?usage: tools/image-samples.sh FOLDER}
command -v convert >/dev/null || { echo "image-samples: ImageMagick's convert is missing" >&2; exit 1; }
mkdir -p "$out"
cd "$out"
convert -seed 7 -size 61x37 plasma:fractal -depth 8 PNG24:source.png
convert -seed 7 -size 61x37 plasma:fractal -depth 8 -alpha set -channel A -fx 'i<15?0:1' +channel PNG32:alpha.png
convert source.png -quality 85 -sampling-factor 2x2 420.jpg
convert source.png -quality 90 -sampling-factor 2x1 422.jpg
# ImageMagick's own decoding of it, as raw RGB: the reference for the last column of an odd width.
convert 422.jpg -depth 8 RGB:422.rgb
convert source.png -quality 80 -interlace JPEG progressive.jpg
convert source.png -colorspace Gray -quality 90 gray.jpg
convert source.png -colorspace CMYK -quality 90 cmyk.jpg
convert source.png -colors 200 palette.gif
convert source.png -colors 64 -interlace GIF interlaced.gif
convert alpha.png -colors 32 transparent.gif
# A frame smaller than its screen, placed inside it.
convert -size 20x10 xc:'#3060c0' -page 40x30+7+5 offset.gif
# An animation: only its first frame is read.
convert -delay 10 -size 16x16 xc:'#c03030' xc:'#30c030' -loop 0 animated.gif
convert source.png BMP3:bgr24.bmp
convert alpha.png bgra32.bmp
convert source.png -colors 16 -type Palette BMP3:palette.bmp
# A run-length palette BMP (ImageMagick writes an 8-bit palette BMP3 so by default), with its own decoding as raw
# RGB.
convert source.png -colors 200 -type Palette -compress RLE BMP3:rle8.bmp
convert rle8.bmp -depth 8 RGB:rle8.rgb
convert source.png -quality 80 lossy.webp
convert source.png -define webp:lossless=true lossless.webp
cp source.png rgb.png
# The clipboard's packed DIB is a BMP without its 14-byte file header.
tail -c +15 bgr24.bmp >bgr24.dib
tail -c +15 bgra32.bmp >bgra32.dib
mv alpha.png rgba.png
rm -f source.png
