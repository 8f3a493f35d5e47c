// The real program's output on today's plumbing: the result file on standard output, a pipe, a
// FIFO or /dev/stdout; screen output that is not a terminal; output that cannot be written; a
// document that cannot be read; UTF-8 documents; and the long command-line arguments.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

struct Shell {
  int status = -1;
  std::string out, err;
};

const char kWriteFailed[] = "\n  ### 結果を訳文ファイルに書き込めませんでした。###\n";

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A directory with a small user dictionary "eng" and its configuration; commands run there
// through /bin/sh with $LEXIMO naming the program.
class Output : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lxm_output_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    testsupport::write_file(
        path("eng.dic"),
        "book\tn\t本\ncafe\tn\t喫茶店\nnaive\ta\t世間知らずの\ndon't\tx\tしない\nresume\tn\t履歴書\n"
        "zurich\tn\tチューリッヒ\nthink\tv\t思う\n");
    testsupport::write_file(path("eng.syn"), "VER=500\n");
    testsupport::write_file(path("leximo.cfg"), "LEXIMOOS=IBMDOS\nDICPATH=" + dir_.string() + "/\n");
    testsupport::write_file(path("story.txt"), "A book.\n\nThe book, the book.\n");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& leaf) const { return (dir_ / leaf).string(); }

  Shell sh(const std::string& command) {
    const std::string script = "cd '" + dir_.string() +
                               "' && export LEXIMOCFG=leximo.cfg LEXIMO='" LEXIMO_BINARY "' && (" + command +
                               ") >.out 2>.err </dev/null";
    Shell r;
    const int w = std::system(script.c_str());
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    r.out = testsupport::read_file(path(".out"));
    r.err = testsupport::read_file(path(".err"));
    return r;
  }

  fs::path dir_;
};

TEST_F(Output, ResultOnStandardOutputPipeFifoAndDevStdoutIsTheResultFile) {
  ASSERT_EQ(sh("$LEXIMO eng story.txt -q").status, 0);  // the index is built before the runs compared
  for (const char* options : {"-q", "-f1"}) {
    SCOPED_TRACE(options);
    ::unlink(path("res.txt").c_str());
    const std::string o = options;
    ASSERT_EQ(sh("$LEXIMO eng story.txt res.txt " + o).status, 0);
    const std::string reference = testsupport::read_file(path("res.txt"));
    ASSERT_NE(reference.find("本"), std::string::npos);
    // The result file as it would be under another name (the name is shown in it).
    auto named = [&](const std::string& name) {
      std::string text = reference;
      const std::string shown = "： res.txt\n";
      text.replace(text.find(shown), shown.size(), "： " + name + "\n");
      return text;
    };
    // A result on standard output carries the translation only: the units, without the start-up
    // lines before them and the closing line after them (those went to the screen).
    const std::string units = reference.substr(
        reference.find("\nA ") + 1, reference.rfind("ＬＥＸＩＭＯを終了します") - reference.find("\nA ") - 1);
    const Shell standard_output = sh("$LEXIMO eng story.txt - " + o + " | cat");
    EXPECT_EQ(standard_output.status, 0);
    EXPECT_EQ(standard_output.out, units);
    if (o == "-f1") {
      EXPECT_NE(standard_output.err.find("： story.txt\n"), std::string::npos) << standard_output.err;
      EXPECT_NE(standard_output.err.find("ＬＥＸＩＭＯを終了します"), std::string::npos) << standard_output.err;
    }
    // The document from standard input too.
    const Shell piped = sh("cat story.txt | $LEXIMO eng - - " + o);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, units);
    const Shell fifo =
        sh("rm -f fifo && mkfifo fifo && { cat fifo & $LEXIMO eng story.txt fifo " + o + " >/dev/null; wait; }");
    EXPECT_EQ(fifo.status, 0);
    EXPECT_EQ(fifo.out, named("fifo"));
    if (o == "-q") {
      // Screen and result share standard output here; with -q the screen is only the banner line.
      const Shell dev_stdout = sh("$LEXIMO eng story.txt /dev/stdout -q | cat");
      EXPECT_EQ(dev_stdout.status, 0);
      EXPECT_EQ(dev_stdout.out,
                "LEXIMO English-Japanese word translator  Version 1.00 [LEXIMO001]\n" + named("/dev/stdout"));
    }
  }
}

