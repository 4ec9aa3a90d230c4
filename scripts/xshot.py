#!/usr/bin/env python3
"""Reads the screen of the X display in $DISPLAY for the scripts that work the
program from outside, without ImageMagick: its `import` grabs the whole root
and converts it in another process per call, which was close to a third of
the CPU those scripts spent. Only the area asked is read from the server.

Usage: xshot.py png FILE [X Y W H]  the screen (or the area) as a PNG file
       xshot.py rgb X Y W H         the area's raw RGB bytes on stdout
       xshot.py gray X Y W H        the area's grey bytes on stdout (as
                                    `-colorspace gray -depth 8 gray:-`)
       xshot.py max X Y W H         the area's brightest channel value, 0 to
                                    1 (as `-format '%[fx:maxima.intensity]'`)

An area reaching past the screen is cut to it, as `-crop` does; one wholly
outside gives no output and status 1.
"""

import ctypes
import struct
import sys
import zlib

ZPIXMAP = 2
ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_char)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
    ]


def load_x11():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int
    ]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def shift_of(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift, mask


class ShmSegmentInfo(ctypes.Structure):
    _fields_ = [("shmseg", ctypes.c_ulong), ("shmid", ctypes.c_int), ("shmaddr", ctypes.c_void_p),
                ("readOnly", ctypes.c_int)]


X_ERRORS = []
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
    lambda display, event: X_ERRORS.append(event) or 0)


def shm_image(x11, display, screen, root, x, y, w, h):
    """The area read through shared memory: a whole screen sent over the
    socket costs both the server and this process more than the rest of a
    screenshot. None where the display cannot share memory with us."""
    try:
        xext = ctypes.CDLL("libXext.so.6")
        libc = ctypes.CDLL(None, use_errno=True)
    except OSError:
        return None
    xext.XShmQueryExtension.argtypes = [ctypes.c_void_p]
    if not xext.XShmQueryExtension(display):
        return None
    x11.XDefaultVisual.restype = ctypes.c_void_p
    x11.XDefaultVisual.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDefaultDepth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    x11.XSetErrorHandler.restype = ctypes.c_void_p
    xext.XShmCreateImage.restype = ctypes.POINTER(XImage)
    xext.XShmCreateImage.argtypes = [
        ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_void_p,
        ctypes.POINTER(ShmSegmentInfo), ctypes.c_uint, ctypes.c_uint
    ]
    xext.XShmAttach.argtypes = [ctypes.c_void_p, ctypes.POINTER(ShmSegmentInfo)]
    xext.XShmGetImage.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XImage), ctypes.c_int, ctypes.c_int,
        ctypes.c_ulong
    ]
    libc.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
    libc.shmat.restype = ctypes.c_void_p
    libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    libc.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
    info = ShmSegmentInfo()
    image = xext.XShmCreateImage(display, x11.XDefaultVisual(display, screen),
                                 x11.XDefaultDepth(display, screen), ZPIXMAP, None,
                                 ctypes.byref(info), w, h)
    if not image:
        return None
    info.shmid = libc.shmget(0, image.contents.bytes_per_line * h, 0o1600)  # IPC_CREAT, 0600
    if info.shmid < 0:
        return None
    address = libc.shmat(info.shmid, None, 0)
    if address in (None, ctypes.c_void_p(-1).value):
        libc.shmctl(info.shmid, 0, None)
        return None
    info.shmaddr = address
    image.contents.data = ctypes.cast(address, ctypes.POINTER(ctypes.c_char))
    previous = x11.XSetErrorHandler(ctypes.cast(ERROR_HANDLER, ctypes.c_void_p))
    attached = xext.XShmAttach(display, ctypes.byref(info))
    x11.XSync(display, 0)
    # Marked for removal at once: it goes when both sides let go of it,
    # whatever happens to this process.
    libc.shmctl(info.shmid, 0, None)  # IPC_RMID
    got = attached and not X_ERRORS and xext.XShmGetImage(display, root, image, x, y, ALL_PLANES)
    x11.XSync(display, 0)
    x11.XSetErrorHandler(previous)
    return image if got and not X_ERRORS else None


