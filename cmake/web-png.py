#!/usr/bin/env python3
"""Smaller PNGs for the web page, with the same pixels.

    web-png.py [--stored] IN.png OUT.png

The bakers write PNGs with stb_image_write, whose compressor is quick rather than small. This
rewrites one losslessly: 8-bit, not interlaced, with its colour type narrowed when it can be
(grey when red, green and blue always agree, no alpha when every pixel is opaque), every row
filter tried, and zlib at its strongest. Phones download every byte of the font atlas.

--stored leaves the filtered rows uncompressed (zlib's stored blocks), for a PNG that travels
inside a file the host compresses as a whole: brotli packs the font atlas's rows a fifth
smaller than deflate does, and cannot see into deflated ones.
"""
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}


def fail(message):
    sys.exit("web-png.py: " + message)


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + ": not a PNG")
    chunks, i = [], 8
    while i + 8 <= len(data):
        n, kind = struct.unpack(">I4s", data[i:i + 8])
        chunks.append((kind, data[i + 8:i + 8 + n]))
        i += 12 + n
    width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if depth != 8 or ctype not in CHANNELS or interlace:
        fail(path + ": only 8-bit, non-interlaced grey, grey+alpha, RGB or RGBA PNGs")
    raw = zlib.decompress(b"".join(c for k, c in chunks if k == b"IDAT"))
    return width, height, CHANNELS[ctype], unfilter(raw, width, height, CHANNELS[ctype])


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            line[x] = (line[x] + (0, a, b, (a + b) >> 1, paeth(a, b, c))[kind]) & 255
        rows.append(line)
        prev = line
    return rows


def filter_row(kind, line, prev, bpp):
    out = bytearray(len(line) + 1)
    out[0] = kind
    for x in range(len(line)):
        a = line[x - bpp] if x >= bpp else 0
        b = prev[x]
        c = prev[x - bpp] if x >= bpp else 0
        out[x + 1] = (line[x] - (0, a, b, (a + b) >> 1, paeth(a, b, c))[kind]) & 255
    return bytes(out)


def narrow(rows, bpp):
    """The fewest channels that keep every pixel: (rows, channels, PNG colour type)."""
    colour = bpp >= 3
    alpha = bpp in (2, 4)
    grey = not colour or all(r[i] == r[i + 1] == r[i + 2] for r in rows for i in range(0, len(r), bpp))
    opaque = not alpha or all(r[i] == 255 for r in rows for i in range(bpp - 1, len(r), bpp))
    keep = [0] if grey else [0, 1, 2]
    if alpha and not opaque:
        keep.append(bpp - 1)
    out = [bytearray(v for i in range(0, len(r), bpp) for v in (r[i + k] for k in keep)) for r in rows]
    return out, len(keep), {1: 0, 2: 4, 3: 2, 4: 6}[len(keep)]


def encode(rows, width, height, bpp, ctype, stored=False):
    filtered = {k: [] for k in range(5)}
    prev = bytes(width * bpp)
    for line in rows:
        for k in range(5):
            filtered[k].append(filter_row(k, line, prev, bpp))
        prev = line
    # One filter for the whole image, or per row the one with the smallest signed sum.
    candidates = [b"".join(filtered[k]) for k in range(5)]
    candidates.append(b"".join(min((filtered[k][y] for k in range(5)),
                                   key=lambda r: sum(v if v < 128 else 256 - v for v in r[1:]))
                               for y in range(height)))
    best = min(candidates, key=lambda c: len(zlib.compress(c, 9)))
    best = zlib.compress(best, 0 if stored else 9)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, ctype, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", best) + chunk(b"IEND", b"")


def main():
    args = sys.argv[1:]
    stored = args[:1] == ["--stored"]
    if stored:
        args = args[1:]
    if len(args) != 2:
        fail("usage: web-png.py [--stored] IN.png OUT.png")
    width, height, bpp, rows = read_png(args[0])
    rows, bpp, ctype = narrow(rows, bpp)
    with open(args[1], "wb") as f:
        f.write(encode(rows, width, height, bpp, ctype, stored))


main()
