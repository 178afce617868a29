#!/usr/bin/env python3
# Frame pacing in the window: plays the game under Xvfb through XTest (the first level's throw,
# which scores and sets up the next level, a losing throw, the loss menu, a restart and its
# interstitial, Escape to close it, another throw) with --stats, sound through OpenAL Soft's
# null output, and prints the figures. The game keeps its settings in a folder of its own, so
# the player's best score and switches stay as they were; it fails if the game wrote its
# default settings file instead.
#
#   scripts/pacing.py            (needs xvfb-run and libXtst; build/ringshot built)
import ctypes, time, subprocess, os, sys, tempfile
x11 = ctypes.CDLL("libX11.so.6")
xt = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
dp = None
# The window the game fits into a 1280x1024 screen, centred: 9:16 at 90 % of the height.
W, H = 518, 921
OX, OY = (1280 - W) // 2, (1024 - H) // 2
PPU = H / 10.0
def px(x, y, cam):
    return int(OX + W / 2 + (x - cam[0]) * PPU), int(OY + H / 2 - (y - cam[1]) * PPU)
def move(p):
    xt.XTestFakeMotionEvent(dp, -1, p[0], p[1], 0); x11.XFlush(dp)
def button(down):
    xt.XTestFakeButtonEvent(dp, 1, 1 if down else 0, 0); x11.XFlush(dp)
def drag(a, b, seconds, cam):
    pa, pb = px(*a, cam), px(*b, cam)
    move(pa); time.sleep(0.05); button(True)
    n = 20
    for i in range(1, n + 1):
        time.sleep(seconds / n)
        move((int(pa[0] + (pb[0] - pa[0]) * i / n), int(pa[1] + (pb[1] - pa[1]) * i / n)))
    button(False)
def tap_ui(cx, cy):  # canvas units from the centre (1080x1920 reference)
    s = H / 1920.0
    p = (int(OX + W / 2 + cx * s), int(OY + H / 2 - cy * s))
    move(p); time.sleep(0.05); button(True); time.sleep(0.08); button(False)
def key(sym):
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    code = x11.XKeysymToKeycode(dp, sym)
    xt.XTestFakeKeyEvent(dp, code, 1, 0); x11.XFlush(dp); time.sleep(0.05)
    xt.XTestFakeKeyEvent(dp, code, 0, 0); x11.XFlush(dp)
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if not os.environ.get("DISPLAY"):  # under a fresh Xvfb of the size the coordinates assume
    sys.exit(subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                              sys.executable] + sys.argv))
work = tempfile.TemporaryDirectory(prefix="ringshot-pacing-")
home, data = os.path.join(work.name, "home"), os.path.join(work.name, "data")
os.makedirs(home); os.makedirs(data)
# Were the game to fall back on its default settings file, it would land here, not in the
# player's own.
env = dict(os.environ, ALSOFT_DRIVERS="null", HOME=home, XDG_DATA_HOME=data)
dp = ctypes.c_void_p(x11.XOpenDisplay(None))
game = subprocess.Popen([os.path.join(root, "build", "ringshot"), "--stats",
                         "--settings", os.path.join(work.name, "settings.json")], env=env)
time.sleep(5)
drag((-1.4063, -0.5), (-2.7063, -1.2), 0.3, (0, 0))     # scores: the next level is set up
time.sleep(4)
drag((1.4063, 0.5), (1.4063, 2.5), 0.3, (0, 3.5))       # loses
time.sleep(7)                                            # the continue countdown runs out
tap_ui(0, -100)                                          # restart: the interstitial
time.sleep(3)
key(0xff1b)                                              # Escape closes the ad
time.sleep(3)
drag((-1.4063, -0.5), (-2.7063, -1.2), 0.3, (0, 0))
time.sleep(4)
game.send_signal(2)
game.wait()
strays = [d for d in (os.path.join(data, "ringshot"), os.path.join(home, ".local/share/ringshot"))
          if os.path.exists(d)]
if strays:
    sys.exit("pacing.py: the game wrote settings outside its --settings file: " + ", ".join(strays))
