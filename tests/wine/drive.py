#!/usr/bin/env python3
"""The drive of quorvile.exe under wine: independent cases, each starting the
program on the X server run.sh started for it, driving it with xdotool and
reading it back with win32_probe.exe (one JSON object a window) and
screenshots compared pixel for pixel with quorvile-render's pictures.

    drive.py --list
    drive.py WINDOWS_BUILD LINUX_BUILD WORK CASE [--cwd DIR] [PROGRAM...]

run.sh gives the wine prefix (WINEPREFIX and the rest of wine's environment)
and DISPLAY; WORK is the case's own folder. The program starts in DIR
(default WORK/cwd). PROGRAM, when given, is the command line that starts
quorvile.exe (the install section's Start-menu entry); by default the build's
copy. Every geometry comes from what the probe reports of the window and of
the system at its DPI, never from numbers written here. Each failed check
prints "FAIL: " and its name; the last line is "drive: P passed, F failed";
the exit status is 1 when any check failed.
"""

import json
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

WS_CAPTION_SYSMENU_POPUP = 0x80C80000
WS_VISIBLE_CLIPSIBLINGS = 0x14000000
WS_EX_WINDOWEDGE = 0x100
WS_EX_TOPMOST = 0x8
WS_CHILD_VISIBLE = 0x50000000
WS_CLIPSIBLINGS = 0x04000000
WM_COMMAND = 0x111
WM_CLOSE = 0x10
IDCANCEL = 2
SAVE_TITLE = "Please choose file to save"
DIALOG = "#32770"
BMP_BYTES = 921654


class Probe:
    """What win32_probe.exe reports of the windows on show; work holds its output."""

    def __init__(self, win, work):
        self.win, self.work = Path(win), Path(work)
        self.probe_exe = self.win / "tests/wine/win32_probe.exe"
        self.windows = []

    def wine(self, *args, cwd=None):
        """Runs a Windows program to its end; its output as text ("" on failure)."""
        # Output through a file: wine's background processes would hold a pipe open.
        out = self.work / "wine.out"
        with open(out, "wb") as sink:
            subprocess.run(["wine", *args], cwd=cwd, stdout=sink, stderr=subprocess.DEVNULL,
                           check=False)
        return out.read_bytes().decode("utf-8", "replace").replace("\r", "")

    # ---- what the probe sees ------------------------------------------------

    def probe(self):
        """Reads every visible window; True when the probe answered."""
        lines = self.wine(str(self.probe_exe)).splitlines()
        self.windows = [json.loads(line) for line in lines if line.startswith("{")]
        return bool(self.windows)

    def probe_dpi(self):
        return json.loads(self.wine(str(self.probe_exe), "dpi"))

    def top(self, title, cls):
        for w in self.windows:
            if w["kind"] == "top" and w["title"] == title and w["class"] == cls:
                return w
        return None

    def tops(self):
        return [w for w in self.windows if w["kind"] == "top"]

    def children(self, top):
        return [w for w in self.windows if w["kind"] == "child" and w["top"] == top["hwnd"]]

    def child(self, top, control_id, cls):
        for c in self.children(top):
            if c["id"] == control_id and c["class"] == cls:
                return c
        return None

    def main(self):
        return self.top("quorvile", "QuorvileWindow")

    def foreground(self):
        return next(w["foreground"] for w in self.windows if w["kind"] == "system")

    def is_active(self, title, cls):
        if not self.probe():
            return False
        w = self.top(title, cls)
        return w is not None and w["active"] == w["hwnd"]

    def main_is_back(self):
        """Only the main window is left, enabled and active again."""
        if not self.probe():
            return False
        main = self.main()
        return (main is not None and len(self.tops()) == 1 and main["enabled"]
                and main["active"] == main["hwnd"])

    def main_is_gone(self):
        return self.probe() and self.main() is None


