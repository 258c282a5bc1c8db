"""What the drawing tools' desktop tries share, on top of the line tool's try and the viewer tests'
desktop: the viewer started on a copy of example_2018.dwg on a private X desktop at 100 %, the tool bar's
rows and buttons where they stand on a 1600 x 1000 screen, clicks and keys of a person, Save As DXF, and
the comparison of the screen with the kit's own rendering of the saved drawing."""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import line_tool_e2e as line_try  # noqa: E402  (reads the source and data folders from the command line)
from line_tool_e2e import ROOT, DATA, BIN, REFERENCE, pixels  # noqa: E402,F401
import desktop_session  # noqa: E402
from desktop_session import check, run_logged, wait_for_window  # noqa: E402,F401
from screen_match import match, views  # noqa: E402

# The tool bar's rows (their tabs) and buttons at 100 %.
ROW_TABS = {"home": (69, 58), "edit": (294, 58), "text": (349, 58), "tools": (461, 58)}
UNDO_BUTTON = line_try.UNDO_BUTTON
SAVE_AS_BUTTON = line_try.SAVE_AS_BUTTON


class Desktop(line_try.Desktop):
    """The line try's desktop, its screenshots kept in a folder of their own."""

    def __init__(self, out_name):
        super().__init__()
        self.out = os.path.join(desktop_session.BUILD, out_name)

    def shot(self, name):
        os.makedirs(self.out, exist_ok=True)
        path = os.path.join(self.out, name)
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return path

    def row(self, name):
        self.click(ROW_TABS[name])

    def key(self, *keys):
        self.x(["key", "--clearmodifiers"] + list(keys))
        self.idle()

    def type(self, text):
        # One character at a time, slowly enough for the key map that typing other scripts needs.
        self.x(["type", "--delay", "250", text])
        self.idle()

    def away(self, area):
        """The pointer out of the way, in the drawing area's lower left corner."""
        w, h, x0, y0 = area
        self.move((x0 + 5, y0 + h - 5))


def open_viewer(d, name="example_2018.dwg", settings=None):
    """The viewer on a copy of the shared drawing: (process, drawing area) or (process, None). Settings
    (key: value) stand in the viewer's settings file as a user's earlier session left them."""
    if settings:
        folder = os.path.join(d.env["XDG_DATA_HOME"], "NorvoPlanoraDataQev", "UserData")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "qjConfig.ini"), "w", encoding="utf-8") as ini:
            ini.write("[NorvoPlanora]\n" + "".join(f"{k}={v}\n" for k, v in settings.items()))
    drawing = os.path.join(d.tmp, name)
    shutil.copyfile(os.path.join(DATA, "drawings", name), drawing)
    os.chmod(drawing, 0o644)
    viewer = subprocess.Popen([BIN, drawing], env=d.env)
    if not check(wait_for_window(d) is not None, "no main window"):
        return viewer, None
    d.settle("opened.png")
    areas = views(d.log())
    if not check(bool(areas), "the drawing was not drawn"):
        return viewer, None
    print(f"drawing area {areas[-1]}", flush=True)
    return viewer, areas[-1]


def save_as_dxf(d, saved):
    """Save As, type "DXF(ASCII) 2018", beside the drawing; True once the file is there."""
    desktop_session.choose_dxf_2018_in_save_as(d)
    d.x(["key", "Return"])
    desktop_session.desktop_try.wait_for_file(saved, desktop_session.SAVE_SECONDS)
    d.wait_gone("QZQJ_CadSaveProgressWnd_Cls", desktop_session.SAVE_SECONDS)
    d.idle()
    return os.path.exists(saved)


def matches_kit(d, area, saved, name):
    """The settled screen (after the save's three-second hint) against the kit's picture of the file."""
    d.away(area)
    desktop_session.wait_hint_gone(d, expected=True)
    png = d.settle(name)
    kit_ink, recall, precision = match(png, saved, "Model", area, REFERENCE)
    print(f"saved drawing against the kit: recall {recall:.3f} precision {precision:.3f}", flush=True)
    check(kit_ink > 20 and recall > 0.95 and precision > 0.95, "the screen differs from the kit's rendering")
    return png


def try_in_viewer(out_name, steps, settings=None):
    """Runs steps(desktop, drawing area) on the viewer opened on a copy of the shared drawing, then ends
    the viewer and the desktop whatever happened."""
    d = Desktop(out_name)
    viewer = None
    try:
        viewer, area = open_viewer(d, settings=settings)
        if area:
            steps(d, area)
    finally:
        if viewer:
            viewer.kill()
            viewer.wait()
        d.close()


def run(body, name):
    """Runs body with the viewer's debug log on and exits with the collected failures; skipped without
    the shared drawings."""
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
        print("shared drawings missing: skipped")
        sys.exit(0)
    sys.exit(run_logged(body, name))
