"""A small model of how LEXIMO reads its bundled data, used by the data tools.

It parses the UTF-8 masters under tools/data-src (word lists, idioms, irregular forms, settings
files with grammar rules) and imitates the translator's word path closely enough to check the
data before shipping it: dictionary lookup with references and endings, the inflection analysis
at the default analysis level (X1), and naturalisation by the translation change rules.
It is a development aid for the data only; the program itself never runs it.
"""

import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, "data-src")

POS_LETTERS = "nvadpcrtxmio"

# ---------------------------------------------------------------- settings files and rules


class SynFile:
    """The rules of one settings file: regular change rules and the two change-rule tables."""

    def __init__(self, path):
        self.path = path
        self.rules = []      # (kind, base, pattern, replacement, end1, end2, inflected)
        self.first = []      # (posset, search, replacement)
        self.second = []
        self.settings = {}
        with open(path, encoding="utf-8") as f:
            for lineno, line in enumerate(f, 1):
                line = line.rstrip("\n")
                if "=" in line.split(";")[0] and re.match(r"^[A-Z0-9]+=", line):
                    key, value = line.split("=", 1)
                    self.settings.setdefault(key, re.split(r"[ \t;]", value)[0])
                    continue
                body = line.split(";")[0]
                fields = [("" if x == "_" or x.startswith("_") else x)
                          for x in re.split(r"[ \t]+", body.strip())] if body.strip() else []
                if not fields:
                    continue
                kind = fields[0]
                if kind in ("S", "s", "P", "p"):
                    fields += [""] * (7 - len(fields))
                    kind, base, pat, rep, e1, e2, infl = fields[:7]
                    self.rules.append((kind, base, pat, rep, e1, e2, infl or base, lineno))
                elif kind in ("1", "2"):
                    fields += [""] * (4 - len(fields))
                    (self.first if kind == "1" else self.second).append(
                        (fields[1], fields[2], fields[3]))


# ---------------------------------------------------------------- dictionary sources


class Entry:
    def __init__(self, kind, head, pos="", g1="", g2="", comment="", target="", source=""):
        self.kind = kind          # "w" word, "i" idiom, "r" reference
        self.head = head          # headword, or the whole idiom key
        self.pos = pos
        self.g1 = g1
        self.g2 = g2
        self.comment = comment    # text after ";", without it; may hold further ";" sections
        self.target = target
        self.source = source
        self.more = []            # further comment lines (continuation lines of the record)

    @property
    def first_word(self):
        return self.head.split("+")[0]


def split_comment(line):
    """Splits a source line into fields and the comment (text from the first " ;")."""
    m = re.search(r"(^|\s);", line)
    if m:
        return line[:m.start()].split(), line[m.end():].strip()
    return line.split(), ""


def read_words(path):
    """Word and idiom lines: `word pos g1 [g2] [;comment]` and `w1+w2.. g1 [g2] [;comment]`."""
    entries = []
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            where = "%s:%d" % (os.path.basename(path), lineno)
            if line[0] in " \t" and line.strip().startswith(";"):
                # a further comment line of the entry above
                if not entries:
                    raise SystemExit("%s: comment line without entry" % where)
                entries[-1].more.append(line.strip()[1:].strip())
                continue
            fields, comment = split_comment(line)
            if not fields:
                raise SystemExit("%s: comment without entry" % where)
            head = fields[0]
            if "+" in head:
                if len(fields) < 2 or len(fields) > 3:
                    raise SystemExit("%s: idiom needs 1 or 2 translations: %s" % (where, line))
                g = fields[1:] + ["_"]
                entries.append(Entry("i", head, "", norm(g[0]), norm(g[1]), comment, source=where))
            else:
                if len(fields) < 3 or len(fields) > 4:
                    raise SystemExit("%s: word needs pos and 1 or 2 translations: %s" % (where, line))
                g = fields[2:] + ["_"]
                entries.append(Entry("w", head, fields[1], norm(g[0]), norm(g[1]), comment,
                                     source=where))
    return entries


def norm(g):
    return "" if g == "_" else g


