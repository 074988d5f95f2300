#!/usr/bin/env bash
# Renders quirelane.svg into the committed PNGs (hicolor sizes) and the macOS icon ../macos/123.icns.
# Run by hand after changing the SVG; the build uses the committed files and needs neither tool.
# Needs the Debian packages librsvg2-bin (rsvg-convert) and icnsutils (png2icns).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256 512; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" quirelane.svg -o "hicolor/${size}x${size}/apps/quirelane.png"
done
# png2icns takes the sizes the icns format has (no 64).
png2icns ../macos/123.icns \
  hicolor/16x16/apps/quirelane.png hicolor/32x32/apps/quirelane.png \
  hicolor/48x48/apps/quirelane.png hicolor/128x128/apps/quirelane.png \
  hicolor/256x256/apps/quirelane.png hicolor/512x512/apps/quirelane.png