class Drive(Probe):
    """One case's state: the builds, the work folder, the program, the checks."""

    def __init__(self, win, linux, work, cwd, program):
        super().__init__(win, work)
        self.linux = Path(linux)
        self.program = program or [str(self.win / "quorvile.exe")]
        self.passed = self.failed = 0
        self.process = None
        self.ref = self.work / "reference"
        self.cwd = Path(cwd) if cwd else self.work / "cwd"
        self.out = self.work / "out"
        self.routes = self.menu_routes()
        self.system = self.probe_dpi()

    # ---- checks and waits ---------------------------------------------------

    def check(self, name, ok):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL: {name}", flush=True)
        return ok

    @staticmethod
    def poll(condition, seconds=30):
        """True as soon as condition() is; False after the time limit."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                if condition():
                    return True
            except (OSError, ValueError, KeyError, IndexError, subprocess.SubprocessError):
                pass
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.05)

    # ---- the programs -------------------------------------------------------

    def launch(self, directory, command=None):
        """Starts quorvile.exe (or command) in directory."""
        log = open(self.work / "programs.log", "ab")
        self.process = subprocess.Popen(["wine", *(command or self.program)], cwd=directory,
                                        stdout=log, stderr=log)

    def start_program(self, directory, picture="1.bmp"):
        """Starts the program in directory and waits until it shows the picture."""
        self.launch(directory)
        return self.poll(lambda: self.main_shows(self.ref / picture))

    def exit_code(self):
        try:
            return self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            return "still running"

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def render(self, *args):
        subprocess.run([str(self.linux / "quorvile-render"), *args], check=True)

    # ---- the screen -----------------------------------------------------------

    def screenshot(self):
        shot = self.work / "screen.png"
        subprocess.run(["import", "-window", "root", str(shot)], check=True,
                       stderr=subprocess.DEVNULL)
        return shot

    def canvas_is(self, picture):
        """The canvas rows on screen (all but those under the menu bar) against
        the top rows of a BMP file."""
        main = self.main()
        x, y = main["origin"]
        rows = main["client"][1]
        shot = self.screenshot()
        result = subprocess.run(
            ["compare", "-metric", "AE", f"{shot}[640x{rows}+{x}+{y}]", f"{picture}[640x{rows}+0+0]",
             "null:"], capture_output=True, text=True, check=False)
        return result.stderr.strip() == "0"

    def main_shows(self, picture):
        return self.probe() and self.main() is not None and self.canvas_is(picture)

    def colour_at(self, shot, x, y):
        result = subprocess.run(["convert", f"{shot}[1x1+{x}+{y}]", "-format", "#%[hex:p{0,0}]",
                                 "info:-"], capture_output=True, text=True, check=True)
        return result.stdout[:7]

    def histogram(self, shot, x, y, w, h):
        """The colours of a rectangle of the screen: {#RRGGBB: pixels}."""
        result = subprocess.run(["convert", f"{shot}[{w}x{h}+{x}+{y}]", "-format", "%c",
                                 "histogram:info:-"], capture_output=True, text=True, check=True)
        colours = {}
        for line in result.stdout.splitlines():
            count, _, rest = line.strip().partition(":")
            hex_colour = next((word for word in rest.split() if word.startswith("#")), None)
            if hex_colour:
                colours[hex_colour[:7]] = colours.get(hex_colour[:7], 0) + int(count)
        return colours

    def screen_size(self):
        out = subprocess.run(["xdpyinfo"], capture_output=True, text=True, check=True).stdout
        dims = next(line.split()[1] for line in out.splitlines() if "dimensions:" in line)
        w, h = dims.split("x")
        return int(w), int(h)

    # ---- keys, the mouse and the menu -----------------------------------------

    @staticmethod
    def keys(*names):
        subprocess.run(["xdotool", "key", "--delay", "40", *names], check=False)

    @staticmethod
    def type_text(text):
        subprocess.run(["xdotool", "type", "--delay", "40", text], check=False)

    def retype(self, text):
        """Replaces the text of the focused field."""
        self.keys("ctrl+a")
        self.type_text(text)

    @staticmethod
    def click(x, y):
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=False)

    def menu_routes(self):
        """label -> (id, keys down from the top, keys up through the wrap-around),
        as the Linux build's menu_routes prints them from the menu it builds."""
        out = subprocess.run([str(self.linux / "tests/menu_routes")], capture_output=True,
                             text=True, check=True).stdout
        routes = {}
        for line in out.splitlines():
            _, label, item_id, down, up = line.split("\t")
            routes[label] = (item_id, down.split(), up.split())
        return routes

    def menu(self, label, up=False):
        _, down, wrapped = self.routes[label]
        self.keys(*(wrapped if up else down))

    def menu_id(self, label):
        return int(self.routes[label][0])

    @staticmethod
    def zpath(path):
        """The name wine shows for a Unix path: the root is drive Z:."""
        return "Z:" + str(path).replace("/", "\\")

    def post(self, hwnd, message, wparam):
        self.wine(str(self.probe_exe), "post", str(hwnd), str(message), str(wparam))

    # ---- the pictures and the folders ---------------------------------------

    def setup(self):
        self.ref.mkdir(parents=True, exist_ok=True)
        self.render("1", str(self.ref / "1.bmp"))
        self.render("7", str(self.ref / "7.bmp"))
        self.render("3", str(self.ref / "3.bmp"))
        self.render("--background", "1E3C5A", "7", str(self.ref / "7-bg.bmp"))
        self.render("--background", "1E3C5A", "--drawing", "FFD700", "7",
                    str(self.ref / "7-bg-dr.bmp"))
        self.cwd.mkdir(parents=True, exist_ok=True)
        (self.out / "d.bmp").mkdir(parents=True, exist_ok=True)  # a save under this name fails
        (self.cwd / "seed.bmp").touch()
        (self.cwd / "seed.txt").touch()

    @staticmethod
    def saved(path, picture):
        return path.is_file() and path.stat().st_size == BMP_BYTES and \
            path.read_bytes() == picture.read_bytes()

    def quit_up(self, what="quit"):
        """"quit" by the keys up: F10, Down, then Up wraps round to it."""
        self.menu("quit", up=True)
        self.check(f"{what} ends the program with exit code 0", self.exit_code() == 0)
        self.check("... and its window is gone", self.poll(self.main_is_gone))


