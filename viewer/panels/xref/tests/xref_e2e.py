#!/usr/bin/python3
"""External references as a person uses them on an X desktop (Xvfb, xdotool) on a copy of
example_2018.dwg: "添加参照", sample_2018.dwg (in a folder beside the drawing) chosen in the file
dialog, OK, and the drawing area against the kit's rendering of the
saved drawing with its reference; the saved drawing as DXF read by ezdxf holds the reference with its
relative path; "外部参照" lists it as loaded; "绑定所有参照并另存" writes a DWG that our reader opens and,
saved again as DXF by the program, ezdxf reads with no reference left and the sample's entities in an
ordinary block. Then the referenced file is renamed: reopening the drawing shows the load-fail hint, its
link opens the manager, "修改路径" to the renamed file loads it again, Ctrl+Z takes the change back.
Screenshots: build/xref_e2e."""
import os
import shutil
import subprocess
import sys

ROOT, DATA = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check  # noqa: E402
from screen_match import views  # noqa: E402
import desktop_try  # noqa: E402

desktop_session.setup(ROOT, "xref_e2e")
BIN = desktop_session.BIN

# Where things are at 100 % on a 1600 x 1000 screen.
TOOLS_TAB = (461, 58)
XREF_MANAGER, ADD_XREF = (1137, 96), (1238, 96)
# Inside the windows, from their top left corners.
ATTACH_OK = (506, 416)
BIND_ALL, FIRST_ROW, FIRST_ROW_LINK, MANAGER_CLOSE = (204, 63), (80, 137), (650, 137), (698, 20)
HINT_LINK = (124, 32)
DIALOG_NAME_FIELD, DIALOG_SAVE_BUTTON = (280, 420), (658, 468)


