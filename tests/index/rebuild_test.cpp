#include "dictionary/rebuild.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "platform/stream.h"
#include "settings/dictionaries.h"
#include "tests/index/dictionary_fixture.h"
#include "tests/support/files.h"

namespace {

using dictest::index_image;
using dictest::le32;

constexpr char kAbortText[] = "\r\nAbnormal program termination\r\n";

class RebuildTest : public dictest::DictionaryTest {
 protected:
  // Opens `name` as the user dictionary without announcing.
  void open_user(const std::string& name) {
    ASSERT_EQ(settings::opendics(path(name).c_str(), 0), 0);
    dictionary::set_current_dictionary(dictionary::kUserDictionary);
  }
  // The messages of a build of `records` records into `slots` slots, in place.
  std::string build_messages(const std::string& name, std::uint32_t records, std::uint32_t slots,
                             const std::string& progress) {
    const std::string base = path(name);
    return "== 辞書索引（" + base + ".inx）を作りなおします。しばらく待って下さい。==\n" +
           "辞書の登録単語（慣用句）をかぞえています。\n" + "辞書データ数は、 " + std::to_string(records) +
           " 個でした。\n" + "索引ファイル容量を、 " + std::to_string(slots) + " 語分（ " +
           std::to_string(16 + 8 * std::uint64_t{slots}) + " バイト）とします。\n" + "索引ファイル [ " + base +
           ".INX] を初期化します。\n" + progress + "\n" + "\n索引の作成が終了しました。\n";
  }
};

TEST_F(RebuildTest, EmptyDictionaryGivesAnEmptyTable) {
  write_dictionary("user", "");
  open_user("user");
  EXPECT_EQ(dictest::index_table(testsupport::read_file(path("user.inx"))), index_image(3989, 0));
  EXPECT_EQ(testsupport::read_file(path("user.inx")).size(), dictionary::inx_stored_size(3989));
  EXPECT_EQ(messages(), build_messages("user", 0, 3989, ""));
  auto& d = dictionary::current_dictionary();
  EXPECT_EQ(d.slot_count, 3989u);
  EXPECT_EQ(d.probe_limit, 31928u);
  EXPECT_EQ(d.record_count, 0u);
}

TEST_F(RebuildTest, ProgressLineCountsEachRecord) {
  write_dictionary("user", "apple n x\n_gone n y\n  more\nrun v y\nrun+away z\n");
  open_user("user");
  EXPECT_EQ(messages(), build_messages("user", 3, 3989,
                                       "\r Word        1:68010212 apple\033[K"
                                       "\r Word        2:ea800155 run\033[K"
                                       "\r Word        3:ea800155 run\033[K"));
  EXPECT_EQ(le32(testsupport::read_file(path("user.inx")), 12), 3u);
}

// A physical line longer than the line buffer is read in pieces of 255 bytes; a piece that starts
// with a letter counts as a record line in both passes.
TEST_F(RebuildTest, LongLinesAreReadInPieces) {
  const std::string first = "x" + std::string(254, 'y');   // one whole piece
  const std::string second = "b" + std::string(254, 'c');  // its second piece starts with a blank
  write_dictionary("user", first + "zebra n x\n" + second + " tail\nrun v y\n");
  open_user("user");
  auto& d = dictionary::current_dictionary();
  EXPECT_EQ(d.record_count, 4u);  // x..., zebra, b..., run
  const std::string text = messages();
  EXPECT_NE(text.find("辞書データ数は、 4 個でした。\n"), std::string::npos);
  ASSERT_EQ(dictionary::setinx("zebra"), 1);
  EXPECT_EQ(dictionary::nextinx("zebra"), ' ');
  EXPECT_EQ(dictionary::record_offset(), 255u);
  ASSERT_EQ(dictionary::setinx("run"), 1);
  EXPECT_EQ(dictionary::nextinx("run"), ' ');
  EXPECT_EQ(dictionary::record_offset(), 255u + 10 + 255 + 6);
  ASSERT_EQ(dictionary::setinx("tail"), 1);
  EXPECT_EQ(dictionary::nextinx("tail"), 0);
}

// A nearly full table (3000 records in 3011 slots) with many shared first words: long probe
// sequences that wrap and pass the end position. Planned and probed builds agree byte for byte.
TEST_F(RebuildTest, PlannedAndProbedBuildsAgree) {
  std::string text;
  std::uint32_t x = 12345;
  for (int i = 0; i < 3000; ++i) {
    x = x * 1103515245u + 12345u;
    std::string w;
    for (int k = 0; k < 3; ++k) w.push_back(static_cast<char>('a' + (x >> (8 + 5 * k)) % 12));
    text += w + ((x >> 30) ? " n x\n" : "+idiom y\n");
  }
  for (const char* syn : {"INXSIZE=3011\n", "VER=400\n"}) {
    std::string built[2];
    for (std::int16_t trace : {0, 2}) {
      write_dictionary("user", text, syn);
      dictest::fs::remove(path("user.inx"));
      base::set_option(&base::OptionSet::trace_level, trace);
      open_user("user");
      base::set_option(&base::OptionSet::trace_level, 0);
      EXPECT_EQ(dictionary::current_dictionary().record_count, 3000u);
      settings::closedics();
      built[trace / 2] = testsupport::read_file(path("user.inx"));
    }
    EXPECT_EQ(built[0].size(), dictionary::inx_stored_size(std::string(syn) == "VER=400\n" ? 9973 : 3011));
    // The same table; the fingerprints differ, the text having been written again.
    EXPECT_TRUE(dictest::index_table(built[0]) == dictest::index_table(built[1])) << syn;
  }
}

TEST_F(RebuildTest, InxsizeAboveTheCountIsUsedUnchanged) {
  write_dictionary("user", "apple n x\n", "INXSIZE=4000\n");
  open_user("user");
  std::string inx = testsupport::read_file(path("user.inx"));
  EXPECT_EQ(inx.size(), dictionary::inx_stored_size(4000));
  EXPECT_EQ(le32(inx, 8), 4000u);
  // The first probe is at byte (hash mod N) x 8.
  EXPECT_EQ(le32(inx, 8 * (dictionary::hashword("apple") % 4000)), dictionary::hashword("apple"));
}

// An index that is not the finished build of the current text is rebuilt, never trusted; one
// that is, is kept as it is (a changed record count shows it was not rebuilt).
struct IndexCase {
  const char* name;
  std::function<void(std::string&)> damage;
  long index_nsec;  // index mtime relative to the text's (1000000000 s + 500 ns)
  bool rebuilt;
};

TEST_F(RebuildTest, ForeignOrStaleIndexIsRebuilt) {
  const IndexCase cases[] = {
      {"valid and newer", [](std::string& s) { s[12] = 7; }, 501, false},
      {"as old as the text", [](std::string& s) { s[12] = 7; }, 500, false},
      {"older by one nanosecond", [](std::string& s) { s[12] = 7; }, 499, true},
      {"wrong magic", [](std::string& s) { s[4] = '0'; }, 501, true},
      {"provisional header", [](std::string& s) { s.replace(0, 6, "..... "); }, 501, true},
      {"truncated", [](std::string& s) { s.pop_back(); }, 501, true},
      {"too long", [](std::string& s) { s += std::string(8, '\0'); }, 501, true},
      {"no slots", [](std::string& s) { s = index_image(0, 0); }, 501, true},
      {"header only", [](std::string& s) { s.resize(16); }, 501, true},
      {"empty file", [](std::string& s) { s.clear(); }, 501, true},
      {"no fingerprint of the text", [](std::string& s) { s.resize(dictionary::inx_file_size(3989)); }, 501, true},
      {"fingerprint of another size", [](std::string& s) { s[dictionary::inx_file_size(3989)] ^= 1; }, 501, true},
      {"fingerprint of another time", [](std::string& s) { s[dictionary::inx_file_size(3989) + 16] ^= 1; }, 501, true},
      {"fingerprint of another head", [](std::string& s) { s[dictionary::inx_file_size(3989) + 20] ^= 1; }, 501, true},
  };
  write_dictionary("user", "apple n x\nrun v y\n");
  open_user("user");
  settings::closedics();
  // The index as the program leaves it for the text at its time below.
  dictest::set_mtime(path("user.dic"), 1000000000, 500);
  const std::string good =
      dictest::with_fingerprint(dictest::index_table(testsupport::read_file(path("user.inx"))), path("user.dic"));
  for (const IndexCase& c : cases) {
    std::string damaged = good;
    c.damage(damaged);
    testsupport::write_file(path("user.inx"), damaged);
    dictest::set_mtime(path("user.dic"), 1000000000, 500);
    dictest::set_mtime(path("user.inx"), 1000000000, c.index_nsec);
    messages();
    open_user("user");
    const std::string said = messages();
    EXPECT_EQ(said.find("を作りなおします") != std::string::npos, c.rebuilt) << c.name;
    EXPECT_EQ(dictionary::current_dictionary().record_count, c.rebuilt ? 2u : 7u) << c.name;
    settings::closedics();
    std::string now = testsupport::read_file(path("user.inx"));
    if (c.rebuilt)
      EXPECT_EQ(now, good) << c.name;
    else
      EXPECT_EQ(now, damaged) << c.name;
  }
}

TEST_F(RebuildTest, MissingIndexIsBuilt) {
  write_dictionary("user", "apple n x\n");
  open_user("user");
  EXPECT_TRUE(dictest::fs::exists(path("user.inx")));
  EXPECT_EQ(dictionary::current_dictionary().record_count, 1u);
}

TEST_F(RebuildTest, FastdriveWorkFileIsUsedAndRemoved) {
  write_dictionary("user", "apple n x\nrun v y\n");
  open_user("user");
  settings::closedics();
  const std::string in_place = testsupport::read_file(path("user.inx"));
  dictest::fs::remove(path("user.inx"));
  messages();

  for (const std::string& fast : {path("fast"), path("fast") + "/"}) {
    dictest::fs::create_directories(path("fast"));
    ::setenv("FASTDRIVE", fast.c_str(), 1);
    open_user("user");
    const std::string work = path("fast") + "/LXMDIC.TMP";
    const std::string said = messages();
    EXPECT_NE(said.find("作業ファイル（" + work + "）を使用します。\n"), std::string::npos) << said;
    EXPECT_NE(said.find("作業ファイルから索引ファイルへ転写します。しばらく、待ってください。\n"), std::string::npos);
    EXPECT_FALSE(dictest::fs::exists(work));
    settings::closedics();
    EXPECT_EQ(testsupport::read_file(path("user.inx")), in_place);
    dictest::fs::remove(path("user.inx"));
  }

  // A FASTDRIVE that names no directory: built in place, without the work-file messages.
  ::setenv("FASTDRIVE", path("nowhere").c_str(), 1);
  open_user("user");
  EXPECT_EQ(messages().find("作業ファイル"), std::string::npos);
  settings::closedics();
  EXPECT_EQ(testsupport::read_file(path("user.inx")), in_place);
}

// ---- abort paths: run in a child process ----

TEST_F(RebuildTest, TooManyRecordsWithoutInxsizeAborts) {
  std::string text;
  text.reserve(1100000);
  for (int i = 0; i < 500001; ++i) text += "a\n";
  write_dictionary("big", text);
  auto r = dictest::run_child(dir_, [&] { settings::opendics(path("big").c_str(), 0); });
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, kAbortText);
  // Quiet: the errors are shown plainly, and only they.
  EXPECT_EQ(r.out, "  辞書の登録数が大きすぎます。\n   必要な索引容量を INXSIZE で指定してください。\n");
  // An INXSIZE that is not above the count is no help.
  write_dictionary("big", text, "INXSIZE=500001\n");
  r = dictest::run_child(dir_, [&] { settings::opendics(path("big").c_str(), 0); });
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, kAbortText);
}

