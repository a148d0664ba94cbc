#!/usr/bin/env python3
"""A PNG as the browser build's raw picture: "QVPX", then width, height and SDL's pixel format
(ABGR8888: R, G, B, A in memory), each 4 bytes little-endian, then the pixels as runs, row after
row: a count (2 bytes, little-endian, 1 to 65535) and the pixel repeated that many times (4
bytes, alpha not premultiplied). The first menu's pictures ship this way: loading them is a
fill, where decoding their PNGs cost a slow tablet a tenth of a second; the game's flat art
makes few runs, so the files stay small, and smaller still than the PNGs once the server's
Brotli or gzip is over them.
    pixels.py IN.png OUT.px"""
import struct
import sys
import zlib

ABGR8888 = 0x16762004  # SDL_PIXELFORMAT_ABGR8888
CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # grey, RGB, grey + alpha, RGBA (8 bits each)


def decode(data):
    """The PNG's pixels as RGBA bytes: (width, height, bytes)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, head = 8, [], None
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if zlib.crc32(kind + body) != struct.unpack(">I", data[at + 8 + n:at + 12 + n])[0]:
            raise ValueError("damaged chunk " + kind.decode("latin-1"))
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        at += 12 + n
    w, h, depth, colour, _, _, interlace = head
    if depth != 8 or colour not in CHANNELS or interlace:
        raise ValueError(f"unsupported PNG (depth {depth}, colour type {colour}, interlace {interlace})")
    bpp = CHANNELS[colour]
    stride = w * bpp
    raw = zlib.decompress(b"".join(idat))
    rows, prev = [], bytearray(stride)
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for x in range(bpp, stride):
                line[x] = (line[x] + line[x - bpp]) & 255
        elif kind == 2:
            for x in range(stride):
                line[x] = (line[x] + prev[x]) & 255
        elif kind == 3:
            for x in range(stride):
                left = line[x - bpp] if x >= bpp else 0
                line[x] = (line[x] + ((left + prev[x]) >> 1)) & 255
        elif kind == 4:
            for x in range(stride):
                a = line[x - bpp] if x >= bpp else 0
                b = prev[x]
                c = prev[x - bpp] if x >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        elif kind != 0:
            raise ValueError(f"unknown filter {kind}")
        rows.append(bytes(line))
        prev = line
    px = b"".join(rows)
    if colour == 6:
        return w, h, px
    out = bytearray(w * h * 4)
    if colour == 2:
        for i in range(3):
            out[i::4] = px[i::3]
        out[3::4] = b"\xff" * (w * h)
    elif colour == 0:
        for i in range(3):
            out[i::4] = px
        out[3::4] = b"\xff" * (w * h)
    else:  # grey and alpha
        for i in range(3):
            out[i::4] = px[0::2]
        out[3::4] = px[1::2]
    return w, h, bytes(out)


def raw_picture(png):
    w, h, px = decode(png)
    out = [b"QVPX" + struct.pack("<III", w, h, ABGR8888)]
    at, end = 0, len(px)
    while at < end:
        pixel = px[at:at + 4]
        run = at + 4
        while run < end and run - at < 4 * 65535 and px[run:run + 4] == pixel:
            run += 4
        out.append(struct.pack("<H", (run - at) // 4) + pixel)
        at = run
    return b"".join(out)


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        data = raw_picture(f.read())
    with open(sys.argv[2], "wb") as f:
        f.write(data)
