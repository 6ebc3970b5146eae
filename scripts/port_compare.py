#!/usr/bin/env python3
"""Draws PAR entries with FRACTINT's Unix port and with zoomreel-render and
compares the colour indices pixel for pixel (the port with every pixel
computed: passes=1 periodicity=0 after the entry, so an entry's own
periodicity= is overridden unless --keep-periodicity).

    python3 scripts/port_compare.py ZOOMREEL-RENDER FILE.PAR [ENTRY ...]
        [--size 80x60] [--port /work/fractint-port/bin/fractint-curses]
        [--port-formula /work/fractint-port/bin/fractint-curses-O0]
        [--fast] [--save-fixtures DIR] [--keep-periodicity]

Prints one line per entry: equal, the count of differing pixels and the
first of them, "port refused" (the port wrote stopmsg.txt: no reference),
or what zoomreel-render said when it refused the entry. Entries of
type=formula are drawn by the -O0 build (the optimised one crashes on
them). --save-fixtures copies the port's picture of every entry as an
8-bit indexed PNG, DIR/ENTRY.png, with the GIF's indices and palette.
Needs only python3: the GIF and PNG files are read here.
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def read_gif(path):
    """(width, height, indices, palette bytes) of the first image."""
    data = open(path, "rb").read()
    if data[:3] != b"GIF":
        raise ValueError(f"{path}: not a GIF")
    flags = data[10]
    pos = 13
    palette = b""
    if flags & 0x80:
        size = 3 * (2 << (flags & 7))
        palette = data[pos:pos + size]
        pos += size
    while True:
        block = data[pos]
        if block == 0x21:  # extension: skip its sub-blocks
            pos += 2
            while data[pos]:
                pos += data[pos] + 1
            pos += 1
            continue
        if block != 0x2C:
            raise ValueError(f"{path}: no image")
        width, height, iflags = struct.unpack("<HHB", data[pos + 5:pos + 10])
        pos += 10
        if iflags & 0x80:
            size = 3 * (2 << (iflags & 7))
            palette = data[pos:pos + size]
            pos += size
        if iflags & 0x40:
            raise ValueError(f"{path}: interlaced GIFs are not read")
        min_size = data[pos]
        pos += 1
        stream = bytearray()
        while data[pos]:
            stream += data[pos + 1:pos + 1 + data[pos]]
            pos += data[pos] + 1
        return width, height, lzw_decode(stream, min_size, width * height), \
            palette


def lzw_decode(stream, min_size, count):
    clear = 1 << min_size
    end = clear + 1
    out = bytearray()
    bits = 0
    nbits = 0
    size = min_size + 1
    table = [bytes([i]) for i in range(clear)] + [b"", b""]
    prev = None
    pos = 0
    while len(out) < count:
        while nbits < size:
            if pos >= len(stream):
                return bytes(out[:count])
            bits |= stream[pos] << nbits
            nbits += 8
            pos += 1
        code = bits & ((1 << size) - 1)
        bits >>= size
        nbits -= size
        if code == clear:
            table = table[:clear + 2]
            size = min_size + 1
            prev = None
            continue
        if code == end:
            break
        if prev is None:
            entry = table[code]
        elif code < len(table):
            entry = table[code]
            table.append(prev + entry[:1])
        else:
            entry = prev + prev[:1]
            table.append(entry)
        out += entry
        prev = entry
        if len(table) == (1 << size) and size < 12:
            size += 1
    return bytes(out[:count])


def read_png(path):
    """(width, height, indices) of an 8-bit indexed PNG."""
    data = open(path, "rb").read()
    pos = 8
    idat = bytearray()
    width = height = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 3:
                raise ValueError(f"{path}: not an 8-bit indexed PNG")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(bytes(idat))
    rows = []
    prior = bytearray(width)
    for y in range(height):
        start = y * (width + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + width])
        for x in range(width):
            a = line[x - 1] if x else 0
            b = prior[x]
            c = prior[x - 1] if x else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pred) & 255
        rows.append(bytes(line))
        prior = line
    return width, height, b"".join(rows)


def write_png(path, width, height, indices, palette):
    def chunk(kind, body):
        crc = zlib.crc32(kind + body) & 0xFFFFFFFF
        return struct.pack(">I", len(body)) + kind + body + \
            struct.pack(">I", crc)

    raw = b"".join(b"\0" + indices[y * width:(y + 1) * width]
                   for y in range(height))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3,
                                             0, 0, 0)))
        out.write(chunk(b"PLTE", palette.ljust(768, b"\0")[:768]))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def entry_text(par_text, name):
    match = re.search(r"^\s*" + re.escape(name) + r"\s*\{(.*?)\}", par_text,
                      re.M | re.S | re.I)
    return match.group(1) if match else ""


def entry_names(par_text):
    return [m.group(1) for m in re.finditer(r"^\s*([^\s;{}]+)\s*\{", par_text,
                                            re.M)
            if not m.group(1).lower().startswith("frm:")]


def run_port(binary, par, name, size, scratch, keep_periodicity, extra=(),
             fractdir=None):
    folder = os.path.join(scratch, "port-" + name)
    os.makedirs(folder)
    for item in os.listdir(os.path.dirname(par)):
        if item.lower().endswith((".par", ".frm", ".map")):
            shutil.copy(os.path.join(os.path.dirname(par), item), folder)
    argv = [binary, "-disk", "-geometry", size,
            "@" + os.path.basename(par) + "/" + name, "curdir=yes",
            "batch=yes", "sound=off", "overwrite=yes", "passes=1",
            "savename=out"]
    if not keep_periodicity:
        argv.append("periodicity=0")
    argv += list(extra)
    env = dict(os.environ, TERM="dumb")
    env.pop("DISPLAY", None)
    if fractdir:  # looked in first for sstools.ini
        env["FRACTDIR"] = fractdir
    subprocess.run(["timeout", "300"] + argv, cwd=folder, env=env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    if os.path.exists(os.path.join(folder, "stopmsg.txt")):
        return None, open(os.path.join(folder, "stopmsg.txt"),
                          errors="replace").read().strip()
    gif = os.path.join(folder, "out.gif")
    if not os.path.exists(gif):
        return None, "no picture"
    return read_gif(gif), ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tool")
    parser.add_argument("par")
    parser.add_argument("entries", nargs="*")
    parser.add_argument("--size", default="80x60")
    parser.add_argument("--port", default="/work/fractint-port/bin/"
                        "fractint-curses")
    parser.add_argument("--port-formula", default="/work/fractint-port/bin/"
                        "fractint-curses-O0")
    parser.add_argument("--fast", action="store_true")
    parser.add_argument("--keep-periodicity", action="store_true")
    parser.add_argument("--save-fixtures")
    args = parser.parse_args()
    par = os.path.abspath(args.par)
    text = open(par, errors="replace").read()
    names = args.entries or entry_names(text)
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        for name in names:
            formula = re.search(r"type\s*=\s*formula", entry_text(text, name),
                                re.I)
            binary = args.port_formula if formula else args.port
            picture, why = run_port(binary, par, name, args.size, scratch,
                                    args.keep_periodicity)
            if picture is None:
                print(f"{name}: port refused: {why}")
                continue
            width, height, want, palette = picture
            if args.save_fixtures:
                write_png(os.path.join(args.save_fixtures, name + ".png"),
                          width, height, want, palette)
            png = os.path.join(scratch, name + ".png")
            argv = [args.tool, par + "/" + name, "--size",
                    f"{width}x{height}", "-o", png, "--quiet"]
            if args.fast:
                argv.append("--fast")
            done = subprocess.run(argv, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, check=False)
            if done.returncode != 0:
                print(f"{name}: zoomreel refused: "
                      f"{done.stderr.decode(errors='replace').strip()}")
                continue
            _, _, got = read_png(png)
            differ = [i for i in range(len(want)) if got[i] != want[i]]
            if not differ:
                print(f"{name}: equal")
                continue
            failures += 1
            first = differ[0]
            print(f"{name}: {len(differ)} of {len(want)} differ, first at "
                  f"column {first % width}, row {first // width}: ours "
                  f"{got[first]}, port's {want[first]}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
