// EDICT lines: "KANJI [KANA] /(pos) (1) gloss/gloss/(pos) (2) gloss/(P)/" or "KANA /.../", parsed
// into senses with their part-of-speech codes, tags and glosses. The parser works on the raw
// EUC-JP bytes: every byte of a Japanese character is 0x80 or above, so the ASCII marks of the
// format are never confused with them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace edict_import {

struct Gloss {
  std::string text;               // the gloss without its leading tags
  std::vector<std::string> tags;  // tags written in front of this gloss only
};

struct Sense {
  std::vector<std::string> pos;   // part-of-speech codes in force ("v5r", "vi", "n", "vs", ...)
  std::vector<std::string> tags;  // the sense's other tags ("uk", "arch", "comp", "ksb:", ...)
  int number = 0;                 // the "(1)", "(2)" sense number; 0 for an unnumbered sense
  std::vector<Gloss> glosses;
};

struct EdictEntry {
  std::string kanji;              // EUC-JP; empty for an entry written in kana only
  std::string kana;               // EUC-JP reading (the headword itself for a kana-only entry)
  bool common = false;            // marked "(P)"
  std::vector<std::string> tags;  // tags of the written form: iK, ik, oK, ok, io, ateji, gikun, uK
  std::vector<Sense> senses;
};

// Parses one line (a trailing CR or LF is ignored). False for lines that are not entries: the
// file's own header line, an empty line, a line without glosses.
bool parse_edict_line(std::string_view line, EdictEntry& out);

// What an EDICT part-of-speech code says.
enum class PosKind {
  kNone,       // not a part-of-speech code
  kNoun,       // n, n-adv, n-t, n-pr
  kNumeral,    // num
  kAffix,      // n-pref, n-suf, pref, suf, ctr
  kPronoun,    // pn
  kVerb,       // a conjugation class: v1, v5k, vk, vs-i, ...
  kSuruNoun,   // vs: a noun that becomes a verb with する
  kVerbOther,  // transitivity marks and classes without a usable conjugation (vi, vt, v2..., v4...)
  kAdjective,  // adj-i, adj-ix, adj-na, adj-pn, adj-t, adj-f
  kAdjNo,      // adj-no: a noun that qualifies with の
  kAdjOld,     // adj-ku, adj-shiku, adj-nari: classical adjectives
  kAdverb,     // adv, adv-to
  kConjunction,
  kInterjection,
  kParticle,
  kExpression,  // exp
  kAuxiliary,   // aux, aux-v, aux-adj, cop, unc
};

PosKind pos_kind(std::string_view code);

// Japanese verb classes, as far as they conjugate by a fixed ending.
enum class VerbClass {
  kNone,
  kIchidan,  // v1: 食べる
  kGodanK,   // v5k: 書く
  kIku,      // v5k-s: 行く
  kGodanG,   // v5g: 泳ぐ
  kGodanS,   // v5s: 話す
  kGodanT,   // v5t: 待つ
  kGodanR,   // v5r, v5r-i, v5aru: 走る, ある, いらっしゃる
  kGodanU,   // v5u: 買う
  kGodanUS,  // v5u-s: 問う (past 問うた)
  kGodanN,   // v5n, vn: 死ぬ
  kGodanB,   // v5b: 遊ぶ
  kGodanM,   // v5m: 読む
  kKuru,     // vk: 来る
  kSuru,     // vs-i, vs-s and a noun with する: 勉強する
  kZuru,     // vz: 信ずる
};

VerbClass verb_class(std::string_view code);
// The first conjugation class among a sense's codes, kNone when it has none.
VerbClass sense_verb_class(const std::vector<std::string>& pos);

}  // namespace edict_import
