#!/usr/bin/env python3
"""Writes the DWF importer's fuzz seeds into the folder given (default: seeds/ beside this script).

Each seed is a small file made here with Python's own zip and zlib, not with our writer, so the fuzzer
starts from forms our writer never emits: a DWF 6 package with an ASCII stream, one with a compressed
binary stream, an older single-stream DWF, a DWFx (XPS) package, and a cut and a bit-flipped copy.
"""
import io
import struct
import sys
import zlib
import zipfile
from pathlib import Path

ASCII_STREAM = (
    b'(W2D V06.00)(Units "mm" (10 0 0 0 0 10 0 0 0 0 1 0 0 0 0 1))\n'
    b'(Viewport "v" (Nested "x"))\n'
    b"C 1\nL 0,0 100,0\n"
    b"C 0,0,255,255\nP 3 0,100 100,100 100,200\n"
    b"Y 3 200,0 300,0 300,100\n"
    b"F P 3 400,0 500,0 500,100 f\n"
    b"R 600,600 50\n"
    b'(Font "DejaVu Sans" 40 16384 1024)(Text 10,20 "left \\"quoted\\"")\n'
)


def binary_stream():
    i16 = lambda *v: struct.pack("<%dh" % len(v), *v)
    i32 = lambda *v: struct.pack("<%di" % len(v), *v)
    s = b"(W2D V06.00)"
    s += b"\x03\x00\xff\x00\xff"  # RGBA colour
    s += b"\x0c" + i32(0, 0, 10, 0)  # line, 32-bit
    s += b"l" + i16(5, 5, 10, 0)  # line, 16-bit relative
    s += b"p\x03" + i16(0, 10, 10, 0, 0, 10)  # polyline, 16-bit
    s += b"{" + i32(6) + struct.pack("<H", 0x1234) + b"abc}"  # extended binary opcode to skip
    s += b"y\x03" + i16(1, 1, 5, 0, 0, 5)  # polygon, 16-bit
    s += b"c\x05"  # indexed colour
    s += b"\x12" + i32(0, 0) + struct.pack("<I", 7)  # circle, 32-bit
    s += b"r" + i16(0, 0) + struct.pack("<H", 3)  # circle, 16-bit
    return s


def put(z, name, data, method=zipfile.ZIP_DEFLATED):
    # A fixed time, so the seeds come out the same on every run.
    info = zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0))
    info.compress_type = method
    z.writestr(info, data)


def package(stream):
    out = io.BytesIO()
    out.write(b"(DWF V06.00)")
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        put(z, "manifest.xml", '<dwf:Manifest xmlns:dwf="DWF-Manifest:6.0"><dwf:Sections/></dwf:Manifest>')
        put(
            z,
            "s/descriptor.xml",
            '<ePlot:Page xmlns:ePlot="DWF-ePlot:1.0"><dwf:Resources xmlns:dwf="DWF-Manifest:6.0">'
            '<dwf:GraphicResource role="2d streaming graphics" mime="application/x-w2d" href="s/graphics.w2d"/>'
            "</dwf:Resources></ePlot:Page>",
        )
        put(z, "s/graphics.w2d", stream, zipfile.ZIP_STORED)
    return out.getvalue()


def dwfx():
    out = io.BytesIO()
    xps = "http://schemas.microsoft.com/xps/2005/06"
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        put(
            z,
            "[Content_Types].xml",
            '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="fpage" ContentType="application/vnd.ms-package.xps-fixedpage+xml"/></Types>',
        )
        put(
            z,
            "_rels/.rels",
            '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Type="http://schemas.microsoft.com/xps/2005/06/fixedrepresentation"'
            ' Target="/FixedDocumentSequence.fdseq" Id="R0"/></Relationships>',
        )
        put(z, "FixedDocumentSequence.fdseq",
            f'<FixedDocumentSequence xmlns="{xps}"><DocumentReference Source="/Documents/1/FixedDocument.fdoc"/>'
            "</FixedDocumentSequence>")
        put(z, "Documents/1/FixedDocument.fdoc",
            f'<FixedDocument xmlns="{xps}"><PageContent Source="/Documents/1/Pages/1.fpage"/>'
            '<PageContent Source="/Documents/1/Pages/2.fpage"/></FixedDocument>')
        put(
            z,
            "Documents/1/Pages/1.fpage",
            f'<FixedPage xmlns="{xps}" Width="400" Height="300" xml:lang="en-US">'
            '<Path Data="M 20,20 L 380,20 L 380,280 L 20,280 Z" Stroke="#FF000000" StrokeThickness="2"/>'
            '<Path Data="M 40,250 C 100,150 200,150 260,250" Stroke="#FF0000FF" StrokeThickness="3"/>'
            '<Canvas RenderTransform="1,0,0,1,50,40"><Path Data="M 0,0 L 100,0 L 100,60 L 0,60 Z" Fill="#FFFF0000"/>'
            "</Canvas></FixedPage>",
        )
        put(
            z,
            "Documents/1/Pages/2.fpage",
            f'<FixedPage xmlns="{xps}" Width="200" Height="100">'
            '<Path Data="M10,10 H190 V90 H10 z M 30 30 Q 60 5 90 30" Stroke="#FF00FF00" StrokeThickness="1"/>'
            "</FixedPage>",
        )
    return out.getvalue()


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent / "seeds"
    folder.mkdir(parents=True, exist_ok=True)
    ascii_package = package(ASCII_STREAM)
    seeds = {
        "ascii-stream.dwf": ascii_package,
        "binary-compressed-stream.dwf": package(zlib.compress(binary_stream())),
        "single-stream.dwf": b"(DWF V00.55)" + ASCII_STREAM[12:],
        "two-pages.dwfx": dwfx(),
        "cut.dwf": ascii_package[: len(ascii_package) * 2 // 3],
    }
    flipped = bytearray(seeds["two-pages.dwfx"])
    for at in (40, len(flipped) // 2, len(flipped) - 30):
        flipped[at] ^= 0x10
    seeds["flipped.dwfx"] = bytes(flipped)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
