#include "documents/units.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/sjis.h"
#include "console/keyboard.h"
#include "dictionary/setting_lookup.h"
#include "output/epub_book.h"
#include "output/html_result.h"
#include "output/message.h"
#include "output/session.h"
#include "output/study_list.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "platform/textcode.h"

namespace documents {

namespace {

base::Text4256 g_unit;
base::Text4256 g_previous_unit;

platform::Stream g_input;
platform::Stream g_result;
platform::Stream g_source_save;
base::Text256 g_input_name;
base::Text256 g_result_name;
std::string g_result_path;  // the result file's name as it was opened
base::Text256 g_source_save_name;
base::Text256 g_command_line_dictionary;

std::int16_t g_saved_assist_level = 0;
bool g_unit_from_document = false;

constexpr int kFifoPollMs = 50;  // how often a wait for a FIFO's writer looks for the break key

bool g_input_read_failed = false;
std::int64_t g_input_size_at_open = -1;  // the input document's size when it was opened; -1 for no file
platform::DocumentCode g_document_code = platform::DocumentCode::automatic;
platform::DocumentDecoder g_input_decoder;
bool g_save_failing = false;
constexpr const char* kSourceSaveWriteFailed = "\n  ### 原文を保存ファイルに書き込めませんでした。###\n";

// A class-2 message, so the result file records that the source save file lost text.
void report_source_save_write_failure() { output::put_message(output::kErrorClass, kSourceSaveWriteFailed); }
platform::Cp932ToUtf8 g_save_to_utf8{false};
std::string g_save_converted;

// The result file "-" is standard output: the stream writes to a copy of it, so closing the
// result file leaves standard output itself alone.
bool open_output(platform::Stream& stream, const char* name) {
  if (name[0] == '-' && name[1] == '\0') return stream.adopt(::dup(STDOUT_FILENO), "a", "-");
  return stream.open(name, "a");
}

}  // namespace

const base::Text4256& unit_buffer() { return g_unit; }
void set_unit(std::string_view text) { g_unit.assign(text); }
const base::Text4256& previous_unit() { return g_previous_unit; }
void set_previous_unit(std::string_view text) { g_previous_unit.assign(text); }

platform::Stream* input_document() { return g_input.is_open() ? &g_input : nullptr; }

namespace {

// Opens the FIFO `path` for reading. Opening one blocks until a program opens it for writing, which
// may never happen: the open is made without blocking, and the program waits for the writer in
// short polls, looking for the break key in between. -1 when it cannot be opened or the break key
// ended the wait.
int open_fifo(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // Until a writer has come, a FIFO opened this way polls as not ready (not as hung up).
  for (;;) {
    pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
    const int ready = ::poll(&p, 1, kFifoPollMs);
    if (ready > 0) break;
    if (ready < 0 && errno != EINTR) break;
    console::check_key();
    if (console::break_requested()) {
      ::close(fd);
      return -1;
    }
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool is_fifo(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

bool open_input_document(const char* name) {
  close_input_document();
  // "-" is standard input, read through a copy of it like any document.
  const bool standard_input = name[0] == '-' && name[1] == '\0';
  bool opened = false;
  if (standard_input) {
    opened = g_input.adopt(::dup(STDIN_FILENO), "r", "-");
  } else if (const std::string path = platform::resolve_name(name); is_fifo(path)) {
    opened = g_input.adopt(open_fifo(path), "r", name);
  } else {
    opened = g_input.open(name, "r");
  }
  if (!opened) return false;
  // Read once from start to end, a buffer's worth of it in memory at a time, whatever its size;
  // its code (Shift-JIS or UTF-8) is told from its start unless FILECODE gives it.
  g_input_decoder = platform::DocumentDecoder(g_document_code);
  g_input.set_decoder(&g_input_decoder);
  output::set_source_is_keyboard(false);
  output::set_source_name(standard_input ? std::string_view() : std::string_view(name));
  g_input_size_at_open = g_input.regular_file() ? g_input.size_on_disk() : -1;
  return true;
}

bool input_document_shrank() {
  if (!g_input.is_open() || g_input_size_at_open < 0) return false;
  const std::int64_t now = g_input.size_on_disk();
  return now >= 0 && now < g_input_size_at_open;
}

void close_input_document() {
  if (g_input.is_open()) g_input.close();
  output::set_source_is_keyboard(true);
  output::set_source_name({});
}

const base::Text256& input_document_name() { return g_input_name; }
void set_input_document_name(std::string_view name) { g_input_name.assign(name); }

platform::Stream* result_document() { return g_result.is_open() ? &g_result : nullptr; }

bool result_open() { return g_result.is_open() || output::epub::active() || output::study::active(); }

const std::string& result_path() { return g_result_path; }

bool open_result_document(const char* name) {
  close_result_document();
  // A book and a study list are made whole when the result file closes, not appended to a stream.
  if (output::epub::is_book_name(name)) {
    if (!output::epub::begin_result(name)) return false;
    g_result_path = name;
    return true;
  }
  if (output::study::is_study_name(name)) {
    output::study::begin_result(name);
    g_result_path = name;
    return true;
  }
  if (!open_output(g_result, name)) return false;
  g_result_path = name;
  output::set_result_file(&g_result);
  if (output::html::is_html_name(name)) output::html::begin_result();
  return true;
}

void close_result_document() {
  g_result_path.clear();
  output::epub::end_result();
  output::study::end_result();
  // An HTML result closes its open elements first; message output must then stop writing to the
  // stream before it closes.
  if (output::result_file() == &g_result) output::html::end_result();
  const bool failing = output::result_file() == &g_result && output::result_failing();
  if (output::result_file() == &g_result) output::set_result_file(nullptr);
  // The last buffered text reaches the file only here: a failure now is reported like any other,
  // unless the run of failures it ends was reported already.
  if (g_result.is_open() && !g_result.close()) {
    output::set_output_lost();
    if (!failing) output::report_result_write_failure();
  }
}

const base::Text256& result_document_name() { return g_result_name; }
void set_result_document_name(std::string_view name) { g_result_name.assign(name); }

platform::Stream* source_save_file() { return g_source_save.is_open() ? &g_source_save : nullptr; }

bool open_source_save_file(const char* name) {
  close_source_save_file();
  g_save_failing = false;
  g_save_to_utf8.reset();
  return open_output(g_source_save, name);
}

void close_source_save_file() {
  if (g_source_save.is_open() && !g_source_save.close()) {
    output::set_output_lost();
    if (!g_save_failing) report_source_save_write_failure();
  }
  g_save_failing = false;
}

void write_source_save(std::string_view text) {
  if (!g_source_save.is_open()) return;
  if (output::utf8_output()) {
    g_save_converted.clear();
    g_save_to_utf8.feed(text, g_save_converted);
    text = g_save_converted;
  }
  bool ok = g_source_save.write(text.data(), text.size()) == text.size();
  if (ok && (g_save_failing || !g_source_save.regular_file())) ok = g_source_save.flush();
  if (ok) {
    g_save_failing = false;
    return;
  }
  g_source_save.clearerr();
  output::set_output_lost();
  if (!g_save_failing) report_source_save_write_failure();
  g_save_failing = true;
}

void flush_output_documents() {
  // A book or a study list exists only once written: an abort writes what it holds so far.
  output::epub::end_result();
  output::study::end_result();
  if (g_result.is_open()) g_result.flush();
  if (g_source_save.is_open()) g_source_save.flush();
}

platform::DocumentCode document_code() { return g_document_code; }
void set_document_code(platform::DocumentCode code) { g_document_code = code; }

bool document_reads_as_utf8(const char* name) {
  if (g_document_code != platform::DocumentCode::automatic) return g_document_code == platform::DocumentCode::utf8;
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  platform::DocumentDecoder decoder;
  std::string discard;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)), discard);
      discard.clear();
      if (decoder.code() != platform::DocumentCode::automatic) break;
    }
    if (decoder.code() == platform::DocumentCode::automatic) decoder.finish(discard);
  }
  ::close(fd);
  return decoder.code() == platform::DocumentCode::utf8;
}

bool input_read_failed() { return g_input_read_failed; }
void set_input_read_failed(bool failed) { g_input_read_failed = failed; }

const base::Text256& source_save_file_name() { return g_source_save_name; }
void set_source_save_file_name(std::string_view name) { g_source_save_name.assign(name); }

const base::Text256& command_line_dictionary_name() { return g_command_line_dictionary; }
void set_command_line_dictionary_name(std::string_view name) { g_command_line_dictionary.assign(name); }

void close_documents() {
  close_input_document();
  close_result_document();
  close_source_save_file();
}

bool unit_from_document() { return g_unit_from_document; }
void set_unit_from_document(bool from_document) { g_unit_from_document = from_document; }

bool unit_commands_unrestricted() {
  if (!g_unit_from_document) return true;
  const char* value = dictionary::get_config_value(kDocumentCommandsKey);
  if (value == nullptr) return false;
  base::Text256 v(value);
  base::ascii_upper_text(v.data());
  return v.view() == "ALL";
}

std::int16_t saved_assist_level() { return g_saved_assist_level; }
void set_saved_assist_level(std::int16_t level) { g_saved_assist_level = level; }

}  // namespace documents
