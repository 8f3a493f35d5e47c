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
      const std::string shown = "： RES.TXT\n";
      text.replace(text.find(shown), shown.size(), "： " + name + "\n");
      return text;
    };
    const Shell standard_output = sh("$LEXIMO eng story.txt - " + o + " | cat");
    EXPECT_EQ(standard_output.status, 0);
    EXPECT_EQ(standard_output.out, named("-"));
    // The document from standard input too: only the document's name differs.
    const Shell piped = sh("cat story.txt | $LEXIMO eng - - " + o);
    EXPECT_EQ(piped.status, 0);
    std::string from_pipe = named("-");
    const std::string document = "： STORY.TXT\n";
    from_pipe.replace(from_pipe.find(document), document.size(), "： 標準入力\n");
    EXPECT_EQ(piped.out, from_pipe);
    const Shell fifo =
        sh("rm -f fifo && mkfifo fifo && { cat fifo & $LEXIMO eng story.txt fifo " + o + " >/dev/null; wait; }");
    EXPECT_EQ(fifo.status, 0);
    EXPECT_EQ(fifo.out, named("FIFO"));
    if (o == "-q") {
      // Screen and result share standard output here; with -q the screen is only the banner line.
      const Shell dev_stdout = sh("$LEXIMO eng story.txt /dev/stdout -q | cat");
      EXPECT_EQ(dev_stdout.status, 0);
      EXPECT_EQ(dev_stdout.out,
                "LEXIMO English-Japanese word translator  Version 1.00 [LEXIMO001]\n" + named("/DEV/STDOUT"));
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
  const std::string message = "\n入力文書ファイル /PROC/SELF/MEM　が読み込めません。[LEXIMO012]\n";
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
    const std::size_t at = r.out.find("\n\"I ");
    return at == std::string::npos ? "(no translation) " + r.out : r.out.substr(at);
  };
  const std::string ascii = translation("$LEXIMO eng ascii.txt - -q");
  EXPECT_NE(ascii.find("喫茶店"), std::string::npos);
  EXPECT_NE(ascii.find("チューリッヒ"), std::string::npos);
  EXPECT_EQ(translation("$LEXIMO eng utf8.txt - -q"), ascii);
  EXPECT_EQ(translation("FILECODE=AUTO $LEXIMO eng utf8.txt - -q"), ascii);

  // FILECODE=UTF8: the same result written in UTF-8, which iconv takes back to the same bytes.
  const Shell utf8 = sh("FILECODE=UTF8 $LEXIMO eng utf8.txt - -q | iconv -f UTF-8 -t CP932");
  EXPECT_EQ(utf8.status, 0);
  EXPECT_NE(utf8.out.find(ascii), std::string::npos);
  // FILECODE=SJIS reads the UTF-8 bytes as they are: the accented words are not found.
  EXPECT_EQ(translation("FILECODE=SJIS $LEXIMO eng utf8.txt - -q").find("喫茶店"), std::string::npos);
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
