#!/usr/bin/python3
"""Writes the block font of the text-layout test: every glyph is a solid 8 x 20
rectangle on a 10-pixel advance, so where a text lands can be read off single
pixels.

  tests/e2e/text_layout/data/Font/blocks.fnt    text form of the bitmap-font format
  tests/e2e/text_layout/data/Font/blocks_0.png  its page: 16 x 32 opaque white

Glyphs: the letters, the digits and . , ! ? % $ _ (a blank advances 10 and draws
nothing). Line height 20. Run from anywhere: /usr/bin/python3 tools/gen/make_block_font.py
"""
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "e2e", "text_layout", "data", "Font")

GLYPHS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,!?%$_"


def png(width, height, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    os.makedirs(OUT, exist_ok=True)
    lines = ['info face="Blocks" size=20 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
             'padding=0,0,0,0 spacing=0,0 outline=0',
             "common lineHeight=20 base=20 scaleW=16 scaleH=32 pages=1 packed=0",
             'page id=0 file="blocks_0.png"',
             "chars count=%d" % (len(GLYPHS) + 1),
             "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15"]
    for c in GLYPHS:
        lines.append("char id=%d x=0 y=0 width=8 height=20 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15" % ord(c))
    with open(os.path.join(OUT, "blocks.fnt"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(OUT, "blocks_0.png"), "wb") as f:
        f.write(png(16, 32, (255, 255, 255, 255)))


if __name__ == "__main__":
    main()
