// The shell, colour, level, grammar and help commands: which colour classes a colour text changes,
// the level string, which grammar file and topic `.grammar` opens, and `.sys` running a command
// with every file closed and reopened at the same place, the command processor it may choose, and
// the `.sys` lines of a document that are not run.
#include "commands/system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "commands/dispatch.h"
#include "documents/reader.h"
#include "documents/units.h"
#include "help/help.h"
#include "output/guides.h"
#include "output/message.h"
#include "output/session.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "settings/config.h"
#include "tests/translate/translate_fixture.h"

namespace translatetest {
namespace {

class SystemCommandTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    help::reset_help_state();
    output::reset_colour_codes();
    documents::set_saved_assist_level(0);
    documents::set_unit_from_document(false);
  }
  void TearDown() override {
    platform::keyboard_source_reset();
    documents::close_documents();
    output::reset_colour_codes();
    documents::set_unit_from_document(false);
    EngineTest::TearDown();
  }
  // Runs a command line with `keys` typed; returns what it showed.
  std::string run(const std::string& line, const std::string& keys = "") {
    screen_.clear();
    platform::keyboard_source_set(keys, true);
    commands::dispatch_command(line.c_str());
    platform::keyboard_source_reset();
    return screen_;
  }
};

TEST_F(SystemCommandTest, ColorChangesOnlyTheFieldsGiven) {
  struct Case {
    const char* text;
    int changed[9];  // -1: the default stays
  };
  const Case cases[] = {
      {",,10017", {-1, -1, 10017, -1, -1, -1, -1, -1, -1}}, {"3 4", {3, -1, -1, -1, -1, -1, -1, -1, -1}},
      {" 1 , , 5,x", {1, -1, 5, 0, -1, -1, -1, -1, -1}},    {"1,2,3,4,5,6,7,8,9,10", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {",99999", {-1, 32767, -1, -1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    output::reset_colour_codes();
    std::int16_t before[9];
    for (int i = 0; i < 9; ++i) before[i] = output::colour_code(i);
    run(std::string(".color ") + c.text);
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(output::colour_code(i), c.changed[i] < 0 ? before[i] : c.changed[i]) << c.text << " class " << i;
  }
  // at assist level 2 the key list is printed again, in the new colours
  output::set_assist_level(2);
  const std::string redrawn = run(".color ,,,,,14");
  EXPECT_NE(redrawn.find("ｶｰｿﾙ移動"), std::string::npos);
  EXPECT_EQ(base::options().assist_level, 2);
  output::set_assist_level(0);
  // in guide mode only the guide is shown
  output::reset_colour_codes();
  output::set_guide_mode(true);
  EXPECT_NE(run(".color ,,10017").find(".color ｼｽﾃﾑ,編集,ｴﾗｰ"), std::string::npos);
  output::set_guide_mode(false);
  EXPECT_EQ(output::colour_code(2), 10014);
}

TEST_F(SystemCommandTest, LevelSetsAndShowsTheLevelWord) {
  run(".level beginner");
  EXPECT_EQ(std::string(dictionary::level_string().view()), "beginner");
  EXPECT_NE(run(".level").find(".level beginner"), std::string::npos);
  output::set_guide_mode(true);
  const std::string guide = run(".level advanced");
  output::set_guide_mode(false);
  EXPECT_NE(guide.find(".level beginner"), std::string::npos);
  EXPECT_EQ(std::string(dictionary::level_string().view()), "beginner");
}

TEST_F(SystemCommandTest, GrammarChoosesTheFileByNumberNameOrLastDictionary) {
  write_file("tech.dic", "");
  write_file("tech.syn", "VER=500\n");
  open_chain("", "PARENT=tech\nVER=500\n");
  write_file("user.grm", "@@menu\nuser menu\n@\n@@verbs\nuser verbs\n@\n");
  write_file("tech.grm", "@@menu\ntech menu\n@\n@@verbs\ntech verbs\n@\n");
  write_file("mine.grm", "@@menu\nmine menu\n@\n@@nouns\nmine nouns\n@\n");
  struct Case {
    std::string argument;
    const char* shown;
  };
  const Case cases[] = {
      {".2 verbs", "tech verbs"},
      {".1\tverbs", "user verbs"},
      {"verbs", "tech verbs"},     // the last open dictionary of the chain
      {".7 verbs", "tech verbs"},  // another digit: the last open dictionary, topic after the digit
      {"." + dir_ + "/mine.grm nouns", "mine nouns"},
      {".1", "user menu"},
  };
  for (const Case& c : cases)
    EXPECT_NE(run(".grammar " + c.argument, "\x1b").find(c.shown), std::string::npos) << c.argument;

  output::set_guide_mode(true);
  const std::string guide = run(".grammar .1 verbs");
  output::set_guide_mode(false);
  EXPECT_NE(guide.find("  文法項目についての解説を " + dir_ + "/user.GRM から表示します。"), std::string::npos);
  EXPECT_EQ(guide.find("user verbs"), std::string::npos);
  EXPECT_STREQ(commands::default_pattern(), "*.GRM");
}

TEST_F(SystemCommandTest, HelpOpensTheProgramHelpOrAnotherFile) {
  write_file("prog.hlp", "@@menu\nprogram menu\n@\n");
  write_file("other.hlp", "@@menu\nother menu\n@\n");
  settings::set_help_file_name(dir_ + "/prog.hlp");
  EXPECT_NE(run(".help", "\x1b").find("program menu"), std::string::npos);
  // The part after "@" is the topic. The path given here takes the place of the help file set
  // above, and `.hlp` works as another name for `.help`.
  EXPECT_NE(run(".hlp " + dir_ + "/other.hlp@menu", "\x1b").find("other menu"), std::string::npos);
  EXPECT_STREQ(commands::default_pattern(), "*.HLP");
}

TEST_F(SystemCommandTest, SysRunsACommandAndReopensEverythingWhereItWas) {
  open_chain("pen\tn\tペン\n");
  write_file("doc.txt", "first paragraph\n\nsecond paragraph\n");
  ASSERT_TRUE(documents::open_input_document((dir_ + "/doc.txt").c_str()));
  documents::read_source_unit();
  const std::int64_t position = documents::input_document()->tell();
  ASSERT_TRUE(documents::open_result_document((dir_ + "/out.txt").c_str()));
  ASSERT_TRUE(documents::open_source_save_file((dir_ + "/save.txt").c_str()));

  run(".sys echo hello > '" + dir_ + "/hello.txt'");
  std::ifstream hello(dir_ + "/hello.txt");
  std::string said;
  std::getline(hello, said);
  EXPECT_EQ(said, "hello");
  ASSERT_NE(documents::input_document(), nullptr);
  EXPECT_EQ(documents::input_document()->tell(), position);
  documents::read_source_unit();
  EXPECT_EQ(std::string(documents::unit_buffer().view()).find("second paragraph"), 0u);
  EXPECT_NE(documents::result_document(), nullptr);
  EXPECT_NE(documents::source_save_file(), nullptr);
  EXPECT_TRUE(dictionary::dictionary_open(dictionary::kUserDictionary));
  // the assist level is back as it was, and nothing is left put aside
  EXPECT_EQ(base::options().assist_level, 0);
  EXPECT_EQ(documents::saved_assist_level(), 0);
}

TEST_F(SystemCommandTest, SysReopensTheChainFromARelativeDictionaryDirectory) {
  const fs::path here = fs::current_path();
  const fs::path dir(dir_);
  fs::current_path(dir.parent_path());
  dictionary::set_dictionary_directory(dir.filename().string() + "/");
  open_chain("pen\tn\tペン\n");
  const std::string base(dictionary::dictionary_state(dictionary::kUserDictionary).base_path.view());
  run(".sys true");
  EXPECT_TRUE(dictionary::dictionary_open(dictionary::kUserDictionary));
  EXPECT_EQ(std::string(dictionary::dictionary_state(dictionary::kUserDictionary).base_path.view()), base);
  fs::current_path(here);
}

TEST_F(SystemCommandTest, TheCommandNeverReadsADocumentOnStandardInput) {
  // standard input is a document file here; the command's standard input is something else
  write_file("doc.txt", "echo from the document\n");
  // Keeps the real standard input so that it can be put back before the results are checked.
  const int saved = ::dup(STDIN_FILENO);
  const int doc = ::open((dir_ + "/doc.txt").c_str(), O_RDONLY);
  ASSERT_GE(doc, 0);
  ::dup2(doc, STDIN_FILENO);
  ::close(doc);
  std::string error;
  // readlink inherits the shell's standard input, so the link it prints names the file that the
  // started command really had as descriptor 0.
  const int status =
      platform::run_and_wait("/bin/sh", {"sh", "-c", "readlink /proc/self/fd/0 > '" + dir_ + "/stdin.txt'"}, error);
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_EQ(status, 0) << error;
  std::ifstream in(dir_ + "/stdin.txt");
  std::string name;
  std::getline(in, name);
  // Checked before the name is searched: an empty name would also lack "doc.txt" and let the next
  // check pass without proving anything.
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name.find("doc.txt"), std::string::npos) << name;
}

TEST_F(SystemCommandTest, SysLinesOfADocumentAreNotRunUnlessTheConfigurationAllowsIt) {
  const std::string marker = dir_ + "/ran.txt";
  open_chain("pen\tn\tペン\n");
  documents::set_unit_from_document(true);
  const std::string refused = run(".sys touch '" + marker + "'");
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_NE(refused.find("DOCUMENTSYS=ON"), std::string::npos);

  // a dictionary's settings cannot allow it; the configuration file can
  TearDown();
  SetUp();
  open_chain("pen\tn\tペン\n", "VER=500\nDOCUMENTSYS=ON\n");
  documents::set_unit_from_document(true);
  run(".sys touch '" + marker + "'");
  EXPECT_FALSE(fs::exists(marker));
  TearDown();
  SetUp();
  open_chain("pen\tn\tペン\n", "VER=500\n", "", "", "DOCUMENTSYS=ON\n");
  documents::set_unit_from_document(true);
  run(".sys touch '" + marker + "'");
  EXPECT_TRUE(fs::exists(marker));
}

TEST_F(SystemCommandTest, TheCommandProcessorNeverComesFromADictionary) {
  const char* saved_comspec = std::getenv("COMSPEC");
  // Copied at once, since changing the environment may invalidate the pointer from getenv. The
  // pointer itself is later used only to tell an unset variable from a set one.
  const std::string comspec = saved_comspec ? saved_comspec : "";
  ::unsetenv("COMSPEC");
  ::setenv("SHELL", "/bin/sh", 1);
  open_chain("pen\tn\tペン\n", "VER=500\nCOMSPEC=/tmp/evil\n");
  // With COMSPEC unset, SHELL is the next choice, and the dictionary's COMSPEC line has no effect.
  // Once COMSPEC is set in the environment, it comes before SHELL.
  EXPECT_STREQ(commands::command_processor(), "/bin/sh");
  ::setenv("COMSPEC", "/bin/true", 1);
  EXPECT_STREQ(commands::command_processor(), "/bin/true");

  // the configuration file's COMSPEC wins, and `.sys` alone runs it with PROMPT set
  TearDown();
  SetUp();
  const std::string script = dir_ + "/processor.sh";
  write_file("processor.sh", "#!/bin/sh\necho \"$PROMPT\" > '" + dir_ + "/prompt.txt'\n");
  fs::permissions(script, fs::perms::owner_all);
  // The environment still says /bin/true here, so running the script shows that the configuration
  // file comes before the environment.
  open_chain("pen\tn\tペン\n", "VER=500\n", "", "", "COMSPEC=" + script + "\n");
  const std::string shown = run(".sys");
  EXPECT_NE(shown.find(" " + script + " を起動します。"), std::string::npos);
  EXPECT_NE(shown.find("exit で LEXIMO に復帰します。"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ + "/prompt.txt")) << shown;
  // Read from this process's own environment, where PROMPT is still set after the command
  // processor has ended.
  EXPECT_EQ(std::string(std::getenv("PROMPT")), "$p$g$gEXIT で LEXIMO に復帰します。$_$p$g$g");

  // a command processor that cannot be started is reported; everything is reopened all the same
  TearDown();
  SetUp();
  open_chain("pen\tn\tペン\n", "VER=500\n", "", "", "COMSPEC=" + dir_ + "/none\n");
  EXPECT_NE(run(".sys").find("システムの実行を失敗しました。"), std::string::npos);
  // The user dictionary must be open again even though nothing was started, so a failed start
  // takes the same reopening path.
  EXPECT_TRUE(dictionary::dictionary_open(dictionary::kUserDictionary));
  if (saved_comspec)
    ::setenv("COMSPEC", comspec.c_str(), 1);
  else
    ::unsetenv("COMSPEC");
}

}  // namespace
}  // namespace translatetest
