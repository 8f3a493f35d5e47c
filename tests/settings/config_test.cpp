#include "settings/config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/options.h"
#include "console/keyboard.h"
#include "dictionary/chain.h"
#include "dictionary/setting_lookup.h"
#include "output/console.h"
#include "output/message.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"

namespace {

namespace fs = std::filesystem;

// A macro rather than a constant, so that the compiler can join it to neighbouring string
// literals, as in ESC "[2J".
#define ESC "\x1b"

// Settings files in a temporary directory; the configuration file, the dictionaries' settings
// streams, the console and the options are put back after every test.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lxm_config_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    reset_all();
  }
  void TearDown() override {
    platform::terminal_capture(nullptr);
    reset_all();
    fs::remove_all(dir_);
  }
  static void reset_all() {
    dictionary::close_config_file();
    for (int d = 0; d < dictionary::kDictionaryCount; ++d) {
      dictionary::open_settings_file_for_tests(d, nullptr);
      dictionary::set_format_for_tests(d, 0, dictionary::dictionary_state(d).multi);
    }
    dictionary::set_current_dictionary(dictionary::kBasicDictionary);
    base::reset_options();
    output::reset_console_state();
    console::reset_keyboard_state();
    platform::keyboard_source_reset();
    output::reset_colour_codes();
    for (const char* v : {"LEXIMOCFG", "LXMTEST_KEY", "DICPATH", "COMSPEC"}) ::unsetenv(v);
  }

  std::string write(const std::string& leaf, const std::string& text) {
    const std::string p = (dir_ / leaf).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  void config(const std::string& text) { ASSERT_TRUE(dictionary::open_config_file(write("leximo.cfg", text).c_str())); }
  void dictionary_settings(int dic, const std::string& text, std::uint16_t version = 400) {
    ASSERT_TRUE(dictionary::open_settings_file_for_tests(dic, write("d" + std::to_string(dic) + ".syn", text).c_str()));
    dictionary::set_format_for_tests(dic, version, dictionary::dictionary_state(dic).multi);
  }
  static std::string value(const char* v) { return v ? std::string(v) : std::string("<none>"); }
  void capture() { platform::terminal_capture(&out_); }

  fs::path dir_;
  std::string out_;
};

