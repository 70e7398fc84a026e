#!/usr/bin/env bash
# Runs one fuzz target in a scratch folder of its own:
#   run_fuzz.sh --runs N     TARGET FUZZ_DIR WORK   (a fixed budget, for the tests)
#   run_fuzz.sh --seconds S  TARGET FUZZ_DIR WORK   (a long run; new inputs are kept in WORK/found,
#                                                   which several runs of one target may share)
# The seed corpus FUZZ_DIR/corpus/NAME and the regression inputs
# FUZZ_DIR/regress/NAME are read, never written. A finding is saved in WORK
# as crash-*, leak-*, timeout-* or oom-*, and the script fails.
set -u
mode=$1 budget=$2
target=$(realpath "$3") fuzz_dir=$(realpath "$4") work=$(realpath -m "$5")
name=$(basename "$target")
dict=$fuzz_dir/dict/${name#fuzz_}.dict
case $name in fuzz_console_session|fuzz_xboard_session) dict=$fuzz_dir/dict/session.dict ;; esac
# A long run keeps what earlier runs, or other processes of the same target
# running beside it (libFuzzer reloads the folder), have found.
[ "$mode" = --runs ] && rm -rf "$work/found"
mkdir -p "$work/found"
args=(-max_len=4096 -timeout=20 -rss_limit_mb=2048 -artifact_prefix="$work/" -print_final_stats=1)
[ -f "$dict" ] && args+=(-dict="$dict")
case $mode in
  --runs) args+=(-seed=1 -runs="$budget") ;;
  --seconds) args+=(-max_total_time="$budget") ;;
  *) echo "run_fuzz.sh: --runs N or --seconds S" >&2; exit 2 ;;
esac
dirs=("$work/found")
for d in "$fuzz_dir/corpus/${name#fuzz_}" "$fuzz_dir/regress/${name#fuzz_}"; do
  [ -d "$d" ] && dirs+=("$d")
done
# The engine writes its books and learn files (with a sync) at every input: a
# folder in memory keeps that cheap when there is one.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  run=$(mktemp -d /dev/shm/torva-fuzz.XXXXXX) || exit 2
else
  run=$work/run.$$
  mkdir -p "$run" || exit 2
fi
trap 'rm -rf "$run"' EXIT
cd "$run" || exit 2
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
"$target" "${args[@]}" "${dirs[@]}"
