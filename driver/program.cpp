#include "driver/program.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/charclass.h"
#include "base/options.h"
#include "base/sjis.h"
#include "base/text.h"
#include "commands/dispatch.h"
#include "console/function_keys.h"
#include "console/keyboard.h"
#include "dictionary/chain.h"
#include "dictionary/setting_lookup.h"
#include "documents/reader.h"
#include "documents/run_state.h"
#include "documents/units.h"
#include "driver/layout.h"
#include "editor/command_runner.h"
#include "editor/editor.h"
#include "engine/translate.h"
#include "maintenance/entries.h"
#include "output/console.h"
#include "output/guides.h"
#include "output/message.h"
#include "output/session.h"
#include "output/trace.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "settings/config.h"
#include "settings/dictionaries.h"
#include "settings/switches.h"

namespace driver {

namespace {

constexpr const char* kUsage[] = {
    "LEXIMO (辞書名) [入力] [訳文出力] [原文出力] -[ｵﾌﾟｼｮﾝ]\n",
    "  主なオプションの解説  \n",
    "     Dn  : Display  1:画面表示をする              0:しない \n",
    "     En  : Edit 　  1:入力原稿を編集する　　　　　0:しない\n",
    "     Fn  : Format   0:通常書式　　1 :日本語だけ　 2 :原語だけ\n",
    "                    3:日本語の下に原語     4:原語を左、日本語を右\n",
    "     Mn  : Maintain 1:辞書の自動更新　2:未定義語リスト 0:しない\n",
    "     Ln  : Length   出力行の長さ (20<n<256)\n",
    "     Pn  : Part     品詞も出力する。\n",
    "     Q   : Quiet    沈黙して動作する\n",
    "     Sn  : Separate 原文入力の区切り  0:段落  1:改行  2:ピリオド\n",
    "     Un  : Undefined 未定義語の訳は 1:原語 0:空白 \n",
    "\n",
    "実行例   A>leximo c:eng con prn english.dat -ML72F3\n",
    "    辞書ファイル( c:eng.dic, c:eng.inx, c:eng.syn, c:eng.grm)\n",
    "    入力ファイル(con) ---+--LEXIMO----> 訳文ファイル(prn)\n",
    "                      　 +------------> 原文ファイル(english.dat)\n",
    "詳しくは、ＬＥＸＩＭＯ解説書(LEXIMO.HLP)をご覧下さい。\n",
};

constexpr const char* kBanner = "LEXIMO English-Japanese word translator  Version 1.00 [LEXIMO001]\n";
constexpr const char* kVersion = "LEXIMO 1.00\n";

constexpr const char* kBannerBox[] = {
    "**************************************************************\n",
    "*  LEXIMO   English-Japanese Word Translator   Version 1.00   *\n",
    "*                                          Date 1992-04-01   *\n",
    "*  ＬＥＸＩＭＯ　英日逐語翻訳システム　　　第１．００版      *\n",
    "*                                      作成日 1992年4月1日   *\n",
    "**************************************************************\n",
    "\n",
};

constexpr const char* kStandardInput = "標準入力";

constexpr const char* kFarewell = "ＬＥＸＩＭＯを終了します。お疲れさまでした。 See you soon.\n";

constexpr const char* kEditGuide1 = "\f 原語の文章または制御命令を書いてください。\n";
constexpr const char* kEditGuide2 = "                  制御命令は、行頭の半角ピリオド（.）で始まります。\n";

constexpr std::uint8_t kEsc = 27;
constexpr int kMaxPositional = 4;

// Exit statuses beside 0 (end by .end), 1 (usage) and 2 (a file could not be opened): 2 also when
// the input document could not be read to its end, 4 when output to the result file or the
// source save file was lost.
constexpr int kStatusUsage = 1;
constexpr int kStatusUnreadable = 2;
constexpr int kStatusOutputLost = 4;
// The break key (^C) ended the run, as a shell reports a program that SIGINT ended.
constexpr int kStatusInterrupted = 130;

// Units of the input document finished by the main loop, for the message of the break key.
long g_units_done = 0;
bool g_units_read_from_document = false;

// The command line split into option text and positional arguments.
struct CommandLine {
  base::Text256 options;  // lower-cased concatenation of the option arguments
  const char* positional[kMaxPositional] = {};
  int count = 0;
};

bool contains_char(const base::TextBuf& text, char c) {
  for (const char* p = text.c_str(); *p != '\0'; p += base::sjis_length(p))
    if (*p == c) return true;
  return false;
}

// Option arguments begin with "-" or "/". On this system "/" also begins an absolute path, so an
// argument that holds a further "/" or names an existing file or directory is a path instead.
// A lone "-" names standard input or standard output and is a positional argument.
bool is_option_argument(const char* arg) {
  if (arg[0] == '-') return arg[1] != '\0';
  if (arg[0] != '/') return false;
  for (const char* p = arg + 1; *p != '\0'; ++p)
    if (*p == '/') return false;
  return !platform::file_exists(arg);
}

CommandLine split_command_line(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr) continue;
    if (is_option_argument(arg)) {
      line.options.append(arg);  // cut at 255 bytes
    } else if (line.count < kMaxPositional) {
      line.positional[line.count++] = arg;
    }
  }
  base::ascii_lower_text(line.options.data());
  return line;
}

