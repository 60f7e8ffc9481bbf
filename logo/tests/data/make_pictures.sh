#!/bin/sh
# Makes the loader's test pictures with ImageMagick (Debian: imagemagick).
# BMP3 is the Windows 3 form: a 40-byte information header.
set -e
cd "$(dirname "$0")"
IM=${CONVERT:-/usr/bin/convert}
# Four colour bands, left to right: black, red, green, white (1-bit: black, white).
bands() { "$IM" -size 4x6 xc:black -size 4x6 xc:red -size 4x6 xc:lime -size 4x6 xc:white +append "$@"; }
"$IM" -size 8x6 xc:black -size 8x6 xc:white +append -type bilevel -compress none BMP3:mono.bmp
bands -type palette -colors 16 -depth 4 -compress none BMP3:four.bmp
# More than 16 colours make ImageMagick write 8 bits a pixel: a grey ramp below.
bands \( -size 2x16 gradient:black-white -rotate 90 \) -append -type palette -compress none BMP3:eight.bmp
bands -type truecolor -compress none BMP3:true.bmp
# The later form with a 124-byte header (what plain "BMP:" writes).
bands -type truecolor -compress none BMP:v5.bmp
# ImageMagick compresses 8-bit pictures unless told not to: a run-length file.
bands \( -size 2x16 gradient:black-white -rotate 90 \) -append -type palette BMP3:rle8.bmp
# The about box's and the logo's picture: a blue disc on white, a near-white letter
# that a white mask leaves alone.
"$IM" -size 48x48 xc:white -fill '#1f5fa8' -draw 'circle 23.5,23.5 23.5,1.5' \
    -fill '#e8e8e8' -font DejaVu-Sans-Bold -pointsize 30 -gravity center -annotate +0+1 'P' \
    -type palette -compress none BMP3:pv48.bmp
