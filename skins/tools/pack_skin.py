#!/usr/bin/env python3
"""Builds the program's skin folder from the sources in skins/: XML files are copied, SVG icons are
rendered to PNG at 100, 150 and 200 percent ("name.png", "name@150.png", "name@200.png"). Then the
folder is packed into "<folder>.skn" (stored ZIP records, names with '/') and its index cache
"<folder>.skn.idx" ("ridx", count, records), which carries the package's modification time so the
program trusts it."""

import os
import shutil
import struct
import subprocess
import sys
import zipfile

SCALES = ((100, ""), (150, "@150"), (200, "@200"))


def build_folder(source, out, rsvg):
    if os.path.isdir(out):
        shutil.rmtree(out)
    for root, dirs, files in os.walk(source):
        dirs[:] = sorted(d for d in dirs if d != "tools")
        rel = os.path.relpath(root, source)
        target = os.path.normpath(os.path.join(out, rel))
        os.makedirs(target, exist_ok=True)
        for name in sorted(files):
            src = os.path.join(root, name)
            base, ext = os.path.splitext(name)
            if ext.lower() == ".svg":
                for percent, suffix in SCALES:
                    dst = os.path.join(target, base + suffix + ".png")
                    subprocess.run([rsvg, "--zoom", str(percent / 100.0), "-o", dst, src], check=True)
            elif ext.lower() in (".xml", ".png", ".jpg", ".bmp", ".gif"):
                shutil.copyfile(src, os.path.join(target, name))


def pack(folder, package):
    entries = []
    with zipfile.ZipFile(package, "w", compression=zipfile.ZIP_STORED) as z:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(root, name)
                arc = os.path.relpath(path, folder).replace(os.sep, "/")
                info = zipfile.ZipInfo(arc, date_time=(2024, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_STORED
                with open(path, "rb") as f:
                    data = f.read()
                z.writestr(info, data)
    # The local records as written: offsets and sizes for the index cache.
    with zipfile.ZipFile(package) as z:
        for info in z.infolist():
            if info.file_size == 0:
                continue
            with open(package, "rb") as f:
                f.seek(info.header_offset)
                header = f.read(30)
            n, m = struct.unpack("<HH", header[26:30])
            record = 30 + n + m + info.compress_size
            entries.append((info.header_offset, record, info.compress_size, info.filename))
    return entries


def write_index(package, entries):
    index = package + ".idx"
    with open(index, "wb") as f:
        f.write(b"ridx")
        f.write(struct.pack("<I", len(entries)))
        for offset, record, size, name in entries:
            encoded = name.encode("utf-16-le")
            f.write(struct.pack("<iiiI", offset, record, size, len(encoded)))
            f.write(encoded)
            f.write(b"\0\0")
    st = os.stat(package)
    os.utime(index, ns=(st.st_atime_ns, st.st_mtime_ns))


def main():
    if len(sys.argv) != 4:
        print("usage: pack_skin.py <skins source> <skin folder> <rsvg-convert>", file=sys.stderr)
        return 2
    source, out, rsvg = sys.argv[1:]
    build_folder(source, out, rsvg)
    package = out + ".skn"
    entries = pack(out, package)
    write_index(package, entries)
    return 0


if __name__ == "__main__":
    sys.exit(main())