void put_banner_box() {
  for (const char* line : kBannerBox) output::put_message(output::kSystemClass, line);
}

// Start-up step for the input document. Returns false when a named document cannot be opened.
bool open_input(const char* arg) {
  output::put_message(output::kSystemClass, "\n入力文書ファイル： ");
  // Standard input that is not a terminal is the document when none is named, and "-" names it;
  // "-" for a terminal is the keyboard, as CON is.
  const bool stdin_document = platform::stdin_is_terminal() ? false : arg == nullptr || std::strcmp(arg, "-") == 0;
  if (stdin_document) arg = "-";
  if (arg != nullptr && std::strcmp(arg, "-") == 0 && !stdin_document) arg = nullptr;
  // Names are shown as typed: on this system case tells files apart.
  base::Text256 name(arg != nullptr ? arg : "");
  if (name.size() >= 4 && name[3] == ':') name.truncate(3);  // CON: is CON
  documents::set_input_document_name(name.view());
  if (arg != nullptr && !base::equal_ignoring_case(name.c_str(), "CON")) {
    output::put_message(output::kSystemClass, stdin_document ? kStandardInput : name.c_str());
    if (!documents::open_input_document(name.c_str())) {
      // The break key ends a wait for a FIFO's writer: that is no failure to open.
      if (!console::break_requested())
        output::put_message(output::kErrorClass, "　がオープンできません。[LEXIMO010]\n");
      return false;
    }
    output::put_message(output::kSystemClass, "\n");
    base::set_option(&base::OptionSet::edit, 0);
  } else {
    output::put_message(output::kSystemClass, "キーボード\n");
    base::set_option(&base::OptionSet::edit, 1);
  }
  return true;
}

void show_result_file(const char* arg) {
  output::put_message(output::kSystemClass, "訳付き文書　出力ファイル： ");
  if (arg == nullptr) {
    output::put_message(output::kSystemClass, "(出力しません)\n");
    return;
  }
  output::put_message(output::kSystemClass, documents::result_document_name().c_str());
  output::put_message(output::kSystemClass, "\n");
}

// Start-up step for the source save file. Returns false when it cannot be opened.
bool open_source_save(const char* arg) {
  if (arg == nullptr) return true;
  output::put_messagef(output::kSystemClass, "訳無し文書　保存ファイル： %s",
                       documents::source_save_file_name().c_str());
  if (!documents::open_source_save_file(arg)) {
    output::put_message(output::kErrorClass, "　がオープンできません。[LEXIMO011]\n");
    return false;
  }
  output::put_message(output::kSystemClass, "\n");
  return true;
}

// A control command: "." followed by an ASCII letter.
bool is_command(const base::TextBuf& unit) { return unit[0] == '.' && base::is_ascii_letter(unit[1]); }

// Runs one control command line other than .edit and .end.
void run_command(const base::Text4256& unit) { commands::dispatch_command(unit.c_str()); }

// An assist level that the help viewer put aside comes back, with the key list and the guide rows.
void bring_back_assist_level() {
  if (documents::saved_assist_level() == 0) return;
  // The key list shown before is shown again (showing one selects the other for next time).
  if (documents::saved_assist_level() == 2)
    output::select_key_list(output::selected_key_list() == output::KeyList::editing ? output::KeyList::commands
                                                                                    : output::KeyList::editing);
  output::set_assist_level(documents::saved_assist_level());
  documents::set_saved_assist_level(0);
}

