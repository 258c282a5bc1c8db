"""Prints what the independent reference reader sees in a DXF file, one tab-separated fact a line.

Used by the cross-check tests and the benchmark: entity counts per layout and type ("count"), the
names of the layers, linetypes, text styles and blocks, and the load time ("seconds"). With --time
it prints only the load time; with --warm that of a read after a first one (ezdxf's modules and
caches loaded, the file in the page cache), as a program that reads drawings one after another sees it.
"""
import sys
import time

import ezdxf


def main():
    path = sys.argv[1]
    if "--warm" in sys.argv:
        ezdxf.readfile(path)
    start = time.perf_counter()
    doc = ezdxf.readfile(path)
    seconds = time.perf_counter() - start
    print(f"seconds\t{seconds}")
    if "--time" in sys.argv:
        return
    print(f"version\t{doc.dxfversion}")
    for layout in doc.layouts:
        counts = {}
        for entity in layout:
            counts[entity.dxftype()] = counts.get(entity.dxftype(), 0) + 1
        print(f"layout\t{layout.name}")
        for kind, count in sorted(counts.items()):
            print(f"count\t{layout.name}\t{kind}\t{count}")
    for table, names in (("layer", doc.layers), ("linetype", doc.linetypes), ("style", doc.styles)):
        for entry in names:
            print(f"{table}\t{entry.dxf.name}")
    for block in doc.blocks:
        print(f"block\t{block.name}")


if __name__ == "__main__":
    main()
