#!/usr/bin/env python3
"""Whole-command test of the session history: parlune-invoke prepares the store as start-up does,
then saves, lists, prunes, deletes and clears through the real dispatcher; the database file is
checked after each step with the sqlite3 command-line program. Also: a file that is not a database
and one locked by another process give SQLite's texts and lose nothing.

Everything runs in a temporary HOME; every process started here is stopped by its process id.
"""

import argparse
import datetime
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import Failure, home_env, invoke_lines, kill_process, run_main, run_tool  # noqa: E402

TIMEOUT = 60


def check(condition, message):
    if not condition:
        raise Failure(message)


class Profile:
    """A private HOME with its XDG folders, and the tools run against it."""

    def __init__(self, root, invoke, sqlite3):
        self.root, self.invoke, self.sqlite3 = root, invoke, sqlite3
        self.env = home_env(root, PARLUNE_DATA_DIR=os.path.join(root, "elsewhere"))
        self.db = os.path.join(root, "data", "Parlune", "local.sqlite3")

    def run(self, lines):
        """Runs a script of command lines; returns one answer line per command."""
        return invoke_lines(self.invoke, self.env, lines, TIMEOUT)

    def one(self, line):
        return self.run([line])[0]

    def sql(self, query):
        """Rows of a query as lists of texts, read with the sqlite3 program."""
        out = run_tool([self.sqlite3, "-bail", "-separator", "\t", self.db, query], timeout=TIMEOUT)
        return [row.split("\t") for row in out.splitlines()]

    def value(self, query):
        return self.sql(query)[0][0]


def session(sid, created_at, **extra):
    record = {"id": sid, "title": "Note " + sid, "mode": "dictation", "language": "en",
              "privacyMode": "local-only", "provider": "local-whisper", "createdAt": created_at,
              "durationSeconds": 30, "wordCount": 12, "text": "Text of " + sid}
    record.update(extra)
    return record


def save_line(record):
    return "save_session " + json.dumps({"session": record})


def rfc3339(moment):
    return moment.strftime("%Y-%m-%dT%H:%M:%S.") + f"{moment.microsecond // 1000:03d}Z"


