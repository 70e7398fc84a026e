#!/usr/bin/env bash
# Runs the engine on NAME.in in a fresh directory and compares its standard
# output with NAME.out. A NAME.rc beside them is copied in as torva.rc, and
# the files of a NAME.d folder are copied in as they are; a NAME.args holds
# the engine's command-line arguments. The largest thread count the UCI
# option list offers is the machine's number of processors: it is compared
# as N.
# Usage: run_session.sh BINARY SESSION_PREFIX WORK_DIR
set -u
binary=$1 prefix=$2 work=$3
rm -rf "$work" && mkdir -p "$work" || exit 2
[ -f "$prefix.rc" ] && cp "$prefix.rc" "$work/torva.rc"
[ -d "$prefix.d" ] && cp -R "$prefix.d/." "$work/"
args=()
[ -f "$prefix.args" ] && read -r -a args < "$prefix.args"
cd "$work" || exit 2
timeout 120 "$binary" "${args[@]}" < "$prefix.in" > actual.out 2> stderr.txt
status=$?
if [ $status -ne 0 ]; then
  echo "engine exited with status $status"; cat stderr.txt; exit 1
fi
if grep -q 'runtime error:' stderr.txt; then cat stderr.txt; exit 1; fi
sed -i -E 's/^(option name Threads type spin default [0-9]+ min 1 max )[0-9]+$/\1N/' actual.out
if ! diff -u "$prefix.out" actual.out; then exit 1; fi
exit 0
