#!/usr/bin/env python3
"""Translates a text with LEXIMO and prints its glosses, one word a line: number, word, gloss.

    glosses.py PROGRAM DICTDIR CHAIN TEXT [OPTION...]

PROGRAM is the leximo binary, DICTDIR a folder with the chain's files (the build folder holds
them), CHAIN the user dictionary that heads the chain (user: the bundled chain, largeuser: the
large one). The result is read in layout 0, where a word's translation starts in the column of
the word; columns count bytes of the program's Shift-JIS output. Comments are off (-c0) so that
only source and translation lines remain. Further options are handed on (-p1 marks an undefined
word's translation with [?]).
"""
import os
import shutil
import subprocess
import sys
import tempfile


def blocks(result):
    lines = result.split(b"\n")
    out = []
    i = 0
    while i + 1 < len(lines):
        src, tr = lines[i], lines[i + 1]
        if not src.strip() or src.startswith(b"=") or b"\t" in src:
            i += 1
            continue
        starts = [c for c in range(len(src)) if src[c:c + 1] != b" " and (c == 0 or src[c - 1:c] == b" ")]
        for k, start in enumerate(starts):
            end = starts[k + 1] if k + 1 < len(starts) else None
            word = src[start:end].strip()
            gloss = tr[start:end].strip() if start < len(tr) else b""
            out.append((word.decode("cp932", "replace"), gloss.decode("cp932", "replace")))
        i += 2
    return out


def main():
    program, dictdir, chain, text = sys.argv[1:5]
    options = sys.argv[5:]
    with tempfile.TemporaryDirectory() as tmp:
        for name in os.listdir(dictdir):
            if name.endswith((".dic", ".syn", ".grm", ".hlp")):
                shutil.copy(os.path.join(dictdir, name), tmp)
        cfg = os.path.join(tmp, "run.cfg")
        with open(cfg, "w") as f:
            f.write("LEXIMOOS=ANSI\nDICPATH=%s/\n" % tmp)
        # The text without leading blanks, so that every source line starts with its first word.
        with open(text, "rb") as f:
            body = b"\n".join(line.strip() for line in f.read().split(b"\n"))
        doc = os.path.join(tmp, "text.txt")
        with open(doc, "wb") as f:
            f.write(body)
        subprocess.run([program, chain, doc, "out.txt", "-q", "-l250", "-c0"] + options, cwd=tmp,
                       env=dict(os.environ, LEXIMOCFG=cfg), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        with open(os.path.join(tmp, "out.txt"), "rb") as f:
            result = f.read()
    # The result starts with the program's banner and index messages; the text starts at its
    # first source line.
    first = body.split()[0]
    at = result.find(b"\n" + first)
    result = result[at + 1:] if at >= 0 else result
    # and ends before the program's farewell line.
    end = result.rfind("ＬＥＸＩＭＯを終了します".encode("cp932"))
    result = result[:end] if end >= 0 else result
    for n, (word, gloss) in enumerate(blocks(result), 1):
        print("%d\t%s\t%s" % (n, word, gloss))


if __name__ == "__main__":
    main()
