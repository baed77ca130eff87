#!/usr/bin/python3
"""The reference programs of the benchmarks, run natively on this machine.

Each command times one peer doing the same work as one of our measurements and prints
one line "name<TAB>median ms<TAB>min ms<TAB>runs". Every run is timed on its own; the
median and the minimum are taken over the runs after one untimed warm-up, exactly as
our bench programs do.

  peers.py pillow PPM RUNS                resize and sharpen with Pillow (one thread)
  peers.py vipsconv PPM RUNS THREADS      3 x 3 integer convolution with libvips
  peers.py tj JPEG RUNS                   libturbojpeg's tjDecompress2 (what tjbench
                                          calls) into a new buffer per decode, 1/1..1/8
  peers.py vipsfit RUNS THREADS JPEG...   libvips: JPEG decoded at 1/2, reduced to the
                                          fitted size with the linear kernel, all files
                                          in this one process
  peers.py thumbs CELL RUNS JPEG...       Pillow (one thread): each file opened, draft to
                                          the cell, thumbnail into CELL x CELL; one run is
                                          all the files

libvips and libturbojpeg are reached through ctypes (the Debian packages ship no Python
binding); Pillow is python3-pil.
"""
import ctypes
import ctypes.util
import os
import statistics
import sys
import time


def timed(op, runs):
    op()  # warm-up: first use of code, tables and buffers
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        op()
        times.append((time.perf_counter() - t0) * 1000.0)
    return statistics.median(times), min(times), runs


def report(name, result):
    print("%s\t%.2f\t%.2f\t%d" % ((name,) + result))
    sys.stdout.flush()


# ---- Pillow ----

def pillow_ops(ppm):
    """The Pillow operations of the resize and sharpen rows, by name (one thread)."""
    import PIL
    from PIL import Image, ImageFilter
    # Pillow keeps freed image blocks for the next image, as our side reuses its
    # buffers: neither side pays fresh pages inside the timing.
    Image.core.set_blocks_max(64)
    im = Image.open(ppm)
    im.load()
    R = Image.Resampling if hasattr(Image, "Resampling") else Image
    w, h = im.size

    def same_taps(filt, ow, oh):
        # Pillow widens its kernel by the reduction factor; at scale 1 it keeps the
        # kernel's own support (Lanczos-3: 6 taps, cubic: 4 taps per output sample).
        # Two single-axis resizes at scale 1 make the same passes as our fixed-width
        # resize: the horizontal one over every source row to the output width, the
        # vertical one over the output columns to the output height. Each box is
        # shifted by a quarter pixel: a whole-pixel box of the output's size is a crop,
        # which Pillow copies without filtering.
        def op():
            wide = im.resize((ow, h), filt, box=(0.25, 0, ow + 0.25, h))
            wide.resize((ow, oh), filt, box=(0, 0.25, ow, oh + 0.25))
        return op

    return "Pillow %s" % PIL.__version__, {
        "lanczos_same_taps": same_taps(R.LANCZOS, 1620, 1080),
        "lanczos_widened": lambda: im.resize((1620, 1080), R.LANCZOS),
        "cubic_same_taps": same_taps(R.BICUBIC, 1620, 1080),
        "cubic_widened": lambda: im.resize((1620, 1080), R.BICUBIC),
        "box_800x533": lambda: im.resize((800, 533), R.BOX),
        "sharpen_float": lambda: im.filter(ImageFilter.SHARPEN),
    }


def pillow(ppm, runs):
    version, ops = pillow_ops(ppm)
    print("# %s" % version)
    for name, op in ops.items():
        report(name, timed(op, runs))


# ---- libvips ----

VIPS_KERNEL_LINEAR = 1
VIPS_PRECISION_INTEGER = 0


def load_vips(threads):
    vips = ctypes.CDLL(ctypes.util.find_library("vips") or "libvips.so.42")
    gobject = ctypes.CDLL(ctypes.util.find_library("gobject-2.0") or "libgobject-2.0.so.0")
    glib = ctypes.CDLL(ctypes.util.find_library("glib-2.0") or "libglib-2.0.so.0")
    for f in ("vips_image_new_from_file", "vips_image_new_matrix_from_array",
              "vips_image_copy_memory", "vips_image_write_to_memory", "vips_version_string",
              "vips_error_buffer"):
        getattr(vips, f).restype = ctypes.c_void_p
    if vips.vips_init(b"peers") != 0:
        raise SystemExit("vips_init failed")
    # Every run computes anew: no operation cache.
    vips.vips_cache_set_max(0)
    vips.vips_concurrency_set(threads)
    return vips, gobject, glib


