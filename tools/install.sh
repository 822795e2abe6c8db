#!/bin/sh
# make install: tools/install.sh BUILD PREFIX RECORD
# Installs what BUILD's install rules name under DESTDIR (from the
# environment, may be empty) and PREFIX, and writes the list of installed
# files to RECORD, which tools/uninstall.sh reads.
set -eu
build=$1 prefix=$2 record=$3
case "$prefix" in
  /*) ;;
  *) echo "install: PREFIX must be an absolute path, not '$prefix'" >&2; exit 64 ;;
esac
if [ -n "${DESTDIR:-}" ]; then
  case "$DESTDIR" in
    /*) ;;
    *) DESTDIR=$(pwd)/$DESTDIR; export DESTDIR ;;
  esac
fi
# Stripped: the build keeps its debugging information, the installed programs need none.
cmake --install "$build" --prefix "$prefix" --strip
# cmake --install lists what it installed in BUILD/install_manifest.txt,
# without DESTDIR; the record keeps that list, DESTDIR put in front, apart
# from later installs.
tmp="$record.new.$$"
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] && printf '%s%s\n' "${DESTDIR:-}" "$file"
done <"$build/install_manifest.txt" >"$tmp"
mv "$tmp" "$record"
echo "installed under ${DESTDIR:-}$prefix; make uninstall removes it again"
