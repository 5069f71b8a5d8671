#!/usr/bin/env python3
"""Writes the seed inputs of the BMP, container, settings text, inflate and module resource fuzz
targets into fuzz/corpus/<target>/: small well-formed files of each variant the decoders take
apart, from which the fuzzer mutates. Run from anywhere; the files are committed beside it."""
import os
import struct
import zlib

here = os.path.dirname(os.path.abspath(__file__))


def save(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def info_header(width, height, bits, compression=0, colors=0, size=0):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, size, 2835, 2835, colors, 0)


def bmp(width, height, bits, pixels, compression=0, palette=b"", masks=b""):
    info = info_header(width, height, bits, compression, len(palette) // 4, len(pixels)) + masks + palette
    offset = 14 + len(info)
    return struct.pack("<HIHHI", 0x4D42, offset + len(pixels), 0, 0, offset) + info + pixels


grey4 = b"".join(struct.pack("<I", v) for v in (0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF))

# BMP files: direct colour, palettes, bit fields and both run-length codings; an icon image.
bmp24 = bmp(2, 2, 24, bytes([1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0]))
save("bmp_loader_fuzz", "rgb24-2x2", bmp24)
save("bmp_loader_fuzz", "bgra32-top-down", bmp(1, -2, 32, bytes([1, 2, 3, 0, 4, 5, 6, 255])))
save("bmp_loader_fuzz", "palette4-3x1", bmp(3, 1, 4, bytes([0x12, 0x30, 0, 0]), palette=grey4))
save("bmp_loader_fuzz", "bitfields565", bmp(1, 1, 16, bytes([0x1F, 0xF8, 0, 0]), 3,
                                            masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F)))
# RLE8: a run, end of line, an absolute run, a delta, end of bitmap.
save("bmp_loader_fuzz", "rle8-4x2", bmp(4, 2, 8, bytes([4, 1, 0, 0, 0, 3, 2, 0, 1, 0, 0, 2, 1, 0, 0, 1]), 1,
                                        palette=grey4))
save("bmp_loader_fuzz", "rle4-5x2", bmp(5, -2, 4, bytes([5, 0x12, 0, 0, 0, 3, 0x12, 0x30, 0, 1]), 2,
                                        palette=grey4))
# An icon image: info header of doubled height, colour rows, then the AND mask rows.
icon = info_header(2, 4, 24) + bytes([1, 2, 3, 4, 5, 6, 0, 0] * 2) + bytes([0x40, 0, 0, 0, 0x80, 0, 0, 0])
save("bmp_loader_fuzz", "icon-2x2", icon)


def container(properties, payload):
    def text(s):
        b = s.encode("utf-8")
        return struct.pack("<H", len(b)) + b
    head = b"QOBX" + struct.pack("<H", len(properties))
    for key, value in properties:
        head += text(key) + text(value)
    return head + payload


def raw_deflate(data):
    z = zlib.compressobj(9, zlib.DEFLATED, -15)
    return z.compress(data) + z.flush()


props = [("title", "seed"), ("width", "2"), ("height", "2"), ("version", "1")]
save("container_loader_fuzz", "bgr24-2x2", container(props, raw_deflate(bmp24)))
save("container_loader_fuzz", "extra-properties", container(props + [("author", "z\u00e9")], raw_deflate(bmp24)))
save("container_loader_fuzz", "damaged-payload", container(props, b"\x00\x01\x02"))

# Settings texts in each encoding the reader takes.
settings = ("; comment\r\ntop = a key\r\n[Section]\r\nname = value\r\n"
            "define block name : block value\r\n  inner = 1\r\n  define\r\n  end\r\nend\r\nend\r\n")
save("settings_text_fuzz", "utf8-with-mark", b"\xef\xbb\xbf" + settings.encode("utf-8"))
save("settings_text_fuzz", "utf16-little-endian", b"\xff\xfe" + settings.encode("utf-16-le"))
save("settings_text_fuzz", "eight-bit", settings.replace("value", "v\u00e4lue").encode("latin-1"))
save("settings_text_fuzz", "escaped-line", b"first\\nsecond \\\\ third")

# Deflate data: the zlib format, raw deflate, and a stored block.
sample = bytes((i % 251) ^ (i // 100) for i in range(3000))
save("inflate_stream_fuzz", "zlib", zlib.compress(sample, 9))
save("inflate_stream_fuzz", "raw", raw_deflate(sample))
save("inflate_stream_fuzz", "stored", zlib.compress(sample[:300], 0))


def pe_with_resources(types):
    """A 64-bit PE file with one ".rsrc" section: types maps a type id to {name id: data}, each
    in language 1033."""
    address = 0x2000
    leaves = [(t, n, d) for t in sorted(types) for n, d in sorted(types[t].items())]
    directories = 16 + 8 * len(types) + sum(16 + 8 * len(types[t]) + 24 * len(types[t]) for t in types)
    entries_at = directories
    data_at = entries_at + 16 * len(leaves)
    tree, data, entries = b"", b"", b""
    tree += struct.pack("<IIIHH", 0, 0, 0, 0, len(types))
    at = 16 + 8 * len(types)
    for t in sorted(types):
        tree += struct.pack("<II", t, 0x80000000 | at)
        at += 16 + 8 * len(types[t]) + 24 * len(types[t])
    leaf = 0
    for t in sorted(types):
        here_at = len(tree)
        tree += struct.pack("<IIIHH", 0, 0, 0, 0, len(types[t]))
        language_at = here_at + 16 + 8 * len(types[t])
        for n in sorted(types[t]):
            tree += struct.pack("<II", n, 0x80000000 | language_at)
            language_at += 24
        for _ in types[t]:
            tree += struct.pack("<IIIHH", 0, 0, 0, 0, 1) + struct.pack("<II", 1033, entries_at + 16 * leaf)
            leaf += 1
    for _, _, d in leaves:
        entries += struct.pack("<IIII", address + data_at + len(data), len(d), 0, 0)
        data += d
    section = tree + entries + data
    coff = struct.pack("<HHIIIHH", 0x8664, 1, 0, 0, 0, 0, 0x2022)
    raw = 0x200
    header = struct.pack("<8sIIIIIIHHI", b".rsrc", len(section), address, len(section), raw, 0, 0, 0, 0, 0x40000040)
    dos = b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40)
    head = dos + b"PE\0\0" + coff + header
    return head + bytes(raw - len(head)) + section


def string_block(strings):
    return b"".join(struct.pack("<H", len(s)) + s.encode("utf-16-le") for s in strings + [""] * (16 - len(strings)))


icon_image = info_header(1, 2, 32) + bytes([1, 2, 3, 255]) + bytes(4)
group = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHIH", 1, 1, 0, 0, 1, 32, len(icon_image), 1)
save("module_resources_fuzz", "strings-and-group",
     pe_with_resources({3: {1: icon_image}, 6: {1: string_block(["zero", "one"]), 2: string_block(["sixteen"])},
                        14: {5: group}}))