TEST_F(Output, ScreenOutputThatIsNoTerminalIsPlainLines) {
  // With the result on standard output the screen is standard error; either way no ESC byte.
  const Shell to_stdout = sh("$LEXIMO eng story.txt");
  const Shell to_stderr = sh("$LEXIMO eng story.txt -");
  for (const std::string* screen : {&to_stdout.out, &to_stderr.err}) {
    EXPECT_EQ(screen->find('\x1b'), std::string::npos);
    EXPECT_NE(screen->find("\nThe book, the book.  \nThe 本  , the 本  .  \n"), std::string::npos) << *screen;
  }
  EXPECT_EQ(to_stdout.status, 0);
  EXPECT_EQ(to_stderr.status, 0);
}

TEST_F(Output, OutputThatCannotBeWrittenIsReportedOnceAndEndsWithStatusFour) {
  std::string long_story;
  for (int i = 0; i < 3000; ++i) long_story += "The book, the book.\n\n";
  testsupport::write_file(path("long.txt"), long_story);
  for (const char* document : {"story.txt", "long.txt"}) {
    SCOPED_TRACE(document);
    const Shell r = sh(std::string("$LEXIMO eng ") + document + " /dev/full -q");
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(count(r.out, kWriteFailed), 1u) << r.out;
  }
}

// A 16 KB tmpfs that is full by the time the result comes (filled up first), or that fills up
// while a long result is written. It needs a mount namespace of its own (root, as in CI).
TEST_F(Output, FullFileSystemAsResultFile) {
  std::string long_story;
  for (int i = 0; i < 2000; ++i) long_story += "The book, the book.\n\n";  // 100 KB of result
  testsupport::write_file(path("long.txt"), long_story);
  fs::create_directories(path("small"));
  for (const bool prefill : {true, false}) {
    SCOPED_TRACE(prefill ? "one line into a full file system" : "a long document filling it");
    const std::string fill = prefill ? "head -c 1000000 /dev/zero > small/filler 2>/dev/null; " : "";
    const Shell r =
        sh("unshare -m sh -c \"mount --make-rprivate / && mount -t tmpfs -o size=16k tmpfs small || exit 77; " + fill +
           "$LEXIMO eng " + (prefill ? "story.txt" : "long.txt") + " small/res.txt -q\"");
    if (r.status == 77 || r.err.find("unshare") != std::string::npos)
      GTEST_SKIP() << "no private mount namespace with a tmpfs here (needs root): " << r.err;
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(count(r.out, kWriteFailed), 1u) << r.out;
  }
}

TEST_F(Output, DocumentReadErrorIsReportedWithStatusTwo) {
  // Reading /proc/self/mem at its start fails with EIO.
  const Shell r = sh("$LEXIMO eng /proc/self/mem res.txt -q");
  EXPECT_EQ(r.status, 2);
  const std::string message = "\n入力文書ファイル /proc/self/mem　が読み込めません。[LEXIMO012]\n";
  EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
  EXPECT_NE(testsupport::read_file(path("res.txt")).find(message), std::string::npos);  // errors are copied there too
}

TEST_F(Output, Utf8DocumentReadsAsItsAsciiFormsWould) {
  testsupport::write_file(path("ascii.txt"), "\"I don't think,\" -- The cafe, naive resume; Zurich.\n");
  testsupport::write_file(
      path("utf8.txt"),
      "\xE2\x80\x9CI don\xE2\x80\x99t think,\xE2\x80\x9D \xE2\x80\x94 The caf\xC3\xA9, na\xC3\xAFve "
      "r\xC3\xA9sum\xC3\xA9; Z\xC3\xBCrich.\n");
  // The result from the document line on: the lines before it name the document.
  auto translation = [&](const std::string& command) {
    const Shell r = sh(command);
    EXPECT_EQ(r.status, 0);
    const std::string out = "\n" + r.out;
    const std::size_t at = out.find("\n\"I ");
    return at == std::string::npos ? "(no translation) " + r.out : out.substr(at);
  };
  const std::string ascii = translation("$LEXIMO eng ascii.txt - -q");
  EXPECT_NE(ascii.find("喫茶店"), std::string::npos);
  EXPECT_NE(ascii.find("チューリッヒ"), std::string::npos);
  EXPECT_EQ(translation("$LEXIMO eng utf8.txt - -q"), ascii);
  EXPECT_EQ(translation("FILECODE=AUTO $LEXIMO eng utf8.txt - -q"), ascii);

  // FILECODE=UTF8: the same result written in UTF-8, which iconv takes back to the same bytes.
  const Shell utf8 = sh("FILECODE=UTF8 $LEXIMO eng utf8.txt - -q | iconv -f UTF-8 -t CP932");
  EXPECT_EQ(utf8.status, 0);
  EXPECT_NE(("\n" + utf8.out).find(ascii), std::string::npos);
  // FILECODE=SJIS reads the UTF-8 bytes as they are: the accented words are not found.
  EXPECT_EQ(translation("FILECODE=SJIS $LEXIMO eng utf8.txt - -q").find("喫茶店"), std::string::npos);
}

