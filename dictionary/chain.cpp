#include "dictionary/chain.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dictionary/index.h"
#include "dictionary/inx_format.h"
#include "dictionary/rebuild.h"
#include "dictionary/records.h"
#include "dictionary/setting_lookup.h"
#include "output/message.h"
#include "platform/files.h"

namespace dictionary {

namespace {

DictionaryState g_dictionaries[kDictionaryCount];
// Counts the changes of each dictionary's format settings (dictionary_changes).
std::uint64_t g_format_changes[kDictionaryCount] = {0, 0, 0};
int g_current = kBasicDictionary;
int g_last_open = -1;
base::Text256 g_level;
base::Text256 g_dictionary_directory;
base::Text256 g_user_dictionary_directory;  // empty unless the program is installed
bool g_shared_user_read_only = false;       // see set_shared_user_dictionary_read_only

using Path = base::Text<264>;  // a base path of 255 bytes and an extension

constexpr const char* kDefaultFormatLabel = "(訳語)";

int clamp_number(int dic) { return dic >= 0 && dic < kDictionaryCount ? dic : 0; }

// The decimal digits of a setting value, every other character skipped (5.00 gives 500).
std::uint16_t collect_digits(std::string_view value) {
  std::uint32_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') continue;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
    if (n > 0xFFFF) n = 0xFFFF;
  }
  return static_cast<std::uint16_t>(n);
}

// Dictionary directory + name (an absolute name alone), cut at its last "." unless a directory
// separator follows that ".". A name that starts from the working directory ("./", "../") is
// taken as given too, as a DOS name with a drive was. True when the dictionary comes from the
// dictionary directory (not the user's own directory, nor a path of its own).
bool make_base_path(const char* name, base::TextBuf& base) {
  std::string_view n(name);
  bool absolute = !n.empty() && (n.front() == '/' || n.front() == '\\' || n.find(':') != std::string_view::npos ||
                                 n.starts_with("./") || n.starts_with("../"));
  base.clear();
  bool shared = false;
  if (!absolute) {
    // A dictionary of the user's own directory (an installed program's) wins over the shared one.
    const base::TextBuf& own = g_user_dictionary_directory;
    bool mine = false;
    if (!own.empty()) {
      std::string text(own.view());
      text.append(n);
      const std::size_t dot = text.rfind('.');
      if (dot == std::string::npos || text.find('/', dot) != std::string::npos) text += ".dic";
      mine = platform::file_exists(platform::resolve_name(text));
    }
    base.append(mine ? own.view() : g_dictionary_directory.view());
    shared = !mine;
  }
  base.append(n);
  std::string_view b = base.view();
  std::size_t dot = b.rfind('.');
  if (dot != std::string_view::npos && b.find_first_of("/\\", dot) == std::string_view::npos) base.truncate(dot);
  return shared;
}

DictionaryState& current_state() { return g_dictionaries[g_current]; }

// Back to the state of a dictionary that is not part of the chain (streams already closed).
void reset_state(DictionaryState& d) {
  ++g_format_changes[&d - g_dictionaries];
  d.probe_limit = 0;
  d.slot_count = d.record_count = d.header_count = 0;
  d.version = 0;
  d.inxsize = 0;
  d.multi = 1;
  d.translation_column = 1;
  d.second_translation_column = 0;
  d.format_label.assign(kDefaultFormatLabel);
  d.base_path.clear();
}

// `dir` as a directory: a "/" appended when it is not empty and lacks one (room is kept for it, so
// the separator survives a cut).
void assign_directory(base::TextBuf& d, std::string_view dir) {
  d.assign(dir);
  if (!d.empty() && d[d.size() - 1] != '/') {
    if (d.size() + 1 >= d.capacity()) d.truncate(d.capacity() - 2);
    d.push_back('/');
  }
}

platform::FileFingerprint decode_fingerprint(const unsigned char* p) {
  platform::FileFingerprint f;
  f.size = static_cast<std::int64_t>(get_le64(p + kInxFingerprintSizeOffset));
  f.mtime_sec = static_cast<std::int64_t>(get_le64(p + kInxFingerprintSecondsOffset));
  f.mtime_nsec = get_le32(p + kInxFingerprintNanosecondsOffset);
  f.head_hash = get_le32(p + kInxFingerprintHeadOffset);
  return f;
}

bool index_is_valid(DictionaryState& d) {
  platform::Stream& inx = d.index_stream;
  unsigned char header[kInxHeaderSize];
  if (inx.seek(0, SEEK_SET) != 0 || inx.read(header, sizeof header) != sizeof header) return false;
  if (std::string_view(reinterpret_cast<const char*>(header), kInxMagicLength + 1) != "LXM51 ") return false;
  std::uint32_t slots = get_le32(header + kInxSlotCountOffset);
  if (slots == 0 || slots > kMaxSlots) return false;
  if (inx.size() != static_cast<std::int64_t>(inx_stored_size(slots))) return false;
  timespec text_time{}, index_time{};
  if (!d.text_stream.mtime(text_time) || !inx.mtime(index_time)) return false;
  if (platform::compare_time(text_time, index_time) > 0) return false;
  unsigned char stored[kInxFingerprintSize];
  platform::FileFingerprint text;
  if (inx.seek(static_cast<std::int64_t>(inx_file_size(slots)), SEEK_SET) != 0 ||
      inx.read(stored, sizeof stored) != sizeof stored || !d.text_stream.fingerprint(text))
    return false;
  return decode_fingerprint(stored) == text;
}

}  // namespace

