#!/usr/bin/env bash
# Times the JPEG decoder and the fit to the screen (jpeg_bench, x86_64 build under
# wine64) against native peers on the same files in the same run, and prints one row
# per measurement: our figure, the peer's, what the peer does, the ratio and the target.
# usage: tools/bench/jpeg-bench.sh [runs]
#
# 1. Decoding one 6000 x 4000 baseline 4:2:0 JPEG to 24-bit BGR at 1/1 .. 1/8 through
#    XBitmap::Load.
#    - Both reusing their buffer: ours takes the block of the previous decode from the
#      bitmap pool; tjbench decodes into one buffer that it touched before timing. tjbench
#      prints a mean over its run, so it is run once per sample (one untimed warm-up
#      decode, one timed decode each) and the samples give the median.
#    - Both allocating per decode: ours with the pool off (a new DIB section made and
#      deleted in every run); the peer is tjbench's call, tjDecompress2 of the native
#      libturbojpeg, into a buffer malloc'd and freed in every run (tools/bench/peers.py).
#    - Ours reusing a pooled block against the peer allocating per decode: what paging
#      through images of one size costs each side.
# 2. Fitting 20 such files into 1920 x 1080: ours decodes at 1/2 and super-samples to
#    1620 x 1080 (XBitmap::StretchToFit); the same-work peer is libvips decoding at 1/2
#    (shrink-on-load) and reducing with its linear kernel, all files in one process, at
#    the same thread count. vipsthumbnail, one process per file, decodes at full size
#    and reduces with Lanczos-3: different work, shown for reference.
# Statistic: the median of the runs on both sides (ratio of the minimums beside it).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-9}
bash "$here/tools/build.sh" x64 --target jpeg_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
PY=/usr/bin/python3
threads=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
bench() { "$here/tools/wine-run.sh" "$B/tools/bench/jpeg_bench.exe" "$@"; }

files=()
for i in $(seq 0 19); do
  bench --make "$(win "$work/photo$i.jpg")" "$i"
  files+=("$work/photo$i.jpg")
done
first=${files[0]}

bench --decode "$(win "$first")" "$runs" >"$work/ours.txt"
"$PY" "$here/tools/bench/peers.py" tj "$first" "$runs" >"$work/tj.txt"
# tjbench: one process per sample, median over the samples.
for d in 1 2 4 8; do
  for r in $(seq 0 "$runs"); do # the first is a warm-up for the file cache
    tjbench "$first" -scale "1/$d" -bgr -benchtime 0.001 -warmup 0 -nowrite 2>&1 |
      awk -v d="$d" -v r="$r" '/Decompress/ && /Frame rate/ && r > 0 {printf "%d\t%.4f\n", d, 1000 / $(NF-1)}'
  done
done >"$work/tjbench.txt"

args=()
for f in "${files[@]}"; do args+=("$(win "$f")"); done
fitruns=$(( (runs + 1) / 2 ))
bench --fit "$fitruns" 1 "${args[@]}" | sed 's/^/t1 /' >"$work/fit.txt"
bench --fit "$fitruns" "$threads" "${args[@]}" | sed 's/^/tn /' >>"$work/fit.txt"
"$PY" "$here/tools/bench/peers.py" vipsfit "$fitruns" 1 "${files[@]}" | grep -v '^#' |
  sed 's/^/v1 /' >>"$work/fit.txt"
"$PY" "$here/tools/bench/peers.py" vipsfit "$fitruns" "$threads" "${files[@]}" | grep -v '^#' |
  sed 's/^/vn /' >>"$work/fit.txt"
# vipsthumbnail as a user runs it: one process per file, timed as a whole per pass.
for r in $(seq 0 "$fitruns"); do
  t0=$(date +%s%N)
  for f in "${files[@]}"; do
    vipsthumbnail "$f" -s 1920x1080 -o "$work/%s_fit.v"
  done
  t1=$(date +%s%N)
  [ "$r" -gt 0 ] && echo "thumb $(( (t1 - t0) / 1000 ))"
