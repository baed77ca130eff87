#!/usr/bin/env bash
# Makes the HEVC streams that the BPG tests wrap into BPG files, with Debian's x265 (it
# codes 8 and 10 bits) and libde265's dec265, in folder $1:
#   NAME.hevc        the colour stream; NAME.alpha.hevc the alpha (or W) stream
#   NAME.rgba        the R, G, B, A pixels the file must decode to (tolerance in list.txt)
#   NAME.dec.yuv     dec265's pictures of NAME.hevc (cross-check streams only)
# and list.txt, one line per file:
#   NAME WIDTH HEIGHT FORMAT COLOURSPACE DEPTH LIMITED ALPHAMODE TOLERANCE KIND
# FORMAT and COLOURSPACE are the BPG header's codes, ALPHAMODE 0 none, 1 straight, 2
# premultiplied, 3 W plane; KIND "check" (a cross-check stream: its pixels are dec265's)
# or "pixels" (a lossless stream of a known picture).
set -euo pipefail
out=${1:?usage: make-bpg-fixtures.sh DIR}
rm -rf "$out"; mkdir -p "$out"; cd "$out"
PY=/usr/bin/python3

# x265 as a BPG writer needs its streams: one key picture, no information SEI, the
# asymmetric (and rectangular) partitions, equal transform depths; 16-pixel blocks, since
# x265 refuses a picture smaller than one block.
common=(--fps 25 --keyint 1 --no-info --amp --rect --tu-intra-depth 1 --tu-inter-depth 1
        --ctu 16 --max-tu-size 16 --log-level error --no-progress)
enc() { # NAME CSP DEPTH W H [x265 options...]
  local name=$1 csp=$2 depth=$3 w=$4 h=$5; shift 5
  x265 --input "$name.yuv" --input-res "${w}x$h" --input-csp "$csp" --input-depth "$depth" \
       --output-depth "$depth" "${common[@]}" "$@" -o "$name.hevc" >/dev/null
}

$PY - <<'EOF'
import struct

def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v

def rnd(v):
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)

KR = {'601': (0.299, 0.114), '709': (0.2126, 0.0722), '2020': (0.2627, 0.0593)}

def picture(w, h):
    """A smooth picture with an alpha ramp that reaches 0."""
    px = []
    for y in range(h):
        for x in range(w):
            r = clamp(30 + 5 * x + 2 * y, 0, 255)
            g = clamp(220 - 4 * x + 3 * y, 0, 255)
            b = clamp(60 + 2 * x + 6 * y, 0, 255)
            a = clamp(10 * x + 4 * y - 40, 0, 255)
            px.append((r, g, b, a))
    return px

def write_planes(name, planes, depth):
    fmt = '<%dH' if depth > 8 else '%dB'
    with open(name + '.yuv', 'wb') as f:
        for p in planes:
            f.write(struct.pack(fmt % len(p), *p))

def write_rgba(name, px):
    with open(name + '.rgba', 'wb') as f:
        f.write(bytes(v for p in px for v in p))

def ycbcr(r, g, b, space, depth, limited):
    kr, kb = KR[space]
    kg = 1 - kr - kb
    y = kr * r + kg * g + kb * b
    cb = (b - y) / (2 * (1 - kb))
    cr = (r - y) / (2 * (1 - kr))
    m = (1 << depth) - 1
    s = 1 << (depth - 8)
    if limited:
        return (rnd(16 * s + y / 255 * 219 * s), rnd(128 * s + cb / 255 * 224 * s),
                rnd(128 * s + cr / 255 * 224 * s))
    return (clamp(rnd(y / 255 * m), 0, m), clamp(rnd((1 << (depth - 1)) + cb / 255 * m), 0, m),
            clamp(rnd((1 << (depth - 1)) + cr / 255 * m), 0, m))

def to_range(v, depth, limited):
    s = 1 << (depth - 8)
    m = (1 << depth) - 1
    return rnd(16 * s + v / 255 * 219 * s) if limited else rnd(v / 255 * m)

lines = []
def entry(*fields):
    lines.append(' '.join(str(f) for f in fields))

