#!/usr/bin/env bash
# Takes docs/screenshot.png: the skinned main window under a virtual X server, over a plain
# backdrop so its outline shows. Usage: tools/pldemo/screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/test}
display_number=${VORNIC_SHOT_DISPLAY:-87}
export DISPLAY=:$display_number
work=$(mktemp -d)
Xvfb "$DISPLAY" -screen 0 800x400x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
convert -size 800x400 gradient:'#c9d6df'-'#7d93a6' "$work/backdrop.png"
display -window root "$work/backdrop.png" || true  # sets the root's background, then exits
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb "$build/bin/vornic-pl-demo" \
    --hold 0,4,7,13 --quit-after 4000 &
demo=$!
sleep 2.5
import -window root "$work/root.png"
wait $demo || true
# The window is centred: 575 x 234 at (112, 83); keep a margin of backdrop around it.
mkdir -p docs
convert "$work/root.png" -crop 615x274+92+63 +repage docs/screenshot.png
echo "wrote docs/screenshot.png"
