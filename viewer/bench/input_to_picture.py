#!/usr/bin/python3
"""Hands-on speed of the real viewer window, input to finished picture, run by hand (never a test).

    viewer/bench/input_to_picture.py [--build DIR] [--runs N] [--opens N] [--no-kit] [--viewer EXE] [drawing...]

Starts NorvoPlanora under an Xvfb of its own (1920 x 1080) on each drawing (default: the generated large
drawing, 1,000,000 lines and 100,000 texts, written by kit_write_large_drawing, and the shared
example_2018.dwg), sends input through XTest and times each step from the input to the last change of the
screen (XDamage, through x_picture_probe): wheel step at extents and zoomed in x100, a 50-pixel pan drag
step, click select, hover highlight, the unchanged redraw at extents (Esc), zoom window from the zoom
button's menu (its second corner to the picture), Esc. Per drawing also the start to the settled picture and the
viewer's resident size (medians of --opens fresh starts). Beside the steps the kit's own figure of the same step
(kit_render_interactive_benchmark on the large drawing, in the same run). Medians of N runs (default 7);
the machine's load is printed with them."""
import argparse
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(os.path.dirname(ROOT), "shared", "data", "drawings")
QUIET_MS = 400  # the screen unchanged this long after a step counts as its finished picture

BUDGETS = {  # end to end, ms
    "wheel step at extents": 100, "wheel step zoomed x100": 16, "pan step (50 px) at extents": 100,
    "pan step (50 px) zoomed x100": 16, "hover highlight": 16, "click select": 100,
    "redraw unchanged at extents (Esc)": 50, "zoom window (2nd corner)": 100,
    "one-entity move at extents": 100, "one-entity move zoomed x100": 16,
    "undo of the move at extents": 100, "undo of the move zoomed x100": 16,
    "start to settled picture": 1000, "resident size (MB)": 400,
}
KIT_FIGURES = {  # the kit benchmark's name for the same step
    "wheel step at extents": "BM_WheelZoomStepAtExtents", "wheel step zoomed x100": "BM_WheelZoomStepZoomedTo1Percent",
    "pan step (50 px) at extents": "BM_Pan50PixelsAtExtents",
    "pan step (50 px) zoomed x100": "BM_Pan50PixelsZoomedTo1Percent",
    "redraw unchanged at extents (Esc)": "BM_RedrawUnchangedAtExtents",
    "one-entity move at extents": "BM_ModifyOneEntityAndRepaintAtExtents",
    "one-entity move zoomed x100": "BM_ModifyOneEntityAndRepaintZoomedTo1Percent",
    "hover highlight": "BM_PickUnderPointerAtExtents",  # the pick under the pointer alone
}
# The zoom button's arrow and its menu's window entry, from the main window's top left corner (the
# tool bar keeps its place at any window width). Kept in step with the tool bar: when they miss, the
# clicks start another tool and the step times that instead (NP_PROBE_TRACE=1 lists every change).
ZOOM_ARROW = (75, 95)
ZOOM_WINDOW_ENTRY = (88, 161)
# The edit tab, its move tool (whose entity pick lights the entity under the pointer: the idle view's
# pan tool lights nothing) and the home tab, in the window.
EDIT_TAB = (294, 58)
MOVE_TOOL = (1365, 96)
HOME_TAB = (69, 58)