def read_irregular(path):
    """Irregular forms: V base past participle / N singular plural / A base comparative superlative
    / R form pos target spec1 spec2 (explicit reference)."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            fields, comment = split_comment(line)
            rows.append((fields, comment, "%s:%d" % (os.path.basename(path), lineno)))
    return rows


# ---------------------------------------------------------------- endings and naturalisation


def addending(text, spec):
    if not spec:
        return text
    e = len(text)
    out = text
    if spec[0] not in "#$":
        return text + "_" + spec
    while spec.startswith("#") and e > 0:
        spec = spec[1:]
        e -= 1
    while spec.startswith("$"):
        j = spec.find("$", 1)
        if j < 0:
            break
        x = spec[1:j]
        if out[:e].endswith(x):
            e -= len(x)
        spec = spec[j + 1:]
    return out[:e] + spec


def naturalize(pos, text, table):
    n = 0
    i = 0
    while i < len(table) and n < 10:
        posset, search, rep = table[i]
        if search and set(pos) & set(posset) and search in text:
            text = text.replace(search, rep, 1)
            n += 1
            i = 0
        else:
            i += 1
    return text


def ending_spec(base, wanted):
    """The shortest ending spec that turns `base` into `wanted` by addending."""
    if wanted == base:
        return ""
    k = 0
    while k < len(base) and k < len(wanted) and base[k] == wanted[k]:
        k += 1
    cut = len(base) - k
    rest = wanted[k:]
    if cut == 0:
        # nothing to delete: delete the last character and write it again, so no "_" is added
        cut, rest = 1, base[-1] + rest
    return "#" * cut + rest


# ---------------------------------------------------------------- the chain model


def wordcmp(pattern, text):
    """Pattern word against text word, with one-sided case folding (lower case in the pattern
    matches either case in the text); a final period on either side is not part of the word."""
    p = pattern[:-1] if pattern.endswith(".") else pattern
    t = text[:-1] if text.endswith(".") else text
    if len(p) != len(t):
        return False
    for a, b in zip(p, t):
        if a == b:
            continue
        if a.islower() and b.isupper() and a == b.lower():
            continue
        return False
    return True


class Chain:
    def __init__(self, dictionaries, syns):
        """dictionaries: lists of Entry in file order (user, technical, basic); syns: SynFiles in
        the same order."""
        self.dicts = dictionaries
        self.rules = [r for s in syns for r in s.rules]
        self.first = [r for s in syns for r in s.first]
        self.second = [r for s in syns for r in s.second]
        self.by_word = []
        for d in dictionaries:
            m = {}
            for e in d:
                m.setdefault(e.first_word.lower().rstrip("."), []).append(e)
            self.by_word.append(m)

    def find(self, word):
        key = word.lower().rstrip(".")
        for m in self.by_word:
            for e in m.get(key, []):
                if e.kind != "i" and wordcmp(e.first_word, word):
                    return e
        return None

    def lookup(self, word, depth=0):
        if depth > 20:
            return None
        e = self.find(word)
        if e is None:
            return None
        if e.kind == "r":
            got = self.lookup(e.target, depth + 1)
            if got is None:
                pos, t1, t2 = "", e.target, e.target
            else:
                pos, t1, t2 = got[0], got[1], got[2]
            if e.pos:
                pos = e.pos
            t1 = addending(t1, e.g1)
            t2 = addending(t2, e.g2)
            return (pos, t1, t2, "ref:" + e.target)
        return (e.pos, e.g1, e.g2, "word")

    def inflect(self, word, lower, filt, depth, levels, xlevel):
        if not self.rules:
            return None
        for rule in self.rules:
            kind, base, pat, rep, e1, e2, infl, lineno = rule
            if kind in "sp" and not lower:
                continue
            if filt and not (set(infl) & set(filt)):
                continue
            cand = apply_rule(rule, word)
            if cand is None:
                continue
            if cand in levels[:depth]:
                continue
            if depth >= 9:
                break
            if xlevel != 0:
                levels2 = levels[:depth] + [cand]
                got = self.translate(cand, False, base, depth + 1, levels2, 1)
            else:
                got = self.lookup(cand)
            if got is None:
                continue
            p2, t1, t2, how = got
            ch = next((c for c in p2 if c in base), None)
            if ch is None:
                continue
            pos = infl
            m = p2.index(ch)
            if ch in pos:
                q = pos.index(ch)
                pl = list(pos)
                while m < len(p2) and q < len(pl):
                    if pl[q] == "?":
                        pl[q] = p2[m]
                    m += 1
                    q += 1
                pos = "".join(pl)
            if e1 or e2:
                if kind in "Ss":
                    t1 = addending(t1, e1)
                    t2 = addending(t2, e2)
                else:
                    t1 = e1 + "_" + t1
                    t2 = e2 + "_" + t2
            return (pos, t1, t2, "%s(%d)<%s" % (how, lineno, cand))
        return None

    def translate(self, word, lower=True, filt="", depth=1, levels=None, xlevel=1):
        if levels is None:
            levels = [word]
        got = self.lookup(word)
        if got is not None:
            return got
        return self.inflect(word, lower, filt, depth, levels, xlevel)

    def transword(self, word):
        got = self.translate(word)
        if got is None and word.endswith("."):
            word = word[:-1]
            got = self.translate(word)
        if got is None:
            return None
        pos, t1, t2, how = got
        return (pos, naturalize(pos, t1, self.first), naturalize(pos, t2, self.second), how)


def idiom_at(chain, word, following):
    """The first idiom of the chain whose key begins with `word` and continues in the words that
    follow (None marks a sentence end), or None."""
    def element_matches(el, w):
        if wordcmp(el, w):
            return True
        for rule in chain.rules:
            c = apply_rule(rule, w)
            if c is not None and wordcmp(el, c):
                return True
        e = chain.find(w)
        return e is not None and e.kind == "r" and wordcmp(el, e.target)

    for d in chain.dicts:
        for e in d:
            if e.kind != "i" or not wordcmp(e.first_word, word):
                continue
            parts = e.head.split("+")[1:]
            pos = 0
            ok = True
            k = 0
            while k < len(parts):
                if pos >= len(following) or following[pos] is None:
                    ok = False
                    break
                el = parts[k]
                if el in ("*", "~"):
                    if k + 1 == len(parts):
                        break
                    target = parts[k + 1]
                    while pos < len(following) and following[pos] is not None and \
                            not element_matches(target, following[pos]):
                        pos += 1
                    if pos >= len(following) or following[pos] is None:
                        ok = False
                        break
                    k += 2
                    pos += 1
                    continue
                if not element_matches(el, following[pos]):
                    ok = False
                    break
                k += 1
                pos += 1
            if ok:
                return e
    return None


def apply_rule(rule, w):
    kind, base, pat, rep = rule[:4]
    n, m = len(w), len(pat)
    if n <= m or m == 0:
        return None
    seg = w[-m:] if kind in "Ss" else w[:m]
    bound = None
    for a, b in zip(pat, seg):
        if a == "?":
            if bound is None:
                bound = b
            elif b != bound:
                return None
            continue
        if a.islower() and b.isupper():
            b = b.lower()
        if a != b:
            return None
    if kind in "Ss":
        if "?" in pat:
            r = rep.replace("?", bound)
        else:
            r = rep.split("?")[0]
        return w[:-m] + r
    return rep + w[m:]


# ---------------------------------------------------------------- text words


SEPARATOR_CHARS = set(" \t\n\r\"(),;:[]{}/*&%$#@`<>|=+_\\^")


def text_words(text, with_ends=False):
    """The words of an English text as the paragraph loop cuts them, with CHAR0 = !? and
    CHAR2 = '- (an apostrophe or a hyphen inside a word belongs to it). With `with_ends`, None stands
    between two words where an end character (sentence end, paragraph break) lies."""
    words = []
    i, n = 0, len(text)

    def cls(k):
        ch = text[k]
        nx = text[k + 1] if k + 1 < n else ""
        if ch in "!?":
            return 0
        if ch == "'" or ch == "-":
            return 2
        if ch == ".":
            if nx in ("", "\t", "\n", '"', "'"):
                return 0
            if nx == " ":
                m = text[k + 2] if k + 2 < n else ""
                return 0 if m in ("", " ", "\t", "\n", '"', "'") else 2
            return 2
        if ch == ",":
            return 2 if nx.isdigit() else 1
        if ch.isdigit():
            return 2
        if ch.isascii() and ch.isalpha():
            return 3
        if not ch.isascii():
            return 3
        return 1

    while i < n:
        ended = False
        while i < n and cls(i) < 3:
            if cls(i) == 0 or (text[i] == "\n" and i + 1 < n and text[i + 1] in " \t\n"):
                ended = True
            i += 1
        if i >= n:
            break
        if with_ends and ended and words:
            words.append(None)
        j = i
        while j < n and cls(j) >= 2:
            j += 1
        words.append(text[i:j])
        i = j
    return words


# ---------------------------------------------------------------- loading everything


def load_sources():
    """The basic, technical and user sources as Entry lists (references generated later)."""
    basic = []
    for name in sorted(os.listdir(os.path.join(SRC, "basic"))):
        if name.endswith(".txt"):
            basic += read_words(os.path.join(SRC, "basic", name))
    tech = read_words(os.path.join(SRC, "tech-words.txt"))
    return basic, tech
