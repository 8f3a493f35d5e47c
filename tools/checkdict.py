#!/usr/bin/env python3
"""Self-checks of the bundled data in dict/ (the Shift-JIS files as shipped).

  python3 tools/checkdict.py [-v]

Checks:
  - every data file converts cleanly between CP932 and UTF-8 (iconv, both ways, byte-exact);
  - every line is shorter than the readers' 255-byte line buffer;
  - dictionary records: part-of-speech letters are documented ones, reference targets exist as
    word entries, no headword or idiom key is written twice, every idiom element is a known word
    (directly, by a grammar rule or by a reference) or a wildcard;
  - the grammar rules: counts, and the conjugated forms of every verb translation (shown with -v);
  - the samples: which word tokens of samples/*.txt the dictionaries do not translate.
Prints the counts asked for in the data report. Exit status 1 when a check fails.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dictmodel as dm  # noqa: E402

ROOT = os.path.dirname(dm.HERE)
DICT = os.path.join(ROOT, "dict")
SAMPLES = os.path.join(ROOT, "samples")
DATA_FILES = ["basic.dic", "tech.dic", "user.dic", "basic.syn", "tech.syn", "user.syn",
              "basic.grm", "leximo.hlp"]
failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL:", msg)


# ---------------------------------------------------------------- encodings


def check_encoding():
    for name in DATA_FILES:
        path = os.path.join(DICT, name)
        raw = open(path, "rb").read()
        utf8 = subprocess.run(["iconv", "-f", "CP932", "-t", "UTF-8"], input=raw,
                              capture_output=True)
        if utf8.returncode != 0:
            fail("%s: iconv CP932 -> UTF-8 failed: %s" % (name, utf8.stderr.decode()))
            continue
        back = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"], input=utf8.stdout,
                              capture_output=True)
        if back.returncode != 0 or back.stdout != raw:
            fail("%s: UTF-8 -> CP932 does not give the same bytes" % name)
        for n, line in enumerate(raw.split(b"\n"), 1):
            if name.endswith((".hlp", ".grm")) and len(line) > 78:
                fail("%s:%d: help line wider than 78 columns" % (name, n))
            if len(line) > 254:
                fail("%s:%d: line of %d bytes" % (name, n, len(line)))
            if b"\r" in line:
                fail("%s:%d: carriage return" % (name, n))


# ---------------------------------------------------------------- reading the .dic files


def is_letter_start(line):
    if not line:
        return False
    c = line[0]
    return (c.isascii() and c.isalpha()) or not c.isascii()


def read_dic(name):
    """Records of a shipped dictionary file as Entry objects (VER 500 field rules)."""
    text = open(os.path.join(DICT, name), "rb").read().decode("cp932")
    entries = []
    current = None
    for n, line in enumerate(text.split("\n"), 1):
        if is_letter_start(line):
            current = [line, n]
            entries.append(current)
        elif line and line[0] != "_" and current is not None:
            current[0] += "\n" + line
        else:
            current = None
    out = []
    for rec, n in entries:
        where = "%s:%d" % (name, n)
        body, _, comment = rec.partition(";")
        fields = [("" if f.startswith("_") else f) for f in re.split(r"[ \t\n]+", body.strip())]
        head = fields[0]
        if "+" in head:
            g = fields[1:] + ["", ""]
            e = dm.Entry("i", head, "", g[0], g[1], comment, source=where)
        elif len(fields) > 1 and fields[1].startswith("="):
            g = fields[3:] + ["", ""]
            e = dm.Entry("r", head, fields[1][1:], g[0], g[1], comment,
                         target=fields[2] if len(fields) > 2 else "", source=where)
        else:
            g = fields[2:] + ["", ""]
            e = dm.Entry("w", head, fields[1] if len(fields) > 1 else "", g[0], g[1], comment,
                         source=where)
        e.nfields = len(fields)
        out.append(e)
    return out


# ---------------------------------------------------------------- dictionary checks


def check_records(name, entries, chain):
    seen = {}
    for e in entries:
        if e.kind == "w":
            if not e.pos:
                fail("%s: %s has no part of speech" % (e.source, e.head))
            bad = set(e.pos) - set(dm.POS_LETTERS)
            if bad:
                fail("%s: %s: unknown part-of-speech letters %s" % (e.source, e.head, bad))
            if "o" in e.pos and "n" not in e.pos:
                fail("%s: %s: o (proper noun) without n" % (e.source, e.head))
            if e.nfields > 4:
                fail("%s: %s: %d fields" % (e.source, e.head, e.nfields))
        key = (e.kind == "i", e.head)
        if key in seen:
            fail("%s: %s written twice (also %s)" % (e.source, e.head, seen[key]))
        seen[key] = e.source
        if e.kind == "r":
            t = chain.find(e.target)
            if t is None or t.kind != "w":
                fail("%s: reference %s -> %s: target is no word entry" %
                     (e.source, e.head, e.target))
        if e.kind == "i":
            for part in e.head.split("+"):
                if part in ("*", "~"):
                    continue
                if chain.transword(part) is None:
                    fail("%s: idiom %s: element %s is unknown" % (e.source, e.head, part))


def check_shadowing(upper, lower):
    """An entry of an earlier dictionary hides the later one's entry of the same headword, also
    from the grammar rules (which need the part of speech): it must keep every class of it."""
    first = {}
    for e in lower:
        if e.kind == "w":
            first.setdefault(e.head, e)
    for e in upper:
        if e.kind == "w" and e.head in first:
            lost = set(first[e.head].pos) - set(e.pos)
            if lost:
                fail("%s: %s hides the part of speech %s of %s" %
                     (e.source, e.head, "".join(sorted(lost)), first[e.head].source))


def comment_stats(entries):
    n_comment = sum(1 for e in entries if e.comment.strip())
    n_level = sum(1 for e in entries if re.search(r";\[\w+\]|^\[\w+\]", e.comment))
    n_topic = sum(1 for e in entries if "=>" in e.comment)
    return n_comment, n_level, n_topic


# ---------------------------------------------------------------- grammar checks


def verb_forms(entries, chain, verbose):
    """The conjugated translations of every verb through the regular rules, flagging any that
    still hold a joining '_' after naturalisation."""
    odd = 0
    for e in entries:
        if e.kind != "w" or "v" not in e.pos:
            continue
        for g, table in ((e.g1, chain.first), (e.g2, chain.second)):
            if not g:
                continue
            forms = [dm.naturalize("v", g + "^" + end, table) for end in ("た", "ている", "れた")]
            if any("^" in f or "_" in f for f in forms):
                odd += 1
                fail("%s: %s: %s conjugates to %s" % (e.source, e.head, g, forms))
            elif verbose:
                print("  %-14s %-12s %s" % (e.head, g, " ".join(forms)))
    return odd


# ---------------------------------------------------------------- samples


def check_samples(chain, verbose):
    results = {}
    for name in sorted(os.listdir(SAMPLES)):
        if not name.endswith(".txt"):
            continue
        text = open(os.path.join(SAMPLES, name), encoding="utf-8").read()
        stream = dm.text_words(text, with_ends=True)
        words = [w for w in stream if w is not None]
        missing = []
        idioms = []
        for k, w in enumerate(stream):
            if w is None:
                continue
            got = chain.transword(w)
            # the idiom search runs for the word and, through a rule or a reference, its base form
            idiom = dm.idiom_at(chain, w, stream[k + 1:])
            if idiom is None and got is not None and "<" in got[3]:
                idiom = dm.idiom_at(chain, got[3].rsplit("<", 1)[1], stream[k + 1:])
            if idiom is None and got is not None and got[3].startswith("ref:"):
                idiom = dm.idiom_at(chain, got[3][4:], stream[k + 1:])
            if idiom is not None:
                idioms.append(idiom.head)
            if got is None:
                missing.append(w)
            elif verbose:
                print("  %-16s %-6s %-24s %-24s %s%s" % (w, got[0], got[1], got[2], got[3],
                                                          "  ++>" + idiom.g1 if idiom else ""))
        results[name] = (len(words), missing, idioms)
    return results


def main():
    verbose = "-v" in sys.argv
    check_encoding()
    user = read_dic("user.dic")
    tech = read_dic("tech.dic")
    basic = read_dic("basic.dic")
    syns = [dm.SynFile(os.path.join(dm.SRC, n)) for n in ("user.syn", "tech.syn", "basic.syn")]
    chain = dm.Chain([user, tech, basic], syns)
    for name, entries in (("user.dic", user), ("tech.dic", tech), ("basic.dic", basic)):
        check_records(name, entries, chain)
    check_shadowing(tech, basic)
    odd = verb_forms(basic + tech, chain, verbose)

    print()
    for name, entries in (("basic.dic", basic), ("tech.dic", tech), ("user.dic", user)):
        words = sum(1 for e in entries if e.kind == "w")
        idioms = sum(1 for e in entries if e.kind == "i")
        refs = sum(1 for e in entries if e.kind == "r")
        c, lv, tp = comment_stats(entries)
        print("%-10s words %5d  idioms %4d  references %4d  comments %4d "
              "(level sections %d, help topics %d)" % (name, words, idioms, refs, c, lv, tp))
    for s in syns:
        for table in (s.first, s.second):
            for posset, search, rep in table:
                if not search or not posset:
                    fail("%s: a change rule with an empty field (a field that begins with _ "
                         "reads as empty)" % s.path)
        kinds = {}
        for r in s.rules:
            kinds[r[0]] = kinds.get(r[0], 0) + 1
        print("%-10s regular rules %3d (%s)  first-translation rules %3d  "
              "second-translation rules %3d" % (
                  os.path.basename(s.path), len(s.rules),
                  " ".join("%s:%d" % kv for kv in sorted(kinds.items())),
                  len(s.first), len(s.second)))
    print("verbs with an unconjugated ending: %d" % odd)

    print()
    for name, (total, missing, idioms) in check_samples(chain, verbose).items():
        cov = 100.0 * (total - len(missing)) / total if total else 100.0
        print("%-14s %4d tokens, %3d not translated (%.1f %% translated)%s" % (
            name, total, len(missing), cov, (": " + " ".join(missing)) if missing else ""))
        print("%-14s idioms met: %s" % ("", " ".join(idioms)))
    if failures:
        print("\n%d check(s) failed" % len(failures))
        sys.exit(1)
    print("\nall checks passed")


if __name__ == "__main__":
    main()
