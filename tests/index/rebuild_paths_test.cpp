// The ways the index can be built: from the first words kept by the counting pass (a quiet run
// whose progress line goes nowhere), by reading the text again (the progress line is shown or
// copied, or the text has too many records to keep), and slot by slot through addinx (traced
// probes). Each must give the same index file, and the same messages where nothing is traced.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/options.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "dictionary/rebuild.h"
#include "output/message.h"
#include "platform/stream.h"
#include "settings/dictionaries.h"
#include "tests/index/dictionary_fixture.h"
#include "tests/support/files.h"

namespace {

using dictest::le32;

constexpr char kAbortText[] = "\r\nAbnormal program termination\r\n";

enum class Way {
  kKept,    // quiet, the progress line goes nowhere: from the first words the count kept
  kShown,   // the progress line on the screen: a second read
  kCopied,  // quiet, the progress line copied to the result file: a second read
  kProbed,  // traced probes: slot by slot through addinx
};

const char* name_of(Way w) {
  switch (w) {
    case Way::kKept:
      return "kept first words";
    case Way::kShown:
      return "second read, shown";
    case Way::kCopied:
      return "second read, copied";
    default:
      return "slot by slot";
  }
}

class RebuildPathsTest : public dictest::DictionaryTest {
 protected:
  static void choose(Way w) {
    base::set_option(&base::OptionSet::quiet, w == Way::kShown ? 0 : 1);
    output::set_colour_code(output::kEditClass, w == Way::kCopied ? 10007 : 7);
    base::set_option(&base::OptionSet::trace_level, w == Way::kProbed ? 2 : 0);
  }
  // Builds the index of `name` the given way; returns the index file and sets `said` to the
  // messages copied to the result file.
  std::string build(const std::string& name, Way w, std::string* said = nullptr) {
    dictest::fs::remove(path(name + ".inx"));
    messages();
    choose(w);
    EXPECT_EQ(settings::opendics(path(name).c_str(), 0), 0);
    base::set_option(&base::OptionSet::trace_level, 0);
    dictionary::set_current_dictionary(dictionary::kUserDictionary);
    records_ = dictionary::current_dictionary().record_count;
    settings::closedics();
    if (said) *said = messages();
    return testsupport::read_file(path(name + ".inx"));
  }
  std::uint32_t records_ = 0;
};

// Short first words from a few letters, so that many records share a first word or a hash; with
// idioms, deleted records, continuation lines, blank lines, page breaks, CR LF line ends, tabs,
// full-width and double-byte first words, lines that are no records and a line longer than the
// line buffer.
std::string mixed_text(int records) {
  std::string text;
  std::uint32_t x = 4711;
  for (int i = 0; i < records; ++i) {
    x = x * 1103515245u + 12345u;
    std::string w;
    for (int k = 0; k < 3; ++k) w.push_back(static_cast<char>('a' + (x >> (8 + 5 * k)) % 10));
    switch ((x >> 28) % 8) {
      case 0:
        text += w + "+idiom y\n";
        break;
      case 1:
        text += "_" + w + " n deleted\n";
        break;
      case 2:
        text += w + " n x\n  more of it\n";
        break;
      case 3:
        text += w + "\tv y\r\n";
        break;
      case 4:
        text += "\n" + w + " n z\f";
        break;
      case 5:
        text += "ＡＢ" + w + " n 全角\n";
        break;
      case 6:
        text += "単語" + w + " n 漢字\n  12 no record\n";
        break;
      default:
        text += w + " n " + std::string(300, 'q') + "\n";
        break;
    }
  }
  return text;
}

TEST_F(RebuildPathsTest, EveryWayGivesTheSameIndexAndMessages) {
  // A nearly full table (long probe sequences that wrap and pass the end), and the size table's own
  // choice for a table written in several pieces.
  const struct {
    int records;
    const char* syn;
  } cases[] = {{1500, "INXSIZE=1999\n"}, {6000, "VER=400\n"}};
  for (const auto& c : cases) {
    const char* syn = c.syn;
    write_dictionary("user", mixed_text(c.records), syn);
    std::string said[4], built[4];
    std::uint32_t counts[4];
    for (Way w : {Way::kKept, Way::kShown, Way::kProbed}) {
      const int k = static_cast<int>(w);
      built[k] = build("user", w, &said[k]);
      counts[k] = records_;
    }
    for (int k : {1, 3}) {
      SCOPED_TRACE(std::string(syn) + name_of(static_cast<Way>(k)));
      EXPECT_TRUE(built[0] == built[k]);
      EXPECT_EQ(counts[0], counts[k]);
    }
    // (Traced, the settings lookups have their own lines.)
    EXPECT_EQ(said[0], said[1]);
    EXPECT_EQ(le32(built[0], 12), counts[0]);
    EXPECT_GT(counts[0], 1000u);
    EXPECT_NE(said[0].find("辞書データ数は、 " + std::to_string(counts[0]) + " 個でした。\n"), std::string::npos);
  }
}

// The kept offsets are those of the lines as the second read finds them: every record is found
// again through its slot, after CR LF line ends, page breaks and long lines.
TEST_F(RebuildPathsTest, KeptRecordsAreFoundAgain) {
  write_dictionary("user", "\fapple n x\r\n_gone n y\n" + std::string(300, 'l') +
                               "\npear n z\fplum v w\n  more\nＡｐｒｉｃｏｔ n t\n");
  choose(Way::kKept);
  ASSERT_EQ(settings::opendics(path("user").c_str(), 0), 0);
  dictionary::set_current_dictionary(dictionary::kUserDictionary);
  auto& d = dictionary::current_dictionary();
  EXPECT_EQ(d.record_count, 6u);  // apple, the two pieces of the long line, pear, plum, Apricot
  struct Found {
    const char* word;
    std::uint32_t offset;
  } found[] = {{"apple", 1}, {"pear", 1 + 11 + 10 + 301}, {"plum", 323 + 9}, {"Apricot", 332 + 9 + 7}};
  for (const Found& f : found) {
    ASSERT_EQ(dictionary::setinx(f.word), 1) << f.word;
    EXPECT_NE(dictionary::nextinx(f.word), 0) << f.word;
    EXPECT_EQ(dictionary::record_offset(), f.offset) << f.word;
  }
}

// Nothing of the progress line is made when nobody sees it, but it still reaches the result file
// when class 1 is copied there, even in a quiet run.
TEST_F(RebuildPathsTest, ProgressLineGoesWhereClassOneGoes) {
  write_dictionary("user", "apple n x\nrun v y\n");
  const std::string progress = "\r Word        1:68010212 apple\033[K\r Word        2:ea800155 run\033[K\n";
  std::string copied, hidden;
  const std::string by_copy = build("user", Way::kCopied, &copied);
  EXPECT_NE(copied.find("を初期化します。\n" + progress + "\n索引の作成が終了しました。\n"), std::string::npos)
      << copied;
  take_output();
  const std::string by_kept = build("user", Way::kKept, &hidden);
  EXPECT_NE(hidden.find("を初期化します。\n\n索引の作成が終了しました。\n"), std::string::npos) << hidden;
  EXPECT_EQ(take_output(), "");  // quiet: nothing on the screen either
  EXPECT_TRUE(by_copy == by_kept);
}

// A record that finds no free slot: the message names that record's first word (not another
// record's with the same hash), whichever way the index is built.
TEST_F(RebuildPathsTest, RecordWithoutASlotIsNamed) {
  write_dictionary("user", "_gone n z\nApple n x\n  more\napple v y\n", "INXSIZE=3\n");
  for (Way w : {Way::kKept, Way::kCopied, Way::kProbed}) {
    auto r = dictest::run_child(dir_, [&] {
      choose(w);
      settings::opendics(path("user").c_str(), 0);
    });
    EXPECT_EQ(r.status, 3) << name_of(w);
    EXPECT_EQ(r.err, kAbortText) << name_of(w);
    EXPECT_EQ(r.out, "  索引ファイルに空きがありません（apple）。INXSIZE を見直してください。\n") << name_of(w);
  }
}

// The disk filling up anywhere in the table (the empty slots first, slots and empty slots
// together, or the slots stored after the empty table) gives the same message, whichever way the
// index is built; what is left is rebuilt at the next opening.
TEST_F(RebuildPathsTest, DiskFullAnywhereInTheTableAborts) {
  write_dictionary("user", mixed_text(200));
  const std::int64_t table = 16 + 8 * 3989;
  for (std::int64_t room : {std::int64_t{0}, std::int64_t{1000}, table / 2, table - 1, table + 8}) {
    for (Way w : {Way::kKept, Way::kCopied, Way::kProbed}) {
      dictest::fs::remove(path("user.inx"));
      auto r = dictest::run_child(dir_, [&] {
        choose(w);
        platform::set_write_fault_after(room);
        settings::opendics(path("user").c_str(), 0);
      });
      SCOPED_TRACE(std::string(name_of(w)) + " with room for " + std::to_string(room));
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.err, kAbortText);
      EXPECT_EQ(r.out, "索引ファイルを作成するためのディスク容量が不足しています。\n");
      EXPECT_NE(testsupport::read_file(path("user.inx")).substr(0, 6), "LXM51 ");
    }
  }
  choose(Way::kKept);
  ASSERT_EQ(settings::opendics(path("user").c_str(), 0), 0);
  EXPECT_NE(messages().find("を作りなおします"), std::string::npos);
}