// Takes one text unit: it becomes the previous unit, a put-aside assist level comes back, and the
// unit is translated.
void take_text_unit(const base::Text4256& unit) {
  documents::set_previous_unit(unit.view());
  documents::set_unit(unit.view());
  bring_back_assist_level();
  translate_source_unit();
}

// The main loop: one source unit at a time until ".end".
void main_loop() {
  const base::OptionSet& o = base::options();
  base::Text4256 unit;  // the unit in hand, as read and then edited
  documents::set_previous_unit("");
  bool fetch = true;
  bool from_document = false;
  for (;;) {
    if (fetch) {
      if (documents::input_document() != nullptr) {
        documents::read_source_unit();
        unit.assign(documents::unit_buffer().view());
      } else {
        unit.clear();
      }
      from_document = documents::input_document() != nullptr;
      documents::set_unit_from_document(from_document);
      if (from_document) g_units_read_from_document = true;
    }
    fetch = true;

    const std::uint8_t key = console::check_key();
    if (console::break_requested()) return;
    bool edit = o.edit != 0 || (key != 0 && key != kEsc && o.quiet == 0);
    if (!edit) edit = documents::input_document() == nullptr && unit.empty();

    if (edit) {
      output::update_screen_size();  // the guides below go to the rows the terminal has now
      // A status line (.option alone) stays in the guide rows until the user types a key.
      if (output::take_guide_rows_held() && o.assist_level != 0 && platform::terminal_is_screen())
        while (console::peek_key() == 0 && !platform::input_ended()) platform::keyboard_wait(200);
      if (o.assist_level != 0) {
        output::put_message(output::kGuideClass, kEditGuide1);
        output::put_message(output::kGuideClass, kEditGuide2);
      }
      // At the end of keyboard input the editor gives what was typed, then ".end".
      editor::edit_text(unit);
      output::put_message(output::kEditClass, "\n");
    } else if (o.trace_level != 0) {
      output::put_message(output::kEditClass, unit.c_str());
      output::put_message(output::kEditClass, "\n");
    }

    if (is_command(unit)) {
      const char* word = unit.c_str() + 1;
      if (base::wordcmp("edit", word)) {
        unit.assign(documents::previous_unit().view());
        fetch = false;
        continue;
      }
      if (base::wordcmp("end", word)) return;
    }
    // The word translator's recovery point abandons only the word whose translation passed the
    // stack limit; a traced routine reached outside a word's translation is caught here, where
    // the unit is given up and the loop goes on (the stack message has been shown).
    try {
      if (is_command(unit)) {
        run_command(unit);
        // Back from .help or .grammar (ESC), the screen has its key list and guides again at once.
        if (!from_document) bring_back_assist_level();
      } else
        take_text_unit(unit);
    } catch (const output::StackOverflow&) {
    }
    if (from_document) ++g_units_done;
    // The break key ends the run here, with the unit in hand finished.
    if (console::break_requested()) return;
  }
}

// Where the break key stopped the run: after which unit of the document, counted in the units of
// the S switch.
void report_break() {
  if (!g_units_read_from_document) {
    output::put_message(output::kErrorClass, "\n^C で中断しました。 Interrupted.\n");
    return;
  }
  static constexpr const char* kUnitNames[] = {"段落", "行", "文"};
  const int s = base::options().separate;
  output::put_messagef(output::kErrorClass, "\n^C で中断しました。入力文書の %ld %s目まで翻訳しました。 Interrupted.\n",
                       g_units_done, kUnitNames[s >= 0 && s <= 2 ? s : 0]);
}

void shut_down() {
  base::set_option(&base::OptionSet::display, 1);
  output::put_message(output::kSystemClass, kFarewell);
  documents::close_documents();
  settings::closedics();
  console::restore_console();
  platform::terminal_flush();
}

bool is_standard_stream(const char* arg) { return arg != nullptr && arg[0] == '-' && arg[1] == '\0'; }

