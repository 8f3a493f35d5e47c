// The study list through the real program with the bundled dictionaries: the list of the fable
// holds every word of its interlinear result with the same translations and the right counts,
// and Python's csv module (the excel-tab dialect, as spreadsheets read tab-separated files)
// reads the same rows as the file holds line by line; a hostile source text stays text on one
// line; the switches decide what counts; appending keeps one header; a full disk leaves the old
// list.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/terminal.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/files.h"

namespace {

using namespace formstest;

using Rows = std::vector<std::vector<std::string>>;

enum Column { kWritten, kEntry, kPart, kFirst, kSecond, kCount, kSentence, kColumns };

// The rows as the file holds them: one a line, fields split at tabs, a quoted field unquoted.
Rows rows_by_lines(const std::string& text) {
  Rows rows;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    std::vector<std::string> fields;
    std::size_t f = 0;
    for (;;) {
      std::size_t tab = line.find('\t', f);
      std::string field = line.substr(f, tab == std::string::npos ? std::string::npos : tab - f);
      if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
        std::string unquoted;
        for (std::size_t i = 1; i + 1 < field.size(); ++i) {
          unquoted += field[i];
          if (field[i] == '"') ++i;  // a doubled quote
        }
        field = unquoted;
      }
      fields.push_back(field);
      if (tab == std::string::npos) break;
      f = tab + 1;
    }
    rows.push_back(fields);
  }
  return rows;
}

class StudyList : public Forms {
 protected:
  // The rows as Python's csv module reads the file with the excel-tab dialect.
  Rows rows_by_python(const fs::path& list) {
    const Shell r = sh(
        "python3 -c \"import csv,sys\n"
        "with open(sys.argv[1], encoding='utf-8', newline='') as f, open(sys.argv[2], 'w', encoding='utf-8') as out:\n"
        "    for row in csv.reader(f, dialect='excel-tab'): out.write(chr(31).join(row) + chr(30))\" '" +
        list.string() + "' rows.txt");
    EXPECT_EQ(r.status, 0) << r.out;
    Rows rows;
    const std::string text = testsupport::read_file(path("rows.txt"));
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\x1e', at);
      std::vector<std::string> fields;
      const std::string row = text.substr(at, end - at);
      for (std::size_t f = 0;;) {
        const std::size_t sep = row.find('\x1f', f);
        fields.push_back(row.substr(f, sep == std::string::npos ? std::string::npos : sep - f));
        if (sep == std::string::npos) break;
        f = sep + 1;
      }
      rows.push_back(fields);
      at = end + 1;
    }
    return rows;
  }

  // The list's rows, checked to import into a spreadsheet as they stand in the file.
  Rows imported(const fs::path& list) {
    const std::string text = testsupport::read_file(list);
    const Rows lines = rows_by_lines(text);
    if (!have("python3")) return lines;
    const Rows python = rows_by_python(list);
    EXPECT_EQ(python, lines);
    for (const auto& row : python) EXPECT_EQ(row.size(), static_cast<std::size_t>(kColumns)) << row[0];
    return python;
  }
};

std::string to_utf8(const std::string& shift_jis) {
  platform::Cp932ToUtf8 convert(false);
  std::string out;
  convert.feed(shift_jis, out);
  return out;
}

std::string fold(std::string word) {
  for (char& c : word)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return word;
}

bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// One word of an interlinear result (F5: source, translation and second translation lines).
struct Interlinear {
  std::string word, first, second;
};

// The words of an F5 result file (Shift-JIS): each line group is three lines of one length; a word
// begins at a letter after a non-letter, and its block ends at the first column where the three
// lines hold the same byte (a separator, copied into all three).
std::vector<Interlinear> interlinear_words(const std::string& result) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < result.size();) {
    const std::size_t end = result.find('\n', at);
    lines.push_back(result.substr(at, end - at));
    at = end == std::string::npos ? result.size() : end + 1;
  }
  std::vector<Interlinear> words;
  std::size_t i = 0;
  while (i < lines.size() && lines[i].find("出力書式") == std::string::npos) ++i;
  for (++i; i + 2 < lines.size(); ++i) {
    const std::string &s = lines[i], &t = lines[i + 1], &t2 = lines[i + 2];
    const bool group = !s.empty() && s.size() == t.size() && s.size() == t2.size() &&
                       s.find('\t') == std::string::npos && (i == 0 || lines[i - 1].empty());
    if (!group) continue;
    for (std::size_t c = 0; c < s.size(); ++c) {
      if (!letter(s[c]) || (c > 0 && (letter(s[c - 1]) || s[c - 1] == '\'' || s[c - 1] == '-'))) continue;
      std::size_t e = c + 1;
      while (e < s.size() && !(s[e] == t[e] && s[e] == t2[e])) ++e;
      std::size_t w = c;
      while (w < e && s[w] != ' ') ++w;
      words.push_back({s.substr(c, w - c), trimmed(t.substr(c, e - c)), trimmed(t2.substr(c, e - c))});
      c = e - 1;
    }
    i += 2;
  }
  return words;
}