done >>"$work/fit.txt"

"$PY" - "$work" "$(stat -c %s "$first")" "$threads" "$(vips --version)" <<'PYEOF'
import statistics, sys
work, size, threads, vipsver = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
def table(path, prefix=""):
    vals = {}
    for line in open(path):
        if line.startswith("#") or not line.strip():
            continue
        if prefix:
            if not line.startswith(prefix):
                continue
            line = line[len(prefix):]
        k, med, low, n = line.split()
        vals[k] = (float(med), float(low), int(n))
    return vals
ours = table(work + "/ours.txt")
tj = table(work + "/tj.txt")
samples = {}
for line in open(work + "/tjbench.txt"):
    d, ms = line.split()
    samples.setdefault(int(d), []).append(float(ms))
tjb = {d: (statistics.median(v), min(v), len(v)) for d, v in samples.items()}
n = ours["pooled_1/1"][2]
print("JPEG decode: 6000x4000 baseline 4:2:0, %d bytes -> 24-bit BGR; ours: XBitmap::Load, "
      "x86_64 build under wine64; peers native (libjpeg-turbo 2.1.5 of Debian), one thread each"
      % size)
print("statistic: median of %d runs per side (ratio of the minimums in the last column)" % n)
fmt = "%-6s %-22s %9s %9s  %-62s %7s %7s  %s"
print(fmt % ("scale", "ours", "ours ms", "peer ms", "peer (native)", "ratio", "(min)", "target"))
def row(scale, label, o, p, what, target):
    print(fmt % (scale, label, "%.2f" % o[0], "%.2f" % p[0], what, "%.3f" % (o[0] / p[0]),
                 "%.3f" % (o[1] / p[1]), target))
for d in (1, 2, 4, 8):
    row("1/%d" % d, "pooled block (reused)", ours["pooled_1/%d" % d], tjb[d],
        "tjbench -bgr: one buffer, touched before timing", "<= 1.05" if d == 1 else "-")
for d in (1, 2, 4, 8):
    row("1/%d" % d, "new section per decode", ours["new_1/%d" % d], tj["alloc_1/%d" % d],
        "tjDecompress2 into a new malloc'd buffer per decode", "-")
row("1/1", "pooled block (reused)", ours["pooled_1/1"], tj["alloc_1/1"],
    "tjDecompress2 into a new malloc'd buffer per decode", "<= 0.75")

fit = {}
thumb = []
for line in open(work + "/fit.txt"):
    parts = line.split()
    if parts[0] == "thumb":
        thumb.append(int(parts[1]) / 1000.0)
    else:
        fit[parts[0]] = (float(parts[2]), float(parts[3]), int(parts[4]))
th = (statistics.median(thumb), min(thumb), len(thumb))
print()
print("Fit 20 such files into 1920x1080 (all files per run); ours under wine64, peers native (%s);"
      " median of %d runs per side" % (vipsver, fit["t1"][2]))
fmt = "%-8s %9s %9s  %-76s %7s %7s  %s"
print(fmt % ("threads", "ours ms", "peer ms", "peer (native)", "ratio", "(min)", "target"))
def frow(t, o, p, what, target):
    print(fmt % (t, "%.1f" % o[0], "%.1f" % p[0], what, "%.3f" % (o[0] / p[0]),
                 "%.3f" % (o[1] / p[1]), target))
frow("1", fit["t1"], fit["v1"], "libvips: decode at 1/2 + linear reduce, one process: same work", "<= 0.60")
frow(threads, fit["tn"], fit["vn"], "libvips: decode at 1/2 + linear reduce, one process: same work", "-")
frow(threads, fit["tn"], th, "vipsthumbnail per file (20 processes, full decode + Lanczos-3): different work", "-")
PYEOF
