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
for f in bin/torva bin/search_bench share/man/man6/torva.6 share/doc/torva/README.md \
         share/torva/build_books.sh share/torva/book_pgn.py; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
for book in "$source"/books/*.opn; do
  [ -e "$book" ] || continue
  [ -f "$prefix/share/torva/$(basename "$book")" ] || { echo "sample book not installed: $book"; exit 1; }
done
books_built=no
[ -f "$build/play/nbook.bin" ] && books_built=yes
if [ $books_built = yes ]; then
  for book in nbook.bin zbook.bin sbook.bin lbook.bin; do
    [ -f "$prefix/share/torva/$book" ] || { echo "built book not installed: $book"; exit 1; }
  done
fi

cd "$work/run" || exit 2
# From an empty directory the installed engine plays from its installed
# books: the text book's reply to e2e4, then a binary-book move once the
# text book has no line (its Ruy Lopez ends at 5. O-O).
printf 'e2e4\nnew\nforce\ne2e4\ne7e5\ng1f3\nb8c6\nf1b5\na7a6\nb5a4\ng8f6\ne1g1\ngo\nquit\n' \
  | timeout 60 "$prefix/bin/torva" > console.txt 2> stderr.txt \
  || { echo "installed engine failed on the console"; cat stderr.txt; exit 1; }
grep -q 'No .OPN opening book found' console.txt && { echo "installed text book not found"; exit 1; }
grep -q '(Book Move)' console.txt || { echo "no book reply to e2e4"; grep -a -i book console.txt; exit 1; }
if [ $books_built = yes ]; then
  grep -Eq '^Book moves: raw: [0-9]+ cut : [1-9]' console.txt \
    || { echo "installed binary book not played"; grep -a -i 'book' console.txt; exit 1; }
fi
# The learn files are written here, never in the data folder.
for f in standard.lrn bug.lrn suicide.lrn; do
  [ -f "$f" ] || { echo "learn file $f not created in the current directory"; exit 1; }
  [ -e "$prefix/share/torva/$f" ] && { echo "learn file $f written to the data folder"; exit 1; }
done

# A book in the current directory comes first.
mkdir -p "$work/run3" && cd "$work/run3" || exit 2
printf 'e2e4 a7a6\n' > normal.opn
printf 'e2e4\nquit\n' | timeout 60 "$prefix/bin/torva" > own.txt 2>&1
grep -q ' a6 (Book Move)' own.txt || { echo "the current directory's book was not played"; grep -a 'Book' own.txt; exit 1; }
cd "$work/run" || exit 2

# The installed book script builds the books again from the installed data.
"$prefix/share/torva/build_books.sh" "$prefix/bin/torva" "$work/rebuilt" > rebuild.txt 2>&1 \
  || { echo "installed build_books.sh failed"; cat rebuild.txt; exit 1; }
for book in nbook.bin zbook.bin sbook.bin lbook.bin; do
  [ -f "$work/rebuilt/$book" ] || { echo "installed build_books.sh did not build $book"; exit 1; }
done

# A moved copy of the tree without its books says where it looked.
cp -R "$prefix" "$work/moved"
rm -f "$work/moved"/share/torva/*.opn "$work/moved"/share/torva/*.bin
mkdir -p "$work/run2" && cd "$work/run2" || exit 2
printf 'st 1\ngo\nquit\n' | timeout 60 "$work/moved/bin/torva" > missing.txt 2>&1
data=$(cd "$work/moved/share/torva" && pwd -P)
for want in 'No .OPN opening book found.' "Looked for normal.opn in the current directory and in $data." \
            'No BinBook found.' "Looked for nbook.bin in the current directory and in $data."; do
  grep -qF "$want" missing.txt || { echo "missing books: no line '$want'"; grep -a -i 'book\|looked' missing.txt; exit 1; }
done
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
