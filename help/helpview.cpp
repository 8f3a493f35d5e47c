#include <sys/stat.h>

#include <cstdio>
#include <string_view>

#include "base/charclass.h"
#include "base/options.h"
#include "base/sjis.h"
#include "console/keyboard.h"
#include "dictionary/records.h"
#include "documents/units.h"
#include "editor/command_runner.h"
#include "editor/editor.h"
#include "editor/selector.h"
#include "help/help.h"
#include "output/console.h"
#include "output/guides.h"
#include "output/message.h"

namespace help {
namespace {

using output::put_message;
using output::put_messagef;

constexpr char kMarker[] = "LEXIHELPindexed";
// The marker line ends the file: "%12ld LEXIHELPindexed\n"; its last 26 bytes are read back.
constexpr std::int64_t kMarkerTail = 26;
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kBs = 0x08;
constexpr unsigned char kTab = 0x09;
// Help files whose index is kept in memory because they cannot be written.
constexpr std::size_t kMemoryIndexes = 8;

constexpr char kQuit[] = "終了";
constexpr char kBackPage[] = "前頁";

// The two lines that close an error report of the viewer: who made the program and where to ask.
constexpr const char* kAuthorLines[] = {
    "  ＬＥＸＩＭＯ　英日逐語翻訳ソフト　（LEXIMO プロジェクト）\n",
    "  使い方と連絡先は、LEXIMO に付属の README.md をご覧ください。\n",
};

// The page history: offsets of the pages shown, entry depth - 1 on the screen. The offsets belong
// to one help file, whose name is kept with them: opening another file starts a new history, so
// "back page" never shows an offset of one file in another.
struct History {
  std::int64_t offsets[kHistoryDepth + 1] = {};
  int depth = 0;
  base::Text256 file;
};
History g_history;

struct MemoryIndex {
  std::string name;
  std::int64_t size = 0;
  timespec mtime{};
  std::vector<HelpTopic> topics;
};
std::vector<MemoryIndex> g_memory;

// An open help file: its stream, where its text ends and how its topics are found.
struct HelpFile {
  platform::Stream stream;
  std::int64_t index_start = -1;                   // first index line in the file, or -1
  const std::vector<HelpTopic>* memory = nullptr;  // the in-memory index, or none
  std::int64_t text_end = 0;                       // pages are read up to here
};

bool same(std::string_view a, std::string_view b) { return a == b; }

bool is_quit(std::string_view w) { return w == kQuit || w == "quit"; }

void set_assist(int level) { output::set_assist_level(level); }

// Reads a key for the viewer. Input that has ended counts as ESC, so the viewer always ends.
unsigned char read_key() {
  const unsigned char key = console::get_key(false);
  return key == console::kInputEnded ? kEsc : key;
}

// Reads one physical line through the normalising reader into `line` (cleared first), keeping what
// fits without splitting a character; the rest of a longer line is read and dropped. False at the
// end of the file when nothing was left to read.
bool read_line(platform::Stream& s, base::TextBuf& line) {
  line.clear();
  base::Text<4> ch;
  bool any = false;
  for (;;) {
    ch.clear();
    const unsigned char c = dictionary::getchr(s, ch);
    if (c == dictionary::kEndOfFile) return any;
    any = true;
    if (c == '\n') return true;
    if (line.size() + ch.size() < line.capacity()) line.append(ch.view());
  }
}

void put_author_lines() {
  for (const char* line : kAuthorLines) put_message(output::kGrammarClass, line);
}

// A line of "=" one column shorter than the screen (cut to the message buffer), and a line feed.
void put_separator() {
  base::Text256 line;
  const int columns = output::display_columns() - 1;
  for (int i = 0; i < columns && line.size() + 2 < line.capacity(); ++i) line.push_back('=');
  line.push_back('\n');
  put_message(output::kGrammarClass, line.c_str());
}

const std::vector<HelpTopic>* cached_index(const std::string& name, std::int64_t size, const timespec& t) {
  for (const MemoryIndex& m : g_memory)
    if (m.name == name && m.size == size && m.mtime.tv_sec == t.tv_sec && m.mtime.tv_nsec == t.tv_nsec)
      return &m.topics;
  return nullptr;
}

const std::vector<HelpTopic>* keep_index(const std::string& name, std::int64_t size, const timespec& t,
                                         std::vector<HelpTopic> topics) {
  for (auto it = g_memory.begin(); it != g_memory.end(); ++it)
    if (it->name == name) {
      g_memory.erase(it);
      break;
    }
  if (g_memory.size() >= kMemoryIndexes) g_memory.erase(g_memory.begin());
  g_memory.push_back(MemoryIndex{.name = name, .size = size, .mtime = t, .topics = std::move(topics)});
  return &g_memory.back().topics;
}

// Only files named as help files (".hlp", ".grm") that hold a topic line get an index appended:
// a name typed in a search or written in another file's menu may name any file, and no other file
// is ever written by the viewer (it is indexed in memory instead).
bool is_help_file_name(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = base::ascii_lower(c);
  return ext == ".hlp" || ext == ".grm";
}

bool has_topic_line(platform::Stream& s, std::int64_t size) {
  if (s.seek(0, SEEK_SET) != 0) return false;
  bool previous_was_line_end = true;
  for (std::int64_t i = 0; i + 1 < size; ++i) {
    const int c = s.getc();
    if (c == platform::Stream::kEof) return false;
    if (c != '@' || !previous_was_line_end) {
      previous_was_line_end = c == '\n';
      continue;
    }
    const int next = s.getc();
    ++i;
    if (next == '@') return true;
    previous_was_line_end = next == '\n';
  }
  return false;
}

// Opens a help file and makes its topics findable: the index at its end, an index appended now, or
// one kept in memory when the file cannot be written. False (reported) when the file is missing.
bool open_help(const char* name, HelpFile& h) {
  platform::Stream& s = h.stream;
  if (!s.open(name, "rb")) {
    put_messagef(output::kErrorClass, "  ## HELP用のファイル(%s)はありません。## [FILE002]\n", name);
    put_author_lines();
    return false;
  }
  std::int64_t start = indexed_start(s);
  if (start >= 0) {
    h.index_start = start;
    h.text_end = start - 2;
    return true;
  }
  const std::string key = s.name();
  timespec t{};
  s.mtime(t);
  std::int64_t size = s.size();
  if (const std::vector<HelpTopic>* cached = cached_index(key, size, t)) {
    h.memory = cached;
    h.text_end = size;
    return true;
  }

  put_messagef(output::kGrammarClass, "  ヘルプファイル（%s）の索引を自動作成します。\n    しばらくおまちください。\n",
               name);
  const bool may_write = is_help_file_name(key) && has_topic_line(s, size);
  s.close();
  if (may_write && s.open(key.c_str(), "r+b")) {
    start = makehelpinx(s);
    const bool closed = s.close();
    if (start >= 0 && closed && s.open(key.c_str(), "rb") && indexed_start(s) == start) {
      h.index_start = start;
      h.text_end = start - 2;
      return true;
    }
    put_message(output::kErrorClass, "  ### ＨＥＬＰファイル に索引を書き込めませんでした。###\n");
  } else if (may_write) {
    // A help file that may not be written is still shown: its index lives for this run only.
    put_message(output::kSystemClass, "  ### ＨＥＬＰファイル は書き込み禁止になっています。###\n");
  }
  put_message(output::kSystemClass, "    索引はこの実行の間だけ作って使います。\n");
  if (s.is_open()) s.close();
  if (!s.open(key.c_str(), "rb")) {
    put_messagef(output::kErrorClass, "  ## HELP用のファイル(%s)はありません。## [FILE002]\n", name);
    put_author_lines();
    return false;
  }
  s.mtime(t);
  size = s.size();
  h.memory = keep_index(key, size, t, scan_help_topics(s, size));
  h.text_end = size;
  return true;
}

// The page offset of keyword `word`, or -1 when no index line names it exactly.
std::int64_t find_topic(HelpFile& h, std::string_view word) {
  if (h.memory != nullptr) {
    for (const HelpTopic& t : *h.memory)
      if (same(t.keyword, word)) return t.offset;
    return -1;
  }
  platform::Stream& s = h.stream;
  if (s.seek(h.index_start, SEEK_SET) != 0) return -1;
  base::Text256 keyword;
  std::int64_t offset = 0;
  while (readinxline(s, offset, keyword) != dictionary::kEndOfFile)
    if (same(keyword.view(), word)) return offset;
  return -1;
}

void remember_page(std::int64_t offset) {
  History& hist = g_history;
  if (hist.depth >= kHistoryDepth) {
    for (int i = 0; i + 1 < kHistoryDepth; ++i) hist.offsets[i] = hist.offsets[i + 1];
    hist.depth = kHistoryDepth - 1;
  }
  hist.offsets[hist.depth++] = offset;
  hist.offsets[hist.depth] = 0;
}

// How a page ended.
enum class PageEnd { kPlain, kMenu, kEscaped };

// Shows the page at `offset`: the separator, the heading, the separator and its lines up to the
// end line or the end of the text. A page that ends with a menu leaves it in `menu`.
PageEnd show_page(HelpFile& h, std::int64_t offset, base::TextBuf& menu) {
  menu.clear();
  remember_page(offset);
  platform::Stream& s = h.stream;
  base::Text256 heading;
  const bool placed = offset >= 0 && offset < h.text_end && s.seek(offset, SEEK_SET) == 0;
  if (placed) read_line(s, heading);
  put_separator();
  heading.truncate(heading.capacity() - 2);
  heading.push_back('\n');
  put_message(output::kGrammarClass, heading.c_str());
  put_separator();
  if (!placed) return PageEnd::kPlain;

  base::Text4256 line;
  for (;;) {
    if (s.tell() >= h.text_end) return PageEnd::kPlain;
    if (!read_line(s, line)) return PageEnd::kPlain;
    if (line[0] == '@') {
      if (line[1] == '\0') return PageEnd::kPlain;
      if (line[1] == ' ') {
        // The end line with its menu: "&" lines that follow continue it, each as a new line
        // beginning with a blank; lines beyond the buffer's room are dropped.
        menu.assign(line.view());
        menu.data()[0] = ' ';
        while (s.tell() < h.text_end && read_line(s, line) && line[0] == '&') {
          if (menu.size() + line.size() + 1 < menu.capacity()) {
            menu.push_back('\n');
            menu.push_back(' ');
            menu.append(line.view().substr(1));
          }
        }
        return PageEnd::kMenu;
      }
      if (line[1] == 'P') {
        set_assist(1);
        put_message(output::kGuideClass,
                    "ヘルプファイルの内容を表示中です。何かキーを押すと続きを表示します。\n"
                    "　　　　　　　　　　　　　　　　　ＥＳＣキーで表示を中断します。");
        const unsigned char key = read_key();
        set_assist(0);
        if (key == kEsc) return PageEnd::kEscaped;
      }
    }
    if (line.size() + 1 >= line.capacity()) line.truncate(line.capacity() - 3);
    line.push_back('\n');
    put_message(output::kGrammarClass, line.c_str());
  }
}

// The keyword of the first menu item whose key character is `key` (both compared as capitals):
// an item is a character at the start of the menu or after a blank or line feed, ":" and the
// keyword up to the next blank. Empty when no item has that key.
void menu_item(const base::TextBuf& menu, char key, base::TextBuf& keyword) {
  keyword.clear();
  const char* start = menu.c_str();
  const char* p = start;
  auto upper = [](char c) { return base::ascii_upper(c); };
  while (*p) {
    const std::size_t n = base::sjis_length(p);
    const bool at_item = n == 1 && p[1] == ':' && (p == start || p[-1] == ' ' || p[-1] == '\n' || p[-1] == '\t');
    if (at_item && *p != ' ' && upper(*p) == upper(key)) {
      const char* k = p + 2;
      base::gettoken(keyword, k);
      if (!keyword.empty()) return;
    }
    p += n;
  }
}

// Reads the search word: a line typed in the line editor (not kept in the source save file), of
// which the first token counts.
void read_search_word(base::TextBuf& word) {
  base::Text4256 line;
  editor::edit_line(line);
  put_message(output::kEditClass, "\n");
  const char* p = line.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  base::gettoken(word, p);
}

// The prompt after a page: reads keys until one is accepted and leaves the next topic in `word`.
void prompt(const base::TextBuf& menu, base::TextBuf& word) {
  put_message(output::kSystemClass, "  ESC:終了 BS:前頁 TAB:目次 SPACE:検索語 ");
  put_message(output::kQuestionClass, "==Select==>? ");
  base::Text256 keyword;
  for (;;) {
    unsigned char key = read_key();
    switch (key) {
      case kEsc:
        put_message(output::kQuestionClass, "ESC（終了）\n");
        word.assign(kQuit);
        return;
      case kBs:
        put_message(output::kQuestionClass, "BS（前頁）\n");
        word.assign(kBackPage);
        return;
      case kTab:
        put_message(output::kQuestionClass, "TAB（menu）\n");
        word.assign("menu");
        return;
      case ' ':
        put_message(output::kQuestionClass, "SP（検索）\n");
        put_message(output::kEditClass, "  検索語を入力して下さい。\n");
        read_search_word(word);
        if (word.empty()) word.assign("menu");
        return;
      default:
        break;
    }
    char c = static_cast<char>(key);
    if (base::is_lead(key)) {
      const unsigned char trail = read_key();
      c = base::fullwidth_to_ascii(key * 256u + trail);
    }
    if (c <= ' ' || c == 0x7F) continue;
    c = base::ascii_upper(c);
    menu_item(menu, c, keyword);
    if (keyword.empty()) continue;
    put_messagef(output::kQuestionClass, "%c（%s）\n", c, keyword.c_str());
    word.assign(keyword.view());
    return;
  }
}

// The topic word of a topic text: one leading "." skipped, its first blank-delimited token,
// "menu" when empty.
void topic_word(const char* topic, base::TextBuf& word) {
  const char* p = topic;
  if (*p == '.') ++p;
  while (*p == ' ' || *p == '\t') ++p;
  base::gettoken(word, p);
  if (word.empty()) word.assign("menu");
}

bool has_wildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// The screen of the interactive viewer: pages scroll in the band above the guide rows, and when the
// viewer ends the main window moves below the last page, which stays on the screen.
struct ViewerScreen {
  explicit ViewerScreen(bool interactive) : on(interactive && base::options().quiet == 0) {
    if (!on) return;
    const int lines = output::display_lines();
    const int r = base::options().assist_level != 0 ? 2 : 0;
    if (documents::saved_assist_level() == 0) {
      documents::set_saved_assist_level(base::options().assist_level);
      set_assist(0);
    }
    for (int i = 0; i < r + 2; ++i) output::scroll_window_down(lines - r - 6, lines);
    // At level 0 no key list holds the top rows. The main window starts at row 1 again also when
    // an earlier viewer left it below its last page and no text unit has brought the level back.
    output::set_window_rows(output::kMainWindow, 1, lines - 4);
    put_message(output::kGrammarClass, "\f");
  }
  ~ViewerScreen() {
    if (!on) return;
    const output::Window& w = output::window(output::kMainWindow);
    output::set_window_rows(output::kMainWindow, w.bottom + 1, output::display_lines());
    output::scroll_window_up(w.top, w.bottom);
    output::set_window_position(output::kMainWindow, w.bottom, 1);
  }
  ViewerScreen(const ViewerScreen&) = delete;
  ViewerScreen& operator=(const ViewerScreen&) = delete;
  bool on;
};

}  // namespace

int readinxline(platform::Stream& s, std::int64_t& offset, base::TextBuf& keyword) {
  offset = 0;
  keyword.clear();
  int c = s.getc();
  while (c == ' ') c = s.getc();
  if (c == platform::Stream::kEof) return dictionary::kEndOfFile;
  // Eighteen digits at most: a longer number is no offset of a file and must not overflow.
  int digits = 0;
  while (c != ' ' && c != '\n' && c != platform::Stream::kEof) {
    if (c >= '0' && c <= '9' && digits < 18) {
      offset = offset * 10 + (c - '0');
      ++digits;
    }
    c = s.getc();
  }
  if (c == platform::Stream::kEof) return dictionary::kEndOfFile;
  if (c == '\n') return 2;
  base::Text<1024> text;
  for (c = s.getc(); c != '\n' && c != platform::Stream::kEof; c = s.getc())
    if (c != '\r') text.push_back(static_cast<char>(c));
  // A lead byte left without its trail byte at the line end is no character of the keyword.
  std::size_t n = text.size();
  std::size_t run = 0;
  while (run < n && base::is_lead(text[n - 1 - run])) ++run;
  if (run & 1) --n;
  keyword.assign(text.view().substr(0, n));
  return 2;
}

std::vector<HelpTopic> scan_help_topics(platform::Stream& s, std::int64_t text_end) {
  std::vector<HelpTopic> topics;
  if (s.seek(0, SEEK_SET) != 0) return topics;
  base::Text256 line;
  base::Text256 token;
  const bool trace = base::options().trace_level != 0;
  for (;;) {
    const std::int64_t at = s.tell();
    if (at < 0 || at >= text_end) break;
    if (!read_line(s, line)) break;
    if (line[0] != '@' || line[1] != '@') continue;
    const char* p = line.c_str() + 2;
    while (base::nextword(p) != 0) {
      const char* before = p;
      base::gettoken(token, p);
      if (p == before) ++p;  // never stays in place
      if (token.view() == "【" || token.view() == "】" || token.empty()) continue;
      topics.push_back(HelpTopic{.offset = at + 2, .keyword = std::string(token.view())});
      if (trace) put_messagef(output::kEditClass, "\r%12lld %s\033[K", static_cast<long long>(at + 2), token.c_str());
    }
  }
  return topics;
}

std::int64_t indexed_start(platform::Stream& s) {
  const std::int64_t size = s.size();
  if (size < kMarkerTail || s.seek(size - kMarkerTail, SEEK_SET) != 0) return -1;
  std::int64_t start = 0;
  base::Text256 keyword;
  if (readinxline(s, start, keyword) != 2) return -1;
  if (!base::wordcmp(kMarker, keyword.c_str()) || keyword.size() != sizeof kMarker - 1) return -1;
  // The index follows the 0x1A and line feed after the text; a start elsewhere is no index of this file.
  if (start < 2 || start > size - kMarkerTail) return -1;
  return start;
}

std::int64_t makehelpinx(platform::Stream& s) {
  const std::int64_t size = s.size();
  const std::vector<HelpTopic> topics = scan_help_topics(s, size);
  std::string index = "\x1A\n";
  char line[64];
  for (const HelpTopic& t : topics) {
    std::snprintf(line, sizeof line, "%12lld ", static_cast<long long>(t.offset));
    index += line;
    index += t.keyword;
    index += '\n';
  }
  const std::int64_t start = size + 2;
  std::snprintf(line, sizeof line, "%12lld %s\n", static_cast<long long>(start), kMarker);
  index += line;
  if (s.seek(0, SEEK_END) != 0) return -1;
  if (s.write(index.data(), index.size()) != index.size() || !s.flush()) return -1;
  return start;
}

void reset_help_state() {
  g_history = History{};
  g_memory.clear();
}

void helpview(const char* file, const char* topic, int mode) {
  History& hist = g_history;
  if (hist.depth == 0) hist.offsets[0] = 0;
  ViewerScreen screen(mode == kInteractive);

  base::Text256 name(file != nullptr ? file : "");
  base::Text256 topic_text(topic != nullptr ? topic : "");
  base::Text256 word;
  base::Text4256 menu;
  for (;;) {
    // A topic "name@topic" names another help file.
    if (const char* at = base::sjis_strchr(topic_text.c_str(), '@')) {
      base::Text256 rest(std::string_view(at + 1));
      name.assign(std::string_view(topic_text.c_str(), static_cast<std::size_t>(at - topic_text.c_str())));
      topic_text = rest;
    }
    if (name.empty() || has_wildcard(name.view())) {
      // The defaults are those of the command that opened the viewer (.help, .grammar).
      name.assign(
          editor::select_file(name.c_str(), editor::command_default_directory(), editor::command_default_pattern()));
      if (name.empty()) return;  // the user left the selector
      put_messagef(output::kSystemClass, ".help %s@%s\n", name.c_str(), topic_text.c_str());
    }
    HelpFile h;
    if (!open_help(name.c_str(), h)) return;
    if (hist.file.view() != h.stream.name()) {
      hist.depth = 0;
      hist.offsets[0] = 0;
      hist.file.assign(h.stream.name());
    }
    topic_word(topic_text.c_str(), word);

    bool other_file = false;
    while (!is_quit(word.view())) {
      std::int64_t page = -1;
      if (word.view() == kBackPage || word.view() == "backpage") {
        if (hist.depth >= 2) {
          hist.depth -= 2;
          page = hist.offsets[hist.depth];
        } else {
          put_message(output::kErrorClass, "  ##前頁はありません。##\n");
          word.assign("menu");
        }
      }
      if (page < 0) {
        page = find_topic(h, word.view());
        if (page < 0) {
          put_messagef(output::kErrorClass, "  ##  \"%s\"についての解説はありません。##\n", word.c_str());
          if (word.view() == "menu") {
            put_message(output::kErrorClass, "  ## ヘルプファイルには目次(menu)のページが必要です。 ##\n");
            page = 0;
          }
        }
      }
      menu.clear();
      if (page >= 0) {
        // Offset 0 (a file without a menu page) shows the file from its first line.
        if (show_page(h, page, menu) != PageEnd::kMenu) menu.clear();
      }
      if (mode == kInline) return;
      if (!menu.empty()) {
        menu.push_back('\n');
        put_message(output::kSystemClass, menu.c_str());
      }
      prompt(menu, word);
      if (base::sjis_strchr(word.c_str(), '@') != nullptr) {
        topic_text.assign(word.view());
        other_file = true;
        break;
      }
    }
    if (!other_file) return;
  }
}

}  // namespace help
