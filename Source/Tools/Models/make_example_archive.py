#!/usr/bin/env python3
"""Writes the example custom archive, an IMG archive of version 2.

    python3 Source/Tools/Models/make_example_archive.py [OUTPUT_FILE]

The file defaults to Example/VELMORA/models/VELMORA.IMG (the game asks for
VELMORA\\MODELS\\VELMORA.IMG; Windows finds it whatever the case). It holds a
model (DFF) and a texture dictionary (TXD) for every name the example
definitions use. They are placeholders: well-formed RenderWare files with an
empty clump and an empty texture dictionary, so that the archive is complete
and small. A community puts its real models in their place.

The layout: "VER2", the entry count, then 32-byte entries (offset and size in
2048-byte sectors, a 16-bit size in the archive left 0, a 24-byte name), then
each file at a sector boundary.
"""

import pathlib
import struct
import sys

SECTOR = 2048
RW_VERSION = 0x1803FFFF  # RenderWare 3.6, as the game's files carry it

MODELS = ["vlm_bench", "vlm_road_sign", "vlm_fountain", "vlm_courier", "vlm_patrol"]
TEXTURES = ["vlm_park", "vlm_courier", "vlm_patrol"]


def chunk(kind, payload):
    return struct.pack("<III", kind, len(payload), RW_VERSION) + payload


def empty_clump():
    """A clump of no atomics, its frame list and geometry list empty."""
    clump_struct = chunk(0x01, struct.pack("<III", 0, 0, 0))
    frame_list = chunk(0x0E, chunk(0x01, struct.pack("<I", 0)))
    geometry_list = chunk(0x1A, chunk(0x01, struct.pack("<I", 0)))
    return chunk(0x10, clump_struct + frame_list + geometry_list + chunk(0x03, b""))


def empty_texture_dictionary():
    """A texture dictionary of no textures, for the Direct3D 9 driver."""
    return chunk(0x16, chunk(0x01, struct.pack("<HH", 0, 2)) + chunk(0x03, b""))


def archive(files):
    header_size = 8 + 32 * len(files)
    offset = (header_size + SECTOR - 1) // SECTOR
    entries, bodies = b"", b""
    for name, data in files:
        if len(name.encode("ascii")) >= 24:
            raise ValueError(f"{name}: an archive name holds at most 23 characters")
        sectors = (len(data) + SECTOR - 1) // SECTOR
        entries += struct.pack("<IHH24s", offset, sectors, 0, name.encode("ascii"))
        bodies += data.ljust(sectors * SECTOR, b"\0")
        offset += sectors
    head = (b"VER2" + struct.pack("<I", len(files)) + entries).ljust(
        (header_size + SECTOR - 1) // SECTOR * SECTOR, b"\0")
    return head + bodies


def main():
    root = pathlib.Path(__file__).resolve().parents[3]
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "Example/VELMORA/models/VELMORA.IMG"
    files = [(f"{m}.dff", empty_clump()) for m in MODELS] + [(f"{t}.txd", empty_texture_dictionary()) for t in TEXTURES]
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(archive(files))
    print(f"{out}: {len(files)} files")


if __name__ == "__main__":
    main()