bool write_text_fingerprint(platform::Stream& index, std::uint32_t slots) {
  platform::FileFingerprint f;
  if (!current_state().text_stream.fingerprint(f)) return false;
  unsigned char stored[kInxFingerprintSize];
  put_le64(stored + kInxFingerprintSizeOffset, static_cast<std::uint64_t>(f.size));
  put_le64(stored + kInxFingerprintSecondsOffset, static_cast<std::uint64_t>(f.mtime_sec));
  put_le32(stored + kInxFingerprintNanosecondsOffset, f.mtime_nsec);
  put_le32(stored + kInxFingerprintHeadOffset, f.head_hash);
  return index.seek(static_cast<std::int64_t>(inx_file_size(slots)), SEEK_SET) == 0 &&
         index.write(stored, sizeof stored) == sizeof stored;
}

bool index_valid() { return current_state().is_open() && index_is_valid(current_state()); }

bool read_index_header() {
  DictionaryState& d = current_state();
  unsigned char counts[8];
  if (d.index_stream.seek(kInxSlotCountOffset, SEEK_SET) != 0 ||
      d.index_stream.read(counts, sizeof counts) != sizeof counts) {
    set_slot_count(0);
    d.record_count = d.header_count = 0;
    return false;
  }
  set_slot_count(get_le32(counts));
  d.record_count = d.header_count = get_le32(counts + 4);
  return true;
}

const DictionaryState& dictionary_state(int dic) { return g_dictionaries[clamp_number(dic)]; }
const DictionaryState& current_dictionary() { return current_state(); }
int current_dictionary_number() { return g_current; }
void set_current_dictionary(int dic) { g_current = clamp_number(dic); }

DictionarySwitch::DictionarySwitch(int dic) : previous_(g_current) { set_current_dictionary(dic); }
DictionarySwitch::~DictionarySwitch() { g_current = previous_; }
DictionarySwitch switch_dictionary(int dic) { return DictionarySwitch(dic); }

platform::Stream& text_stream() { return current_state().text_stream; }
platform::Stream& index_stream() { return current_state().index_stream; }
bool open_index_stream(const char* path, const char* mode) { return current_state().index_stream.open(path, mode); }
void close_index_stream() { current_state().index_stream.close(); }

void set_slot_count(std::uint32_t slots) {
  DictionaryState& d = current_state();
  d.slot_count = slots;
  d.probe_limit = static_cast<std::uint32_t>(inx_file_size(slots));
}
void set_record_count(std::uint32_t records) { current_state().record_count = records; }
void count_added_record() { ++current_state().record_count; }
void count_removed_record() {
  DictionaryState& d = current_state();
  if (d.record_count > 0) --d.record_count;
}
void record_count_stored() { current_state().header_count = current_state().record_count; }

void set_translation_columns(int dic, std::uint16_t first, std::uint16_t second) {
  DictionaryState& d = g_dictionaries[clamp_number(dic)];
  ++g_format_changes[clamp_number(dic)];
  d.translation_column = first;
  d.second_translation_column = second;
}
std::uint64_t dictionary_changes(int dic) {
  const int n = clamp_number(dic);
  const DictionaryState& d = g_dictionaries[n];
  return d.text_stream.changes() + d.index_stream.changes() + d.settings_stream.changes() + g_format_changes[n];
}
int last_open_dictionary() { return g_last_open; }
bool dictionary_open(int dic) { return dic >= 0 && dic < kDictionaryCount && g_dictionaries[dic].is_open(); }
platform::Stream* settings_stream(int dic) {
  if (dic < 0 || dic >= kDictionaryCount || !g_dictionaries[dic].settings_stream.is_open()) return nullptr;
  return &g_dictionaries[dic].settings_stream;
}
void set_last_open_dictionary(int dic) { g_last_open = dic >= 0 && dic < kDictionaryCount ? dic : -1; }
void set_base_path(int dic, std::string_view base_path) {
  g_dictionaries[clamp_number(dic)].base_path.assign(base_path);
}
const base::TextBuf& dictionary_directory() { return g_dictionary_directory; }
void set_dictionary_directory(std::string_view dir) { assign_directory(g_dictionary_directory, dir); }
const base::TextBuf& user_dictionary_directory() { return g_user_dictionary_directory; }
void set_user_dictionary_directory(std::string_view dir) { assign_directory(g_user_dictionary_directory, dir); }
void set_shared_user_dictionary_read_only(bool read_only) { g_shared_user_read_only = read_only; }
const base::TextBuf& level_string() { return g_level; }
void set_level_string(std::string_view level) { g_level.assign(level); }

