#!/usr/bin/env bash
# Makes the archives that the archive library's tests (and the engine's archive tests) read,
# in folder $1, with Debian's packers: python3's zipfile and tarfile, Info-ZIP zip, 7z,
# gcab (CAB) and genisoimage (ISO 9660). The packed files are kept in $1/src for the tests
# to compare extracted bytes with.
set -euo pipefail
out=${1:?usage: make-fixtures.sh DIR}
rm -rf "$out"; mkdir -p "$out/src"; cd "$out"

python3 - <<'PY'
import io, os, random, tarfile, zipfile

random.seed(24)
def text(n, seed):
    words = [b"page", b"comic", b"archive", b"viewer", b"%d" % seed, b"panel", b"ink"]
    r = random.Random(seed)
    out = bytearray()
    while len(out) < n:
        out += r.choice(words) + b" "
    return bytes(out[:n])
def noise(n, seed):
    r = random.Random(seed)
    return bytes(r.getrandbits(8) for _ in range(n))

src = {
    "a.jpg": text(70000, 1),
    "b.png": noise(3000, 2),
    "notes.txt": b"not an image\n",
    "p1.jpg": text(5000, 11), "p2.jpg": text(6000, 12), "p3.jpg": text(7000, 13),
    "big.jpg": text(300000, 3),
    "noise.jpg": noise(40000, 4),
    "bignoise.jpg": noise(250000, 5),
}
for name, data in src.items():
    open(os.path.join("src", name), "wb").write(data)