TEST_F(ConfigTest, SettingLineSyntax) {
  struct Case {
    const char* what;
    std::string file;
    const char* value;  // nullptr: absent
  };
  const Case cases[] = {
      {"plain", "OPTION=-f3\n", "-f3"},
      {"blank after the equals gives an empty value", "OPTION = -f3\n", ""},
      {"blanks before the equals are allowed", "OPTION  =-f3\n", "-f3"},
      {"lower-case key does not match", "option=-f3\n", nullptr},
      {"blank before the key at start-up", " OPTION=-f3\n", nullptr},
      {"longer word does not match", "OPTIONS=x\nOPTION=y\n", "y"},
      {"first matching line wins", "OPTION=first\nOPTION=second\n", "first"},
      {"value ends at a blank", "OPTION=a b\n", "a"},
      {"value ends at a tab", "OPTION=a\tb\n", "a"},
      {"value ends at a semicolon", "OPTION=a;comment\n", "a"},
      {"empty value", "OPTION=\n", ""},
      {"CR LF lines", "X=1\r\nOPTION=v\r\n", "v"},
      {"last line without line end", "X=1\nOPTION=v", "v"},
      {"comment line", ";OPTION=x\nOPTION=y\n", "y"},
      {"semicolon before the equals", "note; OPTION=x\nOPTION=y\n", "y"},
      {"line without equals", "just words\nOPTION=y\n", "y"},
      {"empty file", "", nullptr},
      {"a long line is skipped whole", std::string(300, 'x') + "OPTION=bad\nOPTION=good\n", "good"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config(c.file);
    const char* v = dictionary::get_config_value("OPTION");
    EXPECT_EQ(value(v), value(c.value));
    // Every lookup starts again at the beginning of the file.
    EXPECT_EQ(value(dictionary::get_config_value("OPTION")), value(c.value));
  }
}

TEST_F(ConfigTest, LongValuesAreCut) {
  config("OPTION=" + std::string(300, 'v') + "\n");
  EXPECT_EQ(value(dictionary::get_config_value("OPTION")), std::string(253, 'v'));
}

TEST_F(ConfigTest, NoConfigurationFileGivesNone) {
  EXPECT_EQ(dictionary::get_config_value("OPTION"), nullptr);
  EXPECT_FALSE(dictionary::open_config_file((dir_ / "missing.cfg").c_str()));
  EXPECT_EQ(dictionary::get_config_value("OPTION"), nullptr);
}

TEST_F(ConfigTest, DictionarySettingsFollowTheirOwnVersion) {
  dictionary_settings(0, "  MULTI =  2 ;fields\nPARENT=_\n", 500);
  dictionary_settings(1, "  MULTI=3\nMULTI=4\nPARENT=_\n", 400);
  dictionary::set_current_dictionary(dictionary::kBasicDictionary);
  EXPECT_EQ(value(dictionary::get_dictionary_value(0, "MULTI")), "2");
  EXPECT_EQ(value(dictionary::get_dictionary_value(0, "PARENT")), "");  // "_" is the empty field
  EXPECT_EQ(value(dictionary::get_dictionary_value(1, "MULTI")), "4");
  EXPECT_EQ(value(dictionary::get_dictionary_value(1, "PARENT")), "_");
  EXPECT_EQ(dictionary::get_dictionary_value(2, "MULTI"), nullptr);  // no settings file
  EXPECT_EQ(dictionary::get_dictionary_value(7, "MULTI"), nullptr);
  EXPECT_EQ(dictionary::current_dictionary_number(), dictionary::kBasicDictionary);
}

TEST_F(ConfigTest, AnyDictionaryIsSearchedInChainOrder) {
  dictionary_settings(1, "CHAR3=_\nCOMSPEC=tech\n");
  dictionary_settings(2, "CHAR3=@\nCHAR2=#\n");
  dictionary::set_current_dictionary(dictionary::kUserDictionary);
  EXPECT_EQ(value(dictionary::get_dictionary_value(-1, "CHAR3")), "_");
  EXPECT_EQ(value(dictionary::get_dictionary_value(-1, "CHAR2")), "#");
  EXPECT_EQ(dictionary::get_dictionary_value(-1, "CHAR0"), nullptr);
  EXPECT_EQ(dictionary::current_dictionary_number(), dictionary::kUserDictionary);
}

TEST_F(ConfigTest, GetSettingOrder) {
  ::setenv("DICPATH", "/from/env", 1);
  ::setenv("COMSPEC", "/bin/envshell", 1);
  ::setenv("LXMTEST_KEY", "environment", 1);
  config("DICPATH=/from/config\n");
  dictionary_settings(0, "DICPATH=/from/dictionary\nCOMSPEC=/bin/dicshell\n");
  EXPECT_EQ(value(dictionary::get_setting("DICPATH")), "/from/config");
  EXPECT_EQ(value(dictionary::get_setting("COMSPEC")), "/bin/dicshell");
  EXPECT_EQ(value(dictionary::get_setting("LXMTEST_KEY")), "environment");
  EXPECT_EQ(dictionary::get_setting("LXMTEST_ABSENT"), nullptr);
}

TEST_F(ConfigTest, ValuesShareOneBuffer) {
  config("A=one\nB=two\n");
  const char* a = dictionary::get_config_value("A");
  EXPECT_EQ(value(a), "one");
  EXPECT_EQ(dictionary::get_config_value("C"), nullptr);
  EXPECT_EQ(value(a), "one");  // a lookup that fails leaves the value alone
  dictionary::get_config_value("B");
  EXPECT_EQ(value(a), "two");
}

TEST_F(ConfigTest, HitsAreTracedAtLevelTwoOnly) {
  ::setenv("LXMTEST_KEY", "val", 1);
  config("OPTION=-f3\n");
  dictionary_settings(1, "PARENT=tech\n");
  for (int level : {1, 2, 3}) {
    SCOPED_TRACE(level);
    base::set_option(&base::OptionSet::trace_level, static_cast<std::int16_t>(level));
    out_.clear();
    capture();
    dictionary::get_setting("OPTION");
    dictionary::get_setting("PARENT");
    dictionary::get_setting("LXMTEST_KEY");
    platform::terminal_capture(nullptr);
    const bool traced = level == 2;
    EXPECT_EQ(out_.find(" GET CONFIG FILE: OPTION=-f3") != std::string::npos, traced);
    EXPECT_EQ(out_.find(" GET SYN(1) FILE: PARENT=tech") != std::string::npos, traced);
    EXPECT_EQ(out_.find(" Get Environ: LXMTEST_KEY=val") != std::string::npos, traced);
  }
}

TEST_F(ConfigTest, ColourText) {
  struct Case {
    const char* text;
    int class0, class1, class2, class8;
  };
  // Defaults: 10002, 7, 10014, ..., 14.
  const Case cases[] = {
      {",,10017", 10002, 7, 10017, 14}, {"3 4", 3, 7, 10014, 14},
      {" 1 , 2 ,3", 1, 2, 3, 14},       {"x,5", 0, 7, 10014, 14},
      {"12a,5", 12, 7, 10014, 14},      {"99999", 32767, 7, 10014, 14},
      {"", 10002, 7, 10014, 14},        {"1,2,3,4,5,6,7,8,9,10", 1, 2, 3, 9},
      {"5,", 5, 7, 10014, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    output::reset_colour_codes();
    settings::apply_colour_text(c.text);
    EXPECT_EQ(output::colour_code(0), c.class0);
    EXPECT_EQ(output::colour_code(1), c.class1);
    EXPECT_EQ(output::colour_code(2), c.class2);
    EXPECT_EQ(output::colour_code(8), c.class8);
  }
}

TEST_F(ConfigTest, DictionaryDirectoryEndsInSeparator) {
  dictionary::set_dictionary_directory("/a/b");
  EXPECT_EQ(std::string(dictionary::dictionary_directory().view()), "/a/b/");
  dictionary::set_dictionary_directory("/a/b/");
  EXPECT_EQ(std::string(dictionary::dictionary_directory().view()), "/a/b/");
  dictionary::set_dictionary_directory("");
  EXPECT_TRUE(dictionary::dictionary_directory().empty());
  dictionary::set_dictionary_directory(std::string(400, 'd'));
  EXPECT_EQ(dictionary::dictionary_directory().size(), 255u);
  EXPECT_EQ(dictionary::dictionary_directory()[254], '/');
}

// ---- the configuration start-up -----------------------------------------------------------------

TEST_F(ConfigTest, StartUpInQuietModeReadsTheNamedConfiguration) {
  const std::string cfg = write("other.cfg",
                                "LEXIMOOS=IBMDOS\nKEYDEF=1B41,18,4\nDICPATH=/dics\nLEXIMOHELP=/h/lx.hlp\n"
                                "DISPLAYCOLUMNS=60\nCOLOR=1\n");
  ::setenv("LEXIMOCFG", cfg.c_str(), 1);
  base::set_option(&base::OptionSet::quiet, 1);
  capture();
  settings::configuration_startup((dir_ / "leximo").string());
  EXPECT_EQ(out_, "");  // no message, no screen set-up
  EXPECT_EQ(output::machine_type(), output::kIbm);
  const std::uint16_t keydefs[] = {0x1B41, 0x18, 0x4, 0, 0, 0};
  for (int f = 0; f < console::kKeyDefCount; ++f) EXPECT_EQ(console::keydef_code(f), keydefs[f]) << f;
  EXPECT_EQ(std::string(dictionary::dictionary_directory().view()), "/dics/");
  EXPECT_EQ(std::string(settings::help_file_name().view()), "/h/lx.hlp");
  EXPECT_EQ(base::options().line_length, 72);
  EXPECT_EQ(base::options().assist_level, 0);
  EXPECT_EQ(output::colour_code(0), 10002);
  // The configuration file stays open for the run.
  EXPECT_EQ(value(dictionary::get_config_value("DICPATH")), "/dics");
}

TEST_F(ConfigTest, StartUpWithoutConfigurationFile) {
  base::set_option(&base::OptionSet::quiet, 1);
  capture();
  const std::string base = (dir_ / "leximo").string();
  settings::configuration_startup(base);
  EXPECT_EQ(out_, "設定ファイルに機種名の指定がありません。NEC PC9801を仮定します。\n");
  EXPECT_EQ(output::machine_type(), output::kPc9801);
  EXPECT_EQ(std::string(dictionary::dictionary_directory().view()), dir_.string() + "/");
  EXPECT_EQ(std::string(settings::help_file_name().view()), base + ".HLP");
  for (int f = 0; f < console::kKeyDefCount; ++f) EXPECT_EQ(console::keydef_code(f), 0);
}

TEST_F(ConfigTest, StartUpFindsTheConfigurationNextToTheProgramIgnoringCase) {
  write("leximo.cfg", "LEXIMOOS=MSDOSFM\n");
  base::set_option(&base::OptionSet::quiet, 1);
  settings::configuration_startup((dir_ / "leximo").string());
  EXPECT_EQ(output::machine_type(), output::kFm);
}

TEST_F(ConfigTest, MachineTypeNames) {
  struct Case {
    const char* name;
    std::int16_t code;
  };
  const Case cases[] = {{"MSDOS98", 9801}, {"MSDOSFM", 3776}, {"MSDOSJ31", 3100}, {"IBMDOS", 5000},
                        {"LINUX", 100},    {"msdos98", 100},  {"MSDOS98X", 100}};
  base::set_option(&base::OptionSet::quiet, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cfg = write("m.cfg", std::string("LEXIMOOS=") + c.name + "\n");
    ::setenv("LEXIMOCFG", cfg.c_str(), 1);
    settings::configuration_startup((dir_ / "leximo").string());
    EXPECT_EQ(output::machine_type(), c.code);
  }
}

TEST_F(ConfigTest, StartUpLaysOutTheScreen) {
  const std::string cfg = write("s.cfg", "LEXIMOOS=OTHER\nDISPLAYLINES=30\nDISPLAYCOLUMNS=60\nCOLOR=,,10017\n");
  ::setenv("LEXIMOCFG", cfg.c_str(), 1);
  capture();
  settings::configuration_startup((dir_ / "leximo").string());
  EXPECT_EQ(output::display_lines(), 30);
  EXPECT_EQ(output::display_columns(), 60);
  EXPECT_EQ(base::options().line_length, 52);
  EXPECT_EQ(output::window(output::kKeyHelpWindow).top, 1);
  EXPECT_EQ(output::window(output::kKeyHelpWindow).bottom, 5);
  EXPECT_EQ(output::window(output::kMainWindow).top, 6);
  EXPECT_EQ(output::window(output::kMainWindow).bottom, 28);
  EXPECT_EQ(output::window(output::kGuideWindow).top, 29);
  EXPECT_EQ(output::window(output::kGuideWindow).bottom, 30);
  EXPECT_NE(out_.find(ESC "[2J"), std::string::npos);
  EXPECT_EQ(out_.find(ESC "[99;199H"), std::string::npos);  // no probe on this machine type
  EXPECT_EQ(output::colour_code(0), 10002);
  EXPECT_EQ(output::colour_code(2), 10017);
  EXPECT_EQ(base::options().assist_level, 2);
}

TEST_F(ConfigTest, StartUpProbesThePc9801Screen) {
  const std::string cfg = write("p.cfg", "LEXIMOOS=MSDOS98\n");
  ::setenv("LEXIMOCFG", cfg.c_str(), 1);
  platform::keyboard_source_set(ESC "[25;80R", true);
  capture();
  settings::configuration_startup((dir_ / "leximo").string());
  EXPECT_EQ(output::display_lines(), 25);
  EXPECT_EQ(output::display_columns(), 80);
  EXPECT_EQ(base::options().line_length, 72);
  EXPECT_EQ(out_.rfind(ESC "[99;199H" ESC "[6n", 0), 0u);
  EXPECT_NE(out_.find(ESC "[>1l" ESC "[>3l" ESC "[2J"), std::string::npos);
}

TEST_F(ConfigTest, DisplaySizeSettings) {
  struct Case {
    const char* lines;
    const char* columns;
    int display_lines, display_columns;
  };
  const Case cases[] = {{"40", "100", 40, 100}, {"5", "9", 10, 10}, {"abc", "x1", 10, 10}, {"0", "-3", 10, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string cfg = write(
        "d.cfg", std::string("LEXIMOOS=MSDOSJ31\nDISPLAYLINES=") + c.lines + "\nDISPLAYCOLUMNS=" + c.columns + "\n");
    ::setenv("LEXIMOCFG", cfg.c_str(), 1);
    capture();
    settings::configuration_startup((dir_ / "leximo").string());
    platform::terminal_capture(nullptr);
    EXPECT_EQ(output::display_lines(), c.display_lines);
    EXPECT_EQ(output::display_columns(), c.display_columns);
    EXPECT_EQ(base::options().line_length, c.display_columns - 8);
  }
}

}  // namespace
