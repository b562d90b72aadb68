#!/usr/bin/env python3
"""Compares the PNGs of two folders pixel by pixel: every file of the first folder with
the file of the same name in the second. Prints one line per pair (the same, or how many
pixels differ, the box they lie in and the largest difference of a channel) and exits 1
when any pair differs or is missing. Reads the 8-bit RGB and RGBA PNGs the game writes,
with the standard library only."""
import os
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    pos, idat, width, height, channels = 8, [], 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(path + ": only 8-bit RGB or RGBA, not interlaced")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        at = y * (stride + 1)
        filt, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def compare(a, b):
    wa, ha, ca, ra = read_png(a)
    wb, hb, cb, rb = read_png(b)
    if (wa, ha, ca) != (wb, hb, cb):
        return "sizes differ: %dx%dx%d against %dx%dx%d" % (wa, ha, ca, wb, hb, cb)
    count, worst, box = 0, 0, None
    for y in range(ha):
        if ra[y] == rb[y]:
            continue
        for x in range(wa):
            pa, pb = ra[y][x * ca:(x + 1) * ca], rb[y][x * ca:(x + 1) * ca]
            if pa != pb:
                count += 1
                worst = max(worst, max(abs(p - q) for p, q in zip(pa, pb)))
                box = (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)) if box else (x, y, x, y)
    if not count:
        return None
    return "%d pixels differ, within x %d..%d y %d..%d, by at most %d" % (count, box[0], box[2], box[1], box[3], worst)


def main():
    if len(sys.argv) != 3:
        print("usage: pngdiff.py BEFORE_DIR AFTER_DIR", file=sys.stderr)
        return 2
    before, after = sys.argv[1], sys.argv[2]
    bad = 0
    for name in sorted(os.listdir(before)):
        if not name.endswith(".png"):
            continue
        other = os.path.join(after, name)
        if not os.path.exists(other):
            print("%s: missing in %s" % (name, after))
            bad += 1
            continue
        with open(os.path.join(before, name), "rb") as f1, open(other, "rb") as f2:
            if f1.read() == f2.read():
                print("%s: the same" % name)
                continue
        why = compare(os.path.join(before, name), other)
        print("%s: %s" % (name, why or "the same pixels"))
        bad += 1 if why else 0
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