// With 3 slots the second apple finds slot 0 taken, and its step (21 slots) then holds it on the
// position past the end: no free slot is reachable, whichever way the slots are placed.
TEST_F(RebuildTest, RecordWithoutAReachableSlotAborts) {
  write_dictionary("user", "apple n x\napple v y\n", "INXSIZE=3\n");
  for (std::int16_t trace : {0, 2}) {
    auto r = dictest::run_child(dir_, [&] {
      base::set_option(&base::OptionSet::trace_level, trace);
      settings::opendics(path("user").c_str(), 0);
    });
    EXPECT_EQ(r.status, 3) << "trace " << trace;
    EXPECT_EQ(r.err, kAbortText);
    EXPECT_EQ(r.out, "  索引ファイルに空きがありません（apple）。INXSIZE を見直してください。\n");
  }
}

TEST_F(RebuildTest, IndexThatCannotBeCreatedAborts) {
  write_dictionary("user", "apple n x\n");
  dictest::fs::create_directories(path("user.inx"));  // a directory where the index should be
  auto r = dictest::run_child(dir_, [&] { settings::opendics(path("user").c_str(), 0); });
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, kAbortText);
  EXPECT_EQ(r.out, "作業ファイル（" + path("user.inx") + "）を新規作成できませんでした。\n");
}