def vips_version(vips):
    return ctypes.string_at(vips.vips_version_string()).decode()


def vips_check(vips, ok, what):
    if not ok:
        raise SystemExit("%s failed: %s" % (what, ctypes.string_at(vips.vips_error_buffer()).decode()))


def vipsconv_op(ppm, threads):
    """libvips' integer 3 x 3 convolution of the sharpen row (the version, the op)."""
    vips, gobject, glib = load_vips(threads)
    vp = ctypes.c_void_p
    disk = vips.vips_image_new_from_file(ppm.encode(), None)
    vips_check(vips, disk, "load")
    image = vips.vips_image_copy_memory(vp(disk))
    vips_check(vips, image, "copy to memory")
    # The 3 x 3 sharpen of our filter: 1/8 x [-1 -1 -1; -1 16 -1; -1 -1 -1].
    kernel = (ctypes.c_double * 9)(-1, -1, -1, -1, 16, -1, -1, -1, -1)
    mask = vips.vips_image_new_matrix_from_array(3, 3, kernel, 9)
    vips_check(vips, mask, "mask")
    vips.vips_image_set_double(vp(mask), b"scale", ctypes.c_double(8.0))
    vips.vips_image_set_double(vp(mask), b"offset", ctypes.c_double(0.0))
    # The output is computed whole and not stored: the peer pays no output memory.
    sink = ctypes.CFUNCTYPE(ctypes.c_int, vp, vp, vp)(lambda region, area, a: 0)

    def op():
        out = vp()
        vips_check(vips, vips.vips_conv(vp(image), ctypes.byref(out), vp(mask),
                                        b"precision", ctypes.c_int(VIPS_PRECISION_INTEGER),
                                        None) == 0, "conv")
        vips_check(vips, vips.vips_sink_disc(out, sink, None) == 0, "sink")
        gobject.g_object_unref(out)

    return "libvips %s, %d thread(s)" % (vips_version(vips), threads), op


def vipsconv(ppm, runs, threads):
    version, op = vipsconv_op(ppm, threads)
    print("# %s" % version)
    report("conv_integer", timed(op, runs))


def vipsfit_op(threads, paths):
    """libvips decoding each JPEG at 1/2 and reducing it into 1920 x 1080 with the linear
    kernel, all files per op, at `threads` threads (the version, the op)."""
    vips, gobject, glib = load_vips(threads)
    vp = ctypes.c_void_p
    files = [open(p, "rb").read() for p in paths]

    def op():
        vips.vips_concurrency_set(threads)
        for data in files:
            half = vp()
            vips_check(vips, vips.vips_jpegload_buffer(data, ctypes.c_size_t(len(data)),
                                                        ctypes.byref(half), b"shrink",
                                                        ctypes.c_int(2), None) == 0, "jpegload")
            w = vips.vips_image_get_width(half)
            h = vips.vips_image_get_height(half)
            # Fitted into 1920 x 1080 keeping the aspect, as our fit does.
            scale = min(1920.0 / w, 1080.0 / h)
            out = vp()
            vips_check(vips, vips.vips_reduce(half, ctypes.byref(out), ctypes.c_double(1 / scale),
                                              ctypes.c_double(1 / scale), b"kernel",
                                              ctypes.c_int(VIPS_KERNEL_LINEAR), None) == 0,
                       "reduce")
            size = ctypes.c_size_t()
            pixels = vips.vips_image_write_to_memory(out, ctypes.byref(size))
            vips_check(vips, pixels, "write")
            glib.g_free(vp(pixels))
            gobject.g_object_unref(out)
            gobject.g_object_unref(half)

    return "libvips %s" % vips_version(vips), op


def vipsfit(runs, threads, paths):
    version, op = vipsfit_op(threads, paths)
    print("# %s, %d thread(s)" % (version, threads))
    report("fit_%d" % len(paths), timed(op, runs))


# ---- libturbojpeg ----

