"""The pages' settings record as the web view keeps it on disk: a SQLite file per origin under the
data folder, values stored as UTF-16LE JSON. Tests read and edit it between runs of the program,
never while the program runs."""

import json
import os
import sqlite3

from e2e_support import Failure

SETTINGS_KEY = "parlune-settings-v4"


def storage_files(env):
    base = env["XDG_DATA_HOME"]
    found = []
    for folder, _, files in os.walk(base):
        found += [os.path.join(folder, f) for f in files if f.endswith(".localstorage") and "webview" in folder]
    return found


def read_settings(env):
    """The stored settings record of the first storage file, {} when there is none."""
    for path in storage_files(env):
        db = sqlite3.connect(path)
        try:
            row = db.execute("select value from ItemTable where key = ?", (SETTINGS_KEY,)).fetchone()
        finally:
            db.close()
        if row:
            return json.loads(bytes(row[0]).decode("utf-16-le"))
    return {}


def write_settings(env, patch):
    """Merges patch into the stored settings record of every storage file the program has made."""
    files = storage_files(env)
    if not files:
        raise Failure("the program left no local storage behind")
    for path in files:
        db = sqlite3.connect(path)
        try:
            row = db.execute("select value from ItemTable where key = ?", (SETTINGS_KEY,)).fetchone()
            record = json.loads(bytes(row[0]).decode("utf-16-le")) if row else {}
            record.update(patch)
            value = json.dumps(record).encode("utf-16-le")
            db.execute("insert or replace into ItemTable (key, value) values (?, ?)", (SETTINGS_KEY, value))
            db.commit()
        finally:
            db.close()