int opendic(const char* name) {
  DictionaryState& d = current_state();
  if (d.is_open() || d.settings_stream.is_open() || d.index_stream.is_open()) closedic(current_dictionary_number());
  reset_state(d);
  reset_probe_state(current_dictionary_number());
  if (!name || !*name) return 0;

  const bool shared = make_base_path(name, d.base_path);
  const bool read_only = shared && g_shared_user_read_only && current_dictionary_number() == kUserDictionary;
  Path path(d.base_path.view());
  path.append(".syn");
  d.settings_stream.open(path.c_str(), "r");

  const int dic = current_dictionary_number();
  base::Text256 value;
  d.version = copy_dictionary_value(dic, "VER", value) ? collect_digits(value.view()) : 400;
  d.multi = copy_dictionary_value(dic, "MULTI", value) ? collect_digits(value.view()) : 1;
  if (copy_dictionary_value(dic, "FORMAT", value)) d.format_label.assign(value.view());
  // Read once here: the capacity check of every insertion asks for it.
  d.inxsize = copy_dictionary_value(dic, "INXSIZE", value) ? std::strtoll(value.c_str(), nullptr, 10) : 0;
  d.translation_column = 1;
  d.second_translation_column = d.multi > 1 ? 2 : 0;

  path.assign(d.base_path.view());
  path.append(".dic");
  // A dictionary that may not be written is still read (maintenance then fails on write).
  if (!(!read_only && d.text_stream.open(path.c_str(), "r+")) && !d.text_stream.open(path.c_str(), "r")) {
    base::Text<512> message;
    message.assignf("  辞書本体（%s）がありません。\n", path.c_str());
    output::put_message(output::kErrorClass, message.c_str());
    return 0;
  }
  return 1;
}

int openinx(const char* label) {
  DictionaryState& d = current_state();
  if (!d.is_open()) return 0;
  Path path(d.base_path.view());
  path.append(".inx");
  // An index that may not be written is still used when it is valid.
  if (!d.index_stream.open(path.c_str(), "r+") && !d.index_stream.open(path.c_str(), "r")) {
    makeinx();
  } else {
    // Another program that changes the dictionary holds the lock and marks the index provisional
    // meanwhile: the index is judged (and rebuilt) only while no change is under way.
    const bool locked = d.text_stream.lock(kChangeLockWaitMs);
    if (!index_is_valid(d)) {
      if (locked) {
        // Stale (older than the text), foreign, provisional or truncated: never trusted.
        d.index_stream.close();
        makeinx();
      } else {
        base::Text<512> message;
        message.assignf("  辞書（%s）は他のプログラムが更新中です。索引はそのまま使います。\n", d.base_path.c_str());
        output::put_message(output::kErrorClass, message.c_str());
      }
    }
    if (locked) d.text_stream.unlock();
  }
  read_index_header();  // cannot fail after a successful build
  if (!label || !*label) return 1;

  base::Text<640> message;
  message.assignf("%s %s (登録単語数：%lu／索引容量：%lu)\n", label, d.base_path.c_str(),
                  static_cast<unsigned long>(d.record_count), static_cast<unsigned long>(d.slot_count));
  output::put_message(output::kSystemClass, message.c_str());
  base::Text256 announce;
  if (current_dictionary_number() == kUserDictionary && !d.text_stream.writable()) {
    // Its announcement may invite the user to register words, which cannot be done here.
    message.assignf("  辞書（%s.dic）は読み取り専用です。ここには単語を登録できません。\n", d.base_path.c_str());
    output::put_message(output::kSystemClass, message.c_str());
  } else if (copy_dictionary_value(current_dictionary_number(), "ANNOUNCE", announce)) {
    output::put_message(output::kSystemClass, announce.c_str());
    output::put_message(output::kSystemClass, "\n");
  }
  return 1;
}

void closedic(int dic) {
  set_current_dictionary(dic);
  DictionaryState& d = current_state();
  if (d.index_stream.is_open() && d.index_stream.writable() && d.record_count != d.header_count) {
    if (d.index_stream.seek(kInxRecordCountOffset, SEEK_SET) == 0) putlong(d.record_count, d.index_stream);
  }
  d.text_stream.close();
  d.settings_stream.close();
  d.index_stream.close();
}

void close_chain() {
  for (int dic = kUserDictionary; dic <= kBasicDictionary; ++dic) closedic(dic);
  g_last_open = -1;
}

void set_format_for_tests(int dic, std::uint16_t version, std::uint16_t multi) {
  DictionaryState& d = g_dictionaries[clamp_number(dic)];
  ++g_format_changes[clamp_number(dic)];
  d.version = version;
  d.multi = multi;
}

bool open_settings_file_for_tests(int dic, const char* path) {
  platform::Stream& s = g_dictionaries[clamp_number(dic)].settings_stream;
  s.close();
  return path != nullptr && s.open(path, "r");
}

bool open_text_file_for_tests(int dic, const char* path, const char* mode) {
  return g_dictionaries[clamp_number(dic)].text_stream.open(path, mode);
}

}  // namespace dictionary
