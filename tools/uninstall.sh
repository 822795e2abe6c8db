#!/bin/sh
# make uninstall: tools/uninstall.sh RECORD
# Removes the files that tools/install.sh listed in RECORD, then each folder
# they were in that is left empty (never one above the installation's
# root, DESTDIR and PREFIX), then RECORD itself.
set -eu
record=$1
if [ ! -f "$record" ]; then
  echo "uninstall: nothing to remove: $record is missing (make install writes it)" >&2
  exit 1
fi
while IFS= read -r file; do
  [ -n "$file" ] || continue
  case "$file" in
    /*) ;;
    *) echo "uninstall: skipping '$file', not an absolute path" >&2; continue ;;
  esac
  if [ -e "$file" ] || [ -L "$file" ]; then
    if [ -d "$file" ] && [ ! -L "$file" ]; then
      echo "uninstall: skipping $file, a folder" >&2
      continue
    fi
    rm -f -- "$file"
    echo "removed $file"
  fi
done <"$record"
# The folders, deepest first: each one only when it is empty now.
while IFS= read -r file; do
  [ -n "$file" ] || continue
  dir=$(dirname -- "$file")
  while :; do
    case "$dir" in
      */share|*/bin|*/man|/) break ;;
    esac
    rmdir -- "$dir" 2>/dev/null || break
    dir=$(dirname -- "$dir")
  done
done <"$record"
rm -f -- "$record"
