#!/usr/bin/python3
"""Generates the small seed files the picture and resource-pack fuzz harnesses
start from, one of each form the readers know, plus the hostile forms found so
far (sizes declared far beyond the data).

  fuzz/corpus/picture_decode/   PNG (RGBA; RGB with every row filter over two
                                pixel chunks; interlaced palette with alphas;
                                16-bit grey with a transparent grey), JPEG,
                                BMP, TGA (plain and run-length),
                                DDS (A8R8G8B8, DXT1, DXT5), a PNG whose header
                                declares 60000 x 60000 pixels
  fuzz/corpus/resource_pack/    stored and deflated packs, a password pack
                                ("tide", the harness's second password), a
                                pack whose entry declares 4 GB

Run from anywhere:  /usr/bin/python3 tools/gen/make_fuzz_seeds.py
Every file is a few hundred bytes at most; the output is deterministic for a
given Pillow version (only the JPEG comes from Pillow).
"""
import io
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from make_pictures import make_zip  # noqa: E402  (traditional zip passwords)


def write(folder, name, data):
    path = os.path.join(ROOT, "fuzz", "corpus", folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# --- pictures -----------------------------------------------------------------

W, H = 4, 3
# Rows of (r, g, b, a): a small gradient with some transparency.
PIXELS = [[(x * 60, y * 80, 200 - x * 40, 255 if (x + y) % 2 else 128) for x in range(W)] for y in range(H)]


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, rows):
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


# Adam7's passes: first column and row, column and row steps.
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png_samples(width, height, depth, colour, samples, interlaced=False, extra=b""):
    """A PNG of 8- or 16-bit samples (samples[y][x] is a tuple of channel
    values), Adam7-interlaced when asked; `extra` are chunks placed before the
    pixels (PLTE, tRNS)."""
    size = depth // 8

    def row(y, xs):
        return b"\0" + b"".join(v.to_bytes(size, "big") for x in xs for v in samples[y][x])
    if interlaced:
        raw = b"".join(row(y, range(x0, width, dx)) for x0, y0, dx, dy in ADAM7 if x0 < width
                       for y in range(y0, height, dy))
    else:
        raw = b"".join(row(y, range(width)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 1 if interlaced else 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + extra + png_chunk(b"IDAT", zlib.compress(raw, 9)) +
            png_chunk(b"IEND", b""))


def palette_png():
    # 5 x 5, interlaced, four palette entries of which two are see-through.
    palette = png_chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 250, 250, 250]))
    trns = png_chunk(b"tRNS", bytes([0, 128]))
    samples = [[((x + y) % 4,) for x in range(5)] for y in range(5)]
    return png_samples(5, 5, 8, 3, samples, interlaced=True, extra=palette + trns)


def grey16_png():
    # 4 x 3 grey of 16 bits with a transparent grey (0x1234) that one pixel has.
    trns = png_chunk(b"tRNS", struct.pack(">H", 0x1234))
    samples = [[(0x1234 if (x, y) == (1, 1) else x * 0x3000 + y * 0x101,) for x in range(4)] for y in range(3)]
    return png_samples(4, 3, 16, 0, samples, extra=trns)


def rgb_png():
    # 5 x 4 RGB of 8 bits, each row with another filter (none, left, above, mean,
    # Paeth: the values are stored as they are, so they decode to other colours),
    # the compressed pixels split over two chunks.
    raw = b"".join(bytes([y % 5]) + bytes((x * 50 + y * 20 + c * 70) % 256 for x in range(5) for c in range(3))
                   for y in range(4))
    packed = zlib.compress(raw, 9)
    header = struct.pack(">IIBBBBB", 5, 4, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", packed[:10]) +
            png_chunk(b"IDAT", packed[10:]) + png_chunk(b"IEND", b""))


def huge_png():
    # The header declares 60000 x 60000; the data holds a single row.
    raw = b"\0" * (1 + 60000 * 4)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 60000, 60000, 8, 6, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def bmp():
    stride = (W * 3 + 3) & ~3
    body = b""
    for row in reversed(PIXELS):
        line = b"".join(bytes((b, g, r)) for r, g, b, a in row)
        body += line + b"\0" * (stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(body), 0, 0, 14 + len(header)) + header + body


