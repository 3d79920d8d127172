#!/usr/bin/env python3
"""Benchmark of a model download with the page listening: a 256 MiB file from a loopback server,
started from the model manager of the real window, against `curl -o` of the same URL, and the gaps
between the progress events as the page heard them.

    bench/download_page_events.py --program build/parlune-loopback [--runs 5]

Each run starts the program under a private Xvfb with openbox and a private session bus (as the
whole-program tests do), with the pages' check switch on so that the main page logs each download
event it hears; opens Settings, presses the catalogue's "Download" of the model by its accessible
name, and waits for the page's done event. curl fetches the same URL into the same file system
just before or just after (in turns), so that both meet about the same machine load. The program's
time runs from the server seeing its request to the page hearing the done event (hashing, rename
and selection included); curl's from the server seeing its request to curl's exit.

Prints per run and as medians: both byte rates and their ratio (ours / curl's; the goal is at
least 0.9), how long ours took after the server's last byte, and the number of progress events the
page's download views heard with the smallest, median and largest gap between two of them (the
native side sends them at least 100 ms apart, a loaded machine can deliver two late ones together,
and the page holds back the second until the gap is made up).
"""

import argparse
import hashlib
import http.server
import os
import re
import shutil
import statistics
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from atspi_session import SessionBus, complete_first_run, keys_to, press, press_in  # noqa: E402
from e2e_support import MAIN_TITLE, Failure, on_private_desktop, start_loopback, wait_until  # noqa: E402

SIZE = 256 * 1024 * 1024
EVENT = re.compile(r"parlune-selftest download-(progress|done|failed|cancelled) (\d+(?:\.\d+)?)")


class FileHost(http.server.BaseHTTPRequestHandler):
    """Serves one file for every path, with the kernel's sendfile, and notes when each request came."""
    path_on_disk = ""
    requests = []
    sent = []  # (path, when the last byte was handed to the kernel)

    def do_GET(self):  # noqa: N802 (the server's naming)
        FileHost.requests.append((self.path, time.time()))
        self.send_response(200)
        self.send_header("Content-Length", str(SIZE))
        self.end_headers()
        self.wfile.flush()
        try:
            with open(FileHost.path_on_disk, "rb") as f:
                self.connection.sendfile(f)
        except (BrokenPipeError, ConnectionResetError):
            pass
        FileHost.sent.append((self.path, time.time()))

    def log_message(self, *args):
        pass