def grab(area):
    """The RGB bytes of the area (x, y, w, h) cut to the screen, and its
    width and height; None when nothing of it is on the screen."""
    x11 = load_x11()
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("xshot.py: cannot open the display")
    screen = x11.XDefaultScreen(display)
    sw, sh = x11.XDisplayWidth(display, screen), x11.XDisplayHeight(display, screen)
    x, y, w, h = area if area else (0, 0, sw, sh)
    x0, y0 = max(x, 0), max(y, 0)
    x1, y1 = min(x + w, sw), min(y + h, sh)
    if x1 <= x0 or y1 <= y0:
        return None
    w, h = x1 - x0, y1 - y0
    root = x11.XDefaultRootWindow(display)
    image = shm_image(x11, display, screen, root, x0, y0, w, h) or x11.XGetImage(
        display, root, x0, y0, w, h, ALL_PLANES, ZPIXMAP)
    if not image:
        sys.exit("xshot.py: the screen could not be read")
    im = image.contents
    # Read where the image lies: a copy of a whole screen costs as much as
    # converting it (slicing a ctypes char array gives bytes at C speed).
    raw = (ctypes.c_char * (im.bytes_per_line * h)).from_address(
        ctypes.cast(im.data, ctypes.c_void_p).value)
    x11.XCloseDisplay(display)
    return to_rgb(raw, im, w, h), w, h


def to_rgb(raw, im, w, h):
    masks = [shift_of(m) for m in (im.red_mask, im.green_mask, im.blue_mask)]
    rgb = bytearray(w * h * 3)
    if im.bits_per_pixel == 32 and all(m == 0xFF for _, m in masks):
        # The usual 24-bit true colour: each channel is one byte of the four.
        rows = raw if im.bytes_per_line == w * 4 else b"".join(
            raw[r * im.bytes_per_line:r * im.bytes_per_line + w * 4] for r in range(h))
        for channel, (shift, _) in enumerate(masks):
            byte = shift // 8 if im.byte_order == 0 else 3 - shift // 8
            rgb[channel::3] = rows[byte::4]
        return rgb
    # Any other visual, pixel by pixel (slow, but only on unusual displays).
    raw = raw.raw
    size = im.bits_per_pixel // 8
    order = "little" if im.byte_order == 0 else "big"
    for r in range(h):
        for c in range(w):
            at = r * im.bytes_per_line + c * size
            pixel = int.from_bytes(raw[at:at + size], order)
            for channel, (shift, mask) in enumerate(masks):
                rgb[(r * w + c) * 3 + channel] = ((pixel >> shift) & mask) * 255 // mask
    return bytes(rgb)


def png(rgb, w, h):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    # Rows unfiltered, each fed on its own: no second copy of the picture.
    stride, packer, data = w * 3, zlib.compressobj(1), []
    view = memoryview(rgb)
    for r in range(h):
        data.append(packer.compress(b"\0"))
        data.append(packer.compress(view[r * stride:(r + 1) * stride]))
    data.append(packer.flush())
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", b"".join(data)) + chunk(b"IEND", b""))


def gray(rgb):
    # ImageMagick's sRGB to grey: Rec. 709 luma of the gamma-encoded values on
    # its 16-bit scale, rounded, then cut to 8 bits (checked against it on
    # every one of the 2^24 colours).
    out = bytearray(len(rgb) // 3)
    for i in range(len(out)):
        r, g, b = rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]
        v = 0.212656 * r * 257 + 0.715158 * g * 257 + 0.072186 * b * 257
        out[i] = min(int(v + 0.5), 65535) // 257
    return bytes(out)


def main(argv):
    if len(argv) < 2 or argv[1] not in ("png", "rgb", "gray", "max"):
        sys.exit(__doc__)
    what, args = argv[1], argv[2:]
    target = args.pop(0) if what == "png" and args else None
    if (what == "png" and (target is None or len(args) not in (0, 4))) or (what != "png" and len(args) != 4):
        sys.exit(__doc__)
    grabbed = grab(tuple(int(a) for a in args) if args else None)
    if grabbed is None:
        return 1
    rgb, w, h = grabbed
    if what == "png":
        with open(target, "wb") as f:
            f.write(png(rgb, w, h))
    elif what == "rgb":
        sys.stdout.buffer.write(rgb)
    elif what == "gray":
        sys.stdout.buffer.write(gray(rgb))
    else:
        print("%.6g" % (max(rgb) / 255))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
