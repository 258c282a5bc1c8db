"""How the viewer's end-to-end tests compare the screen with the kit's own rendering of a drawing: where
the log says the drawing view was drawn, the kit's picture of the same layout at that size, and the
share of ink (with two pixels of play) each picture has where the other has it too."""
import os
import re
import subprocess
import tempfile

import numpy as np
from PIL import Image


def views(log_text):
    """Every "drawing view rendered" line of a log: (width, height, x, y)."""
    return [tuple(int(v) for v in m)
            for m in re.findall(r"Drawing view rendered: (\d+)x(\d+) at (-?\d+),(-?\d+)", log_text)]


def ink(pixels):
    return pixels.max(axis=2) > 60


def dilate(mask, steps=2):
    out = mask.copy()
    for _ in range(steps):
        grown = out.copy()
        grown[1:, :] |= out[:-1, :]
        grown[:-1, :] |= out[1:, :]
        grown[:, 1:] |= out[:, :-1]
        grown[:, :-1] |= out[:, 1:]
        out = grown
    return out


def match(png, drawing, layout, area, reference_tool):
    """(kit ink pixels, recall, precision) of the screen's drawing area against the kit's rendering."""
    w, h, x, y = area
    screen = np.asarray(Image.open(png).convert("RGB"))[y:y + h, x:x + w].astype(int)
    with tempfile.TemporaryDirectory() as tmp:
        ref = os.path.join(tmp, "kit.png")
        subprocess.run([reference_tool, drawing, "--reference", layout, str(w), str(h), ref], check=True,
                       timeout=120)
        kit = np.asarray(Image.open(ref).convert("RGB")).astype(int)
    shown, wanted = ink(screen), ink(kit)
    recall = (wanted & dilate(shown)).sum() / max(1, wanted.sum())
    precision = (shown & dilate(wanted)).sum() / max(1, shown.sum())
    return int(wanted.sum()), recall, precision
