"""What every desktop try shares, so that any number of them can run side by side on a loaded machine:

- the build folder CTest names (NP_BUILD_DIR; build/ beside the sources when a try is run by hand);
- a private X server: Xvfb picks a free display itself (-displayfd) and admits only clients holding
  its own cookie (an X authority file of this process), so no try ever draws on, or reads, another's;
- user folders of its own (home, settings, data, cache, runtime, registry, temp) under a temp folder;
- a private program folder: the build's programs hard-linked (their resources linked) beside a debug
  marker of their own, so turning the debug log on for one try never touches the build's folder;
- waits on conditions: a window mapped, the program and the server idle, the screen settled, a file
  written; each wait has a deadline and says what it waited for.

    import desktop_try
    desk = desktop_try.XServer(1600, 1000, dpi=96, prefix="np-draw-")
    program = desktop_try.private_program(build)   # .../bin/NorvoPlanora with debug.data beside it
"""
import atexit
import os
import secrets
import shutil
import subprocess
import tempfile
import time

_AUTHORITY = None
_PROGRAM_FOLDERS = {}


def build_dir(root):
    """The build folder the tests belong to: CTest passes it (the sanitizer tree or the plain one)."""
    return os.environ.get("NP_BUILD_DIR") or os.path.join(root, "build")


def wait_until(condition, timeout=60.0, interval=0.1):
    """condition's first true value within timeout seconds, else its last value."""
    deadline = time.monotonic() + timeout
    value = condition()
    while not value and time.monotonic() < deadline:
        time.sleep(interval)
        value = condition()
    return value


def wait_for_file(path, timeout=60.0, newer_than=None):
    """True once path exists (and, with newer_than, its modification time differs from that)."""
    def written():
        try:
            return os.stat(path).st_mtime_ns != newer_than
        except OSError:
            return False
    return bool(wait_until(written, timeout, 0.2))


def _authority():
    """This process's X authority file: every server it starts adds its cookie there, and the process's
    own X clients (screen grabs through libX11) read it like the programs it starts."""
    global _AUTHORITY
    if _AUTHORITY is None:
        fd, _AUTHORITY = tempfile.mkstemp(prefix="np-xauth-")
        os.close(fd)
        os.environ["XAUTHORITY"] = _AUTHORITY
        atexit.register(lambda: os.path.exists(_AUTHORITY) and os.remove(_AUTHORITY))
    return _AUTHORITY


