#!/usr/bin/python3
"""The table extraction tried as a new user would on an X desktop (Xvfb, xdotool) on a copy of
example_2018.dwg, with the online services played by the local test server (NP_ONLINE_HOST): "提取表格"
on the text tab, a window dragged round the table in the view, a name typed into the save dialog. The
server receives the table's picture (PIL opens it: the picked window's proportions, the table's grid in
black on white, the pixel budget of the table picture), answers with
an .xlsx made here by openpyxl, the program writes it where the dialog said and openpyxl reads it back.
Screenshots: build/extract_table_e2e."""
import json
import os
import shutil
import subprocess
import sys

ROOT, DATA = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check  # noqa: E402
import desktop_try  # noqa: E402

desktop_session.setup(ROOT, "extract_table_e2e")
BIN = desktop_session.BIN
STEP = os.environ.get("NP_TABLE_E2E_STEP", "")

# Where things are at 100 % on a 1600 x 1000 screen.
TEXT_TAB = (349, 58)
EXTRACT_TABLE = (904, 96)
PICK_CORNERS = tuple(tuple(int(v) for v in p.split(","))
                     for p in os.environ.get("NP_TABLE_E2E_PICK", "455,510;513,542").split(";"))
DIALOG_NAME_FIELD, DIALOG_SAVE_BUTTON = (280, 420), (658, 468)
ROWS = [["名称", "数量"], ["门", 3], ["窗", 12]]


def click_in(d, wid, p):
    x, y, _, _ = desktop_session.geometry(d, wid)
    desktop_session.click(d, desktop_session.at((x, y), p))


def start_server(folder):
    import openpyxl
    book = openpyxl.Workbook()
    for row in ROWS:
        book.active.append(row)
    # The server's own files lie in a folder of their own, away from the one the save dialog opens.
    logs = os.path.join(folder, "server")
    os.makedirs(logs)
    answer = os.path.join(logs, "answer.xlsx")
    book.save(answer)
    policy = {"code": 2000, "msg": "success",
              "data": {"host": "{BASE}/store", "access_id": "AK", "policy": "P", "signature": "S",
                       "key": "ocr/k", "redirect": "R", "callback": "CB", "xfk": "FK1", "xtk": "TK1"}}

    def status(n, url=""):
        return json.dumps({"code": 2000, "msg": "success", "data": {"status": n, "url": url}})
    script = {"/uoss/client/v1/upload/policy": [[200, json.dumps(policy)]],
              "/store": [[200, '{"callback":true}']],
              "/uoss/client/v1/task/status": [[200, status(1)], [200, status(2, "{BASE}/result.xlsx")]],
              "/result.xlsx": [[200, "@file:" + answer]]}
    with open(os.path.join(logs, "script.json"), "w", encoding="utf-8") as f:
        json.dump(script, f)
    log = os.path.join(logs, "requests.jsonl")
    server = subprocess.Popen(["/usr/bin/python3", os.path.join(ROOT, "online", "tests", "cloud_test_server.py"),
                               os.path.join(logs, "script.json"), log], stdout=subprocess.PIPE, text=True)
    port = int(server.stdout.readline())
    return server, port, log


def requests(log):
    try:
        with open(log, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]
    except (OSError, ValueError):
        return []


