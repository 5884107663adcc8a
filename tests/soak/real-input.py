#!/usr/bin/python3
"""The real program driven by seeded random real input through the X server.

  real-input.py PROGRAM EVENTS SEED

Runs inside a display with a window manager and a session bus carrying an
AT-SPI bus (tests/soak/real-input.sh sets them up). Each event is a click
anywhere in the window (radio items, their edges and the gaps between them
included), a resize of the frame (one, or a burst of four 20 ms apart), a
move of it, the manager's maximize or restore, Button6, a key (with or
without Shift, Ctrl, Alt; F1 to F4; Tab; Space) or a drill started, paused
or ended. After every event the window's promises are checked from outside:
the process lives and printed nothing; in the window layout the client area
is 961 x 520 on the X server and the controls stand at their designed
places; a click on a radio item checked that item; in the full-screen layout
the window covers the screen. A failure prints the seed and the events that
replay it.
"""
import ctypes
import ctypes.util
import os
import random
import shutil
import subprocess
import sys
import time
import traceback
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

warnings.filterwarnings("ignore", category=DeprecationWarning)

DESIGNED = (961, 520)
# The controls' places in the window layout (the start-up arrangement differs
# in three tops: Label1 157, Label4 155, Button1 468).
WINDOW_PLACES = {
    "第一个练习项": (23, 153), "第四个练习项": (741, 153), "选择打字类型": (8, 16),
    "选择测试时间": (262, 16), "开始、暂停或继续练习": (324, 471), "结束练习": (551, 468),
    "输入练习项的编码": (411, 463), "退出程序": (718, 468), "帮助菜单": (800, 468),
    "全屏或窗口显示": (635, 468),
}
START_TOPS = {"第一个练习项": 157, "第四个练习项": 155, "开始、暂停或继续练习": 468}
# How long the window may take to settle after an event: a manager that never
# reports is given up on after 3 s.
SETTLE = 4.5


class Failure(Exception):
    pass


def run(*args, check=True):
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if check and r.returncode != 0:
        raise Failure("%s failed: %s" % (" ".join(args), r.stderr.strip()))
    return r.stdout


def xdo(*args):
    return run("xdotool", *args)


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class X:
    """Input through the XTEST extension and geometry from the X server, as
    xdotool and xwininfo do, without a process per call."""

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.d = self.x11.XOpenDisplay(None)
        if not self.d:
            raise Failure("cannot open the X display")
        vp, ul, i = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
        self.x11.XDefaultRootWindow.restype = ul
        self.x11.XDefaultRootWindow.argtypes = [vp]
        self.x11.XGetWindowAttributes.argtypes = [vp, ul, ctypes.POINTER(XWindowAttributes)]
        self.x11.XTranslateCoordinates.argtypes = [vp, ul, ul, i, i, ctypes.POINTER(i), ctypes.POINTER(i),
                                                   ctypes.POINTER(ul)]
        self.x11.XStringToKeysym.restype = ul
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [vp, ul]
        self.x11.XResizeWindow.argtypes = [vp, ul, ctypes.c_uint, ctypes.c_uint]
        self.x11.XMoveWindow.argtypes = [vp, ul, i, i]
        self.x11.XSync.argtypes = [vp, i]
        self.x11.XGetInputFocus.argtypes = [vp, ctypes.POINTER(ul), ctypes.POINTER(i)]
        self.xtst.XTestFakeMotionEvent.argtypes = [vp, i, i, i, ul]
        self.xtst.XTestFakeButtonEvent.argtypes = [vp, ctypes.c_uint, i, ul]
        self.xtst.XTestFakeKeyEvent.argtypes = [vp, ctypes.c_uint, i, ul]
        # A window gone between two calls is an answer, not the end of the run.
        self.errors = 0

        def on_error(_display, _event):
            self.errors += 1
            return 0

        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(on_error)
        self.x11.XSetErrorHandler(self._handler)
        self.root = self.x11.XDefaultRootWindow(self.d)

    def geometry(self, wid):
        """The client area on the server: (x, y, width, height)."""
        a = XWindowAttributes()
        if not self.x11.XGetWindowAttributes(self.d, wid, ctypes.byref(a)):
            raise Failure("the main window is gone from the X server")
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x11.XTranslateCoordinates(self.d, wid, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                       ctypes.byref(child))
        return (x.value, y.value, a.width, a.height)

    def click(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.d, -1, x, y, 0)
        self.xtst.XTestFakeButtonEvent(self.d, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.d, 1, 0, 0)
        self.x11.XSync(self.d, 0)

    def drag(self, at, steps):
        """Button 1 pressed at `at`, moved by each step in turn, released."""
        x, y = at
        self.xtst.XTestFakeMotionEvent(self.d, -1, x, y, 0)
        self.xtst.XTestFakeButtonEvent(self.d, 1, 1, 0)
        self.x11.XSync(self.d, 0)
        for dx, dy in steps:
            time.sleep(0.02)
            x, y = x + dx, y + dy
            self.xtst.XTestFakeMotionEvent(self.d, -1, x, y, 0)
            self.x11.XSync(self.d, 0)
        self.xtst.XTestFakeButtonEvent(self.d, 1, 0, 0)
        self.x11.XSync(self.d, 0)

    def key(self, combo):
        """A key with its modifiers, as "ctrl+shift+a"."""
        codes = []
        for name in combo.split("+"):
            name = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L", "space": "space"}.get(name, name)
            code = self.x11.XKeysymToKeycode(self.d, self.x11.XStringToKeysym(name.encode()))
            if not code:
                raise Failure("no key code for %s" % name)
            codes.append(code)
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.d, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.d, code, 0, 0)
        self.x11.XSync(self.d, 0)

    def resize(self, wid, w, h):
        self.x11.XResizeWindow(self.d, wid, w, h)
        self.x11.XSync(self.d, 0)

    def move(self, wid, x, y):
        self.x11.XMoveWindow(self.d, wid, x, y)
        self.x11.XSync(self.d, 0)

    def focus(self):
        w, revert = ctypes.c_ulong(), ctypes.c_int()
        self.x11.XGetInputFocus(self.d, ctypes.byref(w), ctypes.byref(revert))
        return w.value