# ---- cross-check streams: lossy, of every chroma format and both depths ----
W, H = 44, 26
src = picture(W, H)
for name, csp, depth in [('x420_8', 'i420', 8), ('x420_10', 'i420', 10), ('x444_8', 'i444', 8),
                         ('x422_10', 'i422', 10), ('x400_8', 'i400', 8)]:
    ys, cbs, crs = [], [], []
    for (r, g, b, a) in src:
        y, cb, cr = ycbcr(r, g, b, '601', depth, False)
        ys.append(y); cbs.append(cb); crs.append(cr)
    planes = [ys]
    if csp != 'i400':
        sx = 2 if csp in ('i420', 'i422') else 1
        sy = 2 if csp == 'i420' else 1
        for p in (cbs, crs):
            planes.append([p[(j * sy) * W + i * sx] for j in range(H // sy) for i in range(W // sx)])
    write_planes(name, planes, depth)
    fmt = {'i400': 0, 'i420': 1, 'i422': 2, 'i444': 3}[csp]
    entry(name, W, H, fmt, 0, depth, 0, 0, 0, 'check', csp)

# ---- colour spaces, ranges, depths and the fourth plane: lossless 4:4:4 ----
def full444(name, space, depth, limited, alpha_mode, tolerance):
    ys, cbs, crs, alphas = [], [], [], []
    expected = []
    for (r, g, b, a) in src:
        if alpha_mode == 2:        # premultiplied colour
            cr_, cg_, cb_ = r * a / 255, g * a / 255, b * a / 255
        else:
            cr_, cg_, cb_ = r, g, b
        if space == 'rgb':         # stored G, B, R
            c = (to_range(cg_, depth, limited), to_range(cb_, depth, limited),
                 to_range(cr_, depth, limited))
        elif space == 'ycgco':     # HEVC matrix 8, full range
            m = 1 << (depth - 1)
            s = 1 << (depth - 8)
            c = (rnd((cr_ / 4 + cg_ / 2 + cb_ / 4) * s), rnd(m + (-cr_ / 4 + cg_ / 2 - cb_ / 4) * s),
                 rnd(m + (cr_ / 2 - cb_ / 2) * s))
        else:
            c = ycbcr(cr_, cg_, cb_, space, depth, limited)
        ys.append(c[0]); cbs.append(c[1]); crs.append(c[2])
        alphas.append(rnd(a / 255 * ((1 << depth) - 1)))
        if alpha_mode == 1:
            expected.append((r, g, b, a))
        elif alpha_mode == 2:      # white where nothing shows
            expected.append((r, g, b, a) if a else (255, 255, 255, 0))
        elif alpha_mode == 3:      # colour times W
            expected.append((rnd(r * a / 255), rnd(g * a / 255), rnd(b * a / 255), 255))
        else:
            expected.append((r, g, b, 255))
    write_planes(name, [ys, cbs, crs], depth)
    if alpha_mode:
        write_planes(name + '.alpha', [alphas], depth)
    write_rgba(name, expected)
    cs = {'601': 0, 'rgb': 1, 'ycgco': 2, '709': 3, '2020': 4}[space]
    entry(name, W, H, 3, cs, depth, int(limited), alpha_mode, tolerance, 'pixels', 'i444')

full444('cs709', '709', 8, False, 0, 2)
full444('cs2020_10', '2020', 10, False, 0, 1)
full444('ycgco', 'ycgco', 8, False, 0, 2)
full444('rgb', 'rgb', 8, False, 0, 0)
full444('limited', '601', 8, True, 0, 2)
full444('rgb_limited_10', 'rgb', 10, True, 0, 1)
full444('straight', '601', 8, False, 1, 2)
full444('premultiplied', '601', 8, False, 2, 3)
full444('wplane', 'rgb', 8, False, 3, 1)

# ---- chroma sample positions: ramps sampled where the format puts chroma ----
PW, PH = 24, 16
def phase(name, fmt):
    half_w = fmt in (1, 2, 4, 5)
    half_h = fmt in (1, 4)
    centred_x = fmt in (1, 2)
    Y = lambda x, y: 60 + 3 * x + 2 * y
    CB = lambda x, y: 40 + 6 * x + 4 * y
    CR = lambda x, y: 128 - 3 * x + 5 * y
    ys = [Y(x, y) for y in range(PH) for x in range(PW)]
    cw = PW // 2 if half_w else PW
    ch = PH // 2 if half_h else PH
    def at(f, i, j):
        x = (2 * i + (0.5 if centred_x else 0)) if half_w else i
        y = (2 * j + 0.5) if half_h else j
        return rnd(f(x, y))
    cbs = [at(CB, i, j) for j in range(ch) for i in range(cw)]
    crs = [at(CR, i, j) for j in range(ch) for i in range(cw)]
    write_planes(name, [ys, cbs, crs], 8)
    kr, kb = KR['601']
    kg = 1 - kr - kb
    expected = []
    for y in range(PH):
        for x in range(PW):
            l, cb, cr = Y(x, y), CB(x, y) - 128, CR(x, y) - 128
            r = l + 2 * (1 - kr) * cr
            b = l + 2 * (1 - kb) * cb
            g = l - (2 * kb * (1 - kb) * cb + 2 * kr * (1 - kr) * cr) / kg
            expected.append((clamp(rnd(r), 0, 255), clamp(rnd(g), 0, 255), clamp(rnd(b), 0, 255), 255))
    write_rgba(name, expected)
    csp = 'i420' if half_h else 'i422'
    entry(name, PW, PH, fmt, 0, 8, 0, 0, 2, 'phase', csp)

phase('phase420', 1)
phase('phase420video', 4)
phase('phase422', 2)
phase('phase422video', 5)

open('list.txt', 'w').write('\n'.join(lines) + '\n')
EOF

# Encode every listed picture; the cross-check streams are lossy (with picture hashes),
# the others lossless. dec265 decodes the cross-check streams.
while read -r name w h fmt cs depth limited alpha tol kind csp; do
  if [ "$kind" = check ]; then
    enc "$name" "$csp" "$depth" "$w" "$h" --qp 22 --ipratio 1 --hash 1
    libde265-dec265 -q -o "$name.dec.yuv" "$name.hevc" >/dev/null 2>&1
  else
    enc "$name" "$csp" "$depth" "$w" "$h" --lossless
    if [ "$alpha" != 0 ]; then
      enc "$name.alpha" i400 "$depth" "$w" "$h" --lossless
    fi
  fi
done < list.txt
find . -name '*.yuv' ! -name '*.dec.yuv' -delete