def write_model(path):
    """SIZE incompressible bytes behind the model header; returns their SHA-256."""
    digest = hashlib.sha256()
    with open(path, "wb") as f:
        block = b"lmgg" + os.urandom(1024 * 1024 - 4)
        for _ in range(SIZE // len(block)):
            f.write(block)
            digest.update(block)
            block = os.urandom(len(block))
    return digest.hexdigest()


def request_time(prefix):
    return next(t for path, t in reversed(FileHost.requests) if path.startswith(prefix))


def last_byte_time(prefix):
    return next(t for path, t in reversed(FileHost.sent) if path.startswith(prefix))


def group_cpu_ticks(pgid):
    """CPU time used so far by every process of the group, in clock ticks."""
    ticks = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.getpgid(int(pid)) == pgid:
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                ticks += int(fields[11]) + int(fields[12])
        except (FileNotFoundError, ProcessLookupError, PermissionError, IndexError):
            pass
    return ticks


def wait_quiet(pgid):
    """Waits until the program's processes use under a tenth of a processor: opening the catalogue
    builds its views and their accessibility tree for a second or two, which is not the download's."""
    def quiet():
        before = group_cpu_ticks(pgid)
        time.sleep(0.5)
        return group_cpu_ticks(pgid) - before < os.sysconf("SC_CLK_TCK") // 20
    wait_until("the program to settle", quiet)


def ours_once(desktop, program_path, env, config, first_start):
    """One download from the page; returns (seconds, seconds after the server's last byte,
    [epoch ms of each progress event the page heard])."""
    with start_loopback(program_path, config, env, os.path.dirname(env["HOME"])) as program:
        wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
        program.wait_for_line("the page checks to finish", re.compile(r"parlune-selftest done$"))
        if first_start:  # the settings stay for the later runs
            complete_first_run(env)
        press(env, "Settings")
        keys_to(desktop, env, "Advanced — full model catalog", MAIN_TITLE, "key", "Return")
        wait_quiet(program.proc.pid)
        press_in(env, "Tiny", "Download")
        wait_until("the page to hear the download end",
                   lambda: any(m and m.group(1) != "progress" for m in map(EVENT.search, program.output())),
                   timeout=300)
        events = [m for m in map(EVENT.search, program.output()) if m]
    if events[-1].group(1) != "done":
        raise Failure(f"the download ended {events[-1].group(1)}")
    done_at = float(events[-1].group(2)) / 1000
    return (done_at - request_time("/models/"), done_at - last_byte_time("/models/"),
            [float(m.group(2)) for m in events if m.group(1) == "progress"])


def curl_once(url, out):
    if os.path.exists(out):
        os.remove(out)
    # A session of its own, as the program has: with the kernel's automatic grouping by session, the
    # two would not meet the same share of a busy machine otherwise.
    done = subprocess.run(["curl", "-s", "-o", out, url], capture_output=True, timeout=300, start_new_session=True)
    ended = time.time()
    if done.returncode != 0 or os.path.getsize(out) != SIZE:
        raise Failure(f"curl failed ({done.returncode})")
    return ended - request_time("/curl/")


def pair(desktop, env, args, config, base, run):
    """Both downloads, in turns of order; returns the figures of the pair."""
    shutil.rmtree(os.path.join(env["XDG_DATA_HOME"], "Parlune", "quiren"), ignore_errors=True)
    curl = lambda: curl_once(base + "/curl/ggml-tiny.bin", os.path.join(os.path.dirname(env["HOME"]), "curl.bin"))  # noqa: E731
    curls = curl() if run % 2 else None
    ours, tail, stamps = ours_once(desktop, args.program, env, config, run == 0)
    curls = curls or curl()
    gaps = [b - a for a, b in zip(stamps, stamps[1:])]
    return (SIZE / ours / 2**20, SIZE / curls / 2**20, curls / ours, tail * 1000, len(stamps),
            min(gaps, default=0), statistics.median(gaps) if gaps else 0, max(gaps, default=0))


def figures(row):
    return (f"ours {row[0]:.0f} MiB/s, curl {row[1]:.0f} MiB/s, ratio {row[2]:.2f} ({row[3]:.0f} ms of ours after "
            f"the last byte); {row[4]:.0f} progress events, gaps min {row[5]:.0f} ms, median {row[6]:.0f} ms, "
            f"max {row[7]:.0f} ms")


def measure(desktop, env, args):
    root = os.path.dirname(env["HOME"])
    FileHost.path_on_disk = os.path.join(root, "hosted.bin")
    digest = write_model(FileHost.path_on_disk)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), FileHost)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    config = {"modelBaseUrl": base + "/models/", "modelCatalog": [{"id": "tiny", "sha256": digest, "bytes": SIZE}]}
    bus = SessionBus(env)
    rows = []
    try:
        env = dict(bus.env(env), PARLUNE_PAGE_SELFTEST="1")  # the main page logs the events it hears
        for run in range(args.runs):
            rows.append(pair(desktop, env, args, config, base, run))
            print(f"run {run + 1}: {figures(rows[-1])}")
    finally:
        bus.stop()
        server.shutdown()
        server.server_close()
    print(f"median: {figures([statistics.median(column) for column in zip(*rows)])}; "
          f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    env_tools = ("Xvfb", "openbox", "xprop", "dbus-daemon", "curl")
    return on_private_desktop("parlune-bench-download-", lambda desktop, env: measure(desktop, env, args),
                              tools=env_tools)


if __name__ == "__main__":
    sys.exit(main())