def _add_cookie(authority, display, cookie):
    subprocess.run(["xauth", "-q", "-f", authority, "add", display, ".", cookie], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def private_program(build, debug=True):
    """A program folder of this process's own: every file of build/bin hard-linked (a copy where links
    cannot be made), every folder linked, and the debug marker beside the programs when debug is on.
    The programs find their skin and data beside themselves as in the build. Returns the viewer's path."""
    source = os.path.join(build, "bin")
    key = (os.path.realpath(source), debug)
    if key not in _PROGRAM_FOLDERS:
        top = tempfile.mkdtemp(prefix="np-program-")
        atexit.register(shutil.rmtree, top, True)
        folder = os.path.join(top, "bin")
        os.makedirs(folder)
        for name in os.listdir(source):
            if name == "debug.data":
                continue
            src, dst = os.path.join(source, name), os.path.join(folder, name)
            if os.path.isdir(src):
                os.symlink(src, dst)
                continue
            try:
                os.link(src, dst)
            except OSError:
                shutil.copy2(src, dst)
        if debug:
            open(os.path.join(folder, "debug.data"), "w").close()
        _PROGRAM_FOLDERS[key] = folder
    return os.path.join(_PROGRAM_FOLDERS[key], "NorvoPlanora")


def _cpu_and_running(pid):
    """(clock ticks used by all threads of pid, whether any of them is running) or None when gone."""
    ticks, running = 0, False
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return None
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        running |= fields[0] == "R"
        ticks += int(fields[11]) + int(fields[12])
    return ticks, running


def pixels(png):
    """The RGB pixels of a picture file (the file's own bytes also hold its time of writing)."""
    import numpy as np
    from PIL import Image
    with Image.open(png) as picture:
        return np.asarray(picture.convert("RGB"))


# A settled screen may still blink a text caret: this many pixels may change between two looks.
CARET_PIXELS = 64


def same_picture(a, b):
    return a is not None and b is not None and a.shape == b.shape and \
        int((a != b).any(axis=2).sum()) <= CARET_PIXELS


class XServer:
    """A private Xvfb with its own user folders; env is the environment for the programs started on it.
    close() ends the server and removes the folders."""

    def __init__(self, width=1600, height=1000, dpi=96, prefix="np-desktop-"):
        self.tmp = tempfile.mkdtemp(prefix=prefix)
        cookie = secrets.token_hex(16)
        # The server reads its cookies whatever display they are written for; clients look theirs up
        # by display number, known only once the server has picked one.
        server_auth = os.path.join(self.tmp, "server.auth")
        _add_cookie(server_auth, ":0", cookie)
        self.log_path = os.path.join(self.tmp, "xvfb.log")
        read_end, write_end = os.pipe()
        with open(self.log_path, "w") as log:
            # Keys never repeat: on a loaded machine a key typed by xdotool can stay down past the repeat
            # delay and type itself again.
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-auth", server_auth, "-screen", "0",
                 f"{width}x{height}x24", "-nolisten", "tcp", "-noreset", "-ardelay", "60000"],
                stdout=log, stderr=log, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.xvfb.wait()
            raise RuntimeError("Xvfb did not start: " + open(self.log_path, errors="replace").read()[-800:])
        self.display = ":" + number
        _add_cookie(_authority(), self.display, cookie)
        home = os.path.join(self.tmp, "home")
        self.env = dict(os.environ, DISPLAY=self.display, XAUTHORITY=_authority(), HOME=home,
                        XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                        XDG_DATA_HOME=os.path.join(self.tmp, "data"),
                        XDG_CACHE_HOME=os.path.join(self.tmp, "cache"),
                        XDG_RUNTIME_DIR=os.path.join(self.tmp, "run"),
                        TMPDIR=os.path.join(self.tmp, "tmp"),
                        NP_REGISTRY_DIR=os.path.join(self.tmp, "reg"),
                        NP_DEBUG_OUTPUT=os.path.join(self.tmp, "log"))
        for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(name, None)
        for folder in (home, self.env["TMPDIR"]):
            os.makedirs(folder)
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        if dpi != 96:
            subprocess.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True, env=self.env,
                           check=True)

    def x(self, args):
        """xdotool with args on this server."""
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, capture_output=True,
                              text=True)

    def move(self, p):
        """The pointer to p (screen pixels), once the programs have taken the move."""
        self.x(["mousemove", int(p[0]), int(p[1])])
        self.idle()

    def click(self, p, button=1):
        """A click at p, once the programs have acted on it."""
        self.move(p)
        self.x(["click", button])
        self.idle()

    def key(self, *keys):
        """Keys pressed one after another, once the programs have acted on them."""
        self.x(["key"] + list(keys))
        self.idle()

    def find_window(self, cls=None, name=None):
        query = ["--class", cls] if cls else ["--name", name]
        out = self.x(["search", "--onlyvisible"] + query).stdout.split()
        return out[0] if out else None

    def wait_for_window(self, cls=None, name=None, timeout=60.0):
        """The first visible window of that class (or name) once it is mapped; None at the deadline."""
        return wait_until(lambda: self.find_window(cls, name), timeout, 0.2)

    def wait_gone(self, cls, timeout=30.0):
        """True once no visible window of that class is left."""
        return bool(wait_until(lambda: self.find_window(cls) is None, timeout, 0.2))

    def _ours(self):
        """The server and the programs on it: the processes this process started (and theirs) that were
        given this server's display."""
        parents = {}
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat") as f:
                        parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
                except (OSError, IndexError, ValueError):
                    continue
        ours, mine = [self.xvfb.pid], {os.getpid()}
        grew = True
        while grew:
            grew = False
            for pid, parent in parents.items():
                if parent in mine and pid not in mine:
                    mine.add(pid)
                    grew = True
        ours += [pid for pid in mine if pid != os.getpid() and pid != self.xvfb.pid and self._shows_here(pid)]
        return ours

    def _shows_here(self, pid):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                return f"DISPLAY={self.display}".encode() in f.read().split(b"\0")
        except OSError:
            return False

    def idle(self, timeout=15.0, quiet=0.15):
        """Waits until the programs on this server and the server itself have used no processor time
        and had no thread running over two spans of `quiet` seconds in a row: the input sent before was
        taken and acted upon. True when that came before the deadline."""
        deadline = time.monotonic() + timeout
        calm, last = 0, None
        while time.monotonic() < deadline:
            sample = {}
            busy = False
            for pid in self._ours():
                state = _cpu_and_running(pid)
                if state:
                    sample[pid] = state[0]
                    busy |= state[1]
            calm = calm + 1 if not busy and sample == last else 0
            if calm >= 2:
                return True
            last = sample
            time.sleep(quiet)
        return False

    def screenshot(self, path):
        """A screenshot of the whole screen as PNG at path."""
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return path

    def settled_screenshot(self, path, timeout=30.0, take=None):
        """Screenshots (by take(), else of the screen into path) until two in a row show the same
        pixels but for a caret: the picture is drawn. The last one's path."""
        take = take or (lambda: self.screenshot(path))
        previous, deadline = None, time.monotonic() + timeout
        while True:
            self.idle(timeout=max(0.5, deadline - time.monotonic()))
            last = take()
            data = pixels(last)
            if same_picture(data, previous) or time.monotonic() >= deadline:
                return last
            previous = data

    def close(self):
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)
