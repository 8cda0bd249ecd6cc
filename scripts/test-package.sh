#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine, checks the
# desktop entry (desktop-file-validate), the package (lintian) and the
# installed program (--version, --help, then a start on the offscreen
# platform until its login page shows, with a throw-away home), and removes
# the package again.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
DEB="$(bash scripts/package.sh | tail -1)"
echo "package: $DEB"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y -q --no-install-recommends "./$DEB" > /dev/null
HOME_DIR="$(mktemp -d)"
cleanup() { $SUDO apt-get remove -y -q inventaire > /dev/null || true; rm -rf "$HOME_DIR"; }
trap cleanup EXIT
test -f /usr/share/applications/inventaire.desktop
test -f /usr/share/icons/hicolor/256x256/apps/inventaire.png
# The installed desktop entry as the desktops read it: any error, warning
# or hint of the validator fails the test.
validation="$(desktop-file-validate /usr/share/applications/inventaire.desktop 2>&1)" || true
if [ -n "$validation" ]; then
    echo "desktop-file-validate:"; echo "$validation"; exit 1
fi
# The package against Debian's policy: an error or a warning fails the
# test; none is overridden. The informational tags shown are left as they
# are: the ".comment" section and the missing bind-now and fortify flags
# come from Debian's default compiler flags, which the build keeps.
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$DEB"
/usr/bin/inventaire --version | grep -q '^inventaire '
/usr/bin/inventaire --help | grep -q -- '--version'
shown="$(HOME="$HOME_DIR" XDG_DATA_HOME="$HOME_DIR/.local/share" XDG_CONFIG_HOME="$HOME_DIR/.config" \
    INVENTAIRE_ADMIN_PASSWORD="essai-paquet" QT_QPA_PLATFORM=offscreen \
    timeout 60 /usr/bin/inventaire --check-start)"
echo "$shown"
[ "$shown" = "shown: page_login" ]
echo "PASS test-package: $(basename "$DEB") installed, desktop entry and package checked, started to its login page, removed"
