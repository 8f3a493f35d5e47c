#!/usr/bin/env python3
"""Writes a LEXIMO dictionary text as a StarDict dictionary, so that sdcv can look up the same
headwords with the same translations as the program (bench/compare_large.sh).

    stardict_from_dic.py DIC OUTDIR BOOKNAME

DIC is a Shift-JIS dictionary text (.dic). Every record whose first field is one word (word
entries and reference entries; idioms, whose first field joins words with "+", are left out, as
sdcv looks up single words) becomes one StarDict entry: the headword, and as its text the rest of
the record in UTF-8, its continuation lines included. Writes OUTDIR/BOOKNAME.ifo, .idx and .dict
(StarDict 2.4.2, "m" plain text entries, 32-bit offsets), the index sorted as StarDict requires:
ASCII case folded first, then byte order.
"""
import os
import struct
import sys


def records(path):
    """(headword, text) of each live single-word record of the dictionary text."""
    with open(path, "rb") as f:
        data = f.read()
    head, body = None, []
    for raw in data.split(b"\n"):
        line = raw.rstrip(b"\r")
        if line[:1] in (b" ", b"\t"):
            if head is not None:
                body.append(line.strip())
            continue
        if head is not None:
            yield head, b"\n".join(body)
        head, body = None, []
        if not line or line[:1] in (b";", b"_", b"\x1a", b"\f"):
            continue
        fields = line.replace(b"\t", b" ").split(b" ", 1)
        word = fields[0]
        if b"+" in word or not word:
            continue
        head, body = word, [fields[1].strip() if len(fields) > 1 else b""]
    if head is not None:
        yield head, b"\n".join(body)


def utf8(b):
    return b.decode("cp932", errors="replace").encode("utf-8")


def ascii_fold(b):
    return bytes(c + 32 if 65 <= c <= 90 else c for c in b)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    dic, out_dir, book = sys.argv[1:]
    entries = [(utf8(w), utf8(t)) for w, t in records(dic)]
    entries.sort(key=lambda e: (ascii_fold(e[0]), e[0]))
    os.makedirs(out_dir, exist_ok=True)
    base = os.path.join(out_dir, book)
    idx = bytearray()
    offset = 0
    with open(base + ".dict", "wb") as d:
        for word, text in entries:
            d.write(text)
            idx += word + b"\0" + struct.pack(">II", offset, len(text))
            offset += len(text)
    with open(base + ".idx", "wb") as f:
        f.write(idx)
    with open(base + ".ifo", "w", encoding="utf-8", newline="\n") as f:
        f.write("StarDict's dict ifo file\nversion=2.4.2\n")
        f.write(f"bookname={book}\nwordcount={len(entries)}\nidxfilesize={len(idx)}\n")
        f.write("sametypesequence=m\n")
        f.write(f"description=Converted from {os.path.basename(dic)} for the LEXIMO benchmark\n")
    print(f"{base}.ifo: {len(entries)} entries from {dic}")


if __name__ == "__main__":
    main()
