#!/usr/bin/python3
"""How soon the converter is there for a person, run by hand (never a test).

    converter/bench/start_to_window.py [--build DIR] [--data DIR] [--runs N]

Under an Xvfb of its own (1920 x 1080, fresh settings folders each run) times, from the moment of the
start to the last change of the screen before it stays quiet (XDamage, through x_picture_probe):
- `NorvoPlanora --WorkMode=start --Project=Convert` to its first painted window;
- a second start `--Project=Convert --Sub=chgver <two drawings>` while the converter runs, to the version
  panel showing both files (and, apart, to the second process's end);
- beside them, the reference of the same run: the viewer's start to its home page.
Medians of N runs (default 5), with the machine's load; nothing is asserted."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.environ.get("NP_TEST_DATA_DIR") or os.path.join(os.path.dirname(ROOT), "shared", "data")
sys.path.insert(0, os.path.join(ROOT, "viewer", "bench"))
from input_to_picture import Desktop, Probe  # noqa: E402

CONVERTER = "NorvoCadConverter_Cls_Qev"
VIEWER = "NorvoPlanoraQev_Cls"
QUIET = "settle 1000 60000"  # the screen unchanged for a second: the picture is finished


def now_ms():
    # The probe answers in server times of the monotonic clock.
    return int(time.monotonic() * 1000) & 0xFFFFFFFF


def wait_window(d, cls, timeout=120):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = d.x(["search", "--onlyvisible", "--class", cls]).stdout.split()
        if out:
            return out[0]
        time.sleep(0.02)
    raise RuntimeError(f"no window of class {cls} showed")


def start_to_picture(d, probe, args, cls):
    """(ms from the start to the settled picture, the process)."""
    probe.ask("settle 1 1")
    start = now_ms()
    process = subprocess.Popen(args, env=d.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The probe counts the changes from its command on: it is asked at once, before the window shows.
    ms, _, last = probe.ask(QUIET)
    wait_window(d, cls)
    return (last - start) & 0xFFFFFFFF if ms >= 0 else float("nan"), process


def end(process):
    process.terminate()
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def one_run(build, drawing):
    program = os.path.join(build, "bin", "NorvoPlanora")
    figures = {}
    d = Desktop()
    probe = Probe(d.env, build)
    try:
        figures["viewer start to its home page (reference)"], viewer = start_to_picture(
            d, probe, [program, "--WorkMode=start"], VIEWER)
        end(viewer)
        figures["converter start to its first painted window"], converter = start_to_picture(
            d, probe, [program, "--WorkMode=start", "--Project=Convert"], CONVERTER)
        copies = []
        for i in range(2):
            copies.append(os.path.join(d.tmp, f"handed{i}.dwg"))
            shutil.copy(drawing, copies[-1])
        probe.ask("settle 1 1")
        start = now_ms()
        second = subprocess.Popen([program, "--WorkMode=start", "--Project=Convert", "--Sub=chgver"] + copies,
                                  env=d.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ended = []
        waiter = threading.Thread(target=lambda: (second.wait(timeout=120), ended.append(now_ms())))
        waiter.start()
        ms, _, last = probe.ask(QUIET)
        waiter.join()
        figures["second start's hand-over to the files shown"] = (last - start) & 0xFFFFFFFF if ms >= 0 else float("nan")
        figures["  second start to its own end"] = (ended[0] - start) & 0xFFFFFFFF
        end(converter)
    finally:
        probe.close()
        d.close()
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--data", default=DATA, help="the shared data folder (its drawings/example_2018.dwg)")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    drawing = os.path.join(args.data, "drawings", "example_2018.dwg")
    if not os.path.exists(drawing):
        print("skipped: shared drawing missing: " + drawing)
        return 0
    for tool in (os.path.join(args.build, "bin", "NorvoPlanora"), os.path.join(args.build, "tests", "x_picture_probe")):
        if not os.path.exists(tool):
            print(f"missing {tool}: build bin/NorvoPlanora and x_picture_probe first")
            return 2
    results = {}
    for _ in range(args.runs):
        for name, ms in one_run(args.build, drawing).items():
            results.setdefault(name, []).append(ms)
    reference = statistics.median(results["viewer start to its home page (reference)"])
    print(f"converter start and hand-over, {args.runs} runs (ms, start to the settled picture)")
    print(f"  {'figure':46} {'median':>8} {'min':>7} {'max':>7} {'x reference':>12}")
    for name, values in results.items():
        median = statistics.median(values)
        print(f"  {name:46} {median:8.0f} {min(values):7.0f} {max(values):7.0f} {median / reference:12.2f}")
    load = os.getloadavg()
    print(f"load at the end {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
