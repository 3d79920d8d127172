#!/usr/bin/env python3
"""Shell services through parlune-invoke on the Linux backend: the reported data locations, launch
at login as an autostart entry in a private configuration folder, and the link rules."""
import argparse
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import home_env, invoke_lines, run_main  # noqa: E402


def expect(got, want):
    if got != want:
        sys.exit("expected %r, got %r" % (want, got))


def copy_tool(invoke, folder):
    """A copy, not a link: the running program's path is the resolved one."""
    os.makedirs(folder)
    tool = os.path.join(folder, "parlune-invoke")
    with open(os.path.realpath(invoke), "rb") as src, open(tool, "wb") as dst:
        dst.write(src.read())
    os.chmod(tool, 0o755)
    return tool


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--invoke", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as home:
        env = home_env(home, PATH="/usr/bin:/bin")
        data = os.path.join(home, "data")
        answers = invoke_lines(args.invoke, env, [
            "data_locations {}",
            "launch_at_login_status {}",
            'set_launch_at_login {"enabled":true}',
            'open_external_url {"url":"http://example.com"}',
            'open_external_url {"url":"https://example.com/a\\tb"}',
            'set_launch_at_login {"enabled":false}',
        ])
        expect(answers[0], 'ok {"historyDb":"%s/Parlune/local.sqlite3","modelsRoot":"%s/Parlune/quiren/models",'
                           '"workDir":"%s/Parlune/quiren/work","cacheDir":"%s/app.parlune.desktop"}'
               % (data, data, data, data))
        expect(answers[1], 'ok "disabled"')
        expect(answers[2], 'ok "enabled"')
        refused = "err Only trusted Parlune web and support email links can be opened from Parlune."
        expect(answers[3], refused)
        expect(answers[4], refused)
        expect(answers[5], 'ok "disabled"')
        expect(os.path.exists(os.path.join(home, "config", "autostart", "parlune.desktop")), False)
        expect(os.path.exists(os.path.join(data, "Parlune")), False)

        # The entry written for a program path with blanks and quotes names it exactly.
        tool = copy_tool(args.invoke, os.path.join(home, 'my "apps" 100'))
        answers = invoke_lines(tool, env, ['set_launch_at_login {"enabled":true}', "launch_at_login_status {}"])
        expect(answers, ['ok "enabled"', 'ok "enabled"'])
        entry_file = os.path.join(home, "config", "autostart", "parlune.desktop")
        with open(entry_file) as entry:
            text = entry.read()
        expect('Exec="%s/my \\\\"apps\\\\" 100/parlune-invoke" --autostart' % home in text, True)
        os.remove(entry_file)

        # A percent sign inside a quoted Exec= argument is read differently by different launchers:
        # no entry is written for such a path, and launch at login is reported as unsupported.
        tool = copy_tool(args.invoke, os.path.join(home, "at 100%"))
        answers = invoke_lines(tool, env, ['set_launch_at_login {"enabled":true}', "launch_at_login_status {}"])
        expect(answers, ['ok "unsupported"', 'ok "unsupported"'])
        expect(os.path.exists(entry_file), False)
    print("shell services ok")


if __name__ == "__main__":
    sys.exit(run_main(main))
