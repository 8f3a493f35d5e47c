#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz programs (tests/fuzz/corpus/<name>/) from the texts that the
unit tests use: dictionaries, settings files, grammar rules, documents and option texts. Each seed
is laid out as its fuzz entry reads its input: a flags byte, then parts separated by "\\n%%\\n".
Run it again after changing the seeds; the files are checked in."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SEP = b"\n%%\n"


def sjis(text):
    return text.encode("cp932")


def seed(flags, *parts):
    return bytes([flags]) + SEP.join(p if isinstance(p, bytes) else sjis(p) for p in parts)


DICT_400 = "apple n りんご\nrun v 走る\nkernel n 核\na art 一つの\nthe art その\nof prep の\n"
DICT_500 = (
    "in\tr\tの中で\t_ ;[basic]initial comment;; hidden\n"
    "in+order+to\tために\t_ ;idiom\n"
    "as+*+as\tと同じくらい\t_\n"
    "look+*\t見る\t_\n"
    "took\t=v\ttake\t#った\n"
    "take\tv\t取る\t取得 ;=>topic\n"
    "take+care+of\t世話をする\t_\n"
    "walk\tv\t歩く\t_\n"
    "_deleted\tn\tx\n"
    "happy\ta\t幸せな\t_\n"
    "  continued line ; with a comment\n"
    "carry\tv\t運ぶ\\n\tcomment on the next line ;note\n"
    "ａｐｐｌｅ\tn\tりんご\tリンゴ\n"
)
DICT_REFS = "went dv go #った\ngo v 行く\nself dn self\nloop1 dn loop2\nloop2 dn loop1\n"
SYN_500 = (
    "VER=500\nMULTI=2\n"
    "s\tv\ted\t_\t#った\t_\tv\n"
    "s\tv\ting\t_\t#って\t_\n"
    "s\tv\t??ing\t?\t#って\t_\n"
    "s\tv\ties\ty\t#る\t_\n"
    "S\ta\tiness\ty\tさ\t_\tn\n"
    "S\ta\tness\t_\tさ\t_\tn\n"
    "P\ta\tun\t_\t不\t_\n"
    "1\tv\tった\tったよ\n"
    "2\tn\tリンゴ\t林檎\n"
)
SYN_400 = "S v ed  #った\ns v ing  #って\nP a un  不\n1 v った ったよ\nSS v x y\nS1 v x y\n"
CONFIG = (
    "; comment line\nLEXIMOOS=IBMDOS\nKEYDEF=0b,0a,0c,08,12,7f\nDICPATH=/tmp\n"
    "LEXIMOHELP=leximo.hlp\nDISPLAYLINES=30\nDISPLAYCOLUMNS=100\nCOLOR=,,10017,5\n"
    "OPTION=-ml72f3\nLEVEL=basic\nTERMCODE=SJIS\n"
)
DOCUMENT = (
    "At this second appearing to take the oath of the Presidential office there is less occasion\n"
    "for an extended address than there was at the first. Then a statement somewhat in detail of a\n"
    "course to be pursued seemed fitting and proper.  Now, at the expiration of four years,\n"
    "\n"
    "    In order to win, he took care of 3.5 apples. Dr. Smith walked; happiness!\n"
    ".option f4\n"
    "was being delivered from this place, devoted alto-\n"
    "gether to saving the Union without war.\f"
    "ｔａｋｅ ＡＰＰＬＥ「括弧」、。・ かなカナ漢字 as soon as look at it\n"
)


def index_image(slots, count, entries=(), magic=b"LXM51 "):
    image = bytearray(magic + b"\0\0" + struct.pack("<II", slots, count) + bytes(8 * slots))
    for pos, h, off in entries:
        image[pos:pos + 8] = struct.pack("<II", h, off)
    return bytes(image)


def slots_only(pairs):
    return b"".join(struct.pack("<II", h, off) for h, off in pairs)


HELP = (
    "@@menu 目次 Contents\nmenu text\n@ A:first B:second\n& C:third\n"
    "@@first one 【 】 First page\nfirst line\n@P pause here\nafter pause\n@ M:menu\n"
    "@@second Second page\nsecond line\n@\n"
    "@@third Third page\nthird line\n@ M:menu S:second\n"
)