TJPF_BGR = 1
TJFLAG_NOREALLOC = 1024


def tj_ops(path):
    """libturbojpeg's tjDecompress2 (what tjbench calls) at 1/1 .. 1/8 to BGR, by name:
    "reuse_1/D" into one buffer touched before (tjbench's way), "alloc_1/D" into a buffer
    malloc'd and freed in every run."""
    lib = ctypes.CDLL(ctypes.util.find_library("turbojpeg") or "libturbojpeg.so.0")
    libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6")
    lib.tjInitDecompress.restype = ctypes.c_void_p
    libc.malloc.restype = ctypes.c_void_p
    libc.malloc.argtypes = [ctypes.c_size_t]
    libc.free.argtypes = [ctypes.c_void_p]
    data = open(path, "rb").read()
    handle = ctypes.c_void_p(lib.tjInitDecompress())
    w, h, sub, cs = ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    if lib.tjDecompressHeader3(handle, data, ctypes.c_ulong(len(data)), ctypes.byref(w),
                               ctypes.byref(h), ctypes.byref(sub), ctypes.byref(cs)) != 0:
        raise SystemExit("not a JPEG: %s" % path)
    ops = {}
    for d in (1, 2, 4, 8):
        sw, sh = (w.value + d - 1) // d, (h.value + d - 1) // d

        def decode(buf, sw=sw, sh=sh):
            if lib.tjDecompress2(handle, data, ctypes.c_ulong(len(data)), ctypes.c_void_p(buf),
                                 sw, 0, sh, TJPF_BGR, TJFLAG_NOREALLOC) != 0:
                raise SystemExit("tjDecompress2 failed")

        def alloc(decode=decode, size=sw * 3 * sh):
            buf = libc.malloc(size)
            decode(buf)
            libc.free(buf)

        kept = ctypes.create_string_buffer(sw * 3 * sh)
        ctypes.memset(kept, 1, len(kept))
        ops["alloc_1/%d" % d] = alloc
        ops["reuse_1/%d" % d] = (lambda decode=decode, kept=kept:
                                 decode(ctypes.addressof(kept)))
    return ops


def tj(path, runs):
    ops = tj_ops(path)
    for d in (1, 2, 4, 8):
        report("alloc_1/%d" % d, timed(ops["alloc_1/%d" % d], runs))


# ---- Pillow animations, libwebp ----

def pillow_frames_op(path):
    """Pillow opening the file and loading every frame, each kept (a copy, since seek
    reuses one image) until the end of the op, as our loader keeps its frames."""
    from PIL import Image

    def op():
        frames = []
        with Image.open(path) as im:
            for i in range(getattr(im, "n_frames", 1)):
                im.seek(i)
                im.load()
                frames.append(im.copy())
        return len(frames)
    return op


def webp_decode_op(path, threads):
    """libwebp's WebPDecode of the file's bytes into a new BGR buffer, with its worker
    thread when threads is 2 (what `dwebp -mt` times), without it when 1."""
    lib = ctypes.CDLL(ctypes.util.find_library("webp") or "libwebp.so.7")
    data = open(path, "rb").read()
    # WebPDecoderConfig on a 64-bit build: the features (10 ints), the output buffer
    # (colorspace, width, height, external flag, then its union, pads and pointer: 120
    # bytes from offset 40) and the options from offset 160 (use_threads is the 11th).
    config = ctypes.create_string_buffer(512)
    if not lib.WebPInitDecoderConfigInternal(config, 0x0209):
        raise SystemExit("libwebp: WebPInitDecoderConfig failed")
    ints = ctypes.cast(config, ctypes.POINTER(ctypes.c_int))
    MODE_BGR = 2
    output = ctypes.byref(config, 40)

    def op():
        ints[10] = MODE_BGR
        ints[50] = 1 if threads > 1 else 0
        if lib.WebPDecode(data, ctypes.c_size_t(len(data)), config) != 0:
            raise SystemExit("libwebp: WebPDecode failed")
        size = (ints[11], ints[12])
        lib.WebPFreeDecBuffer(output)
        return size
    return op


# ---- libarchive ----

ARCHIVE_OK = 0
ARCHIVE_EOF = 1


