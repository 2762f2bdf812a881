#!/usr/bin/python3
"""Offline translator of one chat line, run by the client once per line.

Usage: babelizer.py SOURCE DESTINATION TEXT
SOURCE and DESTINATION are language names ("english", "french", ...); TEXT is ISO 8859-1.
The translation goes to standard output in ISO 8859-1, and the output ends when it is done.
Pairs without a direct translator go through Spanish. A language this machine cannot
serve leaves standard output empty and ends with status 3.
"""

import os
import shutil
import subprocess
import sys

CODES = {
    "english": "en",
    "french": "fr",
    "spanish": "es",
    "german": "de",
    "italian": "it",
    "portuguese": "pt",
    "japanese": "ja",
}

# Translator modes by (from, to); the names are those the installed language pairs give.
MODES = {
    ("en", "es"): "eng-spa",
    ("es", "en"): "spa-eng",
    ("fr", "es"): "fr-es",
    ("es", "fr"): "es-fr",
    ("es", "pt"): "es-pt",
    ("pt", "es"): "pt-es",
    ("es", "it"): "spa-ita",
    ("it", "es"): "ita-spa",
}

PIVOT = "es"
UNSUPPORTED = 3
STEP_SECONDS = 20


def installed_modes():
    folders = [os.environ.get("APERTIUM_MODES", ""), "/usr/share/apertium/modes",
               "/usr/local/share/apertium/modes"]
    found = set()
    for folder in folders:
        if folder and os.path.isdir(folder):
            found.update(name[:-5] for name in os.listdir(folder) if name.endswith(".mode"))
    return found


def route(source, destination, available):
    """The modes to run in turn, or None when the pair cannot be served."""
    direct = MODES.get((source, destination))
    if direct in available:
        return [direct]
    first = MODES.get((source, PIVOT))
    second = MODES.get((PIVOT, destination))
    if first in available and second in available:
        return [first, second]
    return None


def run_mode(mode, text):
    result = subprocess.run(["apertium", "-u", mode], input=text.encode("utf-8"),
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            timeout=STEP_SECONDS, check=True)
    return result.stdout.decode("utf-8", "replace").strip()


def main(argv):
    if len(argv) != 4:
        sys.stderr.write("usage: babelizer.py SOURCE DESTINATION TEXT\n")
        return 2
    source = CODES.get(argv[1].lower())
    destination = CODES.get(argv[2].lower())
    # The client hands the text over as ISO 8859-1 bytes.
    text = os.fsencode(argv[3]).decode("latin-1")
    if source is None or destination is None or shutil.which("apertium") is None:
        return UNSUPPORTED
    if source == destination:
        sys.stdout.buffer.write(text.encode("latin-1", "replace"))
        return 0
    modes = route(source, destination, installed_modes())
    if modes is None:
        return UNSUPPORTED
    try:
        for mode in modes:
            text = run_mode(mode, text)
    except (subprocess.SubprocessError, OSError):
        return 1
    sys.stdout.buffer.write(text.encode("latin-1", "replace"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
