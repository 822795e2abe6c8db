#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
# As root or with password-less sudo it installs them; otherwise it prints the
# one command to run and fails.
set -e
need="cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev libpng-dev zlib1g-dev xvfb xdotool tmux python3"
need="$need libboost-context-dev"  # the rewind's checkpoints: a stack switch
# The font converter's tests on real fonts: console fonts, X11 fonts, and the
# tools that Debian converts them with.
need="$need console-setup-linux xfonts-base xfonts-75dpi xfonts-100dpi xfonts-terminus pcf2bdf bdf2psf"
# The references for the X11 fonts' charsets: the X server's encoding files and
# Perl's Encode (Adobe's Symbol encoding).
need="$need xfonts-encodings perl"
# TrueType and OpenType bitmap fonts out, FreeType's fonts in, and the
# readers that judge them: the web-font sanitiser, fontTools, HarfBuzz.
need="$need libfreetype-dev opentype-sanitizer python3-fonttools libharfbuzz-bin fonts-dejavu-core"
need="$need fontforge-nox python3-fontforge"  # the benchmarks: FontForge making and converting the same fonts
# The manual pages' checks, and the desktop entry's.
need="$need mandoc man-db desktop-file-utils"
[ -n "$TEGN_EXTRA_PACKAGES" ] && need="$need $TEGN_EXTRA_PACKAGES"
missing=""
for p in $need; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO="sudo -n"
else
  echo "Missing packages:$missing" >&2
  echo "Run: sudo apt-get update && sudo apt-get install -y$missing" >&2
  exit 1
fi
echo "Installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >/dev/null
