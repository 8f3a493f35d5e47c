#!/usr/bin/env python3
"""Coverage of a text: the share of its words (text words with a letter) that a chain translates.

    coverage.py PROGRAM DICTDIR CHAIN TEXT...

Each text is translated with the part-of-speech marks on (-p1), where an undefined word's
translation carries the mark [?]; the words are the result's blocks that hold a letter.
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    program, dictdir, chain = sys.argv[1:4]
    for text in sys.argv[4:]:
        out = subprocess.run([sys.executable, os.path.join(HERE, "glosses.py"), program, dictdir, chain, text, "-p1"],
                             check=True, capture_output=True, text=True).stdout
        words = undefined = 0
        for line in out.splitlines():
            parts = line.split("\t")
            if len(parts) < 3 or not re.search(r"[A-Za-z]", parts[1]):
                continue
            words += 1
            undefined += "[?]" in parts[2]
        print("%-14s %-10s %6d words %5d undefined  %6.2f %% translated" %
              (os.path.basename(text), chain, words, undefined, 100.0 * (words - undefined) / max(words, 1)))


if __name__ == "__main__":
    main()
