"""Reading and pressing the program's controls by accessible name over AT-SPI, as whole-program tests
do: a private D-Bus session bus (the accessibility bus starts on it on demand) and atspi_driver.py run
by the system's Python, which has pyatspi. Every process started here is stopped by its process id."""

import contextlib
import os
import shutil
import subprocess

from e2e_support import WAIT, Failure, kill_process, wait_until

DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_driver.py")
SYSTEM_PYTHON = "/usr/bin/python3"  # the one Debian's pyatspi is built for


class SessionBus:
    """A private D-Bus session bus; the accessibility bus starts on it on demand."""

    def __init__(self, env):
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.proc.stdout.readline().strip()
        if not self.address:
            kill_process(self.proc)
            raise Failure("dbus-daemon gave no address")

    def env(self, env):
        """`env` on this bus with the accessibility bridge on and the page self-test off."""
        env = dict(env, DBUS_SESSION_BUS_ADDRESS=self.address)
        env.pop("NO_AT_BRIDGE", None)
        env.pop("PARLUNE_PAGE_SELFTEST", None)
        return env

    def stop(self):
        kill_process(self.proc)


def driver(env, *args):
    done = subprocess.run([SYSTEM_PYTHON, DRIVER, *args], env=env, capture_output=True, text=True, timeout=60)
    if done.returncode not in (0, 3):
        raise Failure(f"atspi driver {args} failed: {done.stderr}")
    return done.returncode == 0, done.stdout.strip()


def press(env, name, index=0):
    wait_until(f"the control {name!r}", lambda: driver(env, "press", name, str(index))[0])


def count(env, name):
    ok, out = driver(env, "count", name)
    return int(out) if ok else 0


def shows_text(env, part):
    return driver(env, "text", part)[0]


def shows_text_in(env, scope, part):
    return driver(env, "text-in", scope, part)[0]


def press_in(env, scope, name, timeout=30):
    """Presses the control named `name` inside the element named `scope`, once it is enabled."""
    wait_until(f"the control {name!r} in {scope!r}", lambda: driver(env, "press-in", scope, name)[0], timeout)


def shown(env, text, timeout=30):
    """Waits until a text shown by the pages contains `text`."""
    wait_until(f"the page to show {text!r}", lambda: shows_text(env, text), timeout)


def keys_to(desktop, env, name, window_title, *xdotool_args):
    """Focuses the element named `name` and sends it keys with xdotool ("type TEXT", "key Return"),
    as a user would; for what the page does not offer over AT-SPI."""
    wait_until(f"the element {name!r}", lambda: driver(env, "focus", name)[0])
    window = wait_until(f"the window {window_title!r}", lambda: desktop.windows(window_title, visible_only=True))[0]
    desktop.x(["xdotool", "windowactivate", "--sync", window])
    desktop.x(["xdotool", *xdotool_args])


@contextlib.contextmanager
def accessible_env(env):
    """`env` on a private session bus with the accessibility bridge on (the page self-test stays as
    it is); the bus ends with the block."""
    if not os.path.exists(SYSTEM_PYTHON) or not shutil.which("dbus-daemon"):
        raise Failure("dbus-daemon or the system Python is missing (scripts/install-deps.sh)")
    bus = SessionBus(env)
    try:
        accessible = dict(env, DBUS_SESSION_BUS_ADDRESS=bus.address)
        accessible.pop("NO_AT_BRIDGE", None)
        yield accessible
    finally:
        bus.stop()


def complete_first_run(env, timeout=WAIT):
    """Finishes the first-run setup wizard the way a user who sets nothing up does ("Skip setup",
    "Not now" to launch at login, "Don't share"), and waits for the main window's shell. A first
    start shows and focuses the main window for it; a test that needs another window in front
    activates that one afterwards."""
    press(env, "Skip setup")
    press(env, "Not now")
    press(env, "Don't share")
    wait_until("the shell after the first run", lambda: count(env, "Skip setup") == 0 and count(env, "History") > 0,
               timeout=timeout)
