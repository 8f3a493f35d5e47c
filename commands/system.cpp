#include "commands/system.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/options.h"
#include "base/sjis.h"
#include "commands/dispatch.h"
#include "console/function_keys.h"
#include "console/keyboard.h"
#include "dictionary/chain.h"
#include "dictionary/setting_lookup.h"
#include "documents/units.h"
#include "help/help.h"
#include "output/console.h"
#include "output/guides.h"
#include "output/message.h"
#include "output/session.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "settings/config.h"
#include "settings/dictionaries.h"

namespace commands {
namespace {

using output::kGuideClass;
using output::put_message;
using output::put_messagef;

// The configuration setting that lets `.sys` lines of an input document run (off unless set to
// ON, YES or 1): a document is outside input, so only one's own configuration may allow it.
constexpr char kDocumentSysKey[] = "DOCUMENTSYS";

bool skip_blanks(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
  return *p != '\0';
}

bool setting_on(const char* value) {
  if (value == nullptr) return false;
  std::string v(value);
  for (char& c : v) c = base::ascii_upper(c);
  return v == "ON" || v == "YES" || v == "1";
}

// The documents as they were before the shell ran: which were open, their names and the input
// document's read position.
struct OpenDocuments {
  std::string input, result, save;
  std::int64_t input_position = -1;
  bool has_input = false, has_result = false, has_save = false;
};

OpenDocuments close_for_shell() {
  OpenDocuments d;
  if (platform::Stream* in = documents::input_document()) {
    d.has_input = true;
    d.input = in->name();
    d.input_position = in->tell();
  }
  if (documents::result_open()) {
    d.has_result = true;
    d.result = documents::result_path();
  }
  if (platform::Stream* save = documents::source_save_file()) {
    d.has_save = true;
    d.save = save->name();
  }
  documents::close_documents();
  return d;
}

void reopen_after_shell(const OpenDocuments& d, const std::string& user_dictionary) {
  settings::opendics(user_dictionary.c_str(), 0);
  if (d.has_input) {
    if (!documents::open_input_document(d.input.c_str()) ||
        documents::input_document()->seek(d.input_position, SEEK_SET) != 0)
      put_messagef(output::kErrorClass, "ERROR : ファイル %s がありません。\n", d.input.c_str());
  }
  if (d.has_result && !documents::open_result_document(d.result.c_str()))
    put_messagef(output::kErrorClass, " ERROR : ファイル %s を作れませんでした。\n", d.result.c_str());
  if (d.has_save && !documents::open_source_save_file(d.save.c_str()))
    put_messagef(output::kErrorClass, " ERROR : ファイル %s を作れませんでした。\n", d.save.c_str());
}

// Whatever the other program did to the screen, it is drawn again: cleared, and every window back
// where it was (the layout of assist level 0) with its cursor at its top row.
void redraw_after_shell(const output::Window (&saved)[3]) {
  if (base::options().quiet != 0) return;
  output::clear_rows(1, output::display_lines());
  for (int w = 0; w < 3; ++w) {
    output::set_window(w, {saved[w].top, saved[w].bottom, saved[w].top, 1});
  }
  output::move_cursor(output::window(output::kMainWindow).top, 1);
  platform::terminal_flush();
}

}  // namespace

const char* command_processor() {
  static std::string processor;
  const char* value = dictionary::get_config_value("COMSPEC");
  if (value == nullptr || *value == '\0') value = std::getenv("COMSPEC");
  if (value == nullptr || *value == '\0') value = std::getenv("SHELL");
  if (value == nullptr || *value == '\0') value = "/bin/sh";
  processor = value;
  return processor.c_str();
}

void sys_command(const char* argument) {
  if (output::guide_mode()) {
    put_message(kGuideClass, "\f.sys ［ＭＳ－ＤＯＳ命令文］\n");
    put_message(kGuideClass, "  LEXIMO の中からＭＳ－ＤＯＳ命令を使う。命令を略すとＤＯＳモードになる。\n");
    return;
  }
  const char* p = argument != nullptr ? argument : "";
  const bool has_command = skip_blanks(p);
  if (documents::unit_from_document() && !setting_on(dictionary::get_config_value(kDocumentSysKey))) {
    put_message(output::kErrorClass,
                "  ## 入力文書の .sys 命令は実行しません。（設定ファイルの DOCUMENTSYS=ON で許可できます）##\n");
    return;
  }

  // The screen belongs to the other program meanwhile: no key list, no guide window.
  const int level = output::assist_level();
  const bool put_aside = documents::saved_assist_level() == 0;
  if (put_aside) {
    documents::set_saved_assist_level(static_cast<std::int16_t>(level));
    output::set_assist_level(0);
  }
  output::Window windows[3] = {output::window(0), output::window(1), output::window(2)};
  const OpenDocuments documents = close_for_shell();
  // The user dictionary's name as opendics takes it: its base path less the dictionary directory,
  // which opendics puts in front again.
  std::string user_dictionary(dictionary::dictionary_state(dictionary::kUserDictionary).base_path.view());
  const std::string_view dicpath = dictionary::dictionary_directory().view();
  if (!dicpath.empty() && std::string_view(user_dictionary).starts_with(dicpath))
    user_dictionary.erase(0, dicpath.size());
  settings::closedics();

  // The user's own function keys while the other program runs (PC-9801), the program's after.
  const bool pc9801 = output::machine_type() == output::kPc9801;
  // Meanwhile the user's SHIFT+f1 types the command that leaves the command processor.
  const console::ShellExitKey exit_key(pc9801);
  if (pc9801) console::set_function_keys(0);
  output::set_colour(output::kSystemClass);
  std::string program, error;
  std::vector<std::string> args;
  if (has_command) {
    program = "/bin/sh";
    args = {"sh", "-c", p};
  } else {
    program = command_processor();
    put_messagef(output::kSystemClass, " %s を起動します。\n", program.c_str());
    put_message(output::kSystemClass, "  exit で LEXIMO に復帰します。\n");
    ::setenv("PROMPT", "$p$g$gEXIT で LEXIMO に復帰します。$_$p$g$g", 1);
    args = {program};
  }
  output::show_cursor(true);
  platform::terminal_flush();
  platform::keyboard_suspend();
  const int status = platform::run_and_wait(program, args, error);
  platform::keyboard_resume();
  if (has_command && status >= 0 && base::options().quiet == 0) {
    // The command's output stays on the screen until the user has read it.
    platform::terminal_write("\r\n  何かキーを押すと LEXIMO の画面に戻ります。");
    platform::terminal_flush();
    console::get_key(false);
  }

  redraw_after_shell(windows);
  if (put_aside) {
    // The key list and the guide window come back at once, with the screen.
    documents::set_saved_assist_level(0);
    output::set_assist_level(level);
  }
  reopen_after_shell(documents, user_dictionary);
  if (status < 0) put_messagef(output::kErrorClass, "  システムの実行を失敗しました。%s\n", error.c_str());
  if (pc9801) console::set_function_keys(1);
  output::show_cursor(false);
}

void color_command(const char* argument) {
  if (output::guide_mode()) {
    put_message(kGuideClass, "\f.color ｼｽﾃﾑ,編集,ｴﾗｰ,結果,質問,ｷｰ解説,文法,ｶﾞｲﾄﾞ,ｶﾞｲﾄﾞｴﾗｰ   ;色再設定\n");
    put_message(kGuideClass, "１：青　２：緑　３：水色　４：赤　５：紫　６：黄色　７：白\n");
    return;
  }
  settings::apply_colour_text(argument);
  // The key list is printed again in its new colours.
  if (output::assist_level() == 2) {
    base::set_option(&base::OptionSet::assist_level, 1);
    output::set_assist_level(2);
  }
}

void level_command(const char* argument) {
  const bool guide = output::guide_mode();
  if (guide) {
    put_message(kGuideClass, "\f.level [コメントレベル記号][,コメントレベル記号]...　;コメントレベルの再設定\n");
  } else if (argument != nullptr && *argument != '\0') {
    dictionary::set_level_string(argument);
    return;
  }
  put_messagef(guide ? kGuideClass : output::kSystemClass, ".level %s\n", dictionary::level_string().c_str());
}

void help_command(const char* argument) {
  set_default_directory("");
  set_default_pattern("*.HLP");
  if (output::guide_mode()) {
    put_message(kGuideClass, "\f.help [[ヘルプファイル名@]項目名]\n");
    put_message(kGuideClass, "ＬＥＸＩＭＯについての解説を表示します。\n");
    return;
  }
  help::helpview(settings::help_file_name().c_str(), argument, help::kInteractive);
}

void grammar_command(const char* argument) {
  set_default_directory(dictionary::dictionary_directory().c_str());
  set_default_pattern("*.GRM");
  const char* p = argument != nullptr ? argument : "";
  base::Text256 file;
  const char* topic = p;
  auto grammar_of = [&file](int dic) {
    file.assign(dictionary::dictionary_state(dic).base_path.view());
    file.append(".GRM");
  };
  if (p[0] == '.' && p[1] >= '1' && p[1] <= '3') {
    grammar_of(p[1] - '1');
    topic = p + 2;
  } else {
    const bool other_digit = p[0] == '.' && p[1] >= '0' && p[1] <= '9';
    if (p[0] == '.' && !other_digit) {
      const char* end = p + 1;
      while (*end != '\0' && *end != ' ' && *end != '\t') ++end;
      file.assign(std::string_view(p + 1, static_cast<std::size_t>(end - p - 1)));
      topic = end;
    } else {
      const int last = dictionary::last_open_dictionary();
      if (last >= 0) grammar_of(last);
      if (other_digit) topic = p + 2;
    }
  }
  while (*topic == ' ' || *topic == '\t') ++topic;
  if (output::guide_mode()) {
    put_message(kGuideClass, "\f.grammar [.(辞書番号|辞書名)] （文法項目）\n");
    put_messagef(kGuideClass, "  文法項目についての解説を %s から表示します。\n", file.c_str());
    return;
  }
  help::helpview(file.c_str(), topic, help::kInteractive);
}

}  // namespace commands
