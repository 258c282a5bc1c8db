#!/usr/bin/python3
"""The compare work mode as the viewer starts it, a process of the program with "--Project=Compare": every
rejection of the "--param" block ends it with 0 and its log line; an accepted block (its signature in upper
case too) loads the two shared drawings, draws each once (the test switch writes the pictures, checked
against the kit's plain rendering of the same view and ezdxf's rendering of the DXF twins), names both
drawings in the log and ends with 0, and two launches for the same drawings run side by side."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT, DATA = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import desktop_try  # noqa: E402
import compare_block  # noqa: E402
import compare_pictures  # noqa: E402

BUILD = desktop_try.build_dir(ROOT)
BIN = desktop_try.private_program(BUILD)
TOOL = os.path.join(BUILD, "tests", "compare_reference_picture")
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAILED: " + message, flush=True)
    return ok


def env_in(folder):
    env = dict(os.environ)
    for key in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(key, None)
    env.update(HOME=os.path.join(folder, "home"), XDG_CONFIG_HOME=os.path.join(folder, "config"),
               XDG_DATA_HOME=os.path.join(folder, "data"), XDG_CACHE_HOME=os.path.join(folder, "cache"),
               TMPDIR=os.path.join(folder, "tmp"), NP_REGISTRY_DIR=os.path.join(folder, "reg"),
               NP_DEBUG_OUTPUT=os.path.join(folder, "log"), NP_COMPARE_PICTURE_DIR=os.path.join(folder, "pics"),
               NP_COMPARE_CLOSE_WHEN_COMPARED="1")
    for key in ("HOME", "TMPDIR", "NP_COMPARE_PICTURE_DIR"):
        os.makedirs(env[key], exist_ok=True)
    return env


def start(folder, param):
    args = [BIN, "--WorkMode=start", "--Project=Compare"] + ([f"--param={param}"] if param is not None else [])
    return subprocess.Popen(args, env=env_in(folder), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def finish(process, folder):
    _, err = process.communicate(timeout=300)
    try:
        log = open(os.path.join(folder, "log"), encoding="utf-8", errors="replace").read()
    except OSError:
        log = ""
    return process.returncode, log, err.decode("utf-8", "replace")


def main():
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
        print(f"skipped: the shared drawings are not in {DATA}", flush=True)
        return
    tmp = tempfile.mkdtemp(prefix="np-compare-run-")
    try:
        d1, d2 = os.path.join(DATA, "drawings", "example_2018.dwg"), os.path.join(DATA, "drawings", "example_2013.dwg")
        c1, c2 = os.path.join(tmp, "copy-1.dwg"), os.path.join(tmp, "copy-2.dwg")
        shutil.copyfile(d1, c1)
        shutil.copyfile(d2, c2)
        good = compare_block.fields_for(d1, c1, d2, c2)
        upper = dict(good, Sign=good["Sign"].upper())

        def changed(key, value):
            return compare_block.encode(dict(good, **{key: value}))

        rejections = [
            ("no block", None, "Compare param not exist"),
            ("a length not a multiple of four", compare_block.encode(good)[:-1], "Parse compare param fail"),
            ("not JSON", compare_block.encode_text("{not json"), "Parse compare param fail"),
            ("null", compare_block.encode_text("null"), "compare param miss field"),
            ("an array", compare_block.encode_text('["SrcCadFile1"]'), "compare param empty"),
            ("a member missing", compare_block.encode({k: v for k, v in good.items() if k != "Time"}),
             "compare param miss field"),
            ("another source path", changed("SrcCadFile1", d2), "Check compare param sign fail"),
            ("another opened path", changed("RealCadFile2", c1), "Check compare param sign fail"),
            ("another view handle", changed("Cad2Wnd", "4194313"), "Check compare param sign fail"),
            ("another time", changed("Time", "123456790"), "Check compare param sign fail"),
        ]
        runs = []
        for name, param, line in rejections:
            folder = os.path.join(tmp, "r%d" % len(runs))
            runs.append((name, line, folder, start(folder, param)))
        for name, line, folder, process in runs:
            code, log, err = finish(process, folder)
            print(f"{name}: exit {code}", flush=True)
            check(code == 0, f"{name}: exit code {code}, not 0 ({err[-300:]})")
            check(line in log, f"{name}: no line \"{line}\" in the log: {log[-400:]!r}")
            check("Work mode [Compare]: [" not in log, f"{name}: the rejected block was used")
            check(not os.listdir(os.path.join(folder, "pics")), f"{name}: a rejected block drew pictures")

        # Two launches for the same drawings, side by side, the second with its signature in upper case.
        launches = [(os.path.join(tmp, "a"), compare_block.encode(good)),
                    (os.path.join(tmp, "b"), compare_block.encode(upper))]
        started = [(folder, start(folder, param)) for folder, param in launches]
        for folder, process in started:
            code, log, err = finish(process, folder)
            print(f"{os.path.basename(folder)}: exit {code}", flush=True)
            check(code == 0, f"an accepted block ends with {code}: {err[-300:]}")
            check(f"Work mode [Compare]: [{d1}] against [{d2}]" in log, "the log does not name both source paths")
            check("Work mode [Compare] ends with 0" in log, "the run did not end in order")
            compare_pictures.check_pictures(check, os.path.join(folder, "pics"), log,
                                            [(1, c1, d1[:-4] + ".dxf"), (2, c2, d2[:-4] + ".dxf")], TOOL,
                                            folder)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
    if failures:
        print(f"{len(failures)} check(s) failed", flush=True)
        sys.exit(1)
    print("compare work mode runs: all checks passed", flush=True)
