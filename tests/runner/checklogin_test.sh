#!/usr/bin/env bash
# The host's scripted login (--check-login), run against the program given
# as first argument on the offscreen platform, with a throw-away home and
# data folder. A fresh database goes through the first-start dialog, the
# login and the forced password change to the home page; then the cases of
# an existing account. Fails as well when a password shows in the output or
# a sanitizer reports anything.
set -uo pipefail
HOST="${1:?usage: checklogin_test.sh path/to/inventaire}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" XDG_CONFIG_HOME="$WORK/home/.config"
export XDG_CACHE_HOME="$WORK/home/.cache" QT_QPA_PLATFORM=offscreen
unset INVENTAIRE_ADMIN_PASSWORD
mkdir -p "$HOME"

FIRST='premier-Mot-7'
CHOSEN='choisi-Mot-8'
WRONG='faux-Mot-9'
failures=0

# case NAME FOLDER EXPECTED_STATUS EXPECTED_TEXT INPUT
case_() {
    local name="$1" folder="$2" expected="$3" text="$4" input="$5" status
    printf '%b' "$input" | timeout 180 "$HOST" --check-login --data="$WORK/$folder" >"$WORK/out" 2>&1
    status=$?
    local problem=""
    if [ "$status" -ne "$expected" ]; then
        problem="exit status $status, expected $expected"
    elif ! grep -qF -- "$text" "$WORK/out"; then
        problem="no \"$text\" in the output"
    elif grep -qF -e "$FIRST" -e "$CHOSEN" -e "$WRONG" "$WORK/out"; then
        problem="a password shows in the output"
    elif grep -qE 'Sanitizer|runtime error:' "$WORK/out"; then
        problem="sanitizer report"
    fi
    if [ -n "$problem" ]; then
        echo "FAIL $name: $problem"
        sed 's/^/    /' "$WORK/out"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

case_ "new database: first password, login, forced change" \
    donnees 0 "shown: page_home" "admin\n$FIRST\n$CHOSEN\n"
case_ "the chosen password logs in straight to the home page" \
    donnees 0 "shown: page_home" "admin\n$CHOSEN\n"
case_ "the first password no longer logs in" \
    donnees 1 "login refused" "admin\n$FIRST\n"
case_ "an unknown user is refused" \
    donnees 1 "login refused" "personne\n$WRONG\n"
case_ "a forced change without a new password stops there" \
    autres 1 "must choose a new password" "admin\n$FIRST\n"
case_ "a first password the dialog refuses (too short) stops there" \
    courte 1 "first password refused" "admin\nabc\n$CHOSEN\n"
case_ "no password on standard input" \
    donnees 2 "standard input" "admin\n"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
