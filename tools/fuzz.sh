#!/usr/bin/env bash
# Fuzz runner of the image decoders: seeded mutations of the codecs' test fixtures
# (flips, truncation, duplicated chunks and segments, header fields set to 0 or huge)
# go through XBitmap::LoadFromFile and XAnimBitmap::Load under wine64, many files per
# wine process, each watched for time and memory.
#
# usage: tools/fuzz.sh [--count N] [--seed N] [--time-ms T] [--memory-mb M]
#        tools/fuzz.sh --ci            the short fixed-seed pass that ctest runs
#        tools/fuzz.sh --replay FILE   loads one file (a reproducer) and says what
#                                      each load gave
#   --count   files to make and load (default 100000; --ci: 6000)
#   --seed    the run's seed (default 1): the same seed and seeds give the same files
#   --time-ms, --memory-mb   the watchdog's limits per file (default 10000 ms, 1024 MiB)
#   --budget-mb B[,B...]     the loads' frame budgets, file by file in turn (default
#                            256,0; --ci: 256); 0 sets none: the library's default
#   --build-dir DIR          the x64 build (default build/x64; nothing is built then)
#   --seeds DIR              take the seeds from DIR instead (e.g. one codec's fixtures)
#
# Seeds: build/x64/fuzz/seeds, written by the image test program (every intact file a
# test loads; made here when the folder is empty) and the third-party smoke fixtures.
# Findings are kept in build/x64/fuzz/repro as <kind>-<file number>.<ext>; the last
# lines say how many files ran and how many findings there were. Exit code 1 when
# there were findings.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
count=100000 seed=1 time_ms=10000 memory_mb=1024 budget_mb=256,0 B= replay= seeds=
while [ $# -gt 0 ]; do
  case $1 in
    --ci) count=6000; budget_mb=256; shift ;;
    --count) count=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --time-ms) time_ms=$2; shift 2 ;;
    --memory-mb) memory_mb=$2; shift 2 ;;
    --budget-mb) budget_mb=$2; shift 2 ;;
    --build-dir) B=$(realpath "$2"); shift 2 ;;
    --seeds) seeds=$(realpath "$2"); shift 2 ;;
    --replay) replay=$2; shift 2 ;;
    *) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
if [ -z "$B" ]; then
  B=${PN_BUILD_DIR:-$here/build}/x64
  bash "$here/tools/build.sh" x64 --target image_fuzz image_tests >/dev/null
fi
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
run() { sh "$here/tools/wine-run.sh" "$@"; }
win() { local p=$1; echo "Z:${p//\//\\}"; }
if [ -n "$replay" ]; then
  run "$B/image_fuzz.exe" --replay "$(win "$(realpath "$replay")")" --budget-mb "$budget_mb"
  exit
fi

seeds=${seeds:-$B/fuzz/seeds} work=$B/fuzz/work repro=$B/fuzz/repro
mkdir -p "$seeds" "$work" "$repro"
if [ -z "$(ls -A "$seeds")" ]; then
  echo "fuzz: writing the seeds (the image tests with PN_FUZZ_SEEDS)"
  PN_FUZZ_SEEDS=$seeds run "$B/image_tests.exe" --gtest_brief=1 >/dev/null || true
fi
# The smoke test's fixtures, made by real encoders, when they are there.
if [ "$seeds" = "$B/fuzz/seeds" ] && [ -d "$B/smoke-fixtures" ]; then
  for f in "$B"/smoke-fixtures/*.{jpg,png,gif,tif,webp,jp2,j2k,bmp}; do
    [ -f "$f" ] && cp -n "$f" "$seeds/smoke-$(basename "$f")"
  done
fi
echo "fuzz: $(ls "$seeds" | wc -l) seed files, $count files from seed $seed, budgets $budget_mb MiB (0: the library's default)"

log=$B/fuzz/last-run.log
: >"$log"
first=0 findings=0
while [ "$first" -lt "$count" ]; do
  rm -f "$work"/current.*
  set +e
  run "$B/image_fuzz.exe" --seeds "$(win "$seeds")" --work "$(win "$work")" \
    --repro "$(win "$repro")" --seed "$seed" --first "$first" --count $((count - first)) \
    --time-ms "$time_ms" --memory-mb "$memory_mb" --budget-mb "$budget_mb" | tee -a "$log" |
    grep -v -E '^image_fuzz: [0-9]+ files.?$'
  rc=${PIPESTATUS[0]}
  set -e
  case $rc in
    0|1) break ;;
    3|4|5)
      # The watchdog or the crash filter ended the process: keep the file it was on.
      read -r index name what <"$work/current.txt"
      reason=$(cut -d' ' -f1 "$work/current.reason")
      file=$(ls "$work"/current.* | grep -v -e '\.txt$' -e '\.reason$' | head -n1)
      kept=$repro/$reason-$index.${file##*.}
      cp "$file" "$kept"
      echo "FINDING $reason $index $name $kept ($(cat "$work/current.reason"); $what)" | tee -a "$log"
      first=$((index + 1)) ;;
    *) echo "fuzz: image_fuzz failed to run (exit $rc)" >&2; exit 2 ;;
  esac
done
findings=$(grep -c '^FINDING' "$log" || true)
echo "fuzz: $count files, budgets $budget_mb MiB, $findings findings (reproducers in $repro)"
[ "$findings" -eq 0 ]