SEEDS = {
    "readers": [
        seed(0, DICT_400),
        seed(1, DICT_500),
        seed(1 | 2 | 0x10, DICT_500),
        seed(8 | 4, b"one\r\ntwo\r\n\\nthree\x0cfour\x1a\xa0\xb0 ; x"),
        seed(1 | 0x40 | 6, SYN_500),
        b"\x00" + bytes([0x81, 0x0a, 0x82, 0xa0, 0x83]) + b"\n" + bytes(range(256)),
        seed(0, "x" * 300 + "\n" + "あ" * 200 + "\n"),
    ],
    "settings": [
        seed(0, CONFIG, "VER=500\nMULTI=2\nFORMAT=(訳)\nANNOUNCE=note\nINXSIZE=5000\n", DICT_400),
        seed(2 | 4, CONFIG, "PARENT=tech\nGRANDPARENT=basic\nCHAR3=_\nCHAR0=!\nOPTION=c5\nCOLOR=,,10017\n"),
        seed(1, "LEXIMOOS=MSDOS98\nDISPLAYLINES=5\n", "VER = 5.00\nMULTI=x\n"),
        seed(0, "LEXIMOOS = IBMDOS\nLEXIMOOSX=1\nKEYDEF=\n=\n;=x\n", "VER=500\n  VER=400\n_=1\n"),
    ],
    "dictionary": [
        seed(1, DICT_500, b"", "MULTI=2"),
        seed(0, DICT_400 + DICT_REFS),
        seed(8 | 0x10, DICT_400 + DICT_REFS),
        seed(4 | 1, DICT_500, slots_only([(0, 0), (0xFFFFFFFF, 5), (12345, 999999), (0x6C8, 3)] * 4)),
        seed(0, DICT_400, index_image(3989, 1)),
        seed(0, DICT_400, index_image(0, 0)),
        seed(0, DICT_400, index_image(3989, 1)[:100]),
        seed(8 | 0x40 | 0x80, "apple n りんご\nwalk v 歩く\n", b"", "INXSIZE=7", "applewalk\nwalked\n"),
        seed(8 | 0x20 | 1, DICT_500, b"", "", "in order to win\nas soon as\nlook\n"),
    ],
    "grammar": [
        seed(1 | 2, SYN_500, "walked\nhappiness\nunhappy\nrunning\ncarries\nWalked\nwent\n"),
        seed(0 | 4, SYN_400, "walked\nunhappy\nwalking\n"),
        seed(1 | 8, "S\tv\ted\ted\nS\tv\t?\t??\nS\tv\t??\t?\n", "walkeded\nab\n"),
        seed(1 | 0x10, "S\ta\tx\t_\nS\ta\ty\t_\nP\ta\tz\t_\n", "xxxxxxxxxxyy\nzzzzhappy\n"),
        seed(1 | 0x20, "1\tv\t歩\t走\n1\tv\t走\t歩\n", "walk\n"),
    ],
    "document": [
        seed(0, DOCUMENT),
        seed(1 | (3 << 2) | (1 << 6), DOCUMENT),
        seed(2 | (4 << 2) | (2 << 6), DOCUMENT),
        seed(2 | (5 << 2) | (3 << 6), "in order to win. in 2 order to\nas as.\n"),
        seed(0 | (8 << 2), ".option t3\ntook care of the apple\n.end\n"),
        seed(1, ""),
        seed(2 | (3 << 2), "he has not walked. that the apple has taken care of\nhave not not not walked\n"),
    ],
    "help": [
        seed(0, HELP, "b\x08c\t \x1b", ""),
        seed(2, HELP, "a \x1b\x1b", "first"),
        seed(1 | 2, HELP, "", "third"),
        seed(4 | 2, HELP, " second\r\x08\x08\x1b", ""),
        seed(2 | 8, "plain text without pages\n@\n", "\x1b", ""),
        seed(2, HELP + "\x1a\n           2 menu\n          99 LEXIHELPindexed\n", "\x1b", "menu"),
    ],
    "options": [
        seed(0, "-ML72F3"),
        seed(1, ".option ml7"),
        seed(4, ""),
        seed(8, "-a1.5b123c7d0e0f4i1j1l999m3n0p6s2t3u0x3"),
        seed(2, "-e0"),
        seed(0, "-bx -a2.300 -l -f9"),
    ],
}


def main():
    for name, seeds in SEEDS.items():
        d = os.path.join(HERE, "corpus", name)
        os.makedirs(d, exist_ok=True)
        for f in os.listdir(d):
            if f.startswith("seed-"):
                os.remove(os.path.join(d, f))
        for i, data in enumerate(seeds):
            with open(os.path.join(d, "seed-%02d" % i), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
