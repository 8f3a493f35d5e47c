#include "editor/selector.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "base/options.h"
#include "base/sjis.h"
#include "base/text.h"
#include "console/keyboard.h"
#include "output/console.h"
#include "output/guides.h"
#include "output/message.h"
#include "platform/files.h"
#include "platform/terminal.h"

namespace editor {
namespace {

constexpr int kSlots = 20;
constexpr int kSlotsPerRow = 5;
constexpr int kNameColumns = 12;
constexpr int kPlaceholder = -1;
constexpr unsigned char kEsc = 0x1B;
constexpr char kNoFile[] = "ﾌｧｲﾙｶﾞ.ｱﾘﾏｾﾝ";

using base::sjis_length;
constexpr char fold(char c) { return base::ascii_lower(c); }

bool match_from(std::string_view p, std::string_view n) {
  std::size_t pi = 0, ni = 0;
  std::size_t star_p = std::string_view::npos, star_n = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star_p = ++pi;
      star_n = ni;
      continue;
    }
    if (pi < p.size()) {
      const std::size_t pl = sjis_length(p, pi), nl = sjis_length(n, ni);
      const bool one = p[pi] == '?';
      if (one || (pl == nl && (pl == 2 ? p.substr(pi, 2) == n.substr(ni, 2) : fold(p[pi]) == fold(n[ni])))) {
        pi += one ? 1 : pl;
        ni += nl;
        continue;
      }
    }
    if (star_p == std::string_view::npos) return false;
    star_n += sjis_length(n, star_n);
    ni = star_n;
    pi = star_p;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

bool less_folded(const ListedName& a, const ListedName& b) {
  const std::size_t n = std::min(a.name.size(), b.name.size());
  for (std::size_t i = 0; i < n; ++i)
    if (fold(a.name[i]) != fold(b.name[i])) return fold(a.name[i]) < fold(b.name[i]);
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

// A name as it can be shown: bytes that are no Shift-JIS character or are control bytes become "?".
std::string shown_name(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (base::is_lead(c) && i + 1 < name.size() && base::is_trail(name[i + 1])) {
      out.append(name.substr(i, 2));
      i += 2;
      continue;
    }
    out.push_back((c < 0x20 || c == 0x7F || c >= 0x80) && !base::is_halfwidth_katakana(c) ? '?' : name[i]);
    ++i;
  }
  return out;
}

// A text cut to at most `columns` columns without splitting a character (a Shift-JIS byte is a column).
std::string cut_to_columns(const std::string& s, int columns) {
  if (columns <= 0) return std::string();
  const std::size_t limit = static_cast<std::size_t>(columns);
  if (s.size() <= limit) return s;
  return s.substr(0, base::sjis_prefix(s, limit));
}

struct Slot {
  std::string name;
  int attribute = 0;  // kPlaceholder, 0 for an empty slot
};

const char* slot_colour(int attribute) {
  if (attribute == kPlaceholder) return "37";
  if (attribute == kDirectoryAttribute) return "32";
  if (attribute & kSystemAttribute) return "34";
  if (attribute & 0x02) return "34";
  if (attribute & kReadOnlyAttribute) return "31";
  return "37";
}

class Selector {
 public:
  Selector(const char* start, const char* default_directory, const char* default_pattern) {
    std::string s = start != nullptr ? start : "";
    const std::size_t slash = s.rfind('/');
    if (slash != std::string::npos) {
      directory_ = s.substr(0, slash + 1);
      pattern_ = s.substr(slash + 1);
    } else {
      pattern_ = s;
    }
    if (pattern_.empty()) pattern_ = default_pattern != nullptr ? default_pattern : "*.*";
    if (directory_.empty() && default_directory != nullptr) directory_ = default_directory;
    bound(directory_);
    bound(pattern_);
  }

  const std::string& run() {
    restart();
    for (;;) {
      show_page();
      if (choose()) break;
    }
    finish();
    return result_;
  }

 private:
  static void bound(std::string& s) {
    if (s.size() > 255) s.resize(base::sjis_prefix(s, 255));
  }

  void restart() {
    list_directory(directory_, pattern_, files_, dirs_);
    entries_.clear();
    if (files_.empty())
      entries_.push_back(Slot{.name = kNoFile, .attribute = kPlaceholder});
    else
      for (const ListedName& f : files_) entries_.push_back(Slot{.name = f.name, .attribute = f.attribute});
    for (const ListedName& d : dirs_) entries_.push_back(Slot{.name = d.name, .attribute = d.attribute});
    files_.clear();
    dirs_.clear();
    page_start_ = 0;
    fill_page();
  }

  void next_page() {
    page_start_ += kSlots;
    if (page_start_ >= entries_.size()) page_start_ = 0;
    fill_page();
  }

