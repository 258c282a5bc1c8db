#!/usr/bin/env python3
"""Writes the PDF importer's fuzz seeds into the folder given (default: seeds/ beside this script).

Small PDF files written by hand: stroked lines and a Bezier curve, fills, a clipping path and standard
font text; an inline image and a compressed image object under a compressed content stream; Chinese text
in a CID font; and a cut and a bit-flipped copy.
"""
import sys
import zlib
from pathlib import Path


def pdf(objects):
    """A PDF of the given object bodies (object 1 is the catalog) with a correct cross-reference table."""
    out = b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def stream(data, extra=b"", compress=False):
    if compress:
        data = zlib.compress(data)
        extra += b" /Filter /FlateDecode"
    return b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def vectors():
    content = (
        b"1 0 0 RG 2 w 20 20 m 380 20 l 380 280 l S\n"
        b"0 0 1 RG 40 250 m 100 150 200 150 260 250 c S\n"
        b"q 50 50 100 60 re W n 0 0.5 0 rg 0 0 300 300 re f Q\n"
        b"0.2 g 200 200 m 260 200 l 230 260 l h f*\n"
        b"[6 3] 0 d 10 290 m 390 290 l S\n"
        b"BT /F1 14 Tf 1 0 0 1 30 100 Tm (Plan A-1) Tj 0 -20 Td [(Sheet) -250 (2)] TJ ET\n"
    )
    return pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << /F1 4 0 R >> >>"
        b" /Contents 6 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Rotate 90 /Resources << /Font << /F1 4 0 R >> >>"
        b" /Contents 7 0 R >>",
        stream(content),
        stream(b"0 0 0 RG 10 10 m 290 390 l S BT /F1 10 Tf 20 20 Td (rotated) Tj ET"),
    ])


def images():
    pixels = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0] * 4)
    content = (
        b"q 100 0 0 80 20 20 cm /Im1 Do Q\n"
        b"q 40 0 0 40 200 20 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x00\xff\xff\x00 EI Q\n"
        b"0 0 1 RG 1 w 20 150 m 280 150 l S\n"
    )
    return pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /XObject << /Im1 4 0 R >> >>"
        b" /Contents 5 0 R >>",
        stream(pixels, b" /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB"
                       b" /BitsPerComponent 8", compress=True),
        stream(content, compress=True),
    ])


def chinese():
    # "图纸" as UCS-2 through the predefined CMap of the standard Chinese CID font.
    content = b"BT /F1 24 Tf 30 60 Td <56fe7eb8> Tj ET 0 0 0 RG 30 50 m 200 50 l S"
    return pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 120] /Resources << /Font << /F1 4 0 R >> >>"
        b" /Contents 6 0 R >>",
        b"<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-H"
        b" /DescendantFonts [5 0 R] >>",
        b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light"
        b" /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> /DW 1000 /FontDescriptor 7 0 R >>",
        stream(content),
        b"<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [0 -200 1000 900] /ItalicAngle 0"
        b" /Ascent 880 /Descent -120 /CapHeight 880 /StemV 80 >>",
    ])


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent / "seeds"
    folder.mkdir(parents=True, exist_ok=True)
    seeds = {"vectors.pdf": vectors(), "images.pdf": images(), "chinese.pdf": chinese()}
    seeds["cut.pdf"] = seeds["vectors.pdf"][: len(seeds["vectors.pdf"]) * 3 // 5]
    flipped = bytearray(seeds["images.pdf"])
    for at in (30, len(flipped) // 2, len(flipped) - 40):
        flipped[at] ^= 0x04
    seeds["flipped.pdf"] = bytes(flipped)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