// The screen and a result on standard output are in the locale's code, terminal or not, unless
// TERMCODE or FILECODE say otherwise; a result file with FILECODE=AUTO is in the document's code.
TEST_F(Output, OutputFollowsTheLocaleAndTheDocument) {
  const std::string sjis = sh("$LEXIMO eng story.txt - -q").out;  // the C locale: Shift-JIS
  ASSERT_NE(sjis.find("本"), std::string::npos) << sjis;
  EXPECT_EQ(sjis.find("LEXIMO"), std::string::npos) << "no start-up lines on standard output";
  const struct {
    const char* env;
    bool utf8;         // the result on standard output
    bool screen_utf8;  // the screen
  } kCases[] = {
      {"LC_ALL=C.UTF-8", true, true},
      {"LANG=C.UTF-8 LC_ALL=", true, true},
      {"LC_ALL=C.UTF-8 TERMCODE=SJIS", false, false},
      {"LC_ALL=C.UTF-8 FILECODE=SJIS", false, true},
      {"LC_ALL=C TERMCODE=UTF8", true, true},
      {"LC_ALL=POSIX", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.env);
    const Shell r = sh(std::string("env ") + c.env + " $LEXIMO eng story.txt - | cat");
    EXPECT_EQ(r.status, 0);
    // The result: the same translation, in UTF-8 or as the Shift-JIS bytes.
    const Shell back = sh(std::string("env ") + c.env + " $LEXIMO eng story.txt - -q | iconv -f UTF-8 -t CP932");
    if (c.utf8) {
      EXPECT_EQ(back.status, 0) << "not UTF-8";
      EXPECT_EQ(back.out, sjis);
    } else {
      EXPECT_EQ(r.out, sjis);
    }
    // The screen (standard error here): the start-up lines in the same code.
    const std::string opening = "入力文書ファイル： story.txt\n";
    if (c.screen_utf8) {
      const Shell screen =
          sh(std::string("env ") + c.env + " $LEXIMO eng story.txt - 2>&1 >/dev/null | iconv -f UTF-8 -t CP932");
      EXPECT_NE(screen.out.find(opening), std::string::npos) << screen.out;
    } else {
      EXPECT_NE(r.err.find(opening), std::string::npos) << r.err;
    }
  }

  // Result files: a UTF-8 document gets a UTF-8 result, a Shift-JIS one a Shift-JIS result,
  // whatever the locale; FILECODE=SJIS keeps Shift-JIS.
  testsupport::write_file(path("utf8.txt"), "A \xE6\x9C\xAC book.\n");
  testsupport::write_file(path("sjis.txt"), "A \x96\x7B book.\n");
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    const std::string env = std::string("env LC_ALL=") + locale + " ";
    for (const char* name : {"u.out", "s.out", "f.out"}) ::unlink(path(name).c_str());
    ASSERT_EQ(sh(env + "$LEXIMO eng utf8.txt u.out -q").status, 0);
    ASSERT_EQ(sh(env + "$LEXIMO eng sjis.txt s.out -q").status, 0);
    ASSERT_EQ(sh(env + "FILECODE=SJIS $LEXIMO eng utf8.txt f.out -q").status, 0);
    const Shell u = sh("iconv -f UTF-8 -t CP932 u.out");
    EXPECT_EQ(u.status, 0) << "u.out is not UTF-8";
    EXPECT_NE(u.out.find("訳付き文書　出力ファイル： u.out\n"), std::string::npos) << u.out;
    EXPECT_NE(u.out.find("本"), std::string::npos) << u.out;
    EXPECT_NE(testsupport::read_file(path("s.out")).find("本"), std::string::npos);
    EXPECT_NE(testsupport::read_file(path("f.out")).find("本"), std::string::npos);
  }
}

TEST_F(Output, LongArguments) {
  const Shell help = sh("$LEXIMO eng story.txt --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("LEXIMO (辞書名) [入力] [訳文出力] [原文出力] -[ｵﾌﾟｼｮﾝ]\n", 0), 0u) << help.out;
  const Shell version = sh("$LEXIMO --version eng story.txt");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "LEXIMO 1.00\n");
  const Shell refused = sh("$LEXIMO eng story.txt --verbose res.txt");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "leximo: unknown option --verbose (leximo --help shows the usage)\n");
  EXPECT_FALSE(fs::exists(path("res.txt")));  // nothing was run
}

}  // namespace