std::string own(const std::string& t) { return t.substr(0, t.find("++>")); }
std::string idiom(const std::string& t) {
  const std::size_t at = t.find("++>");
  return at == std::string::npos ? "" : t.substr(at + 3);
}

TEST_F(StudyList, TheFablesListAgreesWithItsInterlinearResult) {
  const fs::path fable = kSource / "samples" / "fable.txt";
  run(fable, path("fable.out").string(), "-f5");
  run(fable, path("fable.tsv").string(), "-f5");
  const Rows rows = imported(path("fable.tsv"));
  ASSERT_GT(rows.size(), 100u);
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{utf8(u8"#columns:単語"), utf8(u8"見出し語"), utf8(u8"品詞"), utf8(u8"訳語"),
                                      utf8(u8"第二訳語"), utf8(u8"回数"), utf8(u8"初出の文")}));

  // The list's words and idioms by what they are and what they read as.
  std::map<std::tuple<std::string, std::string, std::string>, long> listed, idioms;
  std::map<std::string, long> undefined;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    ASSERT_EQ(row.size(), static_cast<std::size_t>(kColumns));
    const long n = std::stol(row[kCount]);
    EXPECT_FALSE(row[kSentence].empty()) << row[kWritten];
    if (row[kPart] == utf8(u8"熟語"))
      idioms[{"", row[kFirst], row[kSecond]}] += n;
    else if (row[kPart] == "?")
      undefined[fold(row[kWritten])] += n;
    else
      listed[{fold(row[kWritten]), row[kFirst], row[kSecond]}] += n;
  }

  // Every word of the interlinear result, counted as the list counts it.
  std::map<std::tuple<std::string, std::string, std::string>, long> seen, seen_idioms;
  std::map<std::string, long> seen_undefined;
  const std::vector<Interlinear> words = interlinear_words(testsupport::read_file(path("fable.out")));
  ASSERT_GT(words.size(), 150u);
  for (const Interlinear& w : words) {
    std::string word = fold(to_utf8(w.word));
    const auto key = [&](const std::string& form) {
      return std::make_tuple(form, to_utf8(own(w.first)), to_utf8(own(w.second)));
    };
    // A word that ends a sentence is listed without its period.
    if (word.size() > 1 && word.back() == '.' && !listed.count(key(word))) word.pop_back();
    if (listed.count(key(word)))
      ++seen[key(word)];
    else if (undefined.count(word))
      ++seen_undefined[word];
    else
      ADD_FAILURE() << "not in the list: " << word << " " << to_utf8(w.first) << " " << to_utf8(w.second);
    if (!idiom(w.first).empty()) ++seen_idioms[{"", to_utf8(idiom(w.first)), to_utf8(idiom(w.second))}];
  }
  EXPECT_EQ(seen, listed);
  EXPECT_EQ(seen_undefined, undefined);
  EXPECT_EQ(seen_idioms, idioms);
  EXPECT_GE(idioms.size(), 5u);

  // Lines stand in the order of first occurrence, each with its entry and first sentence.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"The", "the", "t", utf8(u8"その"), utf8(u8"例の"), "24",
                                               "The Hare and the Tortoise"}));
  bool replied = false;
  for (const auto& row : rows)
    if (row[kWritten] == "replied") {
      replied = true;
      EXPECT_EQ(row[kEntry], "reply");
      EXPECT_EQ(row[kSentence].rfind("A Hare one day ridiculed", 0), 0u) << row[kSentence];
      EXPECT_TRUE(row[kSentence].ends_with("I will beat you in a race.\"")) << row[kSentence];
    }
  EXPECT_TRUE(replied);
}