// More records than the counting pass keeps: the text is read a second time (the way compared
// with slot by slot above), and every record is found.
TEST_F(RebuildPathsTest, MoreRecordsThanKeptAreReadAgain) {
  const int records = (1 << 18) + 5;
  auto word_of = [](int i) {
    std::string w;
    for (int v = i; w.size() < 4; v /= 26) w.push_back(static_cast<char>('a' + v % 26));
    return w;
  };
  std::string text;
  text.reserve(static_cast<std::size_t>(records) * 7);
  for (int i = 0; i < records; ++i) text += word_of(i) + " n\n";
  write_dictionary("user", text);
  const std::string built = build("user", Way::kKept);
  EXPECT_EQ(records_, static_cast<std::uint32_t>(records));
  EXPECT_EQ(le32(built, 12), static_cast<std::uint32_t>(records));
  ASSERT_EQ(settings::opendics(path("user").c_str(), 0), 0);
  dictionary::set_current_dictionary(dictionary::kUserDictionary);
  for (int i = 0; i < records; i += 997) {
    const std::string w = word_of(i);
    ASSERT_EQ(dictionary::setinx(w.c_str()), 1);
    EXPECT_EQ(dictionary::nextinx(w.c_str()), ' ') << w;
    EXPECT_EQ(dictionary::record_offset(), static_cast<std::uint32_t>(7 * i)) << w;
  }
}

}  // namespace