def geometry(d, wid):
    out = d.x(["getwindowgeometry", "--shell", wid]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def click_in(d, wid, p):
    x, y, _, _ = geometry(d, wid)
    target = (x + p[0], y + p[1])
    d.move(target)
    d.idle()
    d.click(target)


def pick_file(d, path, label):
    """The file dialog: the path typed into its name field, Enter; True when it came and went."""
    dialog = d.wait_for_window("NP_SkinFileDialog_Cls", timeout=60)
    if not check(dialog is not None, f"{label}: no file dialog"):
        return False
    d.settle(f"{label}-dialog.png")
    click_in(d, dialog, DIALOG_NAME_FIELD)
    d.x(["key", "--clearmodifiers", "ctrl+a"])
    d.x(["type", "--delay", "30", path])
    d.x(["key", "--clearmodifiers", "Return"])
    return check(d.wait_gone("NP_SkinFileDialog_Cls", 30), f"{label}: the file dialog stayed open")


def listed(d, since, name):
    """The manager's log lines for the reference since the log had `since` characters."""
    return [line for line in d.log()[since:].splitlines() if f"Reference listed: {name} " in line
            or f"Reference re-pointed: {name} " in line]


def wait_listed(d, since, name, word, timeout=30):
    return desktop_try.wait_until(lambda: any(f"[{word}]" in line for line in listed(d, since, name)), timeout)


def open_manager(d, label):
    d.click(TOOLS_TAB)
    d.idle()
    d.move(XREF_MANAGER)
    d.click(XREF_MANAGER)
    wnd = d.wait_for_window("QZQJ_CadXRefMgeWnd_Cls", timeout=30)
    check(wnd is not None, f"{label}: the reference manager did not open")
    return wnd


def save_as_dxf(d, folder, label):
    """Save As DXF 2018 under the name the dialog proposes (a free one beside the drawing); the path of
    the new file, or None."""
    before = set(os.listdir(folder))
    if not desktop_session.choose_dxf_2018_in_save_as(d):
        return None
    d.x(["key", "Return"])
    path = desktop_session.wait_for_saved_file(d, folder, before)
    check(path is not None, f"{label}: Save As DXF wrote nothing")
    return path


def entity_count(doc_layout):
    return sum(1 for _ in doc_layout)


def attach_and_bind(d, host, ref):
    viewer, window = desktop_session.start_viewer(d, host)
    try:
        if not check(window is not None, "no main window"):
            return
        d.settle("opened.png")
        d.click(TOOLS_TAB)
        d.settle("tools-tab.png")
        d.move(ADD_XREF)
        d.click(ADD_XREF)
        if not pick_file(d, ref, "attach"):
            return
        wnd = d.wait_for_window("QZQJ_AddCadXRefCfgWnd_Cls", timeout=30)
        if not check(wnd is not None, "the attach window did not open"):
            return
        # The drawing is read from inside the window: its units show when it was.
        d.idle()
        d.settle("attach-window.png")
        # Insertion point and rotation as the window gives them (0, 0 and 0): the reference is added on
        # OK and the view shows it.
        click_in(d, wnd, ATTACH_OK)
        check(d.wait_gone("QZQJ_AddCadXRefCfgWnd_Cls", 20), "the attach window stayed open after OK")
        d.settle("attached.png")
        desktop_session.save_with_ctrl_s(d, window, host)
        shown = d.settle("saved.png")
        area = views(d.log())[-1]
        desktop_session.compare(shown, host, "Model", area, "host with the reference")

        # The saved drawing as DXF: ezdxf finds the reference and the path stored relative to it.
        dxf = save_as_dxf(d, os.path.dirname(host), "the drawing with its reference")
        if dxf:
            import ezdxf
            doc = ezdxf.readfile(dxf)
            refs = [b for b in doc.blocks if b.block.is_xref]
            print("references ezdxf finds:", [(b.name, b.block.dxf.get("xref_path")) for b in refs], flush=True)
            check(len(refs) == 1 and refs[0].name == "sample_2018", "the saved DXF does not hold the one reference")
            if refs:
                check(refs[0].block.dxf.get("xref_path") == ".\\refs\\sample_2018.dwg",
                      f"stored path {refs[0].block.dxf.get('xref_path')!r}, not the relative one")
                inserts = [e for e in doc.modelspace().query("INSERT") if e.dxf.name == "sample_2018"]
                check(len(inserts) == 1, f"{len(inserts)} references of the block in model space")

        since = len(d.log())
        mgr = open_manager(d, "after the attach")
        if not mgr:
            return
        check(wait_listed(d, since, "sample_2018", "已加载"), "the manager does not list the reference as loaded")
        d.settle("manager.png")
        click_in(d, mgr, BIND_ALL)
        dialog = d.wait_for_window("NP_SkinFileDialog_Cls", timeout=60)
        if not check(dialog is not None, "bind all: no save dialog"):
            return
        d.settle("bind-all-dialog.png")
        click_in(d, dialog, DIALOG_NAME_FIELD)
        d.x(["key", "--clearmodifiers", "ctrl+a"])
        d.x(["type", "--delay", "30", "bound"])
        click_in(d, dialog, DIALOG_SAVE_BUTTON)
        bound = os.path.join(os.path.dirname(host), "bound.dwg")
        if not check(desktop_try.wait_for_file(bound, 120), "bind all: no file written"):
            d.shot("bind-all-failed.png")
            return
        box = d.wait_for_window("QZQJ_ExportSuccessBox_Cls", timeout=30)
        if check(box is not None, "bind all: no finished box"):
            d.settle("bind-all-finished.png")
            d.key("alt+F4")
            d.wait_gone("QZQJ_ExportSuccessBox_Cls", 20)
        leftovers = [f for f in os.listdir(os.path.dirname(host)) if f.endswith(".tmp")]
        check(not leftovers, f"bind all left temporary files: {leftovers}")
        # Our reader opens the copy (the kit's own rendering tool reads it as the viewer does).
        read = subprocess.run([desktop_session.REFERENCE, bound, "--layers"], capture_output=True, text=True,
                              timeout=120)
        check(read.returncode == 0 and "sample_2018$0$" in read.stdout,
              f"our reader: the bound copy has no bound layers ({read.returncode}, {read.stdout[:200]!r})")
        ogr = subprocess.run(["ogrinfo", "-ro", "-so", bound], capture_output=True, text=True, timeout=60)
        print("ogrinfo on the bound copy:", (ogr.stdout + ogr.stderr).strip().splitlines()[:2], flush=True)
        click_in(d, mgr, MANAGER_CLOSE)
        check(d.wait_gone("QZQJ_CadXRefMgeWnd_Cls", 20), "the manager did not close")

        # The copy opened in the program and saved as DXF: no reference, the sample's entities in a block.
        if desktop_session.open_by_dialog(d, window, bound):
            desktop_try.wait_until(lambda: len(views(d.log())) >= 3, 60, 0.3)
            d.settle("bound-opened.png")
            bound_dxf = save_as_dxf(d, os.path.dirname(host), "the bound copy")
            if bound_dxf:
                import ezdxf
                doc = ezdxf.readfile(bound_dxf)
                check(not [b.name for b in doc.blocks if b.block.is_xref], "the bound copy still holds references")
                block = doc.blocks.get("sample_2018")
                if check(block is not None, "the bound copy has no block sample_2018"):
                    twin = os.path.join(DATA, "drawings", "sample_2018.dxf")
                    wanted = entity_count(ezdxf.readfile(twin).modelspace()) if os.path.exists(twin) else 1
                    got = entity_count(block)
                    print(f"bound block: {got} entities, the sample's model space {wanted}", flush=True)
                    check(got == wanted and got > 0, f"the bound block holds {got} entities, not {wanted}")
    finally:
        if viewer.poll() is None:
            viewer.kill()
            viewer.wait()


def missing_reference(d, host, ref):
    renamed = os.path.join(os.path.dirname(ref), "renamed.dwg")
    os.rename(ref, renamed)
    viewer, window = desktop_session.start_viewer(d, host)
    try:
        if not check(window is not None, "reopened: no main window"):
            return
        hint = d.wait_for_window("QZQJ_XRefLoadFailHint_Cls", timeout=30)
        if not check(hint is not None, "no load-fail hint for the missing reference"):
            d.shot("no-hint.png")
            return
        d.settle("hint.png")
        hx, hy, hw, _ = geometry(d, hint)
        mx, my, mw, _ = geometry(d, window)
        check(hx + hw == mx + mw - 8, f"the hint's right edge {hx + hw} is not 8 px from the window's {mx + mw}")
        since = len(d.log())
        click_in(d, hint, HINT_LINK)
        mgr = d.wait_for_window("QZQJ_CadXRefMgeWnd_Cls", timeout=30)
        check(mgr is not None, "the hint's link did not open the manager")
        check(d.wait_gone("QZQJ_XRefLoadFailHint_Cls", 20), "the hint stayed after its link")
        if not mgr:
            return
        check(wait_listed(d, since, "sample_2018", "未找到"), "the manager does not list the reference as not found")
        d.settle("manager-missing.png")
        since = len(d.log())
        click_in(d, mgr, FIRST_ROW)
        click_in(d, mgr, FIRST_ROW_LINK)
        if pick_file(d, renamed, "change-path"):
            check(wait_listed(d, since, "sample_2018", "已加载", 60), "the re-pointed reference did not load")
            changed = [line for line in listed(d, since, "sample_2018") if "re-pointed" in line]
            check(any(".\\refs\\renamed.dwg" in line for line in changed),
                  f"the new path is not kept relative: {changed}")
            d.settle("manager-repointed.png")
        # One Ctrl+Z takes the change back (and closes the manager).
        d.x(["windowfocus", "--sync", window])
        d.key("ctrl+z")
        check(d.wait_gone("QZQJ_CadXRefMgeWnd_Cls", 20), "Ctrl+Z left the manager open")
        since = len(d.log())
        if open_manager(d, "after Ctrl+Z"):
            check(wait_listed(d, since, "sample_2018", "未找到"), "Ctrl+Z did not take the path change back")
            d.settle("manager-undone.png")
            d.key("Escape")
    finally:
        if viewer.poll() is None:
            viewer.kill()
            viewer.wait()


def main():
    d = Desktop(96)
    try:
        host = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), host)
        os.chmod(host, 0o644)
        os.makedirs(os.path.join(d.tmp, "refs"))
        ref = os.path.join(d.tmp, "refs", "sample_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "sample_2018.dwg"), ref)
        attach_and_bind(d, host, ref)
        missing_reference(d, host, ref)
    finally:
        d.close()


if __name__ == "__main__":
    if not all(os.path.exists(os.path.join(DATA, "drawings", f)) for f in ("example_2018.dwg", "sample_2018.dwg")):
        print("shared drawings missing: skipped")
        sys.exit(0)
    main()
    if desktop_session.failures:
        print(f"{len(desktop_session.failures)} check(s) failed", flush=True)
        sys.exit(1)
    print("external references end to end: all checks passed", flush=True)