  void fill_page() {
    for (int i = 0; i < kSlots; ++i) {
      const std::size_t k = page_start_ + static_cast<std::size_t>(i);
      page_[i] = k < entries_.size() ? entries_[k] : Slot{};
    }
    selected_ = 0;
  }

  // Every slot's column on its row: a grid of columns two blanks and 12 columns wide.
  static int slot_column(int i) { return 3 + (i % kSlotsPerRow) * (2 + kNameColumns); }

  void put_slot(int i, bool highlight) {
    const int columns = output::display_columns();
    const int col = slot_column(i);
    if (col > columns) return;
    // A name longer than its column is cut, with "~" in its last column, so the grid holds; the
    // highlighted one is shown whole, over its neighbours, until the highlight moves on.
    std::string name = shown_name(page_[i].name);
    if (name.size() > kNameColumns && !highlight) name = cut_to_columns(name, kNameColumns - 1) + "~";
    if (name.size() < kNameColumns) name.append(kNameColumns - name.size(), ' ');
    name = cut_to_columns(name, columns - col - 1);
    std::string out = "\033[0m  \033[";
    out += highlight ? "47" : slot_colour(page_[i].attribute);
    out += 'm';
    out += name;
    out += "\033[0m";
    platform::terminal_write(out);
  }

  void show_page() {
    output::move_cursor(1, 1);
    std::string head = "\033[0m  DIR=" + shown_name(directory_) + "   FILE=" + shown_name(pattern_);
    platform::terminal_write(cut_to_columns(head, output::display_columns() - 1 + 4));
    platform::terminal_write("\033[0K\n  ");
    // A screen that is no terminal gets the page as plain lines, five names a row.
    const bool plain = platform::terminal_plain();
    for (int i = 0; i < kSlots; ++i) {
      // Each row is cleared from its first column: nothing of what stood there (the key list)
      // stays beside the grid.
      if (i % kSlotsPerRow == 0 && !plain) {
        output::move_cursor(2 + i / kSlotsPerRow, 1);
        platform::terminal_write("\033[0m\033[2K");
      }
      output::move_cursor(2 + i / kSlotsPerRow, slot_column(i));
      put_slot(i, false);
      if (i % kSlotsPerRow == kSlotsPerRow - 1) {
        platform::terminal_write("\033[0m\033[0K");
        if (plain) platform::terminal_write(i + 1 < kSlots ? "\n  " : "\n");
      }
    }
    if (base::options().assist_level > 0)
      output::put_message(output::kGuideClass,
                          "\f  ファイルの選択（カーソルキーで選んで、リターンキーで確定します。）\n"
                          "　　　　　　　　　（ESC：中止　D：ディレクトリ変更　F：検索名変更）\n");
    platform::terminal_flush();
  }

  // Input that has ended counts as ESC, so the selector always ends.
  static unsigned char read_key() {
    const unsigned char key = console::get_key(false);
    return key == console::kInputEnded ? kEsc : key;
  }

  // Reads one line with echo after the prompt already on the screen; BS takes back a character,
  // ESC empties the line. At most 255 bytes.
  static std::string read_line() {
    std::string line;
    for (;;) {
      platform::terminal_flush();
      const unsigned char key = read_key();
      if (key == '\r' || key == '\n') break;
      if (key == kEsc) {
        line.clear();
        break;
      }
      if (key == 0x08) {
        if (line.empty()) continue;
        std::size_t cut = 0;
        for (std::size_t i = 0; i < line.size();) {
          const std::size_t n = sjis_length(line, i);
          if (i + n == line.size()) break;
          i += n;
          cut = i;
        }
        line.resize(cut);
        platform::terminal_write("\b \b");
        continue;
      }
      std::string ch(1, static_cast<char>(key));
      if (base::is_lead(key))
        ch.push_back(static_cast<char>(read_key()));
      else if (key < 0x20)
        continue;
      if (line.size() + ch.size() > 255) continue;
      line += ch;
      platform::terminal_write(ch);
    }
    return line;
  }

