"""What the desktop tries of the converter's panels share: the test window's process with what it prints,
and the comparison of two renderings of one drawing by their ink."""
import queue
import subprocess
import threading

import desktop_try


class PanelDemo:
    """A panel demo window's process and the lines it prints: "at <control> <x> <y>", "list <i> <x> <y>",
    "row <i> <state> <output>", "files <n>", "finished <n>" and "box <text>"."""

    def __init__(self, program, args, env):
        self.proc = subprocess.Popen([program] + args, env=env, stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.at, self.list, self.rows = {}, {}, {}
        self.finished = self.files = self.box = None
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))

    def pump(self):
        while True:
            try:
                line = self.lines.get_nowait()
            except queue.Empty:
                return
            words = line.split(" ")
            if words[0] == "at":
                self.at[words[1]] = (int(words[2]), int(words[3]))
            elif words[0] == "list":
                self.list[int(words[1])] = (int(words[2]), int(words[3]))
            elif words[0] == "row":
                self.rows[int(words[1])] = (int(words[2]), " ".join(words[3:]))
            elif words[0] == "files":
                self.files = int(words[1])
            elif words[0] == "finished":
                self.finished = int(words[1])
            elif words[0] == "box":
                self.box = " ".join(words[1:])

    def wait(self, condition, timeout=60.0):
        def ready():
            self.pump()
            return condition()
        return desktop_try.wait_until(ready, timeout, 0.1)

    def close(self):
        self.proc.kill()
        self.proc.wait()


def ink(path, size=160, colours=False):
    """The dark pixels of a picture (with colours, every pixel well away from white, light yellow and
    cyan lines too), cropped to their box and scaled into size x size; None when there are none."""
    from PIL import Image, ImageChops
    if colours:
        r, g, b = Image.open(path).convert("RGB").split()
        grey = ImageChops.darker(ImageChops.darker(r, g), b)
    else:
        grey = Image.open(path).convert("L")
    mask = grey.point(lambda v: 255 if v < 200 else 0)
    box = mask.getbbox()
    if not box:
        return None
    return mask.crop(box).resize((size, size), Image.BILINEAR).point(lambda v: 255 if v > 40 else 0)


def ink_match(a, b):
    """The smaller of the two shares of ink pixels that have ink of the other picture nearby."""
    from PIL import ImageFilter
    if a is None or b is None:
        return 0.0
    near_a, near_b = a.filter(ImageFilter.MaxFilter(7)), b.filter(ImageFilter.MaxFilter(7))
    pa, pb, na, nb = a.getdata(), b.getdata(), near_a.getdata(), near_b.getdata()
    ink_a = [i for i, v in enumerate(pa) if v]
    ink_b = [i for i, v in enumerate(pb) if v]
    if not ink_a or not ink_b:
        return 0.0
    return min(sum(1 for i in ink_a if nb[i]) / len(ink_a), sum(1 for i in ink_b if na[i]) / len(ink_b))
