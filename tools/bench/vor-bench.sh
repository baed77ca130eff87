#!/usr/bin/env bash
# Times the archive library "Vor32.dll" (vor_bench under wine64) against libarchive (what
# bsdtar runs, native, called in the driver's own process: no process start on either
# side) on the same archives, both sides alternately in one process pair
# (tools/bench/alternate.py), and prints one row per measurement saying what each side
# does, with median and minimum (ratio ours / peer; below 1 is faster).
# usage: tools/bench/vor-bench.sh [runs]
#
# Archives: a 500-page CBZ (pages of 150 to 250 KB of JPEG-like, incompressible bytes,
# stored) and the same pages as a solid CB7 (LZMA2). For each: listing every entry, and
# extracting the first, middle and last page into memory with a new object, against
# libarchive reading every header, and opening the archive and reading the entry into
# memory (bsdtar -tf, bsdtar -xOf); extracting every page into a new folder (the viewer's
# road for a solid archive) against libarchive writing every entry into a new file (bsdtar
# -xf without its setting of times and modes), with the time that merely writing files of
# those sizes takes under wine beside it; then, ours only, the pages with the archive
# already open (the viewer paging through it). Last, the viewer's road through the engine's
# archive manager from an empty temporary folder: the first page, and every page in the
# archive's order, against libarchive reading to the first entry, and reading every entry
# into memory in one walk; each also with a solid archive extracted whole into files first
# (the road before the pages near the reader came from the archive).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-5}
bash "$here/tools/build.sh" x64 --target vor_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
command -v bsdtar >/dev/null ||
  $SUDO apt-get install -y -q --no-install-recommends libarchive-tools >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }

mkdir "$work/pages"
python3 - "$work" <<'PY'
import os, random, sys, zipfile
work = sys.argv[1]
r = random.Random(500)
names = []
for i in range(1, 501):
    name = "page%03d.jpg" % i
    with open(os.path.join(work, "pages", name), "wb") as f:
        f.write(os.urandom(r.randint(150, 250) * 1024))
    names.append(name)
with zipfile.ZipFile(os.path.join(work, "book.cbz"), "w", zipfile.ZIP_STORED) as z:
    for name in names:
        z.write(os.path.join(work, "pages", name), name)
PY
( cd "$work/pages" && 7z a -bd -bso0 -t7z -ms=on -mx1 ../book.cb7 page*.jpg )
/usr/bin/python3 - "$here" "$B" "$work" "$runs" <<'PYEOF'
import os, sys
here, B, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
sys.path.insert(0, here + "/tools/bench")
from alternate import Ours, Table, alternate, timed
import peers

win = lambda p: "Z:" + p.replace("/", "\\")
pages = ["page001.jpg", "page250.jpg", "page500.jpg"]
for archive in ("book.cbz", "book.cb7"):
    path = work + "/" + archive
    ours_dir, peer_dir = work + "/ours-" + archive, work + "/peer-" + archive
    os.mkdir(ours_dir)
    os.mkdir(peer_dir)
    ours = Ours(here, B + "/tools/bench/vor_bench.exe",
                ["--serve", win(B + "/release/dll/Vor32.dll"), win(path), win(ours_dir)] + pages)
    version, listing, cold, extract_all, forwards = peers.archive_ops(path)
    t = Table("%s: 500 pages, %d MiB; ours: Vor32.dll, x86_64 build under wine64; peer: %s, native"
              % (archive, os.path.getsize(path) >> 20, version), runs)
    o, p = alternate(lambda: ours.run("list"), lambda: timed(listing), runs)
    t.row("list", "a new object opens the archive (every entry listed)",
          "libarchive reads every entry's header (bsdtar -tf's work)", o, p)
    for page in pages:
        op = cold(page)
        o, p = alternate(lambda: ours.run("cold " + page), lambda: timed(op), runs)
        t.row("open+extract " + page, "a new object opens the archive, the entry into memory",
              "libarchive opens the archive, reads to the entry, the entry into memory", o, p)
    count = iter(range(1000))
    o, p = alternate(lambda: ours.run("all"),
                     lambda: timed(lambda: extract_all("%s/run%d" % (peer_dir, next(count)))), runs)
    t.row("extract all", "a new object, every entry into a new file of a new folder",
          "libarchive, every entry into a new file of a new folder (no times or modes set)",
          o, p)
    t.ours_only("  same files, bare write", "CreateFileW + WriteFile of files of the same sizes "
                "into a new folder (what wine's file system costs alone)",
                [ours.run("floor") for _ in range(runs)])
    for page in pages:
        t.ours_only("extract (open) " + page, "the entry into memory, the archive already open "
                    "(another entry read before, untimed)",
                    [ours.run("open " + page) for _ in range(runs)])
    first = cold(pages[0])
    for whole in ("", " whole"):
        road = (", a solid archive extracted whole into files first" if whole
                else " (a solid one: from the archive while the page is near the reader)")
        o, p = alternate(lambda: ours.run("viewer first" + whole), lambda: timed(first), runs)
        t.row("viewer first page" + whole, "the engine's archive manager opens the archive, "
              "the first page into memory" + road,
              "libarchive opens the archive, reads to the entry, the entry into memory", o, p)
        o, p = alternate(lambda: ours.run("viewer forwards" + whole), lambda: timed(forwards),
                         runs)
        t.row("viewer every page" + whole, "the archive manager opens the archive, every page "
              "into memory in the archive's order" + road,
              "libarchive opens the archive, every entry into memory in one walk", o, p)
    t.end()
    ours.close()
    print()
PYEOF