class Probe:
    def __init__(self, env, build):
        self.proc = subprocess.Popen([os.path.join(build, "tests", "x_picture_probe"), str(QUIET_MS)], env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def ask(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        ms, changes, last = self.proc.stdout.readline().split()[:3]
        return int(ms), int(changes), int(last)

    def close(self):
        self.ask("settle 1 1")
        self.proc.stdin.write("quit\n")
        self.proc.stdin.flush()
        self.proc.wait()


class Desktop:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten",
                                      "tcp", "-noreset", "-ardelay", "60000"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            self.display = ":" + pipe.readline().strip()
        self.tmp = tempfile.mkdtemp(prefix="np-input-bench-")
        self.env = dict(os.environ, DISPLAY=self.display, XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                        XDG_DATA_HOME=os.path.join(self.tmp, "data"), NP_REGISTRY_DIR=os.path.join(self.tmp, "reg"),
                        XDG_RUNTIME_DIR=os.path.join(self.tmp, "run"), NP_DEBUG_OUTPUT=os.path.join(self.tmp, "log"))
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        for _ in range(100):
            if self.x(["getdisplaygeometry"]).returncode == 0:
                break
            time.sleep(0.1)

    def x(self, args):
        return subprocess.run(["xdotool"] + args, env=self.env, capture_output=True, text=True)

    def close(self):
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


def resident_mb(pid):
    try:
        for line in open(f"/proc/{pid}/status"):
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    except OSError:
        pass
    return float("nan")


def window_geometry(d, window):
    out = d.x(["getwindowgeometry", "--shell", window]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def run_drawing(build, drawing, runs, viewer_exe=None, open_only=False):
    """Every step's times (ms) on one drawing, and the open figures (only those when open_only)."""
    d = Desktop()
    probe = Probe(d.env, build)
    results = {}
    unchanged = {}
    try:
        start = time.monotonic()
        viewer = subprocess.Popen([viewer_exe or os.path.join(build, "bin", "NorvoPlanora"), drawing], env=d.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = None
        while not window and time.monotonic() - start < 120:
            out = d.x(["search", "--onlyvisible", "--class", "NorvoPlanoraQev_Cls"]).stdout.split()
            window = out[0] if out else None
        if not window:
            raise RuntimeError("the viewer's window did not show")
        # The picture is settled when the screen stays unchanged for two seconds.
        _, _, last = probe.ask("settle 2000 60000")
        start_ms = int(start * 1000) & 0xFFFFFFFF
        results["start to settled picture"] = [((last - start_ms) & 0xFFFFFFFF)]
        results["resident size (MB)"] = [resident_mb(viewer.pid)]
        if open_only:
            viewer.terminate()
            viewer.wait(timeout=30)
            return results
        x, y, w, h = window_geometry(d, window)
        # The middle of the drawing view (below the bars, left of nothing): the window's middle, a little low.
        cx, cy = x + w // 2, y + h // 2 + 40

        def find_entity(px, py):
            """A point near (px, py) with an entity under it: the move tool's pick lights what is under the
            pointer, so the first point on a spiral out from there where the screen changes."""
            # A sparse view may have nothing near the middle: the search gives up after some places.
            tried = 0
            for r in range(0, 400, 12):
                if tried > 80:
                    break
                for k in range(max(1, r // 4)):
                    tried += 1
                    angle = 2 * math.pi * k / max(1, r // 4)
                    qx, qy = int(px + r * math.cos(angle)), int(py + r * math.sin(angle))
                    # Off the view first (the empty tab strip), so that any light goes out; the light
                    # comes within a frame or two, and a place without an entity waits briefly.
                    probe.ask(f"move {x + 700} {y + 15} 300")
                    if probe.ask(f"move {qx} {qy} 300")[0] >= 0:
                        probe.ask("settle 300 3000")
                        return qx, qy
            return None

        def move_steps(label):
            """One entity picked in the move tool, moved by a click and put back by Ctrl+Z, each timed to
            its finished picture; the tool is started again for each."""
            for i in range(runs):
                probe.ask(f"click {x + MOVE_TOOL[0]} {y + MOVE_TOOL[1]} 1")
                at = find_entity(cx, cy)
                if not at:
                    print(f"  (no entity under the pointer near the middle {label}: no move timed)")
                    probe.ask("key Escape")
                    return
                px, py = at
                if probe.ask(f"click {px} {py} 1")[0] < 0:  # picks it: its highlight changes
                    probe.ask("key Escape")
                    continue
                probe.ask(f"click {px} {py} 3")  # ends the selection
                probe.ask(f"click {px} {py} 1")  # the base point
                probe.ask("settle 300 3000")
                # The pointer reaches the target first, as a hand brings it (the entity's copy follows),
                # and the click there is timed; a click that jumped there would land on the step's box.
                tx, ty = px + 40 + 3 * i, py + 30
                probe.ask(f"move {tx} {ty}")
                probe.ask("settle 300 3000")
                step(f"one-entity move {label}", f"click {tx} {ty} 1", 1)
                # Escape back to selecting and out of the tool: undo in a running tool only ends it.
                probe.ask("key Escape")
                probe.ask("key Escape")
                probe.ask("settle 300 3000")
                step(f"undo of the move {label}", "key Control_L+z", 1)
                probe.ask("settle 300 3000")

        def step(name, command, repeat=runs):
            for _ in range(repeat):
                ms, changes, _ = probe.ask(command() if callable(command) else command)
                # A step after which the screen did not change at all (nothing to highlight under the
                # pointer) is counted apart.
                results.setdefault(name, [])
                if ms >= 0:
                    results[name].append(ms)
                else:
                    unchanged[name] = unchanged.get(name, 0) + 1

        # The drawing's whole extents (a double click of the middle button), as a person looks at it first.
        probe.ask(f"dblclick {cx} {cy} 2")
        probe.ask("settle 1000 20000")
        probe.ask(f"move {cx} {cy}")
        for _ in range(runs):
            step("wheel step at extents", f"wheel {cx} {cy} 1", 1)
            step("wheel step at extents", f"wheel {cx} {cy} -1", 1)
        # Pan steps: the left button held on the view, the pointer 50 pixels on per step, back and forth.
        probe.ask(f"press 1")
        for i in range(runs):
            step("pan step (50 px) at extents", f"move {cx + (50 if i % 2 == 0 else 0)} {cy}", 1)
        probe.ask("release 1")
        # Hover highlight, in the move tool's entity pick; the home tab back afterwards.
        probe.ask(f"click {x + EDIT_TAB[0]} {y + EDIT_TAB[1]} 1")
        probe.ask(f"click {x + MOVE_TOOL[0]} {y + MOVE_TOOL[1]} 1")
        probe.ask(f"move {cx} {cy}")
        probe.ask("settle 1000 20000")
        step("hover highlight", lambda: f"move {cx + 3} {cy + 3}", 1)
        for i in range(runs):
            step("hover highlight", f"move {cx + 7 * (i % 2)} {cy + 5 * (i % 2)}", 1)
        probe.ask("key Escape")
        probe.ask("key Escape")
        move_steps("at extents")
        probe.ask(f"click {x + HOME_TAB[0]} {y + HOME_TAB[1]} 1")
        probe.ask(f"move {cx} {cy}")
        probe.ask("settle 1000 20000")
        for i in range(runs):
            step("click select", f"click {cx + 7 * (i % 2)} {cy} 1", 1)
            probe.ask("key Escape")
        # Nothing changed: the view is drawn again from what it keeps.
        for _ in range(runs):
            step("redraw unchanged at extents (Esc)", "key Escape", 1)
        # Zoom window: the menu's entry, the first corner, then the second corner timed to the picture;
        # back to the extents after each.
        for i in range(runs):
            probe.ask(f"click {x + ZOOM_ARROW[0]} {y + ZOOM_ARROW[1]} 1")
            probe.ask(f"click {x + ZOOM_WINDOW_ENTRY[0]} {y + ZOOM_WINDOW_ENTRY[1]} 1")
            probe.ask(f"click {cx - 120 - 9 * i} {cy - 80} 1")
            step("zoom window (2nd corner)", f"click {cx + 120} {cy + 80 + 5 * i} 1", 1)
            probe.ask("key Escape")
            probe.ask(f"dblclick {cx} {cy} 2")
            probe.ask("settle 1000 20000")
        # Zoomed in a hundred times: 13 steps of 1/0.7, each its own wheel click (the viewer takes
        # clicks closer than 30 ms to each other for one).
        probe.ask(f"dblclick {cx} {cy} 2")
        probe.ask("settle 1000 20000")
        for _ in range(13):
            probe.ask(f"wheel {cx} {cy} 1")
        probe.ask("settle 1000 20000")
        for _ in range(runs):
            step("wheel step zoomed x100", f"wheel {cx} {cy} 1", 1)
            step("wheel step zoomed x100", f"wheel {cx} {cy} -1", 1)
        probe.ask("press 1")
        for i in range(runs):
            step("pan step (50 px) zoomed x100", f"move {cx + (50 if i % 2 == 0 else 0)} {cy}", 1)
        probe.ask("release 1")
        probe.ask(f"click {x + EDIT_TAB[0]} {y + EDIT_TAB[1]} 1")
        move_steps("zoomed x100")
        probe.ask(f"click {x + HOME_TAB[0]} {y + HOME_TAB[1]} 1")
        results["resident size after the steps (MB)"] = [resident_mb(viewer.pid)]
        for name, count in unchanged.items():
            results[f"  ({name}: no change {count}x)"] = []
        viewer.terminate()
        try:
            viewer.wait(timeout=30)
        except subprocess.TimeoutExpired:
            viewer.kill()
            viewer.wait()
    finally:
        probe.close()
        d.close()
    return results


def kit_figures(build):
    exe = os.path.join(build, "bin", "kit_render_interactive_benchmark")
    if not os.path.exists(exe):
        exe = os.path.join(build, "tests", "kit_render_interactive_benchmark")
    if not os.path.exists(exe):
        return {}
    filt = "|".join(KIT_FIGURES.values())
    out = subprocess.run([exe, f"--benchmark_filter=^({filt})(/.*)?$", "--benchmark_format=json"],
                         env=dict(os.environ, NP_BENCH_EZDXF="0"), capture_output=True, text=True)
    try:
        report = json.loads(out.stdout[out.stdout.index("{"):])
    except (ValueError, json.JSONDecodeError):
        return {}
    return {b["name"].split("/")[0]: b["real_time"] for b in report.get("benchmarks", [])}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--no-kit", action="store_true")
    parser.add_argument("--viewer", help="another NorvoPlanora to time (an earlier build, for before and after)")
    parser.add_argument("--opens", type=int, default=1,
                        help="open each drawing this many times for the open figures (a fresh viewer each)")
    parser.add_argument("drawings", nargs="*")
    args = parser.parse_args()
    drawings = args.drawings
    scratch = None
    if not drawings:
        scratch = tempfile.mkdtemp(prefix="np-input-bench-drawing-")
        large = os.path.join(scratch, "large.dwg")
        subprocess.run([os.path.join(args.build, "bin", "kit_write_large_drawing"), large], check=True)
        drawings = [large, os.path.join(DATA, "example_2018.dwg")]
    load = os.getloadavg()
    print(f"machine: {os.cpu_count()} cores, load {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}; {args.runs} runs a step",
          flush=True)
    kit = {} if args.no_kit else kit_figures(args.build)
    for drawing in drawings:
        results = run_drawing(args.build, drawing, args.runs, args.viewer)
        for _ in range(args.opens - 1):
            for name, values in run_drawing(args.build, drawing, args.runs, args.viewer, open_only=True).items():
                results[name] += values
        print(f"\n{os.path.basename(drawing)}  (median ms, end to end in the real window)")
        print(f"  {'step':34} {'median':>8} {'min':>7} {'max':>7} {'budget':>7} {'kit':>8}")
        for name, values in results.items():
            if not values:
                print(f"  {name}")
                continue
            budget = BUDGETS.get(name)
            kit_ms = kit.get(KIT_FIGURES.get(name, ""), None)
            kit_text = f"{kit_ms:8.1f}" if kit_ms is not None and "large" in os.path.basename(drawing) else ""
            mark = "" if budget is None else ("  ok" if statistics.median(values) <= budget else "  OVER")
            print(f"  {name:34} {statistics.median(values):8.1f} {min(values):7.1f} {max(values):7.1f} "
                  f"{budget if budget else '':>7} {kit_text:>8}{mark}", flush=True)
    if scratch:
        shutil.rmtree(scratch, ignore_errors=True)
    load = os.getloadavg()
    print(f"\nload at the end {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}")


if __name__ == "__main__":
    sys.exit(main())
