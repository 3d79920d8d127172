"""A private PulseAudio server for the tests: a 16 kHz mono null sink "vsink" whose monitor is the
default input, so whatever is played into the sink is what a capture of the default input records.
The server listens only on a socket in the run's own folder and is reached through PULSE_SERVER, so
the user's own server is never touched. Both processes started here are our children and are stopped
by their ids."""

import os
import re
import subprocess
import sys
import time

SINK = "vsink"
RATE = 16000
START_WAIT = 20  # seconds; a busy 2-core machine needs a few


class SoundServerError(Exception):
    pass


def _home_env(home, **extra):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
           "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CONFIG_HOME": os.path.join(home, "config")}
    env.update(extra)
    return env


def _startup_script():
    """The server's whole configuration: no default.pa, so no hardware, no session bus, no
    network modules."""
    return "\n".join([
        "load-module module-native-protocol-unix auth-anonymous=1",
        f"load-module module-null-sink sink_name={SINK} rate={RATE} channels=1 "
        "sink_properties=device.description=VirtualMicrophone",
        f"set-default-sink {SINK}",
        f"set-default-source {SINK}.monitor",
    ]) + "\n"


class VirtualAudio:
    """The sound server in `home`/va. `env` (a private HOME environment that reaches the server) is
    usable before the start, e.g. for tools that make test files; as a context manager it starts the
    server and the recorder that keeps the sink live, and stops both on leaving."""

    def __init__(self, home):
        self.folder = os.path.join(home, "va")
        self.runtime = os.path.join(self.folder, "run")
        self.env = _home_env(home, PULSE_RUNTIME_PATH=self.runtime,
                             PULSE_STATE_PATH=os.path.join(self.folder, "state"),
                             PULSE_SERVER="unix:" + os.path.join(self.runtime, "native"))
        self.server = None
        self.keeper = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()  # whatever part of it did start
            raise
        return self

    def __exit__(self, kind, value, trace):
        self.stop()
        return False

    def start(self):
        for path in (self.runtime, self.env["PULSE_STATE_PATH"]):
            os.makedirs(path, mode=0o700, exist_ok=True)
        script = os.path.join(self.folder, "server.pa")
        with open(script, "w") as f:
            f.write(_startup_script())
        # An ordinary process: real-time scheduling and its CPU watchdog (which ends a server that
        # looks busy) serve a desktop's glitch-free sound, not a test on a loaded machine.
        with open(self._log(), "w") as log:
            self.server = subprocess.Popen(
                ["pulseaudio", "--daemonize=no", "--system=false", "--exit-idle-time=-1", "-n",
                 "--use-pid-file=no", "--disallow-exit", "--realtime=no", "--high-priority=no",
                 "--no-cpu-limit=yes", "--log-target=stderr", "--log-level=info", "--log-time=yes",
                 f"--file={script}"],
                env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self._wait("the private PulseAudio server to answer", lambda: self._pactl(["info"]) is not None)
        self._keep_live()

    def _keep_live(self):
        """An idle null sink renders up to two seconds ahead, so what is played into it would reach
        the monitor late; a low-latency recorder on the monitor keeps it rendering in step."""
        with open(os.path.join(self.folder, "keeper.log"), "w") as log:
            self.keeper = subprocess.Popen(["pacat", "--record", "--raw", "--latency-msec=10", "-d", SINK + ".monitor"],
                                           env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=log)
        self._wait("the virtual sink to run with low latency", self._sink_is_live)

    def _sink_is_live(self):
        if self.keeper.poll() is not None:
            raise SoundServerError(f"the recorder on the sink's monitor ended with code {self.keeper.returncode}")
        listing = self._pactl(["list", "sinks"]) or ""
        latency = re.search(r"Latency: (\d+) usec", listing)
        return latency is not None and int(latency.group(1)) < 100000

    def _pactl(self, args):
        """pactl's output, or None while the server does not answer."""
        try:
            done = subprocess.run(["pactl"] + args, env=self.env, capture_output=True, text=True, timeout=10)
        except subprocess.TimeoutExpired:
            return None
        return done.stdout if done.returncode == 0 else None

    def _wait(self, what, ready):
        deadline = time.monotonic() + START_WAIT
        while not ready():
            if self.server.poll() is not None:
                raise SoundServerError(f"the private PulseAudio server ended with code {self.server.returncode}; "
                                       f"its log ends:\n{self._log_end()}")
            if time.monotonic() > deadline:
                raise SoundServerError(f"timed out after {START_WAIT} s waiting for {what}")
            time.sleep(0.05)

    def _log(self):
        return os.path.join(self.folder, "server.log")

    def _log_end(self, lines=30):
        try:
            with open(self._log(), errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return "(no log)"

    def stop(self):
        """Ends the recorder, then the server, and reaps both: the server writes into the folder
        until it has ended. A server that ended by itself is told, with its log, since the test
        that used it failed for that reason."""
        if self.server is not None and self.server.poll() is not None:
            print(f"the private PulseAudio server had ended by itself with code {self.server.returncode}; "
                  f"its log ends:\n{self._log_end()}", file=sys.stderr)
        for proc in (self.keeper, self.server):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.keeper = self.server = None