def archive_ops(path):
    """libarchive (what bsdtar runs) in this process, by the names of vor_bench's cases:
    "list" reads every entry's header; "cold NAME" opens the archive and reads the entry
    into memory (bsdtar -xOf); "all FOLDER" writes every entry into a new file below
    FOLDER (bsdtar -xf, without its setting of times and modes); "forwards" opens the
    archive and reads every entry into memory in one walk (bsdtar -xOf of the whole)."""
    lib = ctypes.CDLL(ctypes.util.find_library("archive") or "libarchive.so.13")
    vp = ctypes.c_void_p
    for f in ("archive_read_new", "archive_entry_pathname"):
        getattr(lib, f).restype = vp
    lib.archive_read_data.restype = ctypes.c_ssize_t
    lib.archive_read_data.argtypes = [vp, vp, ctypes.c_size_t]
    lib.archive_entry_size.restype = ctypes.c_int64
    lib.archive_entry_size.argtypes = [vp]
    block = ctypes.create_string_buffer(1 << 20)

    def opened():
        a = vp(lib.archive_read_new())
        lib.archive_read_support_format_all(a)
        lib.archive_read_support_filter_all(a)
        if lib.archive_read_open_filename(a, path.encode(), ctypes.c_size_t(1 << 16)) != ARCHIVE_OK:
            raise SystemExit("libarchive cannot open %s" % path)
        return a

    def entries(a):
        entry = vp()
        while True:
            r = lib.archive_read_next_header(a, ctypes.byref(entry))
            if r == ARCHIVE_EOF:
                return
            if r != ARCHIVE_OK:
                raise SystemExit("libarchive: a bad header in %s" % path)
            yield entry

    def read_into_memory(a, entry):
        nonlocal block
        size = lib.archive_entry_size(entry)
        if size > len(block):
            block = ctypes.create_string_buffer(size)
        got = 0
        while True:
            n = lib.archive_read_data(a, ctypes.byref(block, got), len(block) - got)
            if n < 0:
                raise SystemExit("libarchive: cannot read an entry of %s" % path)
            if n == 0:
                return got
            got += n

    def listing():
        a = opened()
        for _ in entries(a):
            pass
        lib.archive_read_free(a)

    def cold(name):
        def op():
            a = opened()
            for entry in entries(a):
                if ctypes.string_at(lib.archive_entry_pathname(entry)).decode() == name:
                    read_into_memory(a, entry)
                    break
            else:
                raise SystemExit("no %s in %s" % (name, path))
            lib.archive_read_free(a)
        return op

    def extract_all(folder):
        os.mkdir(folder)
        a = opened()
        for entry in entries(a):
            name = ctypes.string_at(lib.archive_entry_pathname(entry)).decode()
            fd = os.open(os.path.join(folder, name), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            r = lib.archive_read_data_into_fd(a, fd)
            os.close(fd)
            if r != ARCHIVE_OK:
                raise SystemExit("libarchive: cannot extract %s" % name)
        lib.archive_read_free(a)

    def forwards():
        a = opened()
        for entry in entries(a):
            read_into_memory(a, entry)
        lib.archive_read_free(a)

    version = lib.archive_version_string
    version.restype = ctypes.c_char_p
    return version().decode(), listing, cold, extract_all, forwards


# ---- Pillow thumbnails ----

def thumbs(cell, runs, paths):
    import PIL
    from PIL import Image
    print("# Pillow %s" % PIL.__version__)

    def op():
        for path in paths:
            with Image.open(path) as im:
                im.draft("RGB", (cell, cell))
                im.thumbnail((cell, cell))

    report("pillow_draft_thumbnail", timed(op, runs))


def main(argv):
    if len(argv) == 3 and argv[0] == "pillow":
        pillow(argv[1], int(argv[2]))
    elif len(argv) == 4 and argv[0] == "vipsconv":
        vipsconv(argv[1], int(argv[2]), int(argv[3]))
    elif len(argv) == 3 and argv[0] == "tj":
        tj(argv[1], int(argv[2]))
    elif len(argv) >= 4 and argv[0] == "thumbs":
        thumbs(int(argv[1]), int(argv[2]), argv[3:])
    elif len(argv) >= 4 and argv[0] == "vipsfit":
        vipsfit(int(argv[1]), int(argv[2]), argv[3:])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
