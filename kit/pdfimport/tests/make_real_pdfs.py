#!/usr/bin/python3
"""Writes PDFs made by programs other than ours, for the importer's real-data test.

    make_real_pdfs.py OUTPUT_FOLDER DRAWINGS_FOLDER

ezdxf's drawing add-on draws two shared drawings through matplotlib's PDF backend, and matplotlib
draws a small figure with curves, fills, a picture and text (Chinese among it, in an embedded font).
"""
import os
import sys

import matplotlib

matplotlib.use("pdf")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402


def drawings(out, folder):
    import ezdxf
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend

    for name in ("example_2000.dxf", "sample_2018.dxf"):
        doc = ezdxf.readfile(os.path.join(folder, name))
        fig = plt.figure(figsize=(8, 6))
        ax = fig.add_axes([0, 0, 1, 1])
        Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(doc.modelspace(), finalize=True)
        fig.savefig(os.path.join(out, name + ".pdf"), facecolor="white")
        plt.close(fig)


def figure(out):
    plt.rcParams["font.sans-serif"] = ["Noto Sans CJK SC", "Noto Sans CJK JP", "DejaVu Sans"]
    plt.rcParams["axes.unicode_minus"] = False
    # TrueType fonts embedded as such (with their character map), not as drawn Type 3 glyphs.
    plt.rcParams["pdf.fonttype"] = 42
    fig, ax = plt.subplots(figsize=(6, 4))
    x = np.linspace(0, 2 * np.pi, 200)
    ax.plot(x, np.sin(x), color="tab:blue", linewidth=2)
    ax.fill_between(x, 0, np.cos(x) * 0.5, color="tab:orange", alpha=1.0)
    ax.imshow(np.arange(16).reshape(4, 4), extent=(4.5, 6, 0.4, 0.9), cmap="viridis", interpolation="nearest")
    ax.set_title("电气平面图 Floor Plan")
    ax.text(0.3, -0.8, "管线 Pipes 42")
    ax.set_xlim(0, 6.5)
    ax.set_ylim(-1.1, 1.1)
    fig.savefig(os.path.join(out, "figure.pdf"))
    plt.close(fig)


if __name__ == "__main__":
    os.makedirs(sys.argv[1], exist_ok=True)
    figure(sys.argv[1])
    drawings(sys.argv[1], sys.argv[2])