def test_commands(p):
    check(p.one("init_history_store") == "ok null", "start-up step failed")
    check(os.path.isfile(p.db), "database not created under the local data folder")
    check(not os.path.exists(p.env["PARLUNE_DATA_DIR"]), "PARLUNE_DATA_DIR was used")
    tables = [row[0] for row in p.sql("select name from sqlite_schema where type = 'table' order by rowid")]
    check(tables == ["sessions", "settings", "dictionary_terms", "snippets", "usage_events", "sqlite_sequence"],
          f"tables: {tables}")
    check(p.value("pragma user_version") == "1", "start-up did not compact once")

    # 150 sessions, hour i (and a half) before now, saved in random order.
    now = datetime.datetime.now(datetime.timezone.utc)
    created = {f"s{i:03d}": rfc3339(now - datetime.timedelta(hours=i, minutes=30)) for i in range(150)}
    ids = list(created)
    random.Random(5).shuffle(ids)
    check(p.run([save_line(session(sid, created[sid])) for sid in ids]) == ["ok null"] * 150, "saving failed")
    check(p.value("select count(*) from sessions") == "150", "not 150 rows")

    answer = p.one("list_sessions")
    check(answer.startswith("ok "), answer)
    listed = json.loads(answer[3:])
    check([s["id"] for s in listed] == [f"s{i:03d}" for i in range(100)], "not the newest 100, newest first")
    check(listed[0] == dict(session("s000", created["s000"]), rawText=None, summary=None), f"element: {listed[0]}")

    # By age: everything three days old or more (hours 72..149).
    check(p.one('prune_sessions {"maxAgeDays":3,"maxCount":4294967295}') == 'ok {"deleted":78}', "prune by age")
    check(p.value("select count(*) from sessions") == "72", "rows after prune by age")
    check(p.value("select max(id) from sessions") == "s071", "wrong rows pruned by age")
    # By count: the newest 50 stay.
    check(p.one('prune_sessions {"maxAgeDays":null,"maxCount":50}') == 'ok {"deleted":22}', "prune by count")
    check(p.value("select count(*) from sessions where id < 's050'") == "50", "wrong rows pruned by count")
    # Both: 2 by age (hours 48, 49), then 38 beyond the newest 10.
    check(p.one('prune_sessions {"maxAgeDays":2,"maxCount":10}') == 'ok {"deleted":40}', "prune by both")
    check(p.value("select group_concat(id) from (select id from sessions order by id)") ==
          ",".join(f"s{i:03d}" for i in range(10)), "rows after both rules")
    # A limit beyond the calendar deletes nothing; counts beyond u32 are refused.
    check(p.one('prune_sessions {"maxAgeDays":4294967295,"maxCount":4294967295}') == 'ok {"deleted":0}', "huge age")
    check(p.one('prune_sessions {"maxCount":4294967296}') == "err invalid args `maxCount` for command "
          "`prune_sessions`: invalid value: integer `4294967296`, expected u32", "maxCount beyond u32")
    check(p.value("select count(*) from sessions") == "10", "refused prune changed rows")

    check(p.run(['delete_session {"sessionId":"s003"}', 'delete_session {"sessionId":"no-such"}']) ==
          ["ok null", "ok null"], "delete answers")
    check(p.value("select count(*) from sessions where id = 's003'") == "0", "s003 not deleted")
    check(p.value("select count(*) from sessions") == "9", "delete removed more than one row")

    # Saving an id again replaces the row, summary stored as compact JSON text.
    summary = {"summary": "Hi", "decisions": ["a"], "actionItems": [], "questions": []}
    again = session("s001", "2001-01-01T00:00:00.000Z", rawText="raw", summary=summary, title="Again")
    check(p.one(save_line(again)) == "ok null", "upsert")
    check(p.sql("select title, created_at, raw_text, summary_json from sessions where id = 's001'") ==
          [["Again", "2001-01-01T00:00:00.000Z", "raw",
            '{"summary":"Hi","decisions":["a"],"actionItems":[],"questions":[]}']], "upserted row")
    bad = p.one('save_session {"session":["a","b"]}')
    check(bad == "err invalid args `session` for command `save_session`: invalid length 2, expected struct "
          "LocalSession with 12 elements", bad)

    p.sql("insert into settings values ('theme', '\"dark\"', 'now')")
    check(p.one("clear_sessions") == "ok null", "clear")
    check(p.value("select count(*) from sessions") == "0", "sessions left after clear")
    check(p.value("select count(*) from settings") == "1", "clear touched another table")
    check(p.value("pragma freelist_count") == "0", "clear did not compact")
    check(p.one("list_sessions") == "ok []", "list after clear")


def test_not_a_database(p):
    os.makedirs(os.path.dirname(p.db))
    garbage = b"not a database " * 512
    with open(p.db, "wb") as f:
        f.write(garbage)
    answers = p.run(["init_history_store", "list_sessions", save_line(session("x", "2025-01-01T00:00:00.000Z")),
                     'prune_sessions {"maxCount":0}', "clear_sessions"])
    check(answers == ["err file is not a database"] * 5, f"answers: {answers}")
    with open(p.db, "rb") as f:
        check(f.read() == garbage, "the file was changed")


def test_locked(p):
    check(p.run(["init_history_store", save_line(session("kept", "2025-01-01T00:00:00.000Z"))]) ==
          ["ok null"] * 2, "setting up")
    holder = subprocess.Popen([p.sqlite3, p.db], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        holder.stdin.write("begin exclusive;\n.print locked\n")
        holder.stdin.flush()
        check(holder.stdout.readline().strip() == "locked", "sqlite3 did not take the lock")
        answers = p.run([save_line(session("blocked", "2025-02-01T00:00:00.000Z")), "list_sessions"])
        check(answers == ["err database is locked"] * 2, f"answers: {answers}")
        holder.stdin.write("rollback;\n")
        holder.stdin.close()
        holder.wait(timeout=TIMEOUT)
    finally:
        kill_process(holder)
    check([row[0] for row in p.sql("select id from sessions")] == ["kept"], "rows changed while locked")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--invoke", required=True)
    args = parser.parse_args()
    sqlite3 = shutil.which("sqlite3")
    check(sqlite3 is not None, "the sqlite3 program is missing")
    for test in (test_commands, test_not_a_database, test_locked):
        with tempfile.TemporaryDirectory(prefix="parlune-history-") as home:
            test(Profile(home, args.invoke, sqlite3))
            print(f"{test.__name__}: ok")


if __name__ == "__main__":
    sys.exit(run_main(main))