# ---- the cases ------------------------------------------------------------------


def case_startup(d):
    """The window, its place, its styles and its canvas; the focus stays put."""
    d.check("start-up shows path 1 white on black", d.start_program(d.cwd))
    d.probe()
    main = d.main()
    if not d.check("the window is there", main is not None):
        return
    outer = d.system["outer"]
    screen_w, screen_h = d.screen_size()
    centred = [max(0, (screen_w - outer[0]) // 2), max(0, (screen_h - outer[1]) // 2)]
    d.check(f"outer rectangle {outer} centred at {centred} on {screen_w}x{screen_h}",
            main["rect"] == centred + outer)
    d.check("style WS_POPUP|WS_CAPTION|WS_SYSMENU",
            main["style"] & ~WS_VISIBLE_CLIPSIBLINGS == WS_CAPTION_SYSMENU_POPUP)
    d.check("no extended style", main["exstyle"] & ~WS_EX_WINDOWEDGE == 0)
    d.check(f"the menu bar takes {d.system['menu']} rows from the client area",
            main["client"] == [640, 480 - d.system["menu"]])
    d.check("a menu bar is attached", main["menu"])
    d.check("the window is active and has the focus",
            main["active"] == main["hwnd"] and main["focus"] == main["hwnd"])
    canvas = d.children(main)
    d.check("one child window: the canvas", len(canvas) == 1)
    if canvas:
        d.check("canvas at (0,0), 640x480", canvas[0]["rect"] == [0, 0, 640, 480])
        d.check("canvas style WS_CHILD|WS_VISIBLE, no border",
                canvas[0]["style"] & ~WS_CLIPSIBLINGS == WS_CHILD_VISIBLE
                and canvas[0]["exstyle"] == 0)
        d.check('canvas named "quorvile picture" for accessibility tools (its window text)',
                canvas[0]["text"] == "quorvile picture")

    # The caption shows the program's icon: a black wavy line on the caption's
    # colour. The default icon has other colours.
    x, y = main["rect"][0] + d.system["border"][0], main["rect"][1] + d.system["border"][1]
    icon = 16 * d.system["dpi"] // 96

    def icon_in_caption():
        shot = d.screenshot()
        colours = d.histogram(shot, x, y, icon, icon)
        caption = d.colour_at(shot, x + icon + icon // 4 + 3, y)
        return set(colours) <= {caption, "#000000"} and colours.get("#000000", 0) >= 30

    d.check("the caption shows the wavy-line icon", d.poll(icon_in_caption, 5))

    d.keys("Tab", "shift+Tab")
    ox, oy = main["origin"]
    d.click(ox + 320, oy + 200)
    d.check("Tab, Shift+Tab and a click on the canvas leave the focus on the window",
            d.poll(lambda: d.probe() and d.main()["focus"] == main["hwnd"]))
    d.check("... and change nothing on the canvas", d.canvas_is(d.ref / "1.bmp"))
    d.quit_up()


def case_paths(d):
    """Paths then 7, then 3: F10 opens the bar, Down the "file" menu."""
    d.check("start-up shows path 1", d.start_program(d.cwd))
    d.menu("7")
    d.check("Paths then 7 shows path 7", d.poll(lambda: d.main_shows(d.ref / "7.bmp")))
    d.menu("3")
    d.check("Paths then 3 shows path 3", d.poll(lambda: d.main_shows(d.ref / "3.bmp")))
    d.quit_up()


def open_colour_dialog(d, entry, what):
    """A colour entry, and the check that the dialog opens and is active."""
    d.menu(entry)
    return d.check(what, d.poll(lambda: d.is_active("Color", DIALOG)))


def rgb(d, dialog):
    return [d.child(dialog, control, "Edit")["text"] for control in (706, 707, 708)]


def set_colour(d, red, green, blue):
    for key, value in (("alt+r", red), ("alt+g", green), ("alt+b", blue)):
        d.keys(key)
        d.retype(str(value))


def has_colour(d, *colour):
    return d.probe() and rgb(d, d.top("Color", DIALOG)) == [str(c) for c in colour]


def case_colour_cancel(d):
    """The colour dialog: owned, modal, black, folded; cancel changes nothing."""
    d.check("start-up shows path 1", d.start_program(d.cwd))
    d.probe()
    hwnd = d.main()["hwnd"]
    open_colour_dialog(d, "Backgroundd color..", "Backgroundd color.. opens the colour dialog")
    colour = d.top("Color", DIALOG)
    if not d.check("(the dialog is there)", colour is not None):
        return
    d.check("the dialog is owned by the window", colour["owner"] == hwnd)
    d.check("the window takes no input meanwhile", not d.main()["enabled"])
    d.check("black is preselected", rgb(d, colour) == ["0", "0", "0"])
    d.check("the custom half starts folded", not d.child(colour, 706, "Edit")["visible"])
    d.keys("Escape")
    d.check("Cancel closes it and gives the window back", d.poll(d.main_is_back))
    d.check("... and the picture is as it was", d.canvas_is(d.ref / "1.bmp"))
    d.quit_up()


def case_colours(d):
    """A typed colour, two custom colours kept for the next opening, the
    first black again; both colours redraw the current path."""
    d.check("start-up shows path 1", d.start_program(d.cwd))
    d.menu("7")
    d.poll(lambda: d.main_shows(d.ref / "7.bmp"))
    open_colour_dialog(d, "Backgroundd color..", "the colour dialog opens")
    folded_width = d.top("Color", DIALOG)["rect"][2]
    d.keys("alt+d")
    unfolded = lambda: d.probe() and d.top("Color", DIALOG)["rect"][2] > folded_width
    d.check("alt+d unfolds the custom half", d.poll(unfolded))
    set_colour(d, 200, 100, 50)
    d.poll(lambda: has_colour(d, 200, 100, 50))
    d.keys("alt+a")  # into custom colour 1 (the first)
    set_colour(d, 90, 60, 30)
    d.poll(lambda: has_colour(d, 90, 60, 30))
    d.keys("alt+a")  # into custom colour 2
    set_colour(d, 30, 60, 90)
    d.check("the typed colour is in the fields", d.poll(lambda: has_colour(d, 30, 60, 90)))
    d.keys("Return")
    d.check("OK closes it", d.poll(d.main_is_back))
    d.check("the background is the typed colour",
            d.poll(lambda: d.main_shows(d.ref / "7-bg.bmp")))

    # Custom colour N (0-based, 2 rows of 8, column by column) as shown.
    def custom_colour(shot, n):
        dialog = d.top("Color", DIALOG)
        x, y, w, h = d.child(dialog, 721, "Static")["rect"]
        ox, oy = dialog["origin"]
        return d.colour_at(shot, ox + x + (2 * (n // 2) + 1) * w // 16,
                           oy + y + (2 * (n % 2) + 1) * h // 4)

    def custom_colours_shown():
        d.probe()
        shot = d.screenshot()
        return [custom_colour(shot, 0), custom_colour(shot, 1)] == ["#000000", "#5A3C1E"]

    open_colour_dialog(d, "Drawing color..", "Drawing color.. opens the colour dialog")
    d.check("custom colour 1 is black again, custom colour 2 kept", d.poll(custom_colours_shown))
    d.keys("alt+d")
    d.check("alt+d unfolds it", d.poll(unfolded))
    set_colour(d, 255, 215, 0)
    d.check("the drawing colour is in the fields", d.poll(lambda: has_colour(d, 255, 215, 0)))
    d.keys("Return")
    d.check("OK closes it", d.poll(d.main_is_back))
    d.check("the drawing colour is the typed one",
            d.poll(lambda: d.main_shows(d.ref / "7-bg-dr.bmp")))
    d.quit_up()


def save_dialog(d):
    return d.top(SAVE_TITLE, DIALOG)


def open_save_dialog(d, what):
    """Save image.., and the check that the dialog opens and is active."""
    d.menu("Save image..")
    return d.check(what, d.poll(lambda: d.is_active(SAVE_TITLE, DIALOG)))


def case_save(d):
    """The save dialog's settings, a typed name, the suggestion, an overwrite."""
    d.check("start-up shows path 1", d.start_program(d.cwd))
    d.probe()
    hwnd = d.main()["hwnd"]
    d.menu("7")
    d.poll(lambda: d.main_shows(d.ref / "7.bmp"))
    open_save_dialog(d, "Save image.. opens the save dialog")
    save = save_dialog(d)
    if not d.check("(the dialog is there)", save is not None):
        return
    d.check("the dialog is owned by the window", save["owner"] == hwnd)
    d.check("the window takes no input meanwhile", not d.main()["enabled"])
    d.check("it starts in the working directory",
            d.child(save, 1137, "ComboBox")["text"] == d.cwd.name)
    name_field = lambda: d.child(save_dialog(d), 1148, "Edit")["text"]
    d.check("the file name 7.bmp is preset", name_field() == "7.bmp")
    types = d.child(save, 1136, "ComboBox")
    d.check("one file type, Bitmap (*.bmp), selected",
            types["items"] == ["Bitmap (*.bmp)"] and types["selected"] == 0)
    listing = next(c for c in d.children(save) if c["class"] == "SysListView32")
    d.check("the list shows *.bmp files only", listing["count"] == 1)
    d.retype(d.zpath(d.out) + "\\Typed")
    d.keys("Return")
    d.check("a typed name is saved with .bmp appended, with the picture's bytes",
            d.poll(lambda: d.saved(d.out / "Typed.bmp", d.ref / "7.bmp")))
    d.check("... and the window back", d.poll(d.main_is_back))

    open_save_dialog(d, "the save dialog opens again")
    d.check("it starts in the directory chosen last",
            d.child(save_dialog(d), 1137, "ComboBox")["text"] == "out")
    d.check("... with 7.bmp preset", name_field() == "7.bmp")
    d.keys("Return")
    d.check("Enter saves the suggestion", d.poll(lambda: d.saved(d.out / "7.bmp", d.ref / "7.bmp")))
    d.check("... and the window back", d.poll(d.main_is_back))

    d.menu("3")
    d.check("Paths then 3 shows path 3", d.poll(lambda: d.main_shows(d.ref / "3.bmp")))
    open_save_dialog(d, "the save dialog opens")
    d.retype("Typed.bmp")
    d.keys("Return")
    d.check("an existing file is replaced without a question", d.poll(d.main_is_back))
    d.check("... by the new picture", d.saved(d.out / "Typed.bmp", d.ref / "3.bmp"))
    d.quit_up()


def case_save_refused(d):
    """A directory that does not exist, refused by the dialog itself; a name
    that is a directory, refused by the save with the error box."""
    d.check("start-up shows path 1", d.start_program(d.cwd))
    d.probe()
    hwnd = d.main()["hwnd"]
    open_save_dialog(d, "the save dialog opens")
    save = save_dialog(d)["hwnd"]
    d.retype(d.zpath(d.out) + "\\missing\\x")
    d.keys("Return")
    complains = lambda: d.probe() and any(
        w["class"] == DIALOG and w["owner"] == save for w in d.tops())
    d.check("a missing directory is refused by the dialog", d.poll(complains))
    d.keys("Return")
    d.check("(the dialog waits for another name)", d.poll(lambda: d.is_active(SAVE_TITLE, DIALOG)))
    d.keys("Escape")
    d.check("Cancel gives the window back", d.poll(d.main_is_back))

    open_save_dialog(d, "the save dialog opens")
    d.retype(d.zpath(d.out) + "\\d")
    d.keys("Return")
    d.check("a name that is a directory gives a message box",
            d.poll(lambda: d.is_active("quorvile", DIALOG)))
    box = d.top("quorvile", DIALOG)
    if not d.check("(the box is there)", box is not None):
        return
    controls = d.children(box)
    d.check("... saying Error writing file!",
            sum(c["text"] == "Error writing file!" for c in controls) == 1)
    buttons = [c for c in controls if c["class"] == "Button" and c["visible"]]
    d.check("... with one button, OK", [b["text"] for b in buttons] == ["OK"])
    d.check("... and no icon", not any(c.get("image") for c in controls))
    d.check("... owned by the window", box["owner"] == hwnd)
    d.check("... application-modal: the window takes no input, the box is not topmost",
            not d.main()["enabled"] and not box["exstyle"] & WS_EX_TOPMOST)
    d.keys("Return")
    d.check("OK closes it", d.poll(d.main_is_back))
    d.check("no temporary file is left, the directory is untouched",
            sorted(os.listdir(d.out)) == ["d.bmp"] and (d.out / "d.bmp").is_dir())
    d.quit_up()


def case_other_program(d):
    """Another program in front: the dialog has no owner; the window disabled,
    no longer topmost, and restored afterwards."""
    d.check("start-up shows path 1", d.start_program(d.cwd))
    d.probe()
    main = d.main()
    hwnd = main["hwnd"]
    d.wine(str(d.probe_exe), "topmost", str(hwnd), "1")
    d.check("(the window made topmost from outside)",
            d.poll(lambda: d.probe() and d.main()["exstyle"] & WS_EX_TOPMOST))
    notepad = subprocess.Popen(["wine", "notepad"], cwd=d.cwd, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    in_front = lambda: d.probe() and d.top("Untitled - Notepad", "Notepad") is not None and \
        d.foreground() == d.top("Untitled - Notepad", "Notepad")["hwnd"]
    d.check("(notepad in front)", d.poll(in_front))
    notepad_hwnd = d.top("Untitled - Notepad", "Notepad")["hwnd"]
    d.post(hwnd, WM_COMMAND, d.menu_id("Backgroundd color.."))
    d.check("the colour dialog opens behind another program",
            d.poll(lambda: d.probe() and d.top("Color", DIALOG) is not None))
    colour = d.top("Color", DIALOG)
    d.check("... with no owner", colour["owner"] == 0)
    main = d.main()
    d.check("... the window disabled and no longer topmost",
            not main["enabled"] and not main["exstyle"] & WS_EX_TOPMOST)
    d.check("... the other program left alone", d.top("Untitled - Notepad", "Notepad")["enabled"])
    d.post(colour["hwnd"], WM_COMMAND, IDCANCEL)

    def restored():
        if not d.probe() or d.top("Color", DIALOG) is not None:
            return False
        main = d.main()
        return main["enabled"] and main["exstyle"] & WS_EX_TOPMOST

    d.check("closing it enables the window and makes it topmost again", d.poll(restored))
    d.post(notepad_hwnd, WM_CLOSE, 0)
    d.check("(notepad ends)", notepad.wait(timeout=30) is not None)
    d.wine(str(d.probe_exe), "topmost", str(hwnd), "0")
    ox, oy = main["origin"]
    d.click(ox + 320, oy + 200)
    d.check("(a click gives the window back the focus)", d.poll(d.main_is_back))
    d.check("the picture is as it was", d.poll(lambda: d.main_shows(d.ref / "1.bmp")))
    d.quit_up()


def close_box(d):
    """The close box: the last caption button, at the top right of wine's own
    frame, found from the window's rectangle and the caption's height."""
    d.probe()
    x, y, w, _ = d.main()["rect"]
    border_x, border_y = d.system["border"]
    caption = d.system["caption"]
    d.click(x + w - border_x - caption // 2, y + border_y + caption // 2)


def case_close(d):
    """Alt+F4, the system menu's Close and the close box each end it with 0."""
    system_menu_open = lambda: d.probe() and any(w["class"] == "#32768" for w in d.tops())
    ways = [("Alt+F4", lambda: d.keys("alt+F4")),
            ("the system menu's Close",
             lambda: (d.keys("alt+space"), d.poll(system_menu_open), d.keys("c"))),
            ("the close box", lambda: close_box(d))]
    for name, close in ways:
        if not d.check(f"(the program starts for {name})", d.start_program(d.cwd)):
            d.stop()
            continue
        close()
        d.check(f"{name} ends it with exit code 0", d.exit_code() == 0)


def case_small_screen(d):
    """A screen narrower than the window is wide and less high than it is
    tall: centred across, at the top."""
    d.check("start-up shows path 1", d.start_program(d.cwd))
    d.probe()
    outer = d.system["outer"]
    screen_w, screen_h = d.screen_size()
    expected = [max(0, (screen_w - outer[0]) // 2), 0] + outer
    d.check(f"(the screen {screen_w}x{screen_h} is smaller than the window {outer})",
            screen_w < outer[0] + 100 and screen_h < outer[1])
    d.check(f"on a {screen_w}x{screen_h} screen: centred across, at the top",
            d.main()["rect"] == expected)
    d.keys("alt+F4")
    d.check("... and Alt+F4 ends it with exit code 0", d.exit_code() == 0)


# Wine takes the system DPI from HKCU\Control Panel\Desktop\LogPixels. Only the
# dpi case sets it, with a mark in the prefix, so that a run cut short still
# gives the next one back its 96 DPI (run.sh restores it before each case).
DPI_KEY = r"HKCU\Control Panel\Desktop"


def case_dpi(d):
    """At 144 DPI: the canvas still the picture pixel for pixel, the client
    area 640x480 less the menu bar, the outer size AdjustWindowRectExForDpi's."""
    at96 = d.system
    mark = Path(os.environ["WINEPREFIX"]) / ".quorvile-dpi-set"
    mark.touch()
    try:
        d.wine("reg", "add", DPI_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "144", "/f")
        at144 = d.probe_dpi()
        d.check("(the system DPI is 96, then 144)", (at96["dpi"], at144["dpi"]) == (96, 144))
        print(f"  at 96 DPI: {at96}; at 144: {at144}")
        d.system = at144
        d.check("at 144 DPI the canvas shows path 1, pixel for pixel", d.start_program(d.cwd))
        d.probe()
        main = d.main()
        d.check(f"the outer size is AdjustWindowRectExForDpi's at 144 ({at144['outer']})",
                main["rect"][2:] == at144["outer"])
        d.check(f"the client area is 640x480 less the menu bar's {at144['menu']} rows",
                main["client"] == [640, 480 - at144["menu"]])
        canvas = d.children(main)
        d.check("the canvas is 640x480 device pixels at (0,0)",
                len(canvas) == 1 and canvas[0]["rect"] == [0, 0, 640, 480])
        d.menu("7")
        d.check("Paths then 7 shows path 7, pixel for pixel",
                d.poll(lambda: d.main_shows(d.ref / "7.bmp")))
        d.keys("alt+F4")
        d.check("Alt+F4 ends it with exit code 0", d.exit_code() == 0)
    finally:
        d.stop()
        d.wine("reg", "delete", DPI_KEY, "/v", "LogPixels", "/f")
        mark.unlink(missing_ok=True)
    d.check("the prefix is back at 96 DPI", d.probe_dpi()["dpi"] == 96)


def case_unicode(d):
    """Names outside the legacy code pages: a folder 图片 to start in, 图 typed
    in the save dialog, the renderer's FILE; and, with the UTF-8 code page
    taken out of the manifest, such names fail with the program's message and
    nothing is written."""
    folder = d.work / "图片"
    folder.mkdir(parents=True, exist_ok=True)
    d.render("9", str(d.work / "9.bmp"))
    d.wine(str(d.win / "quorvile-render.exe"), "9", "图9.bmp", cwd=folder)
    d.check("quorvile-render.exe writes FILE 图9.bmp under that name",
            (folder / "图9.bmp").exists()
            and (folder / "图9.bmp").read_bytes() == (d.work / "9.bmp").read_bytes())

    d.check("started in 图片 it shows path 1", d.start_program(folder))
    open_save_dialog(d, "Save image.. opens the save dialog")
    d.check("it starts in the working directory 图片",
            d.child(save_dialog(d), 1137, "ComboBox")["text"] == "图片")
    d.keys("Return")
    d.check("Enter saves the suggestion 1.bmp in 图片",
            d.poll(lambda: d.saved(folder / "1.bmp", d.ref / "1.bmp")))
    d.check("... and the window back", d.poll(d.main_is_back))
    open_save_dialog(d, "the save dialog opens again")
    d.retype("图")
    d.keys("Return")
    d.check("a typed 图 is saved as 图.bmp", d.poll(lambda: d.saved(folder / "图.bmp", d.ref / "1.bmp")))
    d.check("... and the window back", d.poll(d.main_is_back))
    d.quit_up()

    # The programs as on a Windows older than 10 1903: the same files with the
    # manifest's UTF-8 taken out (wine then uses the locale's legacy page).
    legacy = d.work / "legacy"
    legacy.mkdir(exist_ok=True)
    entry = b">UTF-8</activeCodePage>"
    for exe in ("quorvile", "quorvile-render"):
        data = (d.win / f"{exe}.exe").read_bytes()
        d.check(f"(the manifest of {exe}.exe names UTF-8 once)", data.count(entry) == 1)
        (legacy / f"{exe}.exe").write_bytes(data.replace(entry, b">xxxxx</activeCodePage>"))
    for name in ("图.bmp", "ｘ.bmp"):
        result = subprocess.run(["wine", str(legacy / "quorvile-render.exe"), "9", name],
                                cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                check=False)
        d.check(f"legacy code page: FILE {name} fails with exit code 1", result.returncode == 1)
        d.check("... saying Error writing file!", b"Error writing file!" in result.stderr)
    expected_files = ["1.bmp", "图.bmp", "图9.bmp"]
    d.check("... and nothing else is written (no x.bmp for ｘ.bmp, no ?.bmp)",
            sorted(os.listdir(folder)) == expected_files)

    d.launch(folder, [str(legacy / "quorvile.exe")])
    d.check("legacy code page: started in 图片 it shows path 1",
            d.poll(lambda: d.main_shows(d.ref / "1.bmp")))
    error_box = lambda: d.is_active("quorvile", DIALOG)
    open_save_dialog(d, "Save image.. opens the save dialog")
    d.keys("Return")
    d.check("saving the suggestion in 图片 gives the message box", d.poll(error_box))
    box = d.top("quorvile", DIALOG)
    d.check("... saying Error writing file!",
            box is not None and any(c["text"] == "Error writing file!" for c in d.children(box)))
    d.keys("Return")
    d.check("OK gives the window back", d.poll(d.main_is_back))
    open_save_dialog(d, "the save dialog opens again")
    d.retype(d.zpath(d.work) + "\\图")
    d.keys("Return")
    d.check("a typed 图 gives the message box", d.poll(error_box))
    d.keys("Return")
    d.check("OK gives the window back", d.poll(d.main_is_back))
    d.quit_up()
    d.check("nothing was written, in 图片 or beside it",
            sorted(os.listdir(folder)) == expected_files
            and sorted(p.name for p in d.work.glob("*.bmp")) == ["9.bmp"])


# name -> (what it checks, the screen run.sh gives it)
CASES = {
    "drive-startup": (case_startup, "1280x1024"),
    "drive-paths": (case_paths, "1280x1024"),
    "drive-colour-cancel": (case_colour_cancel, "1280x1024"),
    "drive-colours": (case_colours, "1280x1024"),
    "drive-save": (case_save, "1280x1024"),
    "drive-save-refused": (case_save_refused, "1280x1024"),
    "drive-other-program": (case_other_program, "1280x1024"),
    "close": (case_close, "1280x1024"),
    "small-screen": (case_small_screen, "700x500"),
    "dpi": (case_dpi, "1280x1024"),
    "unicode": (case_unicode, "1280x1024"),
}


def probe_windows(win, work):
    """The probe's windows, for the checks of run.sh that need no drive."""
    seen = Probe(win, work)
    seen.probe()
    return seen


def dialog_shows(win, work, title, text):
    """The active top-level dialog whose title starts with title shows a
    visible control whose text holds text."""
    d = probe_windows(win, work)
    for top in d.tops():
        if top["class"] == DIALOG and top["title"].startswith(title) and \
                top["active"] == top["hwnd"]:
            return any(c["visible"] and text in c["text"] for c in d.children(top))
    return False


def main(argv):
    # For run.sh: drive.py --dialog-shows WINDOWS_BUILD WORK TITLE TEXT, and
    # drive.py --window WINDOWS_BUILD WORK TITLE CLASS (is there such a window).
    if argv[1:2] == ["--dialog-shows"] and len(argv) == 6:
        return 0 if dialog_shows(*argv[2:6]) else 1
    if argv[1:2] == ["--window"] and len(argv) == 6:
        return 0 if probe_windows(argv[2], argv[3]).top(argv[4], argv[5]) else 1
    if argv[1:] == ["--list"]:
        for name, (_, screen) in CASES.items():
            print(name, screen)
        return 0
    if len(argv) < 5 or argv[4] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    win, linux, work, name = argv[1:5]
    rest = argv[5:]
    cwd = None
    if rest[:1] == ["--cwd"] and len(rest) > 1:
        cwd, rest = rest[1], rest[2:]
    d = Drive(win, linux, work, cwd, rest)
    d.setup()
    try:
        CASES[name][0](d)
    finally:
        d.stop()
    print(f"drive: {d.passed} passed, {d.failed} failed", flush=True)
    return 1 if d.failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
