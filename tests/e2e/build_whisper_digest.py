#!/usr/bin/env python3
"""scripts/build-whisper.sh refuses a package whose sha256 is not the pinned one: it stops before
extracting anything, removes the bad tarball and builds nothing. Uses a private cache folder that
already holds a forged tarball, so no network is needed."""
import argparse
import os
import subprocess
import sys
import tempfile


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--script", required=True)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="parlune-whisper-digest-") as cache:
        script = open(args.script).read()
        version = script.split("\nversion=", 1)[1].split("\n", 1)[0]
        digest = script.split("\ntarball_sha256=", 1)[1].split("\n", 1)[0]
        folder = os.path.join(cache, f"{version}-{digest[:16]}")
        os.makedirs(folder)
        forged = os.path.join(folder, f"nodejs-whisper-{version}.tgz")
        with open(forged, "wb") as f:
            f.write(b"not the package")
        env = dict(os.environ, PARLUNE_WHISPER_CACHE=cache)
        proc = subprocess.run(["bash", args.script], env=env, capture_output=True, text=True, timeout=60)
        assert proc.returncode != 0, proc.stdout
        assert f"expected {digest}" in proc.stderr, proc.stderr
        assert proc.stdout == "", proc.stdout
        assert os.listdir(folder) == [], os.listdir(folder)
    print("build-whisper digest check: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
