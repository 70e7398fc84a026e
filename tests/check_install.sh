#!/usr/bin/env bash
# Installs the build into a fresh prefix, runs the installed engine from
# there through a short UCI exchange, and renders the installed manual page
# with every groff warning turned on: any warning fails.
# Usage: check_install.sh CMAKE BUILD_DIR SOURCE_DIR WORK_DIR
set -u
cmake=$1 build=$2 source=$3 work=$4
rm -rf "$work" && mkdir -p "$work/run" || exit 2
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log"; exit 1; }
for f in bin/torva share/man/man6/torva.6 share/doc/torva/README.md; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
for book in "$source"/books/*.opn; do
  [ -e "$book" ] || continue
  [ -f "$prefix/share/torva/$(basename "$book")" ] || { echo "sample book not installed: $book"; exit 1; }
done

# The installed books work from the directory the engine runs in.
cp "$prefix"/share/torva/*.opn "$work/run/" 2>/dev/null
cd "$work/run" || exit 2
printf 'uci\nisready\nposition startpos moves e2e4\ngo depth 3\nquit\n' \
  | timeout 60 "$prefix/bin/torva" > answers.txt 2> stderr.txt
status=$?
[ $status -eq 0 ] || { echo "installed engine exited with $status"; cat stderr.txt; exit 1; }
for want in '^uciok$' '^readyok$' '^bestmove [a-h][1-8][a-h][1-8]'; do
  grep -q "$want" answers.txt || { echo "installed engine did not answer $want"; cat answers.txt; exit 1; }
done

page=$prefix/share/man/man6/torva.6
warnings=$(groff -ww -man -Tutf8 "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "groff -ww: $warnings"; exit 1; }
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 MAN_KEEP_STDERR=1 man -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "man -l: $warnings"; exit 1; }
fi
exit 0
