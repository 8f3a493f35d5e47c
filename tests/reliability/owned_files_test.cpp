// What the user owns stays as the user left it, run through the real program: a run started with
// standard descriptors closed, an index that does not belong to its text, commands read from a
// document, and writes that fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/index/dictionary_fixture.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/files.h"

namespace {

using reltest::ProgramRun;
using reltest::ReliabilityTest;

class OwnedFiles : public ReliabilityTest {
 protected:
  // How often `needle` occurs in `haystack`.
  static int occurrences(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
  }
};

constexpr char kUserText[] = "apple n りんご\nwalk v 歩く\ndog n 犬\n";
// A configuration that lets every command of a document run, as a user's own command files need.
constexpr char kAllCommands[] = "LEXIMOOS=IBMDOS\nDOCUMENTCOMMANDS=ALL\n";

// ---- standard descriptors closed at start ----

TEST_F(OwnedFiles, ClosedStandardDescriptorsAreNeverTakenForTheDictionaryOrTheDocument) {
  struct Case {
    const char* what;
    std::vector<int> closed;
    bool result_file;
    bool document_from_stdin;
  };
  const Case cases[] = {
      {"stdout closed", {1}, false, false},
      {"stdin and stdout closed", {0, 1}, false, false},
      {"all three closed", {0, 1, 2}, false, false},
      {"stdout closed, result file named", {1}, true, false},
      {"stdin closed, '-' as the document", {0}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No .syn beside the dictionary: the text is the first file the program opens after the
    // configuration.
    testsupport::write_file(path("user.dic"), kUserText);
    ::unlink(path("user.syn").c_str());
    ::unlink(path("user.inx").c_str());
    ::unlink(path("out.txt").c_str());
    testsupport::write_file(path("doc.txt"), "apple walk\n");
    std::vector<std::string> args = {"-f1", path("user"), c.document_from_stdin ? "-" : path("doc.txt")};
    if (c.result_file) args.push_back(path("out.txt"));
    closed_descriptors_ = c.closed;
    const ProgramRun r = run_program(args, "apple\n");
    closed_descriptors_.clear();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(testsupport::read_file(path("user.dic")), kUserText);
    if (!c.result_file) continue;
    const std::string result = testsupport::read_file(path("out.txt"));
    if (c.document_from_stdin) {
      // Standard input reads as empty: the configuration file is not the document.
      EXPECT_EQ(result.find("LEXIMOOS"), std::string::npos) << result;
      EXPECT_EQ(result.find("IBMDOS"), std::string::npos) << result;
    } else {
      EXPECT_EQ(occurrences(result, "りんご"), 1) << result;
      EXPECT_EQ(occurrences(result, "歩く"), 1) << result;
    }
  }
}

// ---- an index that does not belong to its text ----

// The modification time of a file, to put it back as cp -p does.
timespec mtime_of(const std::string& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return st.st_mtim;
}

TEST_F(OwnedFiles, TextPutBackWithItsOldTimeIsReindexedBeforeAnyChange) {
  // A backup of the dictionary, taken before a word was added.
  const std::string backup = kUserText;
  testsupport::write_file(path("user.dic"), backup);
  dictest::set_mtime(path("user.dic"), 1600000000, 0);
  testsupport::write_file(path("add.txt"), ".insert zebra n シマウマ\n");
  ASSERT_EQ(run_program({"-q", path("user"), path("add.txt")}).status, 0);
  ASSERT_NE(testsupport::read_file(path("user.dic")).find("zebra"), std::string::npos);

  // The backup put back with its old time; the index still lists zebra, past the end of the text.
  testsupport::write_file(path("user.dic"), backup);
  dictest::set_mtime(path("user.dic"), 1600000000, 0);
  testsupport::write_file(path("again.txt"), ".insert zebra n 縞馬\n");
  ProgramRun r = run_program({"-q", path("user"), path("again.txt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(testsupport::read_file(path("user.dic")), backup + "zebra n 縞馬\n");

  testsupport::write_file(path("doc.txt"), "zebra\n");
  r = run_program({"-qf1", path("user"), path("doc.txt"), path("out.txt")});
  EXPECT_NE(testsupport::read_file(path("out.txt")).find("縞馬"), std::string::npos);
}

TEST_F(OwnedFiles, DeleteWithAStaleIndexWritesNothingIntoAnotherRecord) {
  testsupport::write_file(path("user.dic"), "apple n りんご\nwalk v 歩く\n");
  testsupport::write_file(path("add.txt"), ".insert dog n 犬\n");
  ASSERT_EQ(run_program({"-q", path("user"), path("add.txt")}).status, 0);

  // An older copy with a longer first record put back with its old time: the offset the index
  // has for dog lies inside apple's comment.
  const std::string older = "apple n りんご ;a fruit that grows on trees\nwalk v 歩く\n";
  testsupport::write_file(path("user.dic"), older);
  dictest::set_mtime(path("user.dic"), 1600000000, 0);
  testsupport::write_file(path("delete.txt"), ".delete dog\n");
  run_program({"-q", path("user"), path("delete.txt")}, "", kAllCommands);
  EXPECT_EQ(testsupport::read_file(path("user.dic")), older);
}

TEST_F(OwnedFiles, RecordMovedBehindAnUnchangedFingerprintIsNotMarked) {
  // The head that the fingerprint hashes stays the same, and so do the size and the time: only
  // the check of the record itself can tell that the index no longer fits. Where the index has
  // dog, the text now has the word dog inside the comment of another record.
  std::string head;
  for (int i = 0; head.size() < 5000; ++i) head += "filler" + std::to_string(i) + " n 詰め物\n";
  const std::string text = head + "cat n 猫\ndog n 犬\n";
  testsupport::write_file(path("user.dic"), text);
  testsupport::write_file(path("doc.txt"), "cat\n");
  ASSERT_EQ(run_program({"-q", path("user"), path("doc.txt")}).status, 0);
  const timespec time = mtime_of(path("user.dic"));
  const std::string changed = head + "cat n ;a dog n 犬\n";
  ASSERT_EQ(changed.size(), text.size());
  testsupport::write_file(path("user.dic"), changed);
  dictest::set_mtime(path("user.dic"), time.tv_sec, time.tv_nsec);

  testsupport::write_file(path("delete.txt"), ".delete dog\n");
  ProgramRun r = run_program({"-q", path("user"), path("delete.txt")}, "", kAllCommands);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(dictest::plain(r.out).find("の索引が本文と合わないため、変更しません。"), std::string::npos) << r.out;
  EXPECT_EQ(testsupport::read_file(path("user.dic")), changed);
  // The refused change left the index to be rebuilt: the next run finds no dog to delete.
  r = run_program({path("user"), path("delete.txt")}, "", kAllCommands);
  EXPECT_NE(r.out.find("を作りなおします"), std::string::npos) << r.out;
  EXPECT_EQ(testsupport::read_file(path("user.dic")), changed);
}

TEST_F(OwnedFiles, IndexOfAnotherDictionaryIsRebuilt) {
  testsupport::write_file(path("user.dic"), kUserText);
  testsupport::write_file(path("tech.dic"), "kernel n カーネル\nshell n シェル\nstack n スタック\n");
  testsupport::write_file(path("doc.txt"), "apple dog\n");
  ASSERT_EQ(run_program({"-q", path("tech"), path("doc.txt")}).status, 0);
  ASSERT_EQ(run_program({"-q", path("user"), path("doc.txt")}).status, 0);
  testsupport::write_file(path("user.inx"), testsupport::read_file(path("tech.inx")));

  const ProgramRun r = run_program({"-qf1", path("user"), path("doc.txt"), path("out.txt")});
  EXPECT_EQ(r.status, 0);
  const std::string result = testsupport::read_file(path("out.txt"));
  EXPECT_NE(result.find("りんご"), std::string::npos) << result;
  EXPECT_NE(result.find("犬"), std::string::npos) << result;
  EXPECT_EQ(testsupport::read_file(path("user.dic")), kUserText);
}

// ---- failures are never reported as success ----

TEST_F(OwnedFiles, ResultFileThatCannotBeMadeIsReportedAndFailsTheRun) {
  testsupport::write_file(path("user.dic"), kUserText);
  testsupport::write_file(path("doc.txt"), "apple\n");
  ::mkdir(path("ro").c_str(), 0755);
  const auto read_only = [&] { return reltest::private_mounts() && reltest::mount_read_only(path("ro")); };
  struct Case {
    const char* what;
    std::string result;
    std::function<bool()> setup;
  };
  const Case cases[] = {
      {"missing folder", path("missing/out.txt"), nullptr},
      {"read-only folder", path("ro/out.txt"), read_only},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun r =
        run_program({"-f1", path("user"), path("doc.txt"), c.result}, "", "LEXIMOOS=IBMDOS\n", {}, c.setup);
    if (r.setup_failed) GTEST_SKIP() << "no private mount namespace here (needs root)";
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.out.find(" ERROR : ファイル " + c.result + " を作れませんでした。\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("りんご"), std::string::npos) << "the screen still has the translation";
  }
}

// ---- .merge of what is no dictionary ----

TEST_F(OwnedFiles, MergeRefusesWhatIsNoDictionaryText) {
  std::string binary = testsupport::read_file(LEXIMO_BINARY).substr(0, 65536);  // an ELF file
  std::string no_records;  // no NUL byte, but no line begins with a letter
  for (int i = 0; i < 4096; ++i) no_records += i % 50 == 49 ? '\n' : static_cast<char>(0x80 + i % 100);
  testsupport::write_file(path("binary.bin"), binary);
  testsupport::write_file(path("bytes.bin"), no_records);
  struct Case {
    std::string file, reason;
  };
  const Case cases[] = {
      {path("binary.bin"), "NUL バイトを含みます"},
      {path("bytes.bin"), "英字で始まる記録の行がありません"},
      {"/dev/urandom", "通常のファイルではありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testsupport::write_file(path("user.dic"), kUserText);
    testsupport::write_file(path("doc.txt"), ".merge " + c.file + "\n");
    const ProgramRun r = run_program({"-q", path("user"), path("doc.txt")}, "", kAllCommands);
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.out.find("  " + c.file + " は辞書データーファイルではないため、併合しません（" + c.reason + "）。\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(testsupport::read_file(path("user.dic")), kUserText);
  }
}

TEST_F(OwnedFiles, MergeReadsAUtf8EntryFileAsAUtf8DocumentIsRead) {
  testsupport::write_file(path("user.dic"), kUserText);
  const std::string entries = reinterpret_cast<const char*>(u8"# entries from a phone\npear n 梨\nkiwi n キウイ\n");
  testsupport::write_file(path("entries.txt"), entries);
  testsupport::write_file(path("doc.txt"), ".merge " + path("entries.txt") + "\n");
  ProgramRun r = run_program({"-q", path("user"), path("doc.txt")}, "", kAllCommands);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("読み飛ばした行： 1"), std::string::npos) << r.out;
  const std::string text = testsupport::read_file(path("user.dic"));
  EXPECT_EQ(text.find(reinterpret_cast<const char*>(u8"梨")), std::string::npos) << "stored as UTF-8";

  testsupport::write_file(path("doc.txt"), "pear kiwi\n");
  r = run_program({"-qf1", path("user"), path("doc.txt"), path("out.txt")});
  const std::string result = testsupport::read_file(path("out.txt"));
  EXPECT_NE(result.find("梨"), std::string::npos) << result;
  EXPECT_NE(result.find("キウイ"), std::string::npos) << result;
}

// ---- commands read from a document ----

class DocumentCommands : public OwnedFiles {
 protected:
  void SetUp() override {
    OwnedFiles::SetUp();
    testsupport::write_chain(dir_, {.dic = "apple\tn\tりんご\n"}, {.dic = "kernel\tn\tカーネル\n"},
                             {.dic = "dog\tn\t犬\ncat\tn\t猫\n"});
    testsupport::write_file(path("other.dic"), "zebra\tn\tシマウマ\n");
    testsupport::write_file(path("other.syn"), "VER=500\n");
    testsupport::write_file(path("src.dic"), "plum\tn\tスモモ\n");
    testsupport::write_file(path("elsewhere.txt"), "elsewhere words\n");
    testsupport::write_file(path("victim.txt"), "the user's own file\n");
  }

  // The configuration: the dictionaries of the test directory, and every command of a document
  // allowed when `all`.
  std::string config(bool all) const {
    return "LEXIMOOS=IBMDOS\nDICPATH=" + dir_ + "/\n" + (all ? "DOCUMENTCOMMANDS=ALL\n" : "");
  }

  // What the run may have changed: every dictionary file and the files the commands name.
  std::string owned() {
    std::string all;
    for (const char* f : {"user.dic", "basic.dic", "other.dic", "victim.txt", "save.txt"})
      all += std::string(f) + ":" + testsupport::read_file(path(f)) + "|";
    return all;
  }

  // A document holding every command that may damage what the user owns, then a word.
  std::string damaging_document() {
    return ".delete .3 dog\n.modify .3 cat\n.merge " + path("src.dic") + "\n.singleline .3\n.multiline .3\n.to " +
           path("victim.txt") + "\n.text " + path("save.txt") + "\n.from " + path("elsewhere.txt") + "\n.dic " +
           path("other") + "\napple dog\n";
  }
};

TEST_F(DocumentCommands, CommandsThatCouldDamageWhatTheUserOwnsAreSkipped) {
  const std::string before = owned();
  testsupport::write_file(path("doc.txt"), damaging_document());
  const ProgramRun r = run_program({"-f1", path("user"), path("doc.txt"), path("out.txt")}, "", config(false));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(owned(), before);
  const std::string screen = dictest::plain(r.out);
  for (const char* command : {"delete", "modify", "merge", "singleline", "multiline", "to", "text", "from", "dic"}) {
    const std::string line = std::string("  ## 入力文書の .") + command +
                             " 命令は実行しません。（設定ファイルの DOCUMENTCOMMANDS=ALL で許可できます）##\n";
    EXPECT_NE(screen.find(line), std::string::npos) << command;
  }
  // The document goes on as before: its own words are translated with the chain it began with.
  const std::string result = testsupport::read_file(path("out.txt"));
  EXPECT_NE(result.find("りんご"), std::string::npos) << result;
  EXPECT_NE(result.find("犬"), std::string::npos) << result;
  EXPECT_EQ(result.find("elsewhere"), std::string::npos) << result;
}

TEST_F(DocumentCommands, OnlyTheConfigurationFileLetsThemRun) {
  const std::string before = owned();
  testsupport::write_file(path("doc.txt"), damaging_document());
  // A dictionary's settings or the environment cannot allow them.
  testsupport::write_file(path("user.syn"), testsupport::read_file(path("user.syn")) + "DOCUMENTCOMMANDS=ALL\n");
  run_program({"-f1", path("user"), path("doc.txt"), path("out.txt")}, "", config(false), {"DOCUMENTCOMMANDS=ALL"});
  EXPECT_EQ(owned(), before);

  run_program({"-f1", path("user"), path("doc.txt"), path("out.txt")}, "", config(true));
  EXPECT_NE(owned(), before);
  EXPECT_EQ(testsupport::read_file(path("basic.dic")).find("dog"), std::string::npos) << "dog deleted";
  EXPECT_NE(testsupport::read_file(path("user.dic")).find("plum"), std::string::npos);
  EXPECT_NE(testsupport::read_file(path("victim.txt")), "the user's own file\n");
}

TEST_F(DocumentCommands, AnInsertionFromADocumentAddsButNeverReplaces) {
  testsupport::write_file(path("doc.txt"), ".insert apple\tn\t林檎\n.insert pear\tn\t梨\n.insert .3 dog\tn\tイヌ\n");
  const std::string user = testsupport::read_file(path("user.dic"));
  const std::string basic = testsupport::read_file(path("basic.dic"));
  const ProgramRun r = run_program({"-q", path("user"), path("doc.txt")}, "", config(false));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(testsupport::read_file(path("user.dic")), user + "pear\tn\t梨\n");
  EXPECT_EQ(testsupport::read_file(path("basic.dic")), basic);
  EXPECT_EQ(occurrences(dictest::plain(r.out), "登録済みの単語を置き換えません。"), 2) << r.out;
}

}  // namespace
