#include "dictionary/index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/chain.h"
#include "dictionary/inx_format.h"
#include "settings/dictionaries.h"
#include "tests/index/dictionary_fixture.h"
#include "tests/support/files.h"

namespace {

using dictest::index_image;
using dictest::le32;
using dictest::put_slot;

// ---- hash ----

struct HashCase {
  const char* word;
  std::uint32_t hash;
};

TEST(HashwordTest, KnownAnswers) {
  const HashCase cases[] = {
      {"", 0},
      {"a", 0x10000061},
      {"ab", 0x220000C3},
      {"apple", 0x68010212},
      {"run", 0xEA800155},
      {"ア", 0x10008341},          // a double-byte code is taken whole
      {"run away", 0xEA800155},    // the word ends at the blank
      {"run+away", 0xEA800155},    // ... and at "+"
      {"mynmnnnnnn", 0xFFFFFFFE},  // the sum is 0xFFFFFFFF, which marks deleted slots
      {"mjnmnnnnnn", 1},           // the sum is 0, which marks empty slots
  };
  for (const HashCase& c : cases) EXPECT_EQ(dictionary::hashword(c.word), c.hash) << c.word;
}

TEST(HashwordTest, CaseAndFullWidthFormsHashAlike) {
  const std::uint32_t apple = dictionary::hashword("apple");
  for (const char* w : {"Apple", "APPLE", "ａｐｐｌｅ", "Ａｐｐｌｅ", "ＡＰＰＬＥ", "apple's"})
    EXPECT_EQ(dictionary::hashword(w), apple) << w;
  EXPECT_NE(dictionary::hashword("apples"), apple);
}

// ---- probe sequence ----

TEST(ProbeSequenceTest, KnownAnswers) {
  const struct {
    std::uint32_t hash, slots, step;
    std::uint32_t positions[5];  // the first five probes
  } cases[] = {
      {0x68010212, 3989, 168, {1816, 1984, 2152, 2320, 2488}},  // apple
      {0x92800143, 3989, 48, {1816, 1864, 1912, 1960, 2008}},   // bix: the smallest step bits
      {0x96C0012F, 3989, 400, {0, 400, 800, 1200, 1600}},       // cci: starts on the magic
      {0x68010212, 5, 168, {0, 48, 56, 24, 32}},                // wraps, then one past the end
      {0x3D, 3, 528, {8, 32, 32, 32, 32}},                      // a step of 22 tables: one position
      {0xFFFFFFFE, 999983, 520, {322472, 322992, 323512, 324032, 324552}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.hash << std::dec << " in " << c.slots);
    const std::uint32_t step = dictionary::probe_step(c.hash);
    EXPECT_EQ(step, c.step);
    std::uint32_t position = dictionary::probe_start(c.hash, c.slots);
    for (std::uint32_t expected : c.positions) {
      position = dictionary::probe_advance(position, step, c.slots);
      EXPECT_EQ(position, expected);
    }
  }
}

TEST(ProbeSequenceTest, OnlyTheTableProperTakesSlots) {
  // 5 slots: the header is bytes 0 to 15, the slots 16 to 55, and 56 is one past the end.
  const struct {
    std::uint32_t position;
    bool past_end, storable;
  } cases[] = {{0, false, false}, {8, false, false}, {16, false, true}, {48, false, true}, {56, true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(dictionary::probe_past_end(c.position, 5), c.past_end) << c.position;
    EXPECT_EQ(dictionary::probe_storable(c.position, 5), c.storable) << c.position;
  }
}

// ---- index sizes ----

class SizeinxTest : public dictest::DictionaryTest {};

TEST_F(SizeinxTest, BuiltInTable) {
  const std::uint32_t cases[][2] = {
      {0, 3989},       {1999, 3989},    {2000, 9973},     {3999, 9973},     {4000, 39989},
      {9999, 39989},   {10000, 79999},  {19999, 79999},   {20000, 159979},  {39999, 159979},
      {40000, 399989}, {99999, 399989}, {100000, 999983}, {500000, 999983},
  };
  for (const auto& c : cases) EXPECT_EQ(dictionary::sizeinx(c[0]), c[1]) << c[0];
}

TEST_F(SizeinxTest, InxsizeWinsOnlyWhenAboveTheCount) {
  write_dictionary("user", "", "INXSIZE=5000\n");
  ASSERT_EQ(settings::opendics(path("user").c_str(), 0), 0);
  dictionary::set_current_dictionary(dictionary::kUserDictionary);
  EXPECT_EQ(dictionary::sizeinx(10), 5000u);  // used unchanged, not rounded to a prime
  EXPECT_EQ(dictionary::sizeinx(4999), 5000u);
  EXPECT_EQ(dictionary::sizeinx(5000), 39989u);  // not greater than the count: ignored
  EXPECT_EQ(dictionary::sizeinx(6000), 39989u);
}

// ---- slot layout of a built index ----

// The text of a small dictionary, its records' offsets and the slot each record's probe sequence
// gives in an index of 3989 slots (hash mod N of hoa, cci and mha is 2, 0 and 1; bix starts on
// apple's slot; the three run records share their first word).
const char kSmallText[] =
    "apple n りんご\n"       // 0
    "run v 走る\n"           // 15
    "run+away 逃げる\n"      // 26
    " ;continuation line\n"  // 43: belongs to run+away, not indexed
    "_deleted n 消えた\n"    // 63: deleted, not indexed
    "run n 走ること\n"       // 80
    "cci n x\n"              // 95
    "mha n x\n"              // 103
    "hoa n x\n"              // 111
    "bix n x\n"              // 119
    "\n"                     // 127
    "123 not a record\n"     // 128
    "Zebra n しまうま\n";    // 145

struct Slot {
  std::uint32_t position, hash, offset;
};
const Slot kSmallSlots[] = {
    {16, 0x10000138, 111},     // hoa: first probe on slot 0
    {400, 0x96C0012F, 95},     // cci: first probe on the magic, then one step
    {464, 0x23400136, 103},    // mha: first probe on the slot count, then one step
    {1816, 0x68010212, 0},     // apple
    {1864, 0x92800143, 119},   // bix: apple's slot taken, one step of 48 bytes
    {20232, 0xEA800155, 15},   // run v
    {20440, 0xEA800155, 26},   // run+away: one step of 208 bytes further
    {20648, 0xEA800155, 80},   // run n
    {29688, 0x14B20214, 145},  // Zebra
};

class IndexLayoutTest : public dictest::DictionaryTest {
 protected:
  void open_small() {
    write_dictionary("small", kSmallText);
    ASSERT_EQ(settings::opendics(path("small").c_str(), 0), 0);
    dictionary::set_current_dictionary(dictionary::kUserDictionary);
  }
};

// The build plans the slots in memory, except at trace level 2 and above, where every slot goes
// through addinx probe by probe; both give the same file.
TEST_F(IndexLayoutTest, EverySlotWhereItsProbeSequenceLeadsIt) {
  std::string expected = index_image(3989, 9);
  for (const Slot& s : kSmallSlots) put_slot(expected, s.position, s.hash, s.offset);
  for (std::int16_t trace : {0, 2}) {
    base::set_option(&base::OptionSet::trace_level, trace);
    open_small();
    base::set_option(&base::OptionSet::trace_level, 0);
    EXPECT_EQ(dictest::index_table(testsupport::read_file(path("small.inx"))), expected) << "trace " << trace;
    EXPECT_EQ(dictionary::current_dictionary().record_count, 9u);
    EXPECT_EQ(dictionary::current_dictionary().slot_count, 3989u);
    settings::closedics();
    dictest::fs::remove(path("small.inx"));
  }
}

TEST_F(IndexLayoutTest, SharedFirstWordIsFoundInProbeOrder) {
  open_small();
  for (const char* word : {"run", "Run", "RUN"}) {
    ASSERT_EQ(dictionary::setinx(word), 1);
    EXPECT_EQ(dictionary::nextinx(word), ' ') << word;
    EXPECT_EQ(dictionary::record_offset(), 15u);
    EXPECT_EQ(dictionary::text_stream().getc(), 'v');  // the stream stands after the terminator
    EXPECT_EQ(dictionary::nextinx(word), '+');
    EXPECT_EQ(dictionary::record_offset(), 26u);
    EXPECT_EQ(dictionary::text_stream().getc(), 'a');
    EXPECT_EQ(dictionary::nextinx(word), ' ');
    EXPECT_EQ(dictionary::record_offset(), 80u);
    EXPECT_EQ(dictionary::nextinx(word), 0);
  }
}

TEST_F(IndexLayoutTest, WordsOnTheHeaderAndFirstSlotAreFound) {
  open_small();
  const std::pair<const char*, std::uint32_t> cases[] = {{"cci", 95},  {"mha", 103}, {"hoa", 111},
                                                         {"bix", 119}, {"Apple", 0}, {"Zebra", 145}};
  for (const auto& [word, offset] : cases) {
    ASSERT_EQ(dictionary::setinx(word), 1);
    EXPECT_EQ(dictionary::nextinx(word), ' ') << word;
    EXPECT_EQ(dictionary::record_offset(), offset) << word;
    EXPECT_EQ(dictionary::nextinx(word), 0) << word;
  }
  // Unknown words, the deleted record and a word of the continuation line are not found; nor is
  // "zebra", whose hash is Zebra's but which the capital of the headword does not match.
  for (const char* word : {"deleted", "continuation", "pear", "apple2", "zebra"}) {
    ASSERT_EQ(dictionary::setinx(word), 1);
    EXPECT_EQ(dictionary::nextinx(word), 0) << word;
  }
}

TEST_F(IndexLayoutTest, DeletedSlotIsPassedAndReused) {
  open_small();
  auto& d = dictionary::current_dictionary();
  // Delete apple's slot as the maintenance commands do: hash 0xFFFFFFFF, offset left.
  dictionary::index_stream().seek(1816, SEEK_SET);
  unsigned char deleted[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  dictionary::index_stream().write(deleted, 4);
  dictionary::count_removed_record();

  ASSERT_EQ(dictionary::setinx("bix"), 1);
  EXPECT_EQ(dictionary::nextinx("bix"), 1);  // the deleted slot never ends a search
  EXPECT_EQ(dictionary::nextinx("bix"), ' ');
  EXPECT_EQ(dictionary::record_offset(), 119u);

  // "byh" starts on the same slot as apple and bix: a new slot goes into the deleted one.
  EXPECT_EQ(dictionary::hashword("byh") % 3989, 227u);
  std::uint32_t hash = dictionary::addinx("byh", 4242);
  EXPECT_EQ(hash, dictionary::hashword("byh"));
  EXPECT_EQ(d.record_count, 9u);
  EXPECT_EQ(dictionary::probe_state().position, 1816u);
  dictionary::index_stream().flush();
  std::string inx = testsupport::read_file(path("small.inx"));
  EXPECT_EQ(le32(inx, 1816), hash);
  EXPECT_EQ(le32(inx, 1820), 4242u);
}

TEST_F(IndexLayoutTest, AddedSlotFollowsRecordsWithTheSameWord) {
  open_small();
  auto& d = dictionary::current_dictionary();
  dictionary::addinx("run", 777);
  EXPECT_EQ(dictionary::probe_state().position, 20648u + 208u);
  EXPECT_EQ(d.record_count, 10u);
}

// A slot the disk refused is reported by addinx itself, as a full disk and not as a full index,
// also when the refusal came to light only as the stream's buffer was flushed later.
TEST_F(IndexLayoutTest, AddinxReportsARefusedWrite) {
  open_small();
  auto& d = dictionary::current_dictionary();
  take_output();
  platform::set_write_fault_after(0);
  EXPECT_NE(dictionary::addinx("pear", 500), 0u);  // waits in the buffer
  EXPECT_FALSE(dictionary::index_stream().flush());
  EXPECT_EQ(dictionary::addinx("plum", 600), 0u);
  platform::set_write_fault_after(-1);
  EXPECT_EQ(take_output(), "索引ファイルを作成するためのディスク容量が不足しています。\n");
  EXPECT_EQ(d.record_count, 10u);  // pear was counted, plum was not
}

// The character that ended the first word of the matching record is the result of nextinx.
TEST_F(IndexLayoutTest, TerminatorOfTheFirstWord) {
  write_dictionary("ends", "alpha\nbeta;note\ngamma\tn y\nepsilon+zeta x\ndelta");
  ASSERT_EQ(settings::opendics(path("ends").c_str(), 0), 0);
  dictionary::set_current_dictionary(dictionary::kUserDictionary);
  const std::pair<const char*, int> cases[] = {
      {"alpha", '\n'}, {"beta", ';'}, {"gamma", ' '}, {"epsilon", '+'}, {"delta", 0xFF}};
  for (const auto& [word, end] : cases) {
    ASSERT_EQ(dictionary::setinx(word), 1);
    EXPECT_EQ(dictionary::nextinx(word), end) << word;
  }
}

// ---- hand-made indexes: the probe at the end of the file and full sequences ----

class ProbeEdgeTest : public dictest::DictionaryTest {
 protected:
  // A dictionary with "zzz" at offset 0 and "apple" at offset 8, and the given index image.
  void open_with_index(const std::string& image) {
    write_dictionary("edge", "zzz n x\napple n りんご\nrun v 走る\n");
    testsupport::write_file(path("edge.inx"), image);
    make_index_current("edge");
    ASSERT_EQ(settings::opendics(path("edge").c_str(), 0), 0);
    dictionary::set_current_dictionary(dictionary::kUserDictionary);
    ASSERT_EQ(dictionary::current_dictionary().slot_count, 5u);  // the image was taken
  }
  static constexpr std::uint32_t kOther = 0x12345678;  // a hash no test word has
};

// With 5 slots, apple's sequence is 0 (the magic), 48, 56 (one slot past the end), 24, ...
TEST_F(ProbeEdgeTest, ProbePastTheEndNeitherEndsASearch) {
  std::string image = index_image(5, 2);
  put_slot(image, 48, kOther, 0);
  put_slot(image, 24, dictionary::hashword("apple"), 8);
  open_with_index(image);
  ASSERT_EQ(dictionary::setinx("apple"), 1);
  EXPECT_EQ(dictionary::nextinx("apple"), ' ');
  EXPECT_EQ(dictionary::record_offset(), 8u);
  EXPECT_EQ(dictionary::probe_state().position, 24u);
}

TEST_F(ProbeEdgeTest, ProbePastTheEndNeverTakesASlot) {
  std::string image = index_image(5, 1);
  put_slot(image, 48, kOther, 0);
  open_with_index(image);
  EXPECT_NE(dictionary::addinx("apple", 8), 0u);
  EXPECT_EQ(dictionary::probe_state().position, 24u);
  dictionary::index_stream().flush();
  std::string inx = testsupport::read_file(path("edge.inx"));
  EXPECT_EQ(inx.size(), 16u + 5 * 8 + dictionary::kInxFingerprintSize);
  EXPECT_EQ(le32(inx, 24), dictionary::hashword("apple"));
}

// With 5 slots, run's sequence visits 24, 32, 40, 48 and the end position, never slot 0 (16).
TEST_F(ProbeEdgeTest, FullProbeSequenceEndsAsNotFound) {
  std::string image = index_image(5, 4);
  for (std::uint32_t pos : {24u, 32u, 40u, 48u}) put_slot(image, pos, kOther, 0);
  open_with_index(image);
  messages();
  ASSERT_EQ(dictionary::setinx("run"), 1);
  EXPECT_EQ(dictionary::nextinx("run"), 0);
  EXPECT_TRUE(dictionary::probe_exhausted());
  EXPECT_EQ(dictionary::nextinx("run"), 0);  // and stays there

  // An insertion fails with a message, changing nothing, although slot 0 is empty.
  auto& d = dictionary::current_dictionary();
  EXPECT_EQ(dictionary::addinx("run", 30), 0u);
  EXPECT_EQ(d.record_count, 4u);
  EXPECT_EQ(messages(), "  索引ファイルに空きがありません（run）。INXSIZE を見直してください。\n");
  dictionary::index_stream().flush();
  EXPECT_EQ(dictest::index_table(testsupport::read_file(path("edge.inx"))), image);

  // bix starts on slot 0, which is empty: a plain not found.
  ASSERT_EQ(dictionary::setinx("bix"), 1);
  EXPECT_EQ(dictionary::nextinx("bix"), 0);
  EXPECT_FALSE(dictionary::probe_exhausted());
}

TEST_F(ProbeEdgeTest, NothingWithoutAnOpenDictionary) {
  dictionary::set_current_dictionary(dictionary::kTechnicalDictionary);
  EXPECT_EQ(dictionary::setinx("apple"), 0);
  EXPECT_EQ(dictionary::nextinx("apple"), 0);
  EXPECT_EQ(dictionary::addinx("apple", 0), 0u);
}

}  // namespace
