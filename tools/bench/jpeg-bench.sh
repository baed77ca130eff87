#!/usr/bin/env bash
# Times the JPEG decoder and the fit to the screen (jpeg_bench, x86_64 build under
# wine64) against native peers on the same files, both sides alternately in one process
# pair (tools/bench/alternate.py: our program serves its cases, the peers are called in
# the driver's Python through ctypes), and prints one row per measurement saying what
# each side does, with median and minimum.
# usage: tools/bench/jpeg-bench.sh [runs]
#
# 1. Decoding one 6000 x 4000 baseline 4:2:0 JPEG to 24-bit BGR at 1/1 .. 1/8 through
#    XBitmap::Load, like with like:
#    - both reusing their buffer: ours takes the block of the previous decode from the
#      bitmap pool; the peer is tjbench's call, tjDecompress2 of the native libturbojpeg,
#      into one buffer touched before (as tjbench decodes);
#    - both allocating per decode: ours with the pool off (a new DIB section made and
#      deleted in every run); the peer tjDecompress2 into a buffer malloc'd and freed in
#      every run.
# 2. Fitting 20 such files into 1920 x 1080: ours decodes at 1/2 and super-samples to
#    1620 x 1080 (XBitmap::StretchToFit); the same-work peer is libvips decoding at 1/2
#    (shrink-on-load) and reducing with its linear kernel, all files in one process, at
#    the same thread count. vipsthumbnail, one process per file as a user runs it,
#    decodes at full size and reduces with Lanczos-3: different work, shown for reference.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-9}
bash "$here/tools/build.sh" x64 --target jpeg_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
PY=/usr/bin/python3
threads=$(nproc)
work=$(mktemp -d)
export RUNS=$runs
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
bench() { "$here/tools/wine-run.sh" "$B/tools/bench/jpeg_bench.exe" "$@"; }

files=()
for i in $(seq 0 19); do
  bench --make "$(win "$work/photo$i.jpg")" "$i"
  files+=("$work/photo$i.jpg")
done

/usr/bin/python3 - "$here" "$B" "$threads" "${files[@]}" <<'PYEOF'
import os, subprocess, sys
here, B, threads, files = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
runs = int(os.environ["RUNS"])
sys.path.insert(0, here + "/tools/bench")
from alternate import Ours, Table, alternate, timed
import peers

win = lambda p: "Z:" + p.replace("/", "\\")
ours = Ours(here, B + "/tools/bench/jpeg_bench.exe", ["--serve"] + [win(f) for f in files])
tj = peers.tj_ops(files[0])
t = Table("JPEG decode: 6000x4000 baseline 4:2:0, %d bytes -> 24-bit BGR; ours: XBitmap::Load, "
          "x86_64 build under wine64; peer: libturbojpeg of Debian, native; one thread each"
          % os.path.getsize(files[0]), runs)
for d in (1, 2, 4, 8):
    o, p = alternate(lambda: ours.run("pooled 1/%d" % d), lambda: timed(tj["reuse_1/%d" % d]), runs)
    t.row("1/%d reused buffer" % d, "decode into the pooled block of the previous decode",
          "tjDecompress2 into one buffer touched before (tjbench's way)", o, p,
          "<= 1.05" if d == 1 else "-")
for d in (1, 2, 4, 8):
    o, p = alternate(lambda: ours.run("new 1/%d" % d), lambda: timed(tj["alloc_1/%d" % d]), runs)
    t.row("1/%d new buffer" % d, "decode into a new DIB section, deleted after (pool off)",
          "tjDecompress2 into a buffer malloc'd and freed in every run", o, p)
t.end()
print()
fit_runs = max(1, (runs + 1) // 2)
version, vips1 = peers.vipsfit_op(1, files)
version, vipsn = peers.vipsfit_op(threads, files)
t = Table("Fit %d such files into 1920x1080 (all files per run); ours under wine64, peer native: %s"
          % (len(files), version), fit_runs)
o, p = alternate(lambda: ours.run("fit 1"), lambda: timed(vips1), fit_runs)
t.row("fit, 1 thread", "decode at 1/2, super-sample into 1920x1080, 1 thread",
      "libvips: decode at 1/2 + linear reduce, one process, 1 thread: same work", o, p, "<= 0.60")
o, p = alternate(lambda: ours.run("fit %d" % threads), lambda: timed(vipsn), fit_runs)
t.row("fit, %d threads" % threads, "the same, %d threads" % threads,
      "libvips: the same, %d threads: same work" % threads, o, p)
out = os.path.join(os.path.dirname(files[0]), "thumbnails")
os.mkdir(out)

def thumbnails():
    for f in files:
        subprocess.run(["vipsthumbnail", f, "-s", "1920x1080", "-o", out + "/%s_fit.v"], check=True)
o, p = alternate(lambda: ours.run("fit %d" % threads), lambda: timed(thumbnails), fit_runs)
t.row("fit, %d threads" % threads, "the same, %d threads" % threads,
      "vipsthumbnail per file (%d processes, full decode + Lanczos-3): different work" % len(files),
      o, p)
t.end()
ours.close()
PYEOF
