"""Other programs read the generated title-block drawings as their records say.

titleblock_readers_test.py <kit_titleblock_drawings> <kit_render_tool>

ezdxf loads every DXF with a clean audit and finds, per layout, the entities of each layer and type and
the layer flags of the record; GDAL's ogrinfo lists the entities of each DXF; the render tool draws every
layout of every DWG at 1600 x 1200.
"""
import collections
import json
import pathlib
import re
import subprocess
import sys
import tempfile

import ezdxf


def check_dxf(dxf, truth, problems):
    doc = ezdxf.readfile(str(dxf))
    auditor = doc.audit()
    if auditor.has_errors:
        problems.append(f"{dxf.name}: audit errors {[str(e.message) for e in auditor.errors]}")
    for layout in truth["layouts"]:
        name = layout["name"]
        space = doc.modelspace() if name == "Model" else doc.layouts.get(name)
        if space is None:
            problems.append(f"{dxf.name}: no layout {name}")
            continue
        entities = list(space)
        by_layer = collections.Counter(e.dxf.layer for e in entities)
        by_type = collections.Counter(e.dxftype() for e in entities)
        if len(entities) != layout["entities"]:
            problems.append(f"{dxf.name} {name}: {len(entities)} entities, the record says {layout['entities']}")
        if dict(by_layer) != layout["byLayer"]:
            problems.append(f"{dxf.name} {name}: layers {dict(by_layer)} != {layout['byLayer']}")
        if dict(by_type) != layout["byType"]:
            problems.append(f"{dxf.name} {name}: types {dict(by_type)} != {layout['byType']}")
    for layer, flags in truth["layers"].items():
        record = doc.layers.get(layer)
        if record is None:
            problems.append(f"{dxf.name}: no layer {layer}")
            continue
        if record.is_off() != flags["off"] or record.is_frozen() != flags["frozen"]:
            problems.append(f"{dxf.name}: layer {layer} off={record.is_off()} frozen={record.is_frozen()}, "
                            f"the record says {flags}")


def check_ogr(dxf, problems):
    run = subprocess.run(["ogrinfo", "-ro", "-al", "-so", str(dxf)], capture_output=True, text=True)
    counts = [int(n) for n in re.findall(r"Feature Count: (\d+)", run.stdout)]
    if run.returncode != 0 or not counts or sum(counts) == 0:
        problems.append(f"{dxf.name}: ogrinfo lists no entities ({run.returncode}: {run.stderr.strip()[:200]})")


def check_pictures(dwg, truth, render_tool, out, problems):
    for layout in truth["layouts"]:
        png = out / f"{dwg.stem}-{len(layout['name'])}-{abs(hash(layout['name'])) % 10000}.png"
        run = subprocess.run([render_tool, str(dwg), str(png), "1600", "1200", "--white", "--layout",
                              layout["name"]], capture_output=True, text=True)
        if run.returncode != 0 or not png.exists() or png.stat().st_size < 2000:
            problems.append(f"{dwg.name} {layout['name']}: no picture ({run.returncode}: {run.stderr.strip()[:200]})")


def main():
    tool, render_tool = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="np_titleblock_readers_") as tmp:
        folder = pathlib.Path(tmp)
        subprocess.run([tool, str(folder)], check=True, capture_output=True)
        problems = []
        records = sorted(folder.glob("*.json"))
        if len(records) < 20:
            problems.append(f"only {len(records)} records written")
        for record in records:
            truth = json.loads(record.read_text(encoding="utf-8"))
            if not truth["drawing"]:
                continue
            dxf = record.with_suffix(".dxf")
            check_dxf(dxf, truth, problems)
            check_ogr(dxf, problems)
            check_pictures(record.with_suffix(".dwg"), truth, render_tool, folder, problems)
        for p in problems:
            print(p)
        print(f"{len(records)} records checked, {len(problems)} problems")
        return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
