#include "output/guides.h"

#include "base/options.h"
#include "output/console.h"
#include "output/message.h"
#include "platform/terminal.h"

namespace output {

namespace {

// Each list is five lines; the form feed that opens the first one clears the key help window.
constexpr const char* kEditingKeys[] = {
    "\f+-  ｶｰｿﾙ移動 ---------+ ^M,CR:実行            SHIFT:ﾌｧﾝｸｼｮﾝ切替\n",
    "| ^W       ^E         | ^V,INS:挿入上書切替   ^B:入力モード切替\n",
    "| ^Q ^A ^S   ^D ^F ^R | ^H,BS:前字削除  ^G,DEL:一字削除  ^T,CLR:以降削除\n",
    "|          ^X      ^Z | ^J,NL:継続行  ^P:ファイル検索  ESC:トレース表示切替\n",
    "+-  SHIFT+: ﾃｷｽﾄ切取 -+ ^O:単語辞書検索            ^K,HELP:命令一覧表示切替\n",
};

constexpr const char* kCommands[] = {
    "\f+-  ｶｰｿﾙ移動 ---------+ 【LEXIMO命令】命令文は、ﾋﾟﾘｵﾄﾞ．で始まります。\n",
    "| ^W       ^E         |   .dic     .from    .to      .text   .option\n",
    "| ^Q ^A ^S   ^D ^F ^R |   .list    .insert  .delete  .modify .edit\n",
    "|          ^X      ^Z |   .help    .grammar .merge   ^[,ESC:トレース表示切替\n",
    "+-  SHIFT+: ﾃｷｽﾄ切取 -+   .sys     .color   .end   ^K,HELP:キー一覧表示切替\n",
};

constexpr const char* kBadLevel = "  ## アシストレベルの設定で、異常な値(%d)が設定されました。\n";

KeyList g_selected = KeyList::editing;

}  // namespace

std::int16_t assist_level() { return base::options().assist_level; }

void set_assist_level(int level) {
  const base::OptionSet& o = base::options();
  if (o.quiet != 0) return;
  if (level < 0 || level > 2) {
    output::put_messagef(output::kErrorClass, kBadLevel, level);
    return;
  }
  const platform::OutputBatch batch;
  const int old = o.assist_level;
  const int lines = display_lines();
  const output::Window& main = output::window(output::kMainWindow);
  if (old == 0 && level > 0) {
    // The guide window takes the last two rows back: text standing there moves up out of its way.
    if (main.row >= lines - 1) {
      scroll_window_up(main.top, main.bottom);
      scroll_window_up(main.top, main.bottom);
      output::set_window_position(output::kMainWindow, main.row - 2 < main.top ? main.top : main.row - 2, main.col);
    }
    output::set_window_rows(output::kMainWindow, main.top, lines - 2);
  }
  if (old != 2 && level == 2) show_key_list();
  if (old == 2 && level != 2) {
    clear_rows(1, main.top - 1);
    output::set_window_rows(output::kMainWindow, 1, main.bottom);
  }
  if (old != 0 && level == 0) {
    output::set_window_rows(output::kMainWindow, main.top, lines);
    clear_rows(lines - 1, lines);
  }
  base::set_option(&base::OptionSet::assist_level, static_cast<std::int16_t>(level));
  move_cursor(main.row, main.col);
  platform::terminal_flush();
}

void show_key_list() {
  if (base::options().quiet != 0) return;
  const platform::OutputBatch batch;
  const bool editing = g_selected == KeyList::editing;
  for (const char* line : editing ? kEditingKeys : kCommands) output::put_message(output::kKeyHelpClass, line);
  g_selected = editing ? KeyList::commands : KeyList::editing;
  output::set_window_rows(output::kMainWindow, output::window(output::kKeyHelpWindow).row,
                          output::window(output::kMainWindow).bottom);
}

void show_key_list_again() {
  if (base::options().quiet != 0 || output::window(output::kMainWindow).top <= 1) return;
  g_selected = g_selected == KeyList::editing ? KeyList::commands : KeyList::editing;
  show_key_list();
}

void select_key_list(KeyList list) { g_selected = list; }
KeyList selected_key_list() { return g_selected; }

void reset_guides_state() {
  base::set_option(&base::OptionSet::assist_level, 0);
  g_selected = KeyList::editing;
}

}  // namespace output
