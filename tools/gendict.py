#!/usr/bin/env python3
"""Regenerates the bundled data in dict/ from the UTF-8 masters in tools/data-src/.

  python3 tools/gendict.py

Writes, in Shift-JIS (code page 932) with LF line ends:
  dict/basic.dic   from data-src/basic/*.txt (words and idioms) and data-src/irregular.txt
                   (reference entries for irregular forms; their Japanese ending specs are
                   computed from the target's translations and the grammar rules of basic.syn)
  dict/tech.dic    from data-src/tech-words.txt
  dict/user.dic    an empty user dictionary (a header only)
  dict/*.syn, dict/basic.grm, dict/leximo.hlp
                   converted unchanged from their masters
Index files (.inx) are built by the program itself and are never written here.
Nothing in the build runs this script; the generated files are committed.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dictmodel as dm  # noqa: E402

ROOT = os.path.dirname(dm.HERE)
DICT = os.path.join(ROOT, "dict")
MAX_LINE = 200   # bytes of one physical line, well below the readers' 255

FORBIDDEN_IN_FIELD = set(" \t;\u3000、。「」")


def encode(text, where):
    try:
        return text.encode("cp932")
    except UnicodeEncodeError as e:
        raise SystemExit("%s: not representable in Shift-JIS: %r" % (where, text[e.start:e.end]))


def check_field(value, where):
    bad = [c for c in value if c in FORBIDDEN_IN_FIELD]
    if bad:
        raise SystemExit("%s: field %r holds %r, which would split or end the field" %
                         (where, value, "".join(bad)))


def field(value):
    return value if value else "_"


def comment_lines(entry):
    """The comment of an entry as physical lines: the first after the fields, further ones as
    continuation lines that begin with a tab."""
    parts = []
    if entry.comment:
        parts.append(entry.comment)
    parts += entry.more
    lines = []
    for part in parts:
        # a long comment goes on in continuation lines, cut at a blank; they begin with a tab
        # only, so the text stays in the same ";" section (a level section is removed whole)
        first = True
        while len(part.encode("cp932")) > MAX_LINE - 40:
            cut = part.rfind(" ", 0, 60)
            if cut <= 0:
                cut = 60
            lines.append((";" if first else "") + part[:cut].rstrip())
            part = part[cut:].strip()
            first = False
        lines.append((";" if first else "") + part)
    return lines


def record_text(e):
    if e.kind == "w":
        fields = [e.head, e.pos, field(e.g1), field(e.g2)]
    elif e.kind == "i":
        fields = [e.head, field(e.g1), field(e.g2)]
    else:
        fields = [e.head, "=" + e.pos, e.target, field(e.g1), field(e.g2)]
    for f in fields:
        check_field(f, e.source)
    text = "\t".join(fields)
    comments = comment_lines(e)
    if comments:
        text += "\t" + comments[0]
        for c in comments[1:]:
            text += "\n\t" + c
    for line in text.split("\n"):
        if len(encode(line, e.source)) > MAX_LINE:
            raise SystemExit("%s: line too long: %s" % (e.source, line))
    return text


def sort_key(e):
    # alphabetical by first word; a capitalised headword before the same word in small letters,
    # so that both are found (a small-letter headword also matches capitals in the text);
    # the word entry before the idioms and references that share its first word
    # among the idioms of one first word the index finds them in file order, and the first whose
    # key matches the text wins: so keys without wildcards come first, longer keys before shorter
    order = {"w": 0, "r": 1, "i": 2}[e.kind]
    parts = e.head.split("+")
    wild = any(p in ("*", "~") for p in parts)
    return (e.first_word.lower(), e.first_word, order, wild, -len(parts), e.head.lower())


# ---------------------------------------------------------------- irregular forms


def english_comparatives(adj):
    """Comparative and superlative spelling of a regular adjective."""
    vowels = "aeiou"
    if adj.endswith("e"):
        return adj + "r", adj + "st"
    if adj.endswith("y") and len(adj) > 2 and adj[-2] not in vowels:
        return adj[:-1] + "ier", adj[:-1] + "iest"
    if (len(adj) >= 3 and adj[-1] not in vowels + "wxy" and adj[-2] in vowels
            and adj[-3] not in vowels):
        return adj + adj[-1] + "er", adj + adj[-1] + "est"
    return adj + "er", adj + "est"


def make_references(rows, words, syn, skip=()):
    """Reference entries from the irregular-form table; forms in `skip` are not written."""
    by_head = {}
    for e in words:
        if e.kind == "w":
            by_head.setdefault(e.head, e)
    refs = []
    existing = set(e.head for e in words if e.kind == "w") | set(skip)

    def target(word, where):
        t = by_head.get(word)
        if t is None:
            raise SystemExit("%s: %s has no word entry" % (where, word))
        return t

    def past(g):
        return dm.naturalize("v", g + "^た", syn.first) if g else ""

    def passive(g):
        return dm.naturalize("v", g + "^れた", syn.second) if g else ""

    def add(form, pos, tgt, s1, s2, comment, where):
        if form in existing:
            return
        refs.append(dm.Entry("r", form, pos, s1, s2, comment, target=tgt, source=where))
        existing.add(form)

    def verb_like(g):
        return bool(g) and g[-1] in "うくぐすつぬぶむる"

    def verb_specs(t, first_form, second_form):
        """Ending specs of a verb form for the target's two translations. A translation that is
        no verb (the noun of a noun-verb entry) is replaced whole by the form of the other."""
        g1, g2 = t.g1, t.g2
        s1 = dm.ending_spec(g1, first_form(g1)) if g1 else ""
        s2 = dm.ending_spec(g2, second_form(g2)) if g2 else ""
        if g1 and g2 and not verb_like(g1) and verb_like(g2):
            s1 = "#" * len(g1) + first_form(g2)
        if g1 and g2 and not verb_like(g2) and verb_like(g1):
            s2 = "#" * len(g2) + second_form(g1)
        return s1, s2

    for fields, comment, where in rows:
        tag = fields[0]
        if tag == "V":
            # V base past participle [participle2]
            base = fields[1]
            t = target(base, where)
            pasts = fields[2].split("/")
            parts = fields[3].split("/")
            for p in pasts:
                s1, s2 = verb_specs(t, past, passive if p in parts else past)
                add(p, "v", base, s1, s2, comment, where)
            for p in parts:
                s1, s2 = verb_specs(t, past, passive)
                add(p, "v", base, s1, s2, comment, where)
        elif tag == "N":
            # N singular plural [suffix]
            sing, plural = fields[1], fields[2]
            t = target(sing, where)
            suffix = fields[3] if len(fields) > 3 else ""
            s1 = dm.ending_spec(t.g1, t.g1 + suffix) if suffix and t.g1 else ""
            s2 = dm.ending_spec(t.g2, t.g2 + suffix) if suffix and t.g2 else ""
            add(plural, "n", sing, s1, s2, comment, where)
        elif tag == "A":
            # A base comparative superlative: より… and 最も… of the base's translations
            base, comp, sup = fields[1], fields[2], fields[3]
            t = target(base, where)
            add(comp, "a", base, dm.ending_spec(t.g1, "より" + t.g1) if t.g1 else "",
                dm.ending_spec(t.g2, "もっと" + t.g2) if t.g2 else "", comment, where)
            add(sup, "a", base, dm.ending_spec(t.g1, "最も" + t.g1) if t.g1 else "",
                dm.ending_spec(t.g2, "一番" + t.g2) if t.g2 else "", comment, where)
        elif tag == "C":
            # C adj adj ...: regular comparatives written out, for the common short adjectives
            for base in fields[1:]:
                t = target(base, where)
                comp, sup = english_comparatives(base)
                add(comp, "a", base, dm.ending_spec(t.g1, "より" + t.g1) if t.g1 else "",
                    dm.ending_spec(t.g2, "もっと" + t.g2) if t.g2 else "", comment, where)
                add(sup, "a", base, dm.ending_spec(t.g1, "最も" + t.g1) if t.g1 else "",
                    dm.ending_spec(t.g2, "一番" + t.g2) if t.g2 else "", comment, where)
        elif tag == "R":
            # R form pos target spec1 spec2 (explicit)
            form, pos, tgt = fields[1], fields[2], fields[3]
            target(tgt, where)
            s1 = dm.norm(fields[4]) if len(fields) > 4 else ""
            s2 = dm.norm(fields[5]) if len(fields) > 5 else ""
            if form in existing:
                raise SystemExit("%s: %s already has a word entry" % (where, form))
            add(form, dm.norm(pos), tgt, s1, s2, comment, where)
        else:
            raise SystemExit("%s: unknown line kind %s" % (where, tag))
    return refs


def english_verb_forms(verb):
    """Regular past and -ing spelling of a verb: hope hoped hoping, try tried trying, shop
    shopped shopping (one vowel before one final consonant in a one-syllable word)."""
    vowels = "aeiou"
    if verb.endswith("ie"):
        return verb + "d", verb[:-2] + "ying"
    if verb.endswith("ee"):
        return verb + "d", verb + "ing"
    if verb.endswith("e"):
        return verb + "d", verb[:-1] + "ing"
    if verb.endswith("y") and len(verb) > 1 and verb[-2] not in vowels:
        return verb[:-1] + "ied", verb + "ing"
    groups = sum(1 for i, c in enumerate(verb) if c in vowels and (i == 0 or verb[i - 1] not in vowels))
    if (groups == 1 and len(verb) >= 3 and verb[-1] not in vowels + "wxy" and verb[-2] in vowels
            and verb[-3] not in vowels):
        return verb + verb[-1] + "ed", verb + verb[-1] + "ing"
    return verb + "ed", verb + "ing"


def make_verb_forms(words, refs, rows, syn, skip=()):
    """References for the regular past and -ing forms of a noun-verb entry whose first translation
    is a noun that no verb ending fits (seal nv アザラシ 封をする): the grammar rules would put the
    verb's ending on the noun (アザラシされた), so the form refers to the entry with the verb's
    form as its ending (sealed 封をした). An entry whose noun is the verb's continuative form
    (laugh 笑い 笑う) or the verb's noun with する (use 使用 使用する) conjugates right by the rules
    and gets none; irregular verbs have their forms in irregular.txt."""
    existing = set(e.head for e in words) | set(e.head for e in refs) | set(skip)
    irregular = set(f[1] for f, _, _ in rows if f and f[0] == "V")
    out = []

    def verb_like(g):
        return bool(g) and g[-1] in "うくぐすつぬぶむる"

    def continuative(noun, verb):
        return len(noun) >= 1 and verb.startswith(noun[:-1]) and noun[-1] in "いきぎしちにびみりえけげせてねべめれ"

    for e in words:
        if e.kind != "w" or e.pos != "nv" or e.head in irregular or not e.g1 or not verb_like(e.g2):
            continue
        if e.g2 == e.g1 + "する" or continuative(e.g1, e.g2) or verb_like(e.g1):
            continue
        past_form, ing_form = english_verb_forms(e.head)
        forms = [
            (past_form, dm.naturalize("v", e.g2 + "^た", syn.first), dm.naturalize("v", e.g2 + "^れた", syn.second)),
            (ing_form, dm.naturalize("v", e.g2 + "^ている", syn.first), dm.naturalize("v", e.g2 + "^こと", syn.second)),
        ]
        for form, first, second in forms:
            if form in existing:
                continue
            existing.add(form)
            out.append(dm.Entry("r", form, "v", "#" * len(e.g1) + first, dm.ending_spec(e.g2, second) if e.g2 else "",
                                "", target=e.head, source="verb forms of %s" % e.head))
    return out


def tech_references(rows, tech_words, basic_words, basic_refs, syn):
    """The irregular and noun-verb forms of the technical dictionary's own words. The basic
    dictionary's reference for such a form carries ending specs computed for the basic word's
    translation (ran: 走る with #った); found before it, the technical word would take an ending
    that does not fit its own translation (実行する with #った). A form that is a word of either
    dictionary is left to that word."""
    heads = set(e.head for e in tech_words if e.kind == "w")
    mine = []
    for fields, comment, where in rows:
        if fields and fields[0] in ("V", "N", "A") and fields[1] in heads:
            mine.append((fields, comment, where))
    skip = set(e.head for e in basic_words if e.kind == "w")
    refs = make_references(mine, tech_words, syn, skip)
    refs += make_verb_forms(tech_words, refs, rows, syn, skip)
    return refs + regular_forms_of(basic_refs, tech_words, refs, syn)


def regular_forms_of(basic_refs, tech_words, tech_refs, syn):
    """The technical dictionary's own copy of each basic reference that names one of its words as
    the target and that it has not written itself (the -ed and -ing forms of a noun-verb word:
    escaped refers to escape with an ending for 脱出 that would cut エスケープ): the form's ending
    goes on the technical word's translation as the grammar rules would put it."""
    by_head = dict((e.head, e) for e in tech_words if e.kind == "w")
    have = set(by_head) | set(e.head for e in tech_refs)
    out = []

    def verb_like(g):
        return bool(g) and g[-1] in "うくぐすつぬぶむる"

    for r in basic_refs:
        t = by_head.get(r.target)
        if t is None or r.head in have or "v" not in t.pos or r.pos != "v":
            continue
        ing = r.head.endswith("ing")
        ends = ("^ている", "^こと") if ing else ("^た", "^れた")
        verb = t.g1 if verb_like(t.g1) else t.g2 if verb_like(t.g2) else t.g1
        specs = []
        for g, end, table in ((t.g1, ends[0], syn.first), (t.g2, ends[1], syn.second)):
            if not g:
                specs.append("")
                continue
            wanted = dm.naturalize("v", (g if verb_like(g) else verb) + end, table)
            specs.append(dm.ending_spec(g, wanted))
        out.append(dm.Entry("r", r.head, "v", specs[0], specs[1], "", target=r.target,
                            source="forms of %s" % r.target))
        have.add(r.head)
    return out


# ---------------------------------------------------------------- writing


def write_dic(path, header, entries):
    lines = ["# " + h if h else "#" for h in header]
    lines.append("")
    for e in sorted(entries, key=sort_key):
        lines.append(record_text(e))
    data = ("\n".join(lines) + "\n")
    with open(path, "wb") as f:
        f.write(encode(data, path))


def convert(src, dst):
    with open(src, encoding="utf-8") as f:
        text = f.read()
    with open(dst, "wb") as f:
        f.write(encode(text, src))


def build():
    basic_words, tech_words = dm.load_sources()
    syn = dm.SynFile(os.path.join(dm.SRC, "basic.syn"))
    rows = dm.read_irregular(os.path.join(dm.SRC, "irregular.txt"))
    refs = make_references(rows, basic_words, syn)
    refs += make_verb_forms(basic_words, refs, rows, syn)
    basic = basic_words + refs
    tech = tech_words + tech_references(rows, tech_words, basic_words, refs, syn)
    write_dic(os.path.join(DICT, "basic.dic"), [
        "LEXIMO 基本辞書 (basic.dic) -- 英和の基本語、慣用句、不規則変化の参照",
        "書式: VER 500, MULTI 2 (第一訳語, 第二訳語)。設定と文法規則は basic.syn にあります。",
        "  見出し語 <TAB> 品詞 <TAB> 第一訳語 <TAB> 第二訳語 [;注釈]",
        "  単語+単語+... <TAB> 第一訳語 <TAB> 第二訳語 [;注釈]      (慣用句)",
        "  変化形 <TAB> =品詞 <TAB> 元の形 <TAB> 第一訳語語尾 <TAB> 第二訳語語尾   (参照)",
        "空の欄は _ と書きます。品詞記号は basic.syn と README を見てください。",
        "LEXIMO の開発者による著作物です。ライセンスはプロジェクトと同じです (dict/README)。",
    ], basic)
    write_dic(os.path.join(DICT, "tech.dic"), [
        "LEXIMO 専門用語辞書 (tech.dic) -- コンピューター用語",
        "書式は基本辞書と同じです (VER 500, MULTI 2)。設定は tech.syn にあります。",
        "LEXIMO の開発者による著作物です。ライセンスはプロジェクトと同じです (dict/README)。",
    ], tech)
    write_dic(os.path.join(DICT, "user.dic"), [
        "LEXIMO ユーザー辞書 (user.dic) -- 使う人が自分の単語を登録する辞書です。",
        "この行のように # で始まる行は辞書の項目ではありません。項目は行頭の英字から始めます。",
        "書式は基本辞書と同じです (VER 500, MULTI 2)。.insert で登録することもできます。",
    ], [])
    for name in ("basic.syn", "tech.syn", "user.syn", "basic.grm", "leximo.hlp"):
        convert(os.path.join(dm.SRC, name), os.path.join(DICT, name))
    counts = {
        "basic words": sum(1 for e in basic if e.kind == "w"),
        "basic idioms": sum(1 for e in basic if e.kind == "i"),
        "basic references": sum(1 for e in basic if e.kind == "r"),
        "tech words": sum(1 for e in tech_words if e.kind == "w"),
        "tech idioms": sum(1 for e in tech_words if e.kind == "i"),
        "tech references": sum(1 for e in tech if e.kind == "r"),
    }
    for k, v in counts.items():
        print("%-18s %d" % (k, v))


if __name__ == "__main__":
    build()
