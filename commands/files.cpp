#include "commands/files.h"

#include <string_view>

#include "base/charclass.h"
#include "base/text.h"
#include "commands/dispatch.h"
#include "console/keyboard.h"
#include "dictionary/chain.h"
#include "documents/units.h"
#include "editor/selector.h"
#include "output/message.h"
#include "output/session.h"
#include "settings/dictionaries.h"

namespace commands {

namespace {

// The file name of the argument: its first blank-delimited token.
void file_name(const char* argument, base::TextBuf& name) {
  const char* p = argument ? argument : "";
  base::gettoken(name, p);
}

bool has_wildcard(const base::TextBuf& name) { return name.view().find_first_of("*?") != std::string_view::npos; }

// Lets the user pick the file with the file selector, starting from `name` (empty or a pattern),
// and echoes the command with the choice. False when the user cancelled:
// the command then changes nothing.
bool choose_file(base::TextBuf& name, const char* command) {
  base::Text256 start(name.view());
  name.assign(editor::select_file(start.c_str(), default_directory(), default_pattern()));
  if (name.empty()) return false;
  output::put_messagef(output::kSystemClass, ".%s %s\n", command, name.c_str());
  return true;
}

// The output files: the result file (`.to`) and the source save file (`.text`).
struct OutputFile {
  const char* command;
  const char* guide1;
  const char* guide2;
  void (*set_name)(std::string_view);
  bool (*is_open)();
  bool (*open)(const char*);
  void (*close)();
};

bool result_open() { return documents::result_open(); }
bool save_open() { return documents::source_save_file() != nullptr; }

const OutputFile kResultFile{
    .command = "to",
    .guide1 = "\f.to （訳付き文書出力ファイル名）　　　　　　　　（CTRL+P：ファイル名検索）\n",
    .guide2 = "　訳付き文書を出力するファイルを設定変更します。\n",
    .set_name = documents::set_result_document_name,
    .is_open = result_open,
    .open = documents::open_result_document,
    .close = documents::close_result_document,
};
const OutputFile kSaveFile{
    .command = "text",
    .guide1 = "\f.text （訳無し原文保存ファイル名）　　　　　　（CTRL+P：ファイル名検索）\n",
    .guide2 = "入力原文のまま保存するファイルを設定変更します。\n",
    .set_name = documents::set_source_save_file_name,
    .is_open = save_open,
    .open = documents::open_source_save_file,
    .close = documents::close_source_save_file,
};

void output_command(const OutputFile& f, const char* argument) {
  if (output::guide_mode()) {
    output::put_message(output::kGuideClass, f.guide1);
    output::put_message(output::kGuideClass, f.guide2);
    return;
  }
  base::Text256 name;
  file_name(argument, name);
  if ((has_wildcard(name) || (name.empty() && !f.is_open())) && !choose_file(name, f.command)) return;
  f.set_name(name.view());
  f.close();
  if (name.empty()) return;  // the output is switched off
  // Output files are appended to, never truncated.
  if (!f.open(name.c_str())) {
    output::put_messagef(output::kErrorClass, " ERROR : ファイル %s を作れませんでした。\n", name.c_str());
    output::set_output_lost();  // what was to go there is lost: the run does not end with status 0
  }
}

}  // namespace

void dic_command(const char* argument) {
  set_default_directory(dictionary::dictionary_directory().c_str());
  set_default_pattern("*.DIC");
  if (output::guide_mode()) {
    output::put_messagef(output::kGuideClass, "\f.dic （新ユーザー辞書名[%s%s]）   (CTRL+P：ファイル名検索)\n",
                         default_directory(), default_pattern());
    output::put_message(output::kGuideClass, "　　使用する辞書を切替えます。専門用語辞書と基本辞書も切替えます。\n");
    return;
  }
  base::Text256 name;
  file_name(argument, name);
  if (name.empty() || has_wildcard(name)) {
    if (!choose_file(name, "dic")) return;
    // The selector's choice carries the dictionary directory, which opendics puts in front itself.
    const std::string_view dir = dictionary::dictionary_directory().view();
    if (!dir.empty() && name.view().substr(0, dir.size()) == dir) {
      base::Text256 rest(name.view().substr(dir.size()));
      name.assign(rest.view());
    }
  }
  if (settings::opendics(name.c_str(), 1) != 0) {
    output::put_message(output::kErrorClass, "  指定された辞書が使用できないため、元の辞書を使います。\n");
    settings::opendics(documents::command_line_dictionary_name().c_str(), 1);
  }
}

void from_command(const char* argument) {
  if (output::guide_mode()) {
    output::put_message(output::kGuideClass,
                        "\f.from （新しい原文入力ファイル名）　　　　　　　（CTRL+P：ファイル名検索）\n");
    output::put_message(output::kGuideClass, "  翻訳される原文ファイルを設定変更します。\n");
    return;
  }
  base::Text256 name;
  file_name(argument, name);
  if ((has_wildcard(name) || (name.empty() && documents::input_document() == nullptr)) && !choose_file(name, "from"))
    return;
  documents::set_input_document_name(name.view());
  documents::close_input_document();
  if (name.empty()) return;  // the source is the keyboard from now on
  // The break key may end a wait for a FIFO's writer; the main loop then ends the run.
  if (!documents::open_input_document(name.c_str()) && !console::break_requested())
    output::put_messagef(output::kErrorClass, "ERROR : ファイル %s がありません。\n", name.c_str());
}

void to_command(const char* argument) { output_command(kResultFile, argument); }
void text_command(const char* argument) { output_command(kSaveFile, argument); }

}  // namespace commands
