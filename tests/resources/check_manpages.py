#!/usr/bin/env python3
"""Checks that each program's manual page lists the options its --help prints, no more and
no fewer, and that the program refuses an option it does not know.

    check_manpages.py PAGE.1 PROGRAM [PAGE.1 PROGRAM ...]
    check_manpages.py --self-test

An option is the first word(s) of an entry: in --help a line indented by two spaces that
starts with '-' ("  --connect HOST  ..."); in the page the line after a .TP request in the
OPTIONS section ("\\fB\\-\\-connect\\fR \\fIHOST\\fR").
"""

import re
import subprocess
import sys

OPTION = re.compile(r"-{1,2}[A-Za-z0-9][A-Za-z0-9-]*")


def help_options(text):
    options = set()
    for line in text.splitlines():
        match = re.match(r"^  (-\S.*?)(?:\s{2,}|$)", line)
        if match:
            for part in match.group(1).split(", "):
                options.update(OPTION.findall(part.split(" ")[0]))
    return options


def roff_plain(line):
    line = line.replace("\\-", "-")
    line = re.sub(r"\\f[BIRP]", "", line)
    return line


def page_options(text):
    options = set()
    lines = text.splitlines()
    section = None
    for i, line in enumerate(lines):
        if line.startswith(".SH"):
            section = line[3:].strip().strip('"')
            continue
        if section == "OPTIONS" and line.startswith(".TP") and i + 1 < len(lines):
            head = roff_plain(lines[i + 1])
            if head.startswith(".B ") or head.startswith(".BI "):
                head = head.split(" ", 1)[1]
            for part in head.split(", "):
                options.update(OPTION.findall(part.split(" ")[0]))
    return options


def check(page, program):
    problems = []
    with open(page, encoding="utf-8") as f:
        listed = page_options(f.read())
    shown = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30)
    if shown.returncode != 0:
        problems.append(f"{program} --help exited with {shown.returncode}: {shown.stderr.strip()}")
    printed = help_options(shown.stdout)
    if not printed:
        problems.append(f"{program} --help printed no options")
    for option in sorted(printed - listed):
        problems.append(f"{page} does not list {option}, which {program} --help prints")
    for option in sorted(listed - printed):
        problems.append(f"{page} lists {option}, which {program} --help does not print")
    refused = subprocess.run([program, "--no-such-option"], capture_output=True, text=True,
                             stdin=subprocess.DEVNULL, timeout=30)
    if refused.returncode == 0:
        problems.append(f"{program} accepted --no-such-option")
    return problems


def self_test():
    """The parsers on small texts, so a page or help text that drifts is really noticed."""
    help_text = ("Usage: x [options]\n"
                 "  chat TEXT            not an option\n"
                 "  --connect HOST[:PORT]  join\n"
                 "                         --continued is not an entry\n"
                 "  --view-all             watch\n"
                 "  -v, --verbose          more\n")
    assert help_options(help_text) == {"--connect", "--view-all", "-v", "--verbose"}, \
        help_options(help_text)
    page = (".SH DESCRIPTION\n.TP\n\\fB\\-\\-not\\-here\\fR\n.SH OPTIONS\n"
            ".TP\n\\fB\\-\\-connect\\fR \\fIHOST\\fR\ntext with \\-\\-other\n"
            ".TP\n.B \\-\\-view\\-all\n.TP\n\\fB\\-v\\fR, \\fB\\-\\-verbose\\fR\n"
            ".SH EXIT STATUS\n.TP\n\\fB\\-\\-after\\fR\n")
    assert page_options(page) == {"--connect", "--view-all", "-v", "--verbose"}, page_options(page)
    print("check_manpages: self-test passed")


def main(arguments):
    if arguments == ["--self-test"]:
        self_test()
        return 0
    if not arguments or len(arguments) % 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = []
    for page, program in zip(arguments[::2], arguments[1::2]):
        problems += check(page, program)
    for problem in problems:
        print("check_manpages:", problem, file=sys.stderr)
    if not problems:
        print(f"check_manpages: {len(arguments) // 2} pages agree with --help")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
