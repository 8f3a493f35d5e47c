#include "commands/dispatch.h"

#include "base/charclass.h"
#include "commands/files.h"
#include "commands/system.h"
#include "documents/units.h"
#include "maintenance/entries.h"
#include "maintenance/list.h"
#include "maintenance/merge.h"
#include "output/message.h"
#include "output/session.h"
#include "settings/switches.h"

namespace commands {
namespace {

// Borrowed pointers, never null: the setters replace null with these same defaults.
const char* g_default_directory = "";
const char* g_default_pattern = "*.*";

// The argument must not be null, since a string_view is built from it; the dispatcher passes a
// pointer into the line, at worst to its end.
void option_command(const char* argument) { settings::apply_options(std::string_view(argument)); }

void edit_guide(const char*) {
  if (!output::guide_mode()) return;
  output::put_message(output::kGuideClass, "\f.edit \n");
  output::put_message(output::kGuideClass, "  先に入力した原文をもう一度修正してから訳します。\n");
}

void end_guide(const char*) {
  if (!output::guide_mode()) return;
  output::put_message(output::kGuideClass, "\f.end\n");
  output::put_message(output::kGuideClass, "  ＬＥＸＩＭＯを終了してＭＳ－ＤＯＳに戻ります。\n");
}

struct Command {
  const char* name;
  CommandHandler handler;  // nullptr: the command is known but its handler is not part of this build
  // May run from an input document: it changes settings or the screen only, or adds entries
  // (an insertion from a document never replaces one). `.sys` has its own setting.
  bool from_document = false;
};

// Tried in this order; the first name that the typed word matches wins, so a wildcard such as
// "m*" reaches the earliest of the names it fits.
constexpr Command kCommands[] = {
    {.name = "dic", .handler = dic_command},
    {.name = "from", .handler = from_command},
    {.name = "to", .handler = to_command},
    {.name = "text", .handler = text_command},
    {.name = "option", .handler = option_command, .from_document = true},
    {.name = "list", .handler = maintenance::list_command, .from_document = true},
    {.name = "insert", .handler = maintenance::insert_command, .from_document = true},
    {.name = "delete", .handler = maintenance::delete_command},
    {.name = "modify", .handler = maintenance::modify_command},
    {.name = "merge", .handler = maintenance::merge_command},
    {.name = "multiline", .handler = maintenance::multiline_command},
    {.name = "singleline", .handler = maintenance::singleline_command},
    {.name = "grammar", .handler = grammar_command, .from_document = true},
    {.name = "help", .handler = help_command, .from_document = true},
    {.name = "hlp", .handler = help_command, .from_document = true},
    {.name = "color", .handler = color_command, .from_document = true},
    {.name = "sys", .handler = sys_command, .from_document = true},
    {.name = "level", .handler = level_command, .from_document = true},
    {.name = "edit", .handler = edit_guide, .from_document = true},
    {.name = "end", .handler = end_guide, .from_document = true},
};

const Command* find_command(const char* word) {
  for (const Command& c : kCommands)
    if (base::wordcmp(c.name, word)) return &c;
  return nullptr;
}

}  // namespace

const char* match_command(const char* word) {
  const Command* c = word ? find_command(word) : nullptr;
  return c ? c->name : nullptr;
}

void dispatch_command(const char* line) {
  if (line == nullptr || line[0] != '.') return;
  g_default_directory = "";
  g_default_pattern = "*.*";

  const char* word = line + 1;
  const char* argument = word;
  base::skipword(argument);
  while (*argument == ' ' || *argument == '\t') ++argument;

  if (const Command* c = find_command(word)) {
    if (!c->from_document && !documents::unit_commands_unrestricted()) {
      output::put_messagef(
          output::kErrorClass,
          "  ## 入力文書の .%s 命令は実行しません。（設定ファイルの DOCUMENTCOMMANDS=ALL で許可できます）##\n",
          c->name);
      return;
    }
    if (c->handler) c->handler(argument);
    return;
  }

  int cls = output::kErrorClass;
  if (output::guide_mode()) {
    output::put_message(output::kGuideClass, "\f");
    cls = output::kGuideClass;
  }
  output::put_message(cls, "　行頭を半角ピリオド（.）で始めると、制御命令になります。\n");
  output::put_message(cls, "　命令の種類は .help でみることができます。終了は .end です。\n");
}

const char* default_directory() { return g_default_directory; }
const char* default_pattern() { return g_default_pattern; }
void set_default_directory(const char* dir) { g_default_directory = dir ? dir : ""; }
void set_default_pattern(const char* pattern) { g_default_pattern = pattern ? pattern : "*.*"; }

}  // namespace commands