TEST_F(StudyList, HostileTextStaysTextOnOneLine) {
  testsupport::write_file(path("evil.txt"), kHostileText);
  run(path("evil.txt"), path("evil.tsv").string());
  const std::string text = testsupport::read_file(path("evil.tsv"));
  const Rows rows = imported(path("evil.tsv"));
  EXPECT_EQ(static_cast<std::size_t>(count_of(text, "\n")), rows.size());
  const std::string sentence = std::string("<script>alert(\"x\")</script> Tom &amp; Jerry's \"cat\" =SUM(A1) ran ") +
                               "\xE6\x97\xA5\xE6\x9C\xAC Zzyzx ?<i>it</i>.";
  std::map<std::string, std::vector<std::string>> by_word;
  for (const auto& row : rows) by_word[row[kWritten]] = row;
  ASSERT_TRUE(by_word.count("Zzyzx"));
  EXPECT_EQ(by_word["Zzyzx"][kSentence], sentence);
  EXPECT_EQ(by_word["Zzyzx"][kPart], "?");
  EXPECT_EQ(by_word["Zzyzx"][kFirst], "");  // undefined: no translation
  EXPECT_EQ(by_word["Zzyzx"][kEntry], "");
  EXPECT_EQ(by_word["ran"][kEntry], "run");
  ASSERT_TRUE(by_word.count("\xE6\x97\xA5\xE6\x9C\xAC"));  // the Shift-JIS word, in UTF-8
  // A field that begins with a quote is quoted, or its quotes would be taken for the field's own.
  ASSERT_TRUE(by_word.count("Cats"));
  EXPECT_EQ(by_word["Cats"][kSentence], "\"Cats\" and \"dogs\" slept.");
  EXPECT_NE(text.find("\t\"\"\"Cats\"\" and \"\"dogs\"\" slept.\"\n"), std::string::npos) << text;
  // A field that a spreadsheet would take for a formula begins with an apostrophe.
  const std::string formula_sentence = "'=SUM(A1) ran";
  testsupport::write_file(path("formula.txt"), "=SUM(A1) ran\n");
  run(path("formula.txt"), path("formula.tsv").string());
  const Rows formula = imported(path("formula.tsv"));
  ASSERT_GE(formula.size(), 2u);
  EXPECT_EQ(formula[1][kSentence], formula_sentence);
}

// Idioms count only while they are on (I switch); part-of-speech marks (P switch) make the part
// of speech part of what a word is; a second run adds its lines under the one header.
TEST_F(StudyList, SwitchesDecideWhatCountsAndRunsAppend) {
  testsupport::write_file(path("doc.txt"), "The Hare, lying down by the wayside, fell fast asleep.\n");
  run(path("doc.txt"), path("on.tsv").string());
  run(path("doc.txt"), path("off.tsv").string(), "-i0");
  auto idiom_lines = [&](const fs::path& list) {
    std::vector<std::string> found;
    for (const auto& row : imported(list))
      if (row[kPart] == utf8(u8"熟語")) found.push_back(row[kWritten] + "|" + row[kEntry]);
    return found;
  };
  EXPECT_EQ(idiom_lines(path("on.tsv")),
            (std::vector<std::string>{"lying down|lie down", "by the wayside|by the wayside",
                                      "fell fast asleep|fall fast asleep"}));
  EXPECT_TRUE(idiom_lines(path("off.tsv")).empty());

  // "Fast" has an entry of its own in the user dictionary (which a capital headword matches only
  // as written), with the translations of "fast" but another part of speech.
  testsupport::write_file(path("user.dic"), testsupport::read_file(path("user.dic")) + "Fast\tn\t速い\t速く\n");
  testsupport::write_file(path("fast.txt"), "Fast cars run fast.\n");
  run(path("fast.txt"), path("unmarked.tsv").string());
  run(path("fast.txt"), path("marked.tsv").string(), "-p1");
  auto fast = [&](const fs::path& list) {
    std::vector<std::string> found;
    for (const auto& row : imported(list))
      if (fold(row[kWritten]) == "fast") found.push_back(row[kPart] + " " + row[kCount]);
    return found;
  };
  EXPECT_EQ(fast(path("unmarked.tsv")), (std::vector<std::string>{"n 2"}));
  EXPECT_EQ(fast(path("marked.tsv")), (std::vector<std::string>{"n 1", "ad 1"}));

  run(path("doc.txt"), path("on.tsv").string());
  const std::string text = testsupport::read_file(path("on.tsv"));
  EXPECT_EQ(count_of(text, "#columns:"), 1u);
  const Rows rows = imported(path("on.tsv"));
  long the = 0;
  for (const auto& row : rows)
    if (fold(row[kWritten]) == "the") the += std::stol(row[kCount]);
  EXPECT_EQ(the, 4);  // two of each run: the runs' lines stand one after the other
}

// A full disk while the list is written: the old list stays, no new file is left beside it, and
// the run ends as one that lost its result (status 4), saying so once.
TEST_F(StudyList, AFullDiskLeavesTheOldList) {
  testsupport::write_file(path("short.txt"), "The Hare slept.\n");
  run(path("short.txt"), path("old.tsv").string());
  Shell r;
  if (!on_full_disk("cp old.tsv small/list.tsv && head -c 1000000 /dev/zero > small/filler 2>/dev/null;",
                    "$LEXIMO user '" + (kSource / "samples" / "fable.txt").string() +
                        "' small/list.tsv -q; echo leximo-status=\\$?; cmp small/list.tsv old.tsv && echo "
                        "list-intact; ls -A small",
                    r))
    GTEST_SKIP() << "no private mount namespace with a tmpfs here (needs root): " << r.out;
  EXPECT_NE(r.out.find("leximo-status=4\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("list-intact\nfiller\nlist.tsv\n"), std::string::npos) << r.out;
  EXPECT_EQ(count_of(r.out, kWriteFailed), 1u) << r.out;
}

}  // namespace
