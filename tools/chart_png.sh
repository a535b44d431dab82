#!/usr/bin/env bash
# Draws the chart of a ride as a PNG with headless Chromium, at one pixel per
# unit of the chart's viewBox (1200 x 700).
#
# Usage: tools/chart_png.sh CHART.svg OUT.png
#        tools/chart_png.sh              (the README's picture: the example
#                                         route at 200 W, into docs/parcours.png)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
if (($# == 2)); then
  svg=$(realpath "$1")
  out=$(realpath -m "$2")
fi
cd "$repo"
tools/setup.sh

if (($# == 0)); then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$(nproc)" --target ride_estimate >/dev/null
  run=$(mktemp -d)
  cp examples/parcours.gpx "$run/"
  (cd "$run" && printf 'parcours\n200\nq\n' | "$repo/build/src/ride/ride_estimate" --chart >/dev/null)
  svg=$run/parcours.svg
  out=$repo/docs/parcours.png
fi

profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars \
  --screenshot="$out" --window-size=1200,700 "file://$svg" >/dev/null 2>&1
echo "$out"