TEST_F(RebuildTest, DiskFullWhileWritingEmptySlotsAborts) {
  write_dictionary("user", "apple n x\n");
  auto r = dictest::run_child(dir_, [&] {
    platform::set_write_fault_after(1000);
    settings::opendics(path("user").c_str(), 0);
  });
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, kAbortText);
  EXPECT_EQ(r.out, "索引ファイルを作成するためのディスク容量が不足しています。\n");
  // Whatever was left is no valid index: the next opening rebuilds it.
  open_user("user");
  EXPECT_NE(messages().find("を作りなおします"), std::string::npos);
  EXPECT_EQ(dictionary::current_dictionary().record_count, 1u);
}

TEST_F(RebuildTest, DiskFullWhileCopyingKeepsTheWorkFile) {
  write_dictionary("user", "apple n x\n");
  dictest::fs::create_directories(path("fast"));
  ::setenv("FASTDRIVE", path("fast").c_str(), 1);
  auto r = dictest::run_child(dir_, [&] {
    // Room for the work file (its empty table, and the few slots and header fields written
    // again), not for a second copy of it. Not quiet, so that the notes can be read.
    base::set_option(&base::OptionSet::quiet, 0);
    platform::set_write_fault_after(2 * dictionary::inx_stored_size(3989) - 100);
    settings::opendics(path("user").c_str(), 0);
  });
  const std::string work = path("fast") + "/LXMDIC.TMP";
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, kAbortText);
  const std::string screen = dictest::plain(r.out);
  for (const std::string& line :
       {std::string("索引ファイルを収納するためのディスク容量が不足しています。"),
        "作業ファイル（" + work + "）が残っていますから、",
        "ディスクを整理してから、索引ファイル（" + path("user.inx") + "）にコピーしてください。"})
    EXPECT_NE(screen.find(line), std::string::npos) << line;
  const std::string kept = testsupport::read_file(work);
  ASSERT_EQ(kept.size(), dictionary::inx_stored_size(3989));
  EXPECT_EQ(kept.substr(0, 6), "LXM51 ");
  EXPECT_EQ(le32(kept, 12), 1u);
}

}  // namespace