def main():
    d = Desktop(96)
    viewer = server = None
    try:
        server, port, log = start_server(d.tmp)
        env = dict(d.env, NP_ONLINE_HOST=f"http://127.0.0.1:{port}")
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        os.chmod(drawing, 0o644)
        viewer = subprocess.Popen([BIN, drawing], env=env)
        if not check(d.wait_for_window("NorvoPlanoraQev_Cls", timeout=60) is not None, "no main window"):
            return
        d.settle("opened.png")
        d.move(TEXT_TAB)
        d.click(TEXT_TAB)
        d.settle("text-tab.png")
        if STEP == "explore":
            return
        d.move(EXTRACT_TABLE)
        d.click(EXTRACT_TABLE)
        d.idle()
        first, second = PICK_CORNERS
        d.move(first)
        d.click(first)
        d.move(((first[0] + second[0]) // 2, (first[1] + second[1]) // 2))
        d.move(second)
        d.click(second)
        dialog = d.wait_for_window("NP_SkinFileDialog_Cls", timeout=60)
        if not check(dialog is not None, "提取表格: no save dialog after the pick"):
            d.shot("no-dialog.png")
            return
        d.settle("save-dialog.png")
        click_in(d, dialog, DIALOG_NAME_FIELD)
        d.x(["key", "--clearmodifiers", "ctrl+a"])
        d.x(["type", "--delay", "40", "table"])
        d.settle("save-dialog-typed.png")
        click_in(d, dialog, DIALOG_SAVE_BUTTON)
        box = d.wait_for_window("QZQJ_ExportSuccessBox_Cls", timeout=120)
        if not check(box is not None, "no success box after the table extraction"):
            d.shot("no-success.png")
            print(d.log()[-3000:], flush=True)
        else:
            d.settle("success.png")
        target = os.path.join(d.tmp, "table.xlsx")
        if check(desktop_try.wait_for_file(target, 30), "the table was not written"):
            import openpyxl
            shutil.copyfile(target, os.path.join(desktop_session.OUT, "table.xlsx"))
            rows = [list(r) for r in openpyxl.load_workbook(target).active.iter_rows(values_only=True)]
            print(f"table {rows}", flush=True)
            check(rows == ROWS, f"the written table {rows} is not the server's answer")
        seen = requests(log)
        print("requests: " + ", ".join(r["path"] for r in seen), flush=True)
        uploads = [f for r in seen if r["path"] == "/store" for f in r.get("files", [])]
        if check(len(uploads) == 1, f"the server received {len(uploads)} pictures"):
            from PIL import Image
            picture = uploads[0]["saved"]
            shutil.copyfile(picture, os.path.join(desktop_session.OUT, "sent-picture.bin"))
            image = Image.open(picture)
            w, h = image.size
            want = (second[0] - first[0]) / (second[1] - first[1])
            print(f"sent {image.format} {w} x {h}, picked window {want:.3f} wide per high", flush=True)
            check(image.format == "JPEG", f"the sent picture is {image.format}")
            check(abs(w / h - want) < 0.05 * want, f"the sent picture ({w} x {h}) is not of the picked window")
            # No text or multiline text of its own lies in the window (the table's cells are not
            # separate entities), so the picture takes the whole pixel budget of its quality.
            budget = 4096 * 2160
            check(max(w, h) <= 4096 and 0.98 * budget <= w * h <= budget,
                  f"the sent picture ({w} x {h}) does not fill the table picture's budget")
            # Black on white: the table's grid alone, in the table's proportions (571.5 x 182 units).
            grey = image.convert("L")
            ink = grey.point(lambda v: 255 if v < 160 else 0).getbbox()
            print(f"ink {ink}", flush=True)
            if check(ink is not None, "the sent picture is blank"):
                ratio = (ink[2] - ink[0]) / (ink[3] - ink[1])
                check(abs(ratio - 571.5 / 182) < 0.05 * ratio, f"the ink {ink} is not the table's grid")
                check(ink[0] > 0 and ink[1] > 0 and ink[2] < w and ink[3] < h, "the table is cut by the window")
            check(grey.getpixel((2, 2)) > 240, "the picture's background is not white")
        if box is not None:
            d.key("alt+F4")
            d.wait_gone("QZQJ_ExportSuccessBox_Cls", 20)
    finally:
        if viewer:
            viewer.kill()
            viewer.wait()
        if server:
            server.kill()
            server.wait()
        d.close()


if __name__ == "__main__":
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
        print("shared drawings missing: skipped")
        sys.exit(0)
    main()
    if desktop_session.failures:
        print(f"{len(desktop_session.failures)} check(s) failed", flush=True)
        sys.exit(1)
    print("table extraction end to end: all checks passed", flush=True)