def zipof(entries, method=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        for name, data in entries:
            if name.endswith("/"):
                z.writestr(zipfile.ZipInfo(name), b"")
            else:
                z.writestr(name, data)
    return buf.getvalue()

inner = zipof([("b.png", src["b.png"])])
open("plain.zip", "wb").write(zipof([
    ("a.jpg", src["a.jpg"]), ("notes.txt", src["notes.txt"]), ("empty/", b""),
    ("inner.zip", inner)]))

# pages in folders, stored and deflated, for reading entries in any order
pages = [("dir%d/page%03d.jpg" % (i % 3, i), text(2000 + 97 * i, 100 + i)) for i in range(40)]
open("pages.zip", "wb").write(zipof(pages))
open("pages-stored.zip", "wb").write(zipof(pages, zipfile.ZIP_STORED))
with open("pages.list", "w") as f:
    for name, data in pages:
        f.write("%s %d\n" % (name, len(data)))
        os.makedirs(os.path.join("src", os.path.dirname(name)), exist_ok=True)
        open(os.path.join("src", name), "wb").write(data)

level3 = zipof([("p3.jpg", src["p3.jpg"])])
level2 = zipof([("p2.jpg", src["p2.jpg"]), ("level3.zip", level3)])
open("nested3.zip", "wb").write(zipof([("p1.jpg", src["p1.jpg"]), ("level2.zip", level2)]))

open("question.zip", "wb").write(zipof([("what?.jpg", src["p1.jpg"])]))

# names that would leave the folder, next to one that is fine
evil = [("../../evil.txt", b"evil"), ("..\\..\\evil2.txt", b"evil"), ("/abs.txt", b"evil"),
        ("C:/drive.txt", b"evil"), ("ok.jpg:stream", b"evil"), ("a/../../up.txt", b"evil"),
        ("CON", b"evil"), ("ok.jpg", src["p1.jpg"])]
open("evil.zip", "wb").write(zipof(evil))

# links: a link to two levels up, a file through it, a hard link, and a plain page
with tarfile.open("links.tar", "w") as t:
    def add(info, data=b""):
        info.size = len(data)
        t.addfile(info, io.BytesIO(data))
    link = tarfile.TarInfo("lnk"); link.type = tarfile.SYMTYPE; link.linkname = "../.."
    add(link)
    add(tarfile.TarInfo("lnk/evil.txt"), b"evil")
    add(tarfile.TarInfo("page.jpg"), src["p2.jpg"])
    hard = tarfile.TarInfo("hard.jpg"); hard.type = tarfile.LNKTYPE; hard.linkname = "page.jpg"
    add(hard)

with tarfile.open("pages.tar.gz", "w:gz") as t:
    for name in ("p1.jpg", "p2.jpg", "p3.jpg"):
        t.add(os.path.join("src", name), arcname=name)

# names that the plain path form changes (a trailing "." or " "), read through the solid road
with tarfile.open("dots.tar.gz", "w:gz") as t:
    for name, page in (("trail.", "p1.jpg"), ("space ", "p2.jpg"), ("dir./p3.jpg", "p3.jpg")):
        t.add(os.path.join("src", page), arcname=name)

# entries of the same name, and (in the solid tar.gz) names that differ only in letter case
import warnings
warnings.simplefilter("ignore")  # zipfile warns of the duplicate name
open("twins.zip", "wb").write(zipof([("p.jpg", src["p1.jpg"]), ("p.jpg", src["p2.jpg"]),
                                     ("sub/p.jpg", src["p3.jpg"])]))
with tarfile.open("twins.tar.gz", "w:gz") as t:
    for name, page in (("p.jpg", "p1.jpg"), ("p.jpg", "p2.jpg"), ("Q.jpg", "p3.jpg"),
                       ("q.jpg", "big.jpg")):
        t.add(os.path.join("src", page), arcname=name)

# RAR 4 written by hand (no RAR packer is free): headers encrypted, and a file header whose
# CRC is wrong
import struct, zlib
def rarblock(kind, flags, body):
    rest = struct.pack("<BHH", kind, flags, 7 + len(body)) + body
    return struct.pack("<H", zlib.crc32(rest) & 0xFFFF) + rest
def rar4(name, data, mainflags=0):
    packed = name.encode()
    head = struct.pack("<IIBIIBBHI", len(data), len(data), 2, zlib.crc32(data), 0x21000000, 29,
                       0x30, len(packed), 0x20) + packed
    return (b"Rar!\x1a\x07\x00" + rarblock(0x73, mainflags, b"\0" * 6) +
            rarblock(0x74, 0x8000, head) + data + rarblock(0x7B, 0x4000, b""))
open("encrypted.rar", "wb").write(rar4("p1.jpg", src["p1.jpg"], 0x0080))
good = rar4("p1.jpg", src["p1.jpg"])
at = 7 + 13  # the file header's CRC
open("damaged.rar", "wb").write(good[:at] + bytes([good[at] ^ 0xFF]) + good[at + 1:])

# a tar.gz whose first entry is 64 MiB of zeros: listing it reads on long before the second
# header
with tarfile.open("zeros.tar.gz", "w:gz") as t:
    zeros = tarfile.TarInfo("zeros.jpg")
    zeros.size = 64 * 1024 * 1024
    t.addfile(zeros, io.BytesIO(bytes(zeros.size)))
    t.add(os.path.join("src", "p1.jpg"), arcname="p1.jpg")

# a zip cut inside its last entry: no central directory left
whole = zipof([("p1.jpg", src["p1.jpg"]), ("p2.jpg", src["p2.jpg"]), ("noise.jpg", src["noise.jpg"])],
              zipfile.ZIP_STORED)
open("truncated.zip", "wb").write(whole[:len(whole) - 20000 - 300])

# written to a stream (sizes only in data descriptors) and without its central directory: no
# header tells the entries' sizes, the reader learns them at each entry's end (the last entry
# runs into the cut and is lost)
class Unseekable(io.RawIOBase):
    def __init__(self):
        self.data = bytearray()
    def writable(self):
        return True
    def write(self, b):
        self.data += b
        return len(b)
streamed = Unseekable()
with zipfile.ZipFile(streamed, "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in (("large.jpg", noise(3000000, 9)), ("p1.jpg", src["p1.jpg"]),
                       ("lost.jpg", src["p2.jpg"])):
        with z.open(name, "w") as entry:
            entry.write(data)
data = bytes(streamed.data)
open("streamed.zip", "wb").write(data[:data.index(b"PK\x01\x02")])

open("notanarchive.zip", "wb").write(b"this is just text, no archive at all\n" * 20)
PY

( cd src
  # Info-ZIP's ZipCrypto: deflated, with data descriptors
  zip -q -P secret ../zipcrypto.zip a.jpg p1.jpg
  # 7-Zip's ZipCrypto (stored, no descriptor) and WinZip AES-256
  7z a -bd -bso0 -tzip -psecret -mem=ZipCrypto ../zipcrypto7.zip noise.jpg p2.jpg
  7z a -bd -bso0 -tzip -psecret -mem=AES256 ../aes.zip a.jpg noise.jpg
  7z a -bd -bso0 -t7z -ms=on ../solid.7z p1.jpg p2.jpg p3.jpg big.jpg
  7z a -bd -bso0 -t7z -ms=off ../nonsolid.7z p1.jpg p2.jpg p3.jpg big.jpg
  7z a -bd -bso0 -t7z -psecret -mhe=on ../encrypted.7z p1.jpg
  7z a -bd -bso0 -t7z -psecret -mhe=off ../encrypted-data.7z p1.jpg
  7z a -bd -bso0 -t7z -ms=off -v100k ../split.7z bignoise.jpg p1.jpg
  gcab -c -z ../pages.cab p1.jpg p2.jpg p3.jpg big.jpg
  genisoimage -quiet -J -R -o ../pages.iso p1.jpg p2.jpg p3.jpg big.jpg
)
ls "$out"/split.7z.00* >/dev/null
