// Fixture of the maintenance tests: the real program run on a document of command lines in the
// test directory, and the dictionaries looked at afterwards through the program's own store.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "dictionary/inx_format.h"
#include "maintenance/entries.h"
#include "settings/dictionaries.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/files.h"

namespace mainttest {

using dictest::plain;
using reltest::ProgramRun;

class MaintenanceTest : public reltest::ReliabilityTest {
 protected:
  // Runs `leximo user doc.txt` in the test directory with `doc` as the document (command lines and
  // text), the result file out.txt appended to, and the extra `options` (e.g. "-m2"). Standard
  // input is empty and there is no controlling terminal, so no key ever comes: a question takes
  // its default and the line editor ends as after Enter. The screen output comes back plain.
  ProgramRun run_document(const std::string& doc, const std::string& options = "", const std::string& user = "user") {
    testsupport::write_file(path("doc.txt"), doc);
    std::vector<std::string> args = {"./" + user, "doc.txt", "out.txt"};
    if (!options.empty()) args.push_back(options);
    ProgramRun r = run_program(args, "", "LEXIMOOS=IBMDOS\nDOCUMENTCOMMANDS=ALL\n", {}, [] { return ::setsid() >= 0; });
    r.out = plain(r.out);
    return r;
  }

  // The translation lines of the result file of the last runs.
  std::string result_file() { return testsupport::read_file(path("out.txt")); }

  // Opens the chain of `user` in this process; false when it had to rebuild an index.
  bool open_without_rebuild(const std::string& user = "user") {
    EXPECT_EQ(settings::opendics(path(user).c_str(), 0), 0);
    return messages().find("を作りなおします") == std::string::npos;
  }

  // True when dictionary `dic` of the open chain has a live record whose words are those of `key`.
  bool has_entry(const char* key, int dic = dictionary::kUserDictionary) {
    dictionary::set_current_dictionary(dic);
    return maintenance::findentry(key) == 1;
  }
};

// The occupied slots of an index file as (hash, record offset) pairs, and its header counts.
struct IndexContent {
  std::uint32_t slots = 0, records = 0;
  std::string magic;
  std::multiset<std::pair<std::uint32_t, std::uint32_t>> entries;
};

inline IndexContent read_index_file(const std::string& file) {
  const std::string image = testsupport::read_file(file);
  IndexContent c;
  if (image.size() < dictionary::kInxHeaderSize) return c;
  c.magic = image.substr(0, 6);
  c.slots = dictest::le32(image, dictionary::kInxSlotCountOffset);
  c.records = dictest::le32(image, dictionary::kInxRecordCountOffset);
  // The table ends before the text's fingerprint.
  const std::size_t end = std::min<std::size_t>(image.size(), dictionary::inx_file_size(c.slots));
  for (std::size_t at = dictionary::kInxHeaderSize; at + 8 <= end; at += 8) {
    const std::uint32_t hash = dictest::le32(image, at);
    if (hash != dictionary::kSlotEmpty && hash != dictionary::kSlotDeleted)
      c.entries.insert({hash, dictest::le32(image, at + 4)});
  }
  return c;
}

}  // namespace mainttest