  // One key on the current page; true when the selector ends.
  bool choose() {
    const bool plain = platform::terminal_plain();  // no highlight can be shown there
    for (;;) {
      if (!plain) {
        output::move_cursor(2 + selected_ / kSlotsPerRow, slot_column(selected_));
        put_slot(selected_, true);
      }
      platform::terminal_flush();
      const unsigned char key = read_key();
      if (!plain) {
        output::move_cursor(2 + selected_ / kSlotsPerRow, slot_column(selected_));
        put_slot(selected_, false);
        // A long name shown whole covered the slots after it on its row.
        if (shown_name(page_[selected_].name).size() > kNameColumns)
          for (int j = selected_ + 1; j < kSlots && j % kSlotsPerRow != 0; ++j) {
            output::move_cursor(2 + j / kSlotsPerRow, slot_column(j));
            put_slot(j, false);
          }
      }
      switch (key) {
        case kEsc:
          result_.clear();
          return true;
        case '\r':
        case '\n':
          if (enter()) return true;
          continue;
        case ' ':
          next_page();
          return false;
        case 'd':
        case 'D':
        case 'l':
        case 'L': {
          output::move_cursor(1, 1);
          platform::terminal_write("\033[46mDIR=\033[K");
          std::string typed = read_line();
          platform::terminal_write("\033[0m");
          if (!typed.empty()) {
            // A directory is joined with the names in it, so it ends with "/".
            if (typed.back() != '/') typed += '/';
            directory_ = typed;
            bound(directory_);
          }
          restart();
          return false;
        }
        case 'f':
        case 'F': {
          output::move_cursor(1, 1);
          platform::terminal_write("\033[46mDIR=" + shown_name(directory_) + "    FILE=\033[K");
          std::string typed = read_line();
          platform::terminal_write("\033[0m");
          if (!typed.empty()) {
            pattern_ = typed;
            bound(pattern_);
          }
          restart();
          return false;
        }
        case 0x04:
          ++selected_;
          break;
        case 0x13:
          --selected_;
          break;
        case 0x05:
          selected_ -= kSlotsPerRow;
          break;
        case 0x18:
          selected_ += kSlotsPerRow;
          break;
        default:
          continue;
      }
      if (selected_ < 0) {
        restart();
        return false;
      }
      if (selected_ >= kSlots) {
        next_page();
        return false;
      }
    }
  }

  // CR on the selected slot; true when a result is chosen.
  bool enter() {
    const Slot& s = page_[selected_];
    if (s.attribute == kPlaceholder || s.attribute == 0) return false;
    if (s.attribute == kDirectoryAttribute) {
      if (s.name == ".") {
        result_ = directory_;
        return true;
      }
      if (s.name == "..")
        directory_ = parent_directory(directory_);
      else if (directory_.size() + s.name.size() + 1 <= 255)
        directory_ += s.name + "/";
      restart();
      show_page();
      return false;
    }
    result_ = directory_ + s.name;
    return true;
  }

  // The listing's rows get the next key list at assist level 2, and are cleared otherwise.
  void finish() {
    if (base::options().assist_level == 2) {
      output::show_key_list();
    } else if (!platform::terminal_plain()) {
      output::move_cursor(1, 1);
      for (int i = 0; i < 5; ++i) platform::terminal_write("\033[0K\n");
    }
    platform::terminal_flush();
  }

  std::string directory_, pattern_, result_;
  std::vector<ListedName> files_, dirs_;
  std::vector<Slot> entries_;
  std::size_t page_start_ = 0;
  Slot page_[kSlots];
  int selected_ = 0;
};

base::Text256 g_result;

}  // namespace

bool pattern_matches(std::string_view pattern, std::string_view name) {
  if (match_from(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return match_from(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

void list_directory(const std::string& directory, std::string_view pattern, std::vector<ListedName>& files,
                    std::vector<ListedName>& directories, std::size_t limit) {
  files.clear();
  directories.clear();
  std::string dir = directory.empty() ? std::string(".") : platform::resolve_name(directory);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  if (dir.back() != '/') dir += '/';
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    const bool dots = name == "." || name == "..";
    if (name.empty() || (name[0] == '.' && !dots)) continue;
    struct stat st {};
    if (::stat((dir + name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (directories.size() < limit) directories.push_back(ListedName{.name = name, .attribute = kDirectoryAttribute});
      continue;
    }
    if (!pattern_matches(pattern, name) || files.size() >= limit) continue;
    int attribute = kArchiveAttribute;
    if (!S_ISREG(st.st_mode))
      attribute |= kSystemAttribute;
    else if (::access((dir + name).c_str(), W_OK) != 0)
      attribute |= kReadOnlyAttribute;
    files.push_back(ListedName{.name = name, .attribute = attribute});
  }
  ::closedir(d);
  std::sort(files.begin(), files.end(), less_folded);
  std::sort(directories.begin(), directories.end(), less_folded);
}

std::string parent_directory(const std::string& directory) {
  if (directory.empty() || (directory.size() >= 3 && directory.compare(directory.size() - 3, 3, "../") == 0) ||
      directory == "..")
    return directory.size() + 3 <= 255 ? directory + (directory == ".." ? "/../" : "../") : directory;
  if (directory == "/") return directory;
  std::string d = directory;
  if (d.back() == '/') d.pop_back();
  const std::size_t slash = d.rfind('/');
  if (slash == std::string::npos) return std::string();
  return d.substr(0, slash + 1);
}

const char* select_file(const char* start, const char* default_directory, const char* default_pattern) {
  Selector selector(start, default_directory, default_pattern);
  g_result.assign(selector.run());
  return g_result.c_str();
}

}  // namespace editor
