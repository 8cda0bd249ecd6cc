#!/usr/bin/env bash
# Starts the real program in a virtual X display with a throw-away home,
# logs in as the seeded administrator, and saves pictures of what a user
# sees into the folder given as first argument (default build/captures/app),
# in French and then in Arabic. Fails when the window's caption, as the
# display server holds it, is not exactly "Inventaire NORDAVEL".
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="${1:-build/captures/app}"
EXTRA=(xvfb xdotool imagemagick)
missing=()
for p in "${EXTRA[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -q && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
bash scripts/build.sh > /dev/null
mkdir -p "$OUT"
HOME_DIR="$(mktemp -d)"
export DISPLAY=:97
Xvfb "$DISPLAY" -screen 0 1400x800x24 >/dev/null 2>&1 &
XVFB=$!
trap 'kill $APP $XVFB 2>/dev/null || true; rm -rf "$HOME_DIR"' EXIT
sleep 1
start=$(date +%s%N)
HOME="$HOME_DIR" XDG_DATA_HOME="$HOME_DIR/.local/share" INVENTAIRE_ADMIN_PASSWORD="premier-mot" \
    QT_QPA_PLATFORM=xcb build/run/inventaire &
APP=$!
until xdotool search --name "Inventaire NORDAVEL" >/dev/null 2>&1; do sleep 0.05; done
echo "window shown after $(( ($(date +%s%N) - start) / 1000000 )) ms"
sleep 1
import -window root "$OUT/01_login.png"
WIN=$(xdotool search --name "Inventaire NORDAVEL" | head -1)
check_caption() {
    local caption
    caption="$(xdotool getwindowname "$WIN")"
    echo "caption ($1): $caption"
    if [ "$caption" != "Inventaire NORDAVEL" ]; then
        echo "unexpected window caption" >&2
        exit 1
    fi
}
check_caption fr
xdotool windowactivate --sync "$WIN" 2>/dev/null || true
# The login page in Arabic: the language button comes before the user name
# field, which has the focus; the same key brings French back.
xdotool key shift+Tab space
sleep 1
import -window root "$OUT/01_login_ar.png"
xdotool key space
sleep 0.5
xdotool key Tab
xdotool type --delay 20 "Admin"; xdotool key Tab; xdotool type --delay 20 "premier-mot"; xdotool key Return
sleep 2
import -window root "$OUT/02_changement_force.png"
xdotool type --delay 20 "nouveau-mot"; xdotool key Tab; xdotool type --delay 20 "nouveau-mot"; xdotool key Return
sleep 2
import -window root "$OUT/03_accueil.png"
# The header's language button, left of the home button at the end of the
# header bar (the window has no frame in this display: no window manager).
eval "$(xdotool getwindowgeometry --shell "$WIN")"
xdotool mousemove $((X + WIDTH - 124)) $((Y + 30)) click 1
sleep 1
import -window root "$OUT/04_accueil_ar.png"
check_caption ar
echo "pictures in $OUT"
