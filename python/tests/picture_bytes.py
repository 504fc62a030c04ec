"""Small PICT pictures and Mac containers written field by field, for tests
that need no corpus."""

from __future__ import annotations

import struct
from typing import Sequence, Tuple


def picture_v1(frame: Tuple[int, int, int, int], ops: bytes = b"") -> bytes:
    """A version 1 picture without file header: picSize, picFrame (top,
    left, bottom, right), the version opcode 0x11 0x01, `ops`, EndPic (0xFF)."""
    body = struct.pack(">4h", *frame) + b"\x11\x01" + ops + b"\xff"
    return struct.pack(">H", (len(body) + 2) & 0xFFFF) + body


def paint_rect_v1(rect: Tuple[int, int, int, int]) -> bytes:
    """PaintRect (0x31) with the pen's pattern (black by default)."""
    return b"\x31" + struct.pack(">4h", *rect)


def picture_v2_header(picture: bytes) -> bytes:
    """The picture behind a 512-byte file header of zeros."""
    return bytes(512) + picture


def resource_fork(pictures: Sequence[Tuple[int, str, bytes]]) -> bytes:
    """A resource fork holding 'PICT' resources (id, name, data), in order."""
    data = b""
    offsets = []
    for _rid, _name, blob in pictures:
        offsets.append(len(data))
        data += struct.pack(">I", len(blob)) + blob
    names = b""
    refs = b""
    for (rid, name, _blob), offset in zip(pictures, offsets):
        name_offset = 0xFFFF
        if name:
            name_offset = len(names)
            encoded = name.encode("mac_roman")
            names += bytes([len(encoded)]) + encoded
        refs += struct.pack(">hHB", rid, name_offset, 0) + offset.to_bytes(3, "big") + b"\0\0\0\0"
    type_list = struct.pack(">H", 0) + b"PICT" + struct.pack(">HH", len(pictures) - 1, 2 + 8)
    type_list_offset = 28
    name_list_offset = type_list_offset + len(type_list) + len(refs)
    data_offset = 256
    map_offset = data_offset + len(data)
    header = struct.pack(">4I", data_offset, map_offset, len(data), 0)
    resource_map = bytes(16) + b"\0\0\0\0" + b"\0\0" + b"\0\0" + struct.pack(">HH", type_list_offset, name_list_offset)
    resource_map += type_list + refs + names
    header = struct.pack(">4I", data_offset, map_offset, len(data), len(resource_map))
    resource_map = header + resource_map[16:]
    return header + bytes(data_offset - 16) + data + resource_map


def apple_double(pictures: Sequence[Tuple[int, str, bytes]]) -> bytes:
    """An AppleDouble file (version 2) whose one entry is a resource fork."""
    fork = resource_fork(pictures)
    head = struct.pack(">II", 0x00051607, 0x00020000) + bytes(16) + struct.pack(">H", 1)
    entry_offset = len(head) + 12
    return head + struct.pack(">III", 2, entry_offset, len(fork)) + fork


def packbits(row: bytes) -> bytes:
    """A row packed as PackBits: runs of a repeated byte, literals otherwise."""
    out = bytearray()
    i = 0
    while i < len(row):
        run = 1
        while i + run < len(row) and run < 128 and row[i + run] == row[i]:
            run += 1
        if run > 1:
            out += bytes([257 - run, row[i]])
            i += run
            continue
        start = i
        while i < len(row) and i - start < 128 and (i + 1 >= len(row) or row[i + 1] != row[i]):
            i += 1
        out += bytes([i - start - 1]) + row[start:i]
    return bytes(out)


def packed_bitmap_v1(width: int, rows: Sequence[bytes]) -> bytes:
    """PackBitsRect (0x98) of a 1-bit BitMap at (0, 0), copied one to one in
    srcCopy; each row `width` pixels as packed bytes (a set bit is black)."""
    row_bytes = (width + 15) // 16 * 2
    rect = struct.pack(">4h", 0, 0, len(rows), width)
    out = bytearray(b"\x98" + struct.pack(">H", row_bytes) + rect + rect + rect + struct.pack(">h", 0))
    for row in rows:
        packed = packbits(row.ljust(row_bytes, b"\0"))
        out += (struct.pack(">H", len(packed)) if row_bytes > 250 else bytes([len(packed)])) + packed
    return bytes(out)