def screen_size():
    out = run("xdpyinfo")
    for line in out.splitlines():
        if "dimensions:" in line:
            w, h = line.split()[1].split("x")
            return int(w), int(h)
    raise Failure("no screen size from xdpyinfo")


class Program:
    def __init__(self, exe, log):
        # The program answers the accessibility bus from its event loop: on a
        # busy machine a switch of layout (the item labels drawn anew at
        # another size) may hold an answer past libatspi's default 0.8 s.
        # How fast it answers is for the benchmarks; here it must answer.
        Atspi.set_timeout(20000, 20000)
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   QT_QPA_PLATFORM="xcb", TAZURO_AUDIO_DRIVER="dummy", LC_ALL="C.UTF-8")
        self.log_path = log
        self.log = open(log, "w+b")
        self.proc = subprocess.Popen([exe], stdout=self.log, stderr=self.log, env=env,
                                     cwd=os.path.dirname(exe))
        self.read = 0
        deadline = time.monotonic() + 30
        self.wid = None
        while time.monotonic() < deadline and self.wid is None:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid),
                                "--name", "^Tazuro 2018$"], stdout=subprocess.PIPE, text=True)
            ids = r.stdout.split()
            if ids:
                self.wid = int(ids[0])
            else:
                time.sleep(0.2)
        if self.wid is None:
            raise Failure("the main window did not show in 30 s")
        self.app = None
        while time.monotonic() < deadline and self.app is None:
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                a = desktop.get_child_at_index(i)
                if a is not None and a.get_process_id() == self.proc.pid:
                    self.app = a
            if self.app is None:
                time.sleep(0.2)
        if self.app is None:
            raise Failure("the program is not on the accessibility bus")
        self.by_purpose = {}
        self.items = []  # (group purpose, index, accessible)
        self.window = None
        for i in range(self.app.get_child_count()):
            child = self.app.get_child_at_index(i)
            if child is not None and child.get_name() == "Tazuro 2018":
                self.window = child
        if self.window is None:
            raise Failure("the main window is not on the accessibility bus")
        self._index(self.app)
        missing = [p for p in WINDOW_PLACES if p not in self.by_purpose]
        if missing:
            raise Failure("not on the accessibility bus: %s" % ", ".join(missing))

    def _index(self, acc, group=None):
        purpose = acc.get_description()
        if purpose:
            self.by_purpose.setdefault(purpose, acc)
        if acc.get_role() == Atspi.Role.RADIO_BUTTON and group:
            self.items.append((group, sum(1 for g, _, _ in self.items if g == group), acc))
        for i in range(acc.get_child_count()):
            child = acc.get_child_at_index(i)
            if child is not None:
                self._index(child, purpose if purpose in ("选择打字类型", "选择测试时间") else group)

    def new_output(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            f.seek(self.read)
            data = f.read()
        self.read += len(data)
        return data.decode("utf-8", "replace")

    def alive(self):
        return self.proc.poll() is None

    def stop(self):
        """Ends the program as the session's end does (SIGTERM); its exit
        status (under the sanitizers, leaks make it non-zero)."""
        if self.alive():
            self.proc.terminate()
            try:
                self.proc.wait(60)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
                return "hang"
        return self.proc.returncode


def box(acc, window):
    """The place and size of a control in the window's client area (both as
    the program has them: its idea of the window's place may lag the
    server's while the manager moves it)."""
    e = acc.get_extents(Atspi.CoordType.SCREEN)
    w = window.get_extents(Atspi.CoordType.SCREEN)
    return (e.x - w.x, e.y - w.y, e.width, e.height)


def inside(point, b):
    return b[0] <= point[0] < b[0] + b[2] and b[1] <= point[1] < b[1] + b[3]


def checked(acc):
    return acc.get_state_set().contains(Atspi.StateType.CHECKED)


def showing(acc):
    e = acc.get_extents(Atspi.CoordType.SCREEN)
    return acc.get_state_set().contains(Atspi.StateType.SHOWING) and e.width > 0 and e.height > 0


def focused(acc):
    return acc.get_state_set().contains(Atspi.StateType.FOCUSED)


class Soak:
    def __init__(self, program, rng, screen, x):
        self.p = program
        self.x = x
        self.rng = rng
        self.screen = screen
        self.switched = False  # a layout switch has happened: window-layout tops
        self.expect_checked = None  # (group, index) of the radio item last clicked
        self.expect_box = None  # its place in the client area when the click was aimed
        self.last_click = None  # (x, y, the client's place and size on the server then)
        self.events = []

    def box(self, acc):
        return box(acc, self.p.window)

    # -- the window's promises -------------------------------------------
    def layout(self):
        name = self.p.by_purpose["全屏或窗口显示"].get_name()
        return "window" if name == "全屏" else "full" if name == "窗口" else name

    def broken(self):
        """What is wrong now, or None."""
        if not self.p.alive():
            return "the program ended (status %s)" % self.p.proc.returncode
        geometry = self.x.geometry(self.p.wid)
        layout = self.layout()
        if layout == "window":
            if geometry[2:] != DESIGNED:
                return "window layout, client %dx%d on the server" % geometry[2:]
            for purpose, (x, y) in WINDOW_PLACES.items():
                if not self.switched and purpose in START_TOPS:
                    y = START_TOPS[purpose]
                acc = self.p.by_purpose[purpose]
                if not showing(acc):  # the drill hides some controls while it runs
                    continue
                at = self.box(acc)[:2]
                if at != (x, y):
                    return "window layout, %s at %d,%d, not %d,%d" % (purpose, at[0], at[1], x, y)
        elif layout == "full":
            if geometry != (0, 0) + self.screen:
                return "full-screen layout, client %d,%d %dx%d, not the screen" % geometry
            for purpose in ("选择打字类型", "选择测试时间"):  # never moved by a layout
                acc = self.p.by_purpose[purpose]
                if showing(acc) and self.box(acc)[:2] != WINDOW_PLACES[purpose]:
                    return "full-screen layout, %s at %d,%d" % ((purpose,) + self.box(acc)[:2])
        else:
            return "Button6 reads %r" % layout
        if self.expect_checked:
            group, index = self.expect_checked
            for g, i, acc in self.p.items:
                if g == group and i == index and not checked(acc):
                    others = [a.get_name() for gg, _, a in self.p.items if gg == group and checked(a)]
                    x, y, g = self.last_click
                    return ("radio item %s of %s (at %s when chosen, %s now) was clicked at %d,%d, and is not the "
                            "checked one (checked: %s); the client stood at %s then, at %s now") % (
                        acc.get_name(), group, self.expect_box, self.box(acc), x, y,
                        ", ".join(others) or "none", g, geometry)
        return None

    def check(self, settle_min):
        """Waits for the window to keep its promises, at most SETTLE s. After
        an event of the manager's the frame must also stand still (the same
        place and size on two looks 50 ms apart): a manager may move it a
        while after its state changed, and a learner aims at a still window."""
        start = time.monotonic()
        time.sleep(settle_min)
        wrong = None
        last = None
        while True:
            out = self.p.new_output()
            if out.strip():
                raise Failure("the program printed: %s" % out.strip())
            wrong = self.broken()
            if wrong is None:
                if settle_min == 0:
                    return
                now = self.x.geometry(self.p.wid)
                if now == last:
                    return
                last = now
                wrong = "the frame still moves"
            if time.monotonic() - start > SETTLE:
                raise Failure(wrong)
            time.sleep(0.05)

    # -- input -----------------------------------------------------------
    def frame_extents(self):
        out = run("xprop", "-id", str(self.p.wid), "_NET_FRAME_EXTENTS")
        parts = out.partition("=")[2].split(",")
        return tuple(int(v) for v in parts) if len(parts) == 4 else (0, 0, 0, 0)

    def click_at(self, x, y):
        """A left click at a point of the client area, through the X server."""
        g = self.x.geometry(self.p.wid)
        self.last_click = (x, y, g)
        self.x.click(g[0] + x, g[1] + y)

    def visible(self, point):
        """Whether a point of the client area is on the screen: a frame moved
        partly off the screen hides what lies beyond its edge, and a click
        aimed there would land at the edge, on something else."""
        g = self.x.geometry(self.p.wid)
        x, y = g[0] + point[0], g[1] + point[1]
        return 0 <= x < self.screen[0] and 0 <= y < self.screen[1]

    def radio_under(self, point):
        for g, i, acc in self.p.items:
            b = self.box(acc)
            if showing(acc) and inside(point, b):
                self.expect_box = b
                return g, i
        return None

    def ready_for_keys(self):
        # A manager gives the window the keyboard when it is clicked; keys
        # typed elsewhere would go nowhere.
        if self.x.focus() != self.p.wid:
            xdo("windowactivate", "--sync", str(self.p.wid))

    def safe_to_press(self):
        """Space and Return press the focused button: not Exit or Help."""
        return not any(focused(self.p.by_purpose[p]) for p in ("退出程序", "帮助菜单"))

    def forbidden(self, point):
        # Exit ends the run, Help opens a menu that takes the pointer.
        return any(inside(point, self.box(self.p.by_purpose[p])) for p in ("退出程序", "帮助菜单"))

    def event(self):
        r = self.rng
        kind = r.choices(
            ["click", "radio", "resize", "burst", "drag", "move", "titlebar", "maximize", "restore",
             "button6", "key", "fkey", "tab", "space", "start", "pause", "end"],
            [20, 20, 5, 4, 5, 3, 3, 3, 3, 5, 14, 4, 4, 3, 4, 3, 3])[0]
        self.expect_checked = None
        settle = 0.0
        g = self.x.geometry(self.p.wid)
        if kind == "click":
            point = (r.randrange(g[2]), r.randrange(g[3]))
            if self.forbidden(point) or not self.visible(point):
                return self.event()
            self.expect_checked = self.radio_under(point)
            self.log("click %d,%d" % point)
            self.click_at(*point)
        elif kind == "radio":
            shown = [item for item in self.p.items if showing(item[2])]
            if not shown:
                return self.event()
            group, index, acc = r.choice(shown)
            b = self.box(acc)
            if b[2] <= 0 or b[3] <= 0:  # hidden since (a drill ended or started)
                return self.event()
            # Any row of the item, its first and last included, and any column.
            point = (b[0] + r.randrange(b[2]), b[1] + r.choice([0, b[3] - 1, r.randrange(b[3])]))
            if not self.visible(point):
                return self.event()
            self.expect_checked = self.radio_under(point)
            self.log("click %d,%d on %s" % (point[0], point[1], acc.get_name()))
            self.click_at(*point)
        elif kind in ("resize", "burst"):
            sizes = [(r.randrange(300, 1600), r.randrange(200, 1000)) for _ in range(1 if kind == "resize" else 4)]
            self.log("%s %s" % (kind, " ".join("%dx%d" % s for s in sizes)))
            for w, h in sizes:
                self.x.resize(self.p.wid, w, h)
                time.sleep(0.02)
            settle = 0.3
        elif kind in ("drag", "titlebar"):
            # The pointer on the frame: a corner or an edge dragged (in
            # steps 20 ms apart, as a hand moves), the title bar dragged or
            # double-clicked. Full screen has no frame: another event.
            if self.layout() != "window":
                return self.event()
            left, right, top, bottom = self.frame_extents()
            if kind == "drag":
                at = (g[0] + g[2] + right // 2, g[1] + g[3] + bottom // 2) if r.random() < 0.5 else \
                    (g[0] + g[2] + right // 2, g[1] + g[3] // 2)
                steps = [(r.randrange(-300, 400), r.randrange(-200, 300)) for _ in range(r.randrange(1, 6))]
                self.log("drag the frame at %d,%d by %s" % (at + (steps,)))
                self.x.drag(at, steps)
            elif r.random() < 0.5:
                at = (g[0] + g[2] // 2, g[1] - top // 2)
                self.log("double-click the title bar at %d,%d" % at)
                self.x.click(*at)
                self.x.click(*at)
                self.switched = True
            else:
                at = (g[0] + g[2] // 2, g[1] - top // 2)
                steps = [(r.randrange(-200, 200), r.randrange(-150, 150)) for _ in range(r.randrange(1, 4))]
                self.log("drag the title bar at %d,%d by %s" % (at + (steps,)))
                self.x.drag(at, steps)
            settle = 0.3
        elif kind == "move":
            x, y = r.randrange(0, 900), r.randrange(0, 500)
            self.log("move %d,%d" % (x, y))
            self.x.move(self.p.wid, x, y)
            settle = 0.2
        elif kind == "maximize":
            self.log("maximize")
            run("wmctrl", "-i", "-r", str(self.p.wid), "-b", "add,maximized_vert,maximized_horz")
            self.switched = True
            settle = 0.3
        elif kind == "restore":
            self.log("restore")
            run("wmctrl", "-i", "-r", str(self.p.wid), "-b", "remove,fullscreen,maximized_vert,maximized_horz")
            settle = 0.3
        elif kind == "button6":
            b = self.box(self.p.by_purpose["全屏或窗口显示"])
            if b[2] <= 0 or b[3] <= 0:
                return self.event()
            point = (b[0] + r.randrange(b[2]), b[1] + r.randrange(b[3]))
            if not self.visible(point):
                return self.event()
            self.log("click %d,%d on Button6" % point)
            self.click_at(*point)
            self.switched = True
            settle = 0.3
        elif kind in ("key", "fkey", "tab", "space"):
            if kind == "key":
                key = r.choice("abcdefghijklmnopqrstuvwxyz0123456789")
                mods = r.choice(["", "shift+", "ctrl+", "alt+", "ctrl+shift+"])
                key = mods + key
            elif kind == "fkey":
                key = r.choice(["F1", "F2", "F3", "F4"])
            elif kind == "tab":
                key = r.choice(["Tab", "shift+Tab"])
            else:
                if not self.safe_to_press():
                    key = "Tab"
                else:
                    key = "space"
            self.log("key %s" % key)
            self.ready_for_keys()
            self.x.key(key)
        else:  # start, pause, end: the practice buttons
            target = {"start": "开始、暂停或继续练习", "pause": "开始、暂停或继续练习", "end": "结束练习"}[kind]
            clicks = []
            if kind == "start":
                # A drill type and a length first, as a learner chooses them.
                for group in ("选择打字类型", "选择测试时间"):
                    choices = [(i, acc) for g, i, acc in self.p.items if g == group]
                    i, acc = r.choice(choices)
                    b = self.box(acc)
                    if b[2] <= 0 or b[3] <= 0:
                        continue
                    clicks.append(((b[0] + b[2] // 3, b[1] + b[3] // 2), acc.get_name()))
            b = self.box(self.p.by_purpose[target])
            point = (b[0] + b[2] // 2, b[1] + b[3] // 2)
            if not all(self.visible(p) for p, _ in clicks + [(point, None)]):
                return self.event()
            for p, name in clicks:
                self.log("click %d,%d on %s" % (p[0], p[1], name))
                self.click_at(*p)
            self.log("%s: click %d,%d on %s" % (kind, point[0], point[1], self.p.by_purpose[target].get_name()))
            self.click_at(*point)
        t0 = time.monotonic()
        self.answer_boxes()
        t1 = time.monotonic()
        self.check(settle)
        t2 = time.monotonic()
        if os.environ.get("SOAK_PROFILE"):
            print("%-8s boxes %.2f check %.2f" % (kind, t1 - t0, t2 - t1), flush=True)

    def answer_boxes(self):
        """Message boxes (a drill started without a choice) are read and
        closed. A box takes the keyboard: only then are the program's
        windows looked through."""
        for _ in range(20):
            if self.x.focus() == self.p.wid and not self.open_box():
                return
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.p.proc.pid), "--name",
                                "^(提示|Tazuro|失败)$"], stdout=subprocess.PIPE, text=True)
            boxes = [w for w in r.stdout.split() if int(w) != self.p.wid]
            if not boxes:
                if self.open_box():
                    raise Failure("a box is open on the accessibility bus, but no box window on the X server")
                return
            self.log("box %s answered" % run("xdotool", "getwindowname", boxes[0], check=False).strip())
            xdo("windowactivate", "--sync", boxes[0])
            xdo("key", "Return")
            time.sleep(0.2)

    def open_box(self):
        """Whether a box of the program is open, though the manager left the
        keyboard with the main window (a modal box blocks its clicks)."""
        app = self.p.app
        if app.get_child_count() <= 1:
            return False
        for i in range(app.get_child_count()):
            child = app.get_child_at_index(i)
            if child is not None and child.get_role() in (Atspi.Role.DIALOG, Atspi.Role.ALERT) and showing(child):
                return True
        return False

    def log(self, text):
        self.events.append(text)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    exe, events, seed = os.path.abspath(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    manager = os.environ.get("TAZURO_TEST_WM", "?")
    program = Program(exe, os.environ.get("SOAK_LOG", "/tmp/tazuro-real-input-%d.log" % os.getpid()))
    soak = Soak(program, random.Random(seed), screen_size(), X())
    started = time.monotonic()
    n = 0
    try:
        soak.check(0.5)
        for n in range(1, events + 1):
            soak.event()
            if n % 1000 == 0:
                print("%s: %d events, %.0f s" % (manager, n, time.monotonic() - started), flush=True)
    except Exception as failure:  # noqa: BLE001 (a fault of the driver is reported the same way)
        print("FAILED under %s after event %d: %s" % (manager, n, failure))
        if not isinstance(failure, Failure):
            traceback.print_exc(file=sys.stdout)
        print("replay: tests/soak/real-input.sh %s PROGRAM %d %d" % (manager, n, seed))
        print("events:")
        for i, e in enumerate(soak.events[-40:], max(1, len(soak.events) - 39)):
            print("  %d %s" % (i, e))
        if program.alive() and shutil.which("gdb"):
            # Where the program stands (a program that stopped answering).
            print(run("gdb", "-p", str(program.proc.pid), "-batch", "-ex", "bt 30", check=False))
        program.stop()
        sys.exit(1)
    status = program.stop()
    out = program.new_output()
    if status != 0 or out.strip():
        print("FAILED under %s at the end of %d events from seed %d: exit status %s after SIGTERM%s"
              % (manager, events, seed, status, ", printed: " + out.strip() if out.strip() else ""))
        sys.exit(1)
    print("%s: %d events from seed %d passed in %.0f s" % (manager, events, seed, time.monotonic() - started))


if __name__ == "__main__":
    main()
