// The real program, run on small fixtures: the usage screen, the exit statuses and the start-up
// and shut-down messages that reach the result file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "LEXIMO (辞書名) [入力] [訳文出力] [原文出力] -[ｵﾌﾟｼｮﾝ]\n"
    "  主なオプションの解説  \n"
    "     Dn  : Display  1:画面表示をする              0:しない \n"
    "     En  : Edit 　  1:入力原稿を編集する　　　　　0:しない\n"
    "     Fn  : Format   0:通常書式　　1 :日本語だけ　 2 :原語だけ\n"
    "                    3:日本語の下に原語     4:原語を左、日本語を右\n"
    "     Mn  : Maintain 1:辞書の自動更新　2:未定義語リスト 0:しない\n"
    "     Ln  : Length   出力行の長さ (20<n<256)\n"
    "     Pn  : Part     品詞も出力する。\n"
    "     Q   : Quiet    沈黙して動作する\n"
    "     Sn  : Separate 原文入力の区切り  0:段落  1:改行  2:ピリオド\n"
    "     Un  : Undefined 未定義語の訳は 1:原語 0:空白 \n"
    "\n"
    "実行例   A>leximo c:eng con prn english.dat -ML72F3\n"
    "    辞書ファイル( c:eng.dic, c:eng.inx, c:eng.syn, c:eng.grm)\n"
    "    入力ファイル(con) ---+--LEXIMO----> 訳文ファイル(prn)\n"
    "                      　 +------------> 原文ファイル(english.dat)\n"
    "詳しくは、ＬＥＸＩＭＯ解説書(LEXIMO.HLP)をご覧下さい。\n";

const char kFarewell[] = "ＬＥＸＩＭＯを終了します。お疲れさまでした。 See you soon.\n";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

struct Outcome {
  int status = -1;
  std::string out;  // standard output
};

// A working directory with a one-entry user dictionary "eng" and a configuration file.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/leximo_program_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    write_file(dir_ + "/eng.dic", "book\tn\t本\n");
    write_file(dir_ + "/eng.syn", "VER=500\n");
    write_file(dir_ + "/leximo.cfg", "LEXIMOOS=IBMDOS\nDICPATH=" + dir_ + "/\n");
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  // Runs the program in the fixture directory with `input` as standard input (a file, or a pipe
  // fed as the program reads it) and standard output collected. The program runs in a session of
  // its own, without a controlling terminal: there is no keyboard.
  Outcome run(const std::vector<std::string>& args, const std::string& input = "", bool pipe = false) {
    const std::string in_path = dir_ + "/.stdin", out_path = dir_ + "/.stdout", err_path = dir_ + "/.stderr";
    write_file(in_path, input);
    int fds[2] = {-1, -1};
    if (pipe && ::pipe(fds) != 0) return Outcome{};
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      if (::chdir(dir_.c_str()) != 0) ::_exit(120);
      int in = pipe ? fds[0] : ::open(in_path.c_str(), O_RDONLY);
      int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0) ::_exit(121);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      if (pipe) ::close(fds[1]);
      ::setenv("LEXIMOCFG", (dir_ + "/leximo.cfg").c_str(), 1);
      std::vector<char*> argv;
      std::string program = LEXIMO_BINARY;
      argv.push_back(program.data());
      std::vector<std::string> copies(args);
      for (std::string& a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(122);
    }
    if (pipe) {
      ::close(fds[0]);
      for (std::size_t done = 0; done < input.size();) {
        const ssize_t n = ::write(fds[1], input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(fds[1]);
    }
    Outcome r;
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = read_file(out_path);
    return r;
  }

  std::string path(const char* name) const { return dir_ + "/" + name; }

  // The result file from its document-file lines on (what comes before them belongs to the
  // dictionary announcements).
  std::string result_tail(const char* name) const {
    std::string text = read_file(path(name));
    std::size_t at = text.find("\n入力文書ファイル： ");
    return at == std::string::npos ? "(no document lines) " + text : text.substr(at);
  }

  std::string dir_;
};

const char kBannerBox[] =
    "**************************************************************\n"
    "*  LEXIMO   English-Japanese Word Translator   Version 1.00   *\n"
    "*                                          Date 1992-04-01   *\n"
    "*  ＬＥＸＩＭＯ　英日逐語翻訳システム　　　第１．００版      *\n"
    "*                                      作成日 1992年4月1日   *\n"
    "**************************************************************\n"
    "\n";

TEST_F(Program, UsageScreenAndStatusOne) {
  const std::vector<std::vector<std::string>> command_lines = {
      {}, {"-ML72F3"}, {"eng", "-?"}, {"eng", "/H"}, {"eng", "doc.txt", "-f3H"}, {"/?"},
  };
  for (const std::vector<std::string>& args : command_lines) {
    SCOPED_TRACE(args.empty() ? std::string("(none)") : args.back());
    Outcome r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kUsage);
  }
}