// FILECODE: the code of the documents (UTF8, SJIS or AUTO, the default). UTF8 also writes the
// result file and the source save file in UTF-8, SJIS in Shift-JIS. AUTO writes them in the code
// of the reader: standard output in the screen's code (the locale's, or TERMCODE), a file in
// UTF-8 when the input document is a file read as UTF-8, in Shift-JIS otherwise (a Shift-JIS or
// plain ASCII document, standard input, the keyboard).
void read_file_code(const char* input_arg, const char* result_arg, const char* save_arg) {
  const char* v = dictionary::get_setting("FILECODE");
  documents::set_document_code(platform::DocumentCode::automatic);
  output::set_utf8_output(false);
  if (v != nullptr) {
    base::Text256 upper(v);
    base::ascii_upper_text(upper.data());
    if (upper.view() == "UTF8" || upper.view() == "UTF-8") {
      documents::set_document_code(platform::DocumentCode::utf8);
      output::set_utf8_output(true);
      return;
    }
    if (upper.view() == "SJIS") {
      documents::set_document_code(platform::DocumentCode::sjis);
      return;
    }
  }
  if (is_standard_stream(result_arg) || (result_arg == nullptr && is_standard_stream(save_arg))) {
    output::set_utf8_output(platform::terminal_code_set() ? platform::terminal_code() == platform::TermCode::utf8
                                                          : platform::locale_is_utf8());
    return;
  }
  base::Text256 device(input_arg != nullptr ? input_arg : "");
  if (device.size() >= 4 && device[3] == ':') device.truncate(3);
  const bool named_document =
      input_arg != nullptr && !is_standard_stream(input_arg) && !base::equal_ignoring_case(device.c_str(), "CON");
  if ((result_arg != nullptr || save_arg != nullptr) && named_document)
    output::set_utf8_output(documents::document_reads_as_utf8(input_arg));
}

// An installed program's dictionaries lie in a shared directory that the user may not write; the
// user's own dictionaries live in the user's data directory. A user dictionary named without a
// directory that is not there yet is made there from the shared one of that name (the bundled
// one is empty), so that the words the user registers stay the user's.
//
// Without a directory of the user's own (HOME unset, or a data directory that cannot be made or
// written), the shared user dictionary is used read-only, and the program says where it is.
void use_user_directory(const char* dictionary_name) {
  const std::string own = platform::user_data_directory();
  dictionary::set_shared_user_dictionary_read_only(true);
  if (own.empty()) {
    output::put_message(output::kSystemClass,
                        "  HOME も XDG_DATA_HOME もないため、利用者の辞書ディレクトリがありません。\n");
    return;
  }
  dictionary::set_user_dictionary_directory(own);
  const std::string_view name(dictionary_name);
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('.') != std::string_view::npos) return;
  const std::string shared = std::string(dictionary::dictionary_directory().view()) + std::string(name);
  const std::string mine = own + "/" + std::string(name);
  if (platform::file_exists(platform::resolve_name(mine + ".dic")) ||
      !platform::file_exists(platform::resolve_name(shared + ".dic")))
    return;
  if (platform::make_directories(own)) {
    // The text marks the copy done, so it comes after the settings; the index comes after the
    // text, and the copies keep the times of the originals, so that the index holds.
    for (const char* ext : {".syn", ".grm", ".dic", ".inx"}) {
      const std::string from = platform::resolve_name(shared + ext);
      if (platform::file_exists(from)) platform::copy_file(from, mine + ext);
    }
  }
  if (!platform::file_exists(platform::resolve_name(mine + ".dic")))
    output::put_messagef(output::kSystemClass, "  利用者の辞書ディレクトリ（%s）に辞書を作れませんでした。\n",
                         own.c_str());
}

// The exit status of a run that ended by .end.
int end_status() {
  if (output::output_lost()) return kStatusOutputLost;
  if (console::break_requested()) return kStatusInterrupted;
  if (documents::input_read_failed()) return kStatusUnreadable;
  return 0;
}

