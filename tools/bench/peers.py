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

def pillow(ppm, runs):
    import PIL
    from PIL import Image, ImageFilter
    # Pillow keeps freed image blocks for the next image, as our side reuses its
    # buffers: neither side pays fresh pages inside the timing.
    Image.core.set_blocks_max(64)
    im = Image.open(ppm)
    im.load()
    R = Image.Resampling if hasattr(Image, "Resampling") else Image
    w, h = im.size
    print("# Pillow %s" % PIL.__version__)

    def same_taps(filt, ow, oh):
        # Pillow widens its kernel by the reduction factor; at scale 1 it keeps the
        # kernel's own support (Lanczos-3: 6 taps, cubic: 4 taps per output sample).
        # Two single-axis resizes at scale 1 make the same passes as our fixed-width
        # resize: the horizontal one over every source row to the output width, the
        # vertical one over the output columns to the output height.
        def op():
            wide = im.resize((ow, h), filt, box=(0, 0, ow, h))
            wide.resize((ow, oh), filt, box=(0, 0, ow, oh))
        return op

    report("lanczos_same_taps", timed(same_taps(R.LANCZOS, 1620, 1080), runs))
    report("lanczos_widened", timed(lambda: im.resize((1620, 1080), R.LANCZOS), runs))
    report("cubic_same_taps", timed(same_taps(R.BICUBIC, 1620, 1080), runs))
    report("cubic_widened", timed(lambda: im.resize((1620, 1080), R.BICUBIC), runs))
    report("box_800x533", timed(lambda: im.resize((800, 533), R.BOX), runs))
    report("sharpen_float", timed(lambda: im.filter(ImageFilter.SHARPEN), runs))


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
    print("# libvips %s, %d thread(s)" %
          (ctypes.string_at(vips.vips_version_string()).decode(), threads))
    return vips, gobject, glib


def vips_check(vips, ok, what):
    if not ok:
        raise SystemExit("%s failed: %s" % (what, ctypes.string_at(vips.vips_error_buffer()).decode()))


def vipsconv(ppm, runs, threads):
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

    report("conv_integer", timed(op, runs))


def vipsfit(runs, threads, paths):
    vips, gobject, glib = load_vips(threads)
    vp = ctypes.c_void_p
    files = [open(p, "rb").read() for p in paths]

    def op():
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

    report("fit_%d" % len(files), timed(op, runs))


# ---- libturbojpeg ----

TJPF_BGR = 1
TJFLAG_NOREALLOC = 1024


def tj(path, runs):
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
    for d in (1, 2, 4, 8):
        sw, sh = (w.value + d - 1) // d, (h.value + d - 1) // d

        def op():
            # As tjbench decodes, but into a buffer allocated for this decode alone.
            buf = libc.malloc(sw * 3 * sh)
            if lib.tjDecompress2(handle, data, ctypes.c_ulong(len(data)), ctypes.c_void_p(buf),
                                 sw, 0, sh, TJPF_BGR, TJFLAG_NOREALLOC) != 0:
                raise SystemExit("tjDecompress2 failed")
            libc.free(buf)

        report("alloc_1/%d" % d, timed(op, runs))
    lib.tjDestroy(handle)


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