TEST_F(Program, DocumentRunEndsWithStatusZero) {
  write_file(path("doc.txt"), ".option c7\n");
  Outcome r = run({"eng", "doc.txt", "out.txt", "save.txt", "-T0", "/c5"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
            "LEXIMO English-Japanese word translator  Version 1.00 [LEXIMO001]\n");

  std::string result = read_file(path("out.txt"));
  EXPECT_EQ(result.substr(0, sizeof kBannerBox - 1), kBannerBox);
  EXPECT_EQ(result_tail("out.txt"), std::string("\n入力文書ファイル： doc.txt\n"
                                                "訳付き文書　出力ファイル： out.txt\n"
                                                "訳無し文書　保存ファイル： save.txt\n"
                                                "\nコマンドラインからのオプション　： -t0/c5\n"
                                                "コメントの表示間隔(Comment): 5\n"
                                                "デバック用トレース(Trace): ０．トレースしません。\n"
                                                "\n"
                                                // the document's own .option line
                                                "コメントの表示間隔(Comment): 7\n"
                                                "\n") +
                                        kFarewell);
  EXPECT_TRUE(exists(path("save.txt")));
}

TEST_F(Program, OptionsFromTheConfigurationFileComeFirst) {
  write_file(path("leximo.cfg"), "LEXIMOOS=IBMDOS\nDICPATH=" + dir_ + "/\nOPTION=-f3\n");
  write_file(path("doc.txt"), "");
  Outcome r = run({"eng", "doc.txt", "out.txt"});
  EXPECT_EQ(r.status, 0);
  std::string result = read_file(path("out.txt"));
  const std::string expected = std::string(kBannerBox) +
                               "設定ファイルからのオプション　　： -f3\n"
                               "出力書式(Format): ３．訳語を上に並べる\n"
                               "\n";
  EXPECT_EQ(result.substr(0, expected.size()), expected);
  EXPECT_EQ(result_tail("out.txt"),
            std::string("\n入力文書ファイル： doc.txt\n訳付き文書　出力ファイル： out.txt\n") + kFarewell);
}

// Standard input that is not a terminal is the document when none is named, and "-" names it: a
// piped text comes out as the same text in a file does, paragraphs across line ends included.
TEST_F(Program, StandardInputIsTheDocument) {
  const std::string text = "The book,\nthe book.\n\nA book\n";
  write_file(path("doc.txt"), text);
  Outcome from_file = run({"eng", "doc.txt", "out.txt"});
  ASSERT_EQ(from_file.status, 0);
  const std::string expected = result_tail("out.txt");
  ::unlink(path("out.txt").c_str());
  ASSERT_NE(expected.find("\n入力文書ファイル： doc.txt\n"), std::string::npos) << expected;
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "file");
    Outcome r = run({"eng", "-", "out.txt"}, text, pipe);
    EXPECT_EQ(r.status, 0);
    std::string got = result_tail("out.txt");
    const std::string name = "\n入力文書ファイル： 標準入力\n";
    ASSERT_EQ(got.rfind(name, 0), 0u) << got;
    got.replace(0, name.size(), "\n入力文書ファイル： doc.txt\n");
    EXPECT_EQ(got, expected);
    ::unlink(path("out.txt").c_str());
  }
  // With no document named the same happens, and the run ends by itself.
  Outcome r = run({"eng"}, text, true);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("標準入力"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("本"), std::string::npos) << r.out;
}

// Keys never come from a pipe or a file: the keyboard named as the source (CON) without a terminal
// ends the run at once, as at the end of keyboard input, and standard input is not read as keys.
TEST_F(Program, KeyboardWithoutATerminalEndsTheRun) {
  for (const char* con : {"con", "CON:", "Con"}) {
    SCOPED_TRACE(con);
    Outcome r = run({"eng", con, "out.txt"}, "some text\r.END\rnot read\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(result_tail("out.txt"),
              std::string("\n入力文書ファイル： キーボード\n訳付き文書　出力ファイル： out.txt\n") + kFarewell);
    ::unlink(path("out.txt").c_str());
  }
}

TEST_F(Program, UnopenableFilesEndWithStatusTwo) {
  Outcome r = run({"nodic", "doc.txt", "out.txt"});
  EXPECT_EQ(r.status, 2);
  std::string result = read_file(path("out.txt"));
  EXPECT_EQ(result.substr(0, sizeof kBannerBox - 1), kBannerBox);
  EXPECT_EQ(result.find("入力文書ファイル"), std::string::npos);

  r = run({"eng", "missing.txt", "out2.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(result_tail("out2.txt"), "\n入力文書ファイル： missing.txt　がオープンできません。[LEXIMO010]\n");

  write_file(path("doc.txt"), "text\n");
  r = run({"eng", "doc.txt", "out3.txt", "no/such/dir/save.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(result_tail("out3.txt"),
            "\n入力文書ファイル： doc.txt\n"
            "訳付き文書　出力ファイル： out3.txt\n"
            "訳無し文書　保存ファイル： no/such/dir/save.txt　がオープンできません。[LEXIMO011]\n");
}

// A result file in a folder that is not there: no folder is made, the run says so, translates on
// the screen and ends with the status of lost output.
TEST_F(Program, UnopenableResultFileIsReportedAndFailsTheRun) {
  write_file(path("doc.txt"), "text\n");
  Outcome r = run({"eng", "doc.txt", "no/such/dir/out.txt"});
  EXPECT_EQ(r.status, 4);
  EXPECT_FALSE(exists(path("no")));
  EXPECT_NE(r.out.find(" ERROR : ファイル no/such/dir/out.txt を作れませんでした。\n"), std::string::npos) << r.out;
}

TEST_F(Program, AbsolutePathsAreNotOptions) {
  write_file(path("doc.txt"), "");
  Outcome r = run({path("eng"), path("doc.txt"), path("out.txt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(exists(path("out.txt")));
}

TEST_F(Program, FatalIndexFailureAbortsWithStatusThree) {
  // The index name is taken by a directory: it can be neither opened nor created.
  ASSERT_EQ(::mkdir(path("eng.inx").c_str(), 0755), 0);
  write_file(path("doc.txt"), "");
  Outcome r = run({"eng", "doc.txt", "out.txt"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(read_file(path(".stderr")), "\r\nAbnormal program termination\r\n");
}

}  // namespace
