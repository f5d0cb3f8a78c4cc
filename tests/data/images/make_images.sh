#!/usr/bin/env bash
# Writes the small gel-like images of tests/data/images with ImageMagick:
# make_images.sh FOLDER. A gradient background with three dark bands, in the
# encodings a gel imager or an image editor may write. The decoder tests read
# them, and they seed the decoders' fuzz targets.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
mkdir -p png jpeg tiff
G=(-size 48x32 gradient:'#d8d0c8-#a09890' -alpha off -fill '#403830' -draw 'rectangle 6,12 13,17' -draw 'rectangle 20,12 27,17' -draw 'rectangle 34,12 41,17')
# No time stamps, so that the files come out the same every time.
run() { convert "${G[@]}" "${@:1:$#-1}" -alpha off -define png:exclude-chunks=date,time +set date:create +set date:modify "${@: -1}" 2>&1 | grep -v "Unknown tag 317" || true; }
run -colorspace Gray -depth 8 -define png:color-type=0 png/png_grey8.png
run -colorspace Gray -depth 16 -define png:color-type=0 png/png_grey16.png
run -depth 8 PNG24:png/png_rgb8.png
run PNG8:png/png_palette.png
run -colorspace Gray -alpha set -channel A -evaluate set 90% +channel -depth 8 -define png:color-type=4 png/png_grey_alpha8.png
run -alpha set -channel A -evaluate set 90% +channel PNG64:png/png_rgba16.png
run -colorspace Gray -depth 8 -define png:color-type=0 -interlace PNG png/png_grey8_interlaced.png
run -monochrome png/png_bilevel.png
run -colorspace Gray -quality 90 jpeg/jpeg_grey.jpg
run -type TrueColor -sampling-factor 2x2 -quality 90 jpeg/jpeg_rgb_420.jpg
run -type TrueColor -sampling-factor 1x1 -quality 95 jpeg/jpeg_rgb_444.jpg
run -type TrueColor -interlace JPEG -quality 90 jpeg/jpeg_rgb_progressive.jpg
run -colorspace Gray -depth 8 -compress none tiff/tiff_grey8.tif
run -colorspace Gray -depth 16 -compress lzw tiff/tiff_grey16_lzw.tif
run -colorspace Gray -depth 16 -compress zip -define tiff:predictor=2 -define tiff:tile-geometry=16x16 tiff/tiff_grey16_deflate_tiled.tif
run -type TrueColor -depth 8 -compress rle tiff/tiff_rgb8_packbits.tif
run -type TrueColor -depth 8 -interlace plane -compress none tiff/tiff_rgb8_planar.tif
run -colorspace Gray -depth 32 -define quantum:format=floating-point -compress none tiff/tiff_grey_float.tif
# ImageMagick keeps the samples and only tags them as 0 = white, so they are
# negated first to show the same scene.
run -colorspace Gray -negate -depth 8 -define quantum:polarity=min-is-white -compress none tiff/tiff_grey8_min_is_white.tif
run -type Palette tiff/tiff_palette.tif
run -monochrome -compress Group4 tiff/tiff_bilevel_g4.tif
run -type TrueColor -compress jpeg -quality 90 tiff/tiff_rgb_jpeg.tif
run -colorspace Gray -depth 16 -define tiff:endian=msb -compress none -define tiff:rows-per-strip=5 tiff/tiff_grey16_big_endian.tif
