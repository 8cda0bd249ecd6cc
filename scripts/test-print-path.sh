#!/usr/bin/env bash
# Prints one document through the host's real print service to a CUPS PDF
# queue and checks that the printer received that document: same page count
# and same extracted text as the bytes that were sent.
#
# Installs cups and printer-driver-cups-pdf when missing, starts the CUPS
# daemon for the run when none is running (and stops it at the end), creates
# the queue InventairePDF writing into a folder of its own, prints with
# build/tests/inventaire_print_path (INVENTAIRE_PRINT_TO, no dialog) and
# removes the queue afterwards. Prints "SKIP" and succeeds only when the
# daemon cannot be started on this machine.
set -euo pipefail
cd "$(dirname "$0")/.."

PROGRAM="${PRINT_PATH_PROGRAM:-build/tests/inventaire_print_path}"
QUEUE=InventairePDF
INSTANCE=inventaire
OUT_DIR=/var/spool/cups-pdf/inventaire-test
INSTANCE_CONF=/etc/cups/cups-pdf-${INSTANCE}.conf

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in cups printer-driver-cups-pdf poppler-utils; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ ! -x "$PROGRAM" ]; then
    echo "test-print-path: $PROGRAM is missing (build first: bash scripts/build.sh)" >&2
    exit 1
fi

WORK="$(mktemp -d)"
CUPSD_PID=""
cleanup() {
    $SUDO lpadmin -x "$QUEUE" 2>/dev/null || true
    $SUDO rm -f "$INSTANCE_CONF"
    $SUDO rm -rf "$OUT_DIR"
    if [ -n "$CUPSD_PID" ]; then
        $SUDO kill "$CUPSD_PID" 2>/dev/null || true
        wait "$CUPSD_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

# The scheduler: the machine's own when it runs, otherwise one for this run.
if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
    $SUDO mkdir -p /run/cups /var/spool/cups /var/cache/cups /var/log/cups
    $SUDO cupsd -f &
    CUPSD_PID=$!
    for _ in $(seq 1 50); do
        if lpstat -r 2>/dev/null | grep -q 'is running'; then break; fi
        if ! kill -0 "$CUPSD_PID" 2>/dev/null; then break; fi
        sleep 0.2
    done
    if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
        echo "SKIP test-print-path: the CUPS daemon cannot start on this machine"
        exit 0
    fi
fi

# A cups-pdf instance of its own: its settings in cups-pdf-<instance>.conf,
# its files in OUT_DIR whoever prints.
$SUDO mkdir -p "$OUT_DIR"
$SUDO chmod 0777 "$OUT_DIR"
printf 'Out %s\nAnonDirName %s\nLabel 0\nTitlePref 1\n' "$OUT_DIR" "$OUT_DIR" | $SUDO tee "$INSTANCE_CONF" >/dev/null
# cups-pdf takes PostScript: CUPS's pdftops filter makes it from the PDF
# with pdftocairo, which keeps the characters of the text (poppler's own
# PostScript keeps only the glyphs, and the file written by Ghostscript
# would then have no extractable text whatever the document sent).
PPD=$(ls /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd 2>/dev/null || ls /usr/share/ppd/cups-pdf/*.ppd | head -n 1)
$SUDO lpadmin -p "$QUEUE" -v "cups-pdf:/${INSTANCE}" -P "$PPD" -o pdftops-renderer-default=pdftocairo -E
$SUDO cupsenable "$QUEUE" 2>/dev/null || true
$SUDO cupsaccept "$QUEUE" 2>/dev/null || true

SENT="$WORK/sent.pdf"
INVENTAIRE_PRINT_TO="$QUEUE" QT_QPA_PLATFORM=offscreen "$PROGRAM" "$SENT"

produced=""
for _ in $(seq 1 150); do
    produced=$($SUDO find "$OUT_DIR" -name '*.pdf' -size +0 2>/dev/null | head -n 1)
    if [ -n "$produced" ] && ! lpstat -o "$QUEUE" 2>/dev/null | grep -q .; then break; fi
    sleep 0.2
done
if [ -z "$produced" ]; then
    echo "FAIL test-print-path: no file came out of the queue $QUEUE" >&2
    lpstat -l -o "$QUEUE" >&2 || true
    $SUDO tail -n 20 /var/log/cups/error_log >&2 || true
    exit 1
fi
$SUDO cp "$produced" "$WORK/printed.pdf"
if [ -n "${PRINT_PATH_KEEP:-}" ]; then
    mkdir -p "$PRINT_PATH_KEEP"
    cp "$SENT" "$WORK/printed.pdf" "$PRINT_PATH_KEEP/"
fi

pages() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }
words() { pdftotext -layout "$1" - | tr -s '[:space:]' '\n' | grep -v '^$' || true; }
sent_pages=$(pages "$SENT")
printed_pages=$(pages "$WORK/printed.pdf")
words "$SENT" >"$WORK/sent.txt"
words "$WORK/printed.pdf" >"$WORK/printed.txt"

status=0
if [ "$sent_pages" != "$printed_pages" ]; then
    echo "FAIL test-print-path: $sent_pages pages sent, $printed_pages printed" >&2
    status=1
fi
if ! diff -q "$WORK/sent.txt" "$WORK/printed.txt" >/dev/null; then
    echo "FAIL test-print-path: the printed text differs from the text sent" >&2
    diff "$WORK/sent.txt" "$WORK/printed.txt" | grep "^>" | head -n 20 >&2 || true
    status=1
fi
if [ "$status" -eq 0 ]; then
    echo "PASS test-print-path: $printed_pages pages, $(wc -l <"$WORK/printed.txt") words printed as sent ($(basename "$produced"))"
fi
exit "$status"