def tga(rle):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10 if rle else 2, 0, 0, 0, 0, 0, W, H, 32, 8 | 0x20)
    body = b""
    for row in PIXELS:
        if rle:  # one run per row of its first pixel, then the rest raw
            r, g, b, a = row[0]
            body += bytes((0x80 | 1, b, g, r, a))
            body += bytes((W - 3,)) + b"".join(bytes((b, g, r, a)) for r, g, b, a in row[2:])
        else:
            body += b"".join(bytes((b, g, r, a)) for r, g, b, a in row)
    return header + body


def dds(fourcc=None):
    flags = 0x1 | 0x2 | 0x4 | 0x1000
    if fourcc:
        pf = struct.pack("<II4sIIIII", 32, 0x4, fourcc, 0, 0, 0, 0, 0)
        block = (b"\x00\xf8\xe0\x07" + b"\x1b\x6c\xb1\xe4") if fourcc == b"DXT1" else \
                (b"\xff\x00\x49\x92\x24\x49\x92\x24" + b"\x00\xf8\xe0\x07\x1b\x6c\xb1\xe4")
        width, height, body = 4, 4, block
    else:
        pf = struct.pack("<IIIIIIII", 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
        width, height = W, H
        body = b"".join(bytes((b, g, r, a)) for row in PIXELS for r, g, b, a in row)
    header = struct.pack("<4sIIIIIII", b"DDS ", 124, flags, height, width, 0, 0, 0) + b"\0" * 44 + pf + \
        struct.pack("<IIIII", 0x1000, 0, 0, 0, 0)
    return header + body


def jpeg():
    from PIL import Image
    img = Image.new("RGB", (8, 8))
    img.putdata([(x * 30, y * 30, 128) for y in range(8) for x in range(8)])
    out = io.BytesIO()
    img.save(out, format="JPEG", quality=50, optimize=False)
    return out.getvalue()


# --- resource packs ------------------------------------------------------------

def deflated_zip(name, data):
    """A one-entry zip whose entry is deflated (raw deflate, no zlib header)."""
    comp = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = comp.compress(data) + comp.flush()
    crc = zlib.crc32(data) & 0xFFFFFFFF
    n = name.encode()
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, len(packed), len(data), len(n), 0) + n
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, crc, len(packed), len(data),
                          len(n), 0, 0, 0, 0, 0, 0) + n
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local) + len(packed), 0)
    return local + packed + central + end


def lying_zip():
    """About 260 bytes: a deflated entry whose sizes say 4 GB (0xF0000000)."""
    z = bytearray(deflated_zip("data/Texture/big.png", b"x" * 64))
    for sig, offset in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
        at = z.find(sig)
        z[at + offset:at + offset + 4] = struct.pack("<I", 0xF0000000)
    return bytes(z)


def main():
    write("picture_decode", "small.png", png(W, H, PIXELS))
    write("picture_decode", "huge_header.png", huge_png())
    write("picture_decode", "palette_interlaced.png", palette_png())
    write("picture_decode", "grey16_key.png", grey16_png())
    write("picture_decode", "rgb_filters.png", rgb_png())
    write("picture_decode", "small.bmp", bmp())
    write("picture_decode", "small.tga", tga(False))
    write("picture_decode", "rle.tga", tga(True))
    write("picture_decode", "argb.dds", dds())
    write("picture_decode", "dxt1.dds", dds(b"DXT1"))
    write("picture_decode", "dxt5.dds", dds(b"DXT5"))
    write("picture_decode", "small.jpg", jpeg())

    script = b"Texture t { filename = data\\Texture\\t.png }\n"
    write("resource_pack", "stored.zip", make_zip([("data/Resource/main.res", script), ("data/a.txt", b"hello")]))
    write("resource_pack", "deflated.zip", deflated_zip("data/Resource/main.res", script * 4))
    write("resource_pack", "locked.zip", make_zip([("data/a.txt", b"secret text")], password="tide"))
    write("resource_pack", "lying_size.zip", lying_zip())


if __name__ == "__main__":
    main()
