#!/usr/bin/env python3
"""The judgement tables of docs/quality: one per text, a row per word of the text.

    table.py make TABLE WORDS BUNDLED_BEFORE LARGE_BEFORE [BUNDLED_AFTER LARGE_AFTER]
    table.py judge TABLE COLUMN VERDICTS
    table.py judge-new TABLE COLUMN VERDICTS
    table.py count TABLE...

A table is tab-separated, with a header: n, word, and for each of the four runs (bundled and
large chain, before and after) its gloss and the verdict on it. The gloss files are the output
of glosses.py. `make` aligns each run's words with the text's (punctuation that a run sets apart
from its word is no word), and keeps the verdicts of an existing TABLE for a run whose gloss of
the word did not change; a gloss after (ba, la) that is the gloss before on the same chain takes
the verdict before. `judge` sets a run's verdicts (COLUMN: bb, lb, ba or la) from a file of
"n verdict" lines; a row it does not name is set to R. `judge-new` does the same for the rows that
have no verdict yet only (the glosses that changed) and leaves the others as they are. `count` prints the share of right
glosses for each text, chain and run.

Verdicts: R right, S wrong sense, B wrong base or part of speech, U untranslated, G garbled,
X not a word of prose (an option name, a file name or a piece of code, as written in the text),
left out of the count, "" not judged yet.
"""
import csv
import difflib
import re
import sys

RUNS = ["bb", "lb", "ba", "la"]
HEADER = ["n", "word"] + [f"{r}{k}" for r in RUNS for k in ("_gloss", "_verdict")]


def norm(word):
    return re.sub(r"[^a-z0-9]", "", word.lower())


def read_glosses(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            word, gloss = parts[1], parts[2] if len(parts) > 2 else ""
            if re.search(r"[A-Za-z]", word):
                rows.append((word, gloss))
    return rows


def read_table(path):
    try:
        with open(path, encoding="utf-8") as f:
            return list(csv.DictReader(f, delimiter="\t"))
    except FileNotFoundError:
        return []


def write_table(path, rows):
    with open(path, "w", encoding="utf-8", newline="") as f:
        w = csv.DictWriter(f, HEADER, delimiter="\t", lineterminator="\n")
        w.writeheader()
        for r in rows:
            w.writerow({k: r.get(k, "") for k in HEADER})


def align(master, run):
    """Glosses of the run for each master word (None where the run has no such word)."""
    a = [norm(w) for w, _ in master]
    b = [norm(w) for w, _ in run]
    out = [None] * len(master)
    for tag, i1, i2, j1, j2 in difflib.SequenceMatcher(None, a, b, autojunk=False).get_opcodes():
        if tag == "equal" or (tag == "replace" and i2 - i1 == j2 - j1):
            for k in range(i2 - i1):
                out[i1 + k] = run[j1 + k][1]
        elif tag == "replace":
            # A word the run split or joined differently: the run's first gloss of the span.
            for k in range(i2 - i1):
                out[i1 + k] = run[j1 + min(k, j2 - j1 - 1)][1]
    return out


def make(table, words, *runs):
    master = read_glosses(words)
    old = read_table(table)
    rows = []
    for n, (word, _) in enumerate(master, 1):
        rows.append({"n": str(n), "word": word})
    for name, path in zip(RUNS, runs):
        glosses = align(master, read_glosses(path))
        for row, gloss in zip(rows, glosses):
            row[f"{name}_gloss"] = gloss if gloss is not None else ""
    # Old verdicts stay where the word and the run's gloss are the same.
    for row, prev in zip(rows, old):
        if prev.get("word") != row["word"]:
            continue
        for name in RUNS:
            if prev.get(f"{name}_gloss") == row.get(f"{name}_gloss"):
                row[f"{name}_verdict"] = prev.get(f"{name}_verdict", "")
    # A gloss after that is the gloss before, on the same chain, keeps the verdict before.
    for row in rows:
        for after, before in (("ba", "bb"), ("la", "lb")):
            if not row.get(f"{after}_verdict") and row.get(f"{after}_gloss") == row.get(f"{before}_gloss"):
                row[f"{after}_verdict"] = row.get(f"{before}_verdict", "")
    write_table(table, rows)


def judge(table, column, verdicts, only_missing=False):
    rows = read_table(table)
    given = {}
    with open(verdicts, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if line:
                n, v = line.split()[:2]
                assert v in "RSBUGX" and len(v) == 1, line
                given[n] = v
    for row in rows:
        if row["n"] in given:
            row[f"{column}_verdict"] = given[row["n"]]
        elif not only_missing or not row.get(f"{column}_verdict"):
            row[f"{column}_verdict"] = "R"
    write_table(table, rows)


def count(tables):
    print("%-28s %-8s %-7s %6s %6s %7s" % ("text", "chain", "run", "words", "right", "share"))
    for table in tables:
        rows = read_table(table)
        for name, chain, run in (("bb", "bundled", "before"), ("lb", "large", "before"),
                                 ("ba", "bundled", "after"), ("la", "large", "after")):
            verdicts = [r.get(f"{name}_verdict", "") for r in rows]
            judged = [v for v in verdicts if v and v != "X"]
            if not judged:
                continue
            missing = sum(1 for v in verdicts if not v)
            right = sum(1 for v in judged if v == "R")
            note = f"  ({missing} not judged)" if missing else ""
            print("%-28s %-8s %-7s %6d %6d %6.1f%%%s" % (table.split("/")[-1], chain, run, len(judged), right,
                                                       100.0 * right / len(judged), note))


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "make":
        make(sys.argv[2], sys.argv[3], *sys.argv[4:])
    elif cmd == "judge":
        judge(*sys.argv[2:5])
    elif cmd == "judge-new":
        judge(*sys.argv[2:5], only_missing=True)
    elif cmd == "count":
        count(sys.argv[2:])
