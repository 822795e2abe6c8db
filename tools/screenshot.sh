#!/bin/sh
# Makes docs/screenshot.png for the README: the editor after start-up, with
# the letter A chosen, its grid visited, and the "Rediger tegn" menu open, as
# the headless host dumps the frame buffer when the key script has run out.
#   TEGN=path/to/tegn tools/screenshot.sh   (default: build/tegn, after make build)
set -e
cd "$(dirname "$0")/.."
tegn=${TEGN:-build/tegn}
fonts=$(dirname "$tegn")/fonts
if [ ! -x "$tegn" ] || [ ! -e "$fonts/normal.set" ]; then
  echo "$tegn or $fonts is missing: run make build first" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$fonts/8x8font.SET" "$fonts/normal.set" "$work/"
cat > "$work/keys" <<'KEYS'
"T" "T" "A" Enter   # nyt Tegn, Tast et tegn: A
"R" "T" Esc         # rediger Tegn, and back to the menu
"R"                 # the Rediger tegn menu stays open for the picture
KEYS
mkdir -p docs
status=0
"$tegn" --dir "$work" --keys "$work/keys" --dump-graphics docs/screenshot.new.png 2>"$work/err" || status=$?
if [ "$status" != 124 ]; then
  echo "tegn ended with status $status before the picture was taken:" >&2
  cat "$work/err" >&2
  rm -f docs/screenshot.new.png
  exit 1
fi
mv docs/screenshot.new.png docs/screenshot.png
echo "made docs/screenshot.png"