int start_and_run(const CommandLine& line, const char* argv0) {
  output::set_break_check(true);
  const bool quiet = contains_char(line.options, 'q');
  if (line.count == 0 || contains_char(line.options, '?') || contains_char(line.options, 'h')) {
    print_usage();
    return kStatusUsage;
  }

  const char* dictionary_name = line.positional[0];
  const char* input_arg = line.count > 1 ? line.positional[1] : nullptr;
  const char* result_arg = line.count > 2 ? line.positional[2] : nullptr;
  const char* save_arg = line.count > 3 ? line.positional[3] : nullptr;
  // Standard output carries the result: everything meant for the screen goes to standard error.
  const bool result_to_stdout = is_standard_stream(result_arg);
  if (result_to_stdout || is_standard_stream(save_arg)) platform::terminal_to_stderr();
  platform::set_abort_flush(documents::flush_output_documents);

  documents::reset_run_state(quiet);  // every switch and every piece of run state to its value at start
  // What the layers below reach up to: the registration of derived words, the commands the
  // editor and maintenance run, the key the traced routines look for.
  engine::set_entry_registrar(maintenance::insert_command);
  install_hooks();
  platform::terminal_write(kBanner);
  platform::terminal_flush();

  bool installed = false;
  settings::configuration_startup(platform::program_data_base_path(argv0, installed));
  if (installed) use_user_directory(dictionary_name);
  read_file_code(input_arg, result_arg, save_arg);
  documents::set_command_line_dictionary_name(dictionary_name);
  // A result on standard output carries the translation only: the start-up and closing messages
  // go to the screen alone.
  output::set_messages_to_result(!result_to_stdout);

  if (result_arg != nullptr) {
    documents::set_result_document_name(result_arg);
    // A result file that cannot be made (a missing or read-only folder) is said at once, and the
    // run, which goes on translating on the screen, does not end with status 0.
    if (!documents::open_result_document(result_arg)) {
      output::put_messagef(output::kErrorClass, " ERROR : ファイル %s を作れませんでした。\n", result_arg);
      output::set_output_lost();
    }
  }
  if (save_arg != nullptr) documents::set_source_save_file_name(save_arg);

  put_banner_box();

  if (const char* value = dictionary::get_config_value("OPTION")) {
    base::Text256 option(value);
    output::put_messagef(output::kSystemClass, "設定ファイルからのオプション　　： %s\n", option.c_str());
    settings::apply_options(option);
  }

  if (settings::opendics(dictionary_name, 1) != 0) {
    platform::terminal_flush();
    return 2;
  }

  if (!open_input(input_arg)) {
    if (console::break_requested()) {
      report_break();
      shut_down();
      return kStatusInterrupted;
    }
    platform::terminal_flush();
    return 2;
  }
  show_result_file(result_arg);
  if (!open_source_save(save_arg)) {
    platform::terminal_flush();
    return 2;
  }

  if (!line.options.empty()) {
    output::put_messagef(output::kSystemClass, "\nコマンドラインからのオプション　： %s\n", line.options.c_str());
    base::Text256 option(line.options);
    settings::apply_options(option);
  }

  output::set_stack_top();

  output::set_messages_to_result(true);
  main_loop();
  if (console::break_requested()) report_break();
  output::set_messages_to_result(!result_to_stdout);
  shut_down();
  return end_status();
}

// The long arguments of today's command lines, looked for as whole arguments anywhere: --help
// (the usage, status 0) and --version (one line, status 0). Any other argument that begins with
// "--" is refused rather than read as option letters. Returns -1 when there is none.
int long_argument_status(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr || arg[0] != '-' || arg[1] != '-') continue;
    const std::string_view a(arg);
    if (a == "--help") {
      print_usage();
      return 0;
    }
    if (a == "--version") {
      platform::terminal_write(kVersion);
      platform::terminal_flush();
      return 0;
    }
    base::Text256 line("leximo: unknown option ");
    line.append(arg);
    line.append(" (leximo --help shows the usage)\n");
    platform::terminal_error(line.view());
    return kStatusUsage;
  }
  return -1;
}

}  // namespace

void install_hooks() {
  editor::install_command_runner({commands::dispatch_command, commands::default_directory, commands::default_pattern});
  output::set_trace_key_check(&console::take_trace_key);
}

void print_usage() {
  for (const char* line : kUsage) platform::terminal_write(line);
  platform::terminal_flush();
}

int run_program(int argc, char** argv) {
  if (const int status = long_argument_status(argc, argv); status >= 0) return status;
  CommandLine line = split_command_line(argc, argv);
  return start_and_run(line, argc > 0 ? argv[0] : nullptr);
}

}  // namespace driver
