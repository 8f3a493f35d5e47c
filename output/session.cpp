#include "output/session.h"

#include <string>

#include "platform/stream.h"
#include "platform/terminal.h"

namespace output {

namespace {

struct Session {
  bool guide_mode = false;
  bool guide_rows_held = false;
  bool source_is_keyboard = true;
  std::string source_name;
  platform::Stream* result_file = nullptr;
  bool result_failing = false;
  bool flush_each = false;  // the result file is a pipe, FIFO or terminal: each text goes out at once
  bool utf8_output = false;
  bool messages_to_result = true;
  bool output_lost = false;
  ResultWriter writer = nullptr;  // takes the place of the plain writer when set
  platform::Cp932ToUtf8 to_utf8{false};
  std::string converted;
};

Session g_session;

}  // namespace

bool guide_mode() { return g_session.guide_mode; }
void set_guide_mode(bool on) { g_session.guide_mode = on; }

void hold_guide_rows() { g_session.guide_rows_held = true; }
bool take_guide_rows_held() {
  const bool held = g_session.guide_rows_held;
  g_session.guide_rows_held = false;
  return held;
}

bool source_is_keyboard() { return g_session.source_is_keyboard; }
void set_source_is_keyboard(bool keyboard) { g_session.source_is_keyboard = keyboard; }

std::string_view source_name() { return g_session.source_name; }
void set_source_name(std::string_view name) { g_session.source_name.assign(name); }

platform::Stream* result_file() { return g_session.result_file; }

void set_result_file(platform::Stream* file) {
  g_session.result_file = file;
  g_session.result_failing = false;
  g_session.flush_each = file != nullptr && file->is_open() && !file->regular_file();
  g_session.to_utf8.reset();
}

ResultWrite write_result(std::string_view text) {
  Session& s = g_session;
  // A result writer keeps its own result, which need not be a stream (a book is made at its close).
  if (s.writer != nullptr) return s.writer(text);
  platform::Stream* file = s.result_file;
  if (file == nullptr || !file->is_open()) return ResultWrite::none;
  if (s.utf8_output) {
    s.converted.clear();
    s.to_utf8.feed(text, s.converted);
    text = s.converted;
  }
  return write_result_bytes(text);
}

ResultWrite write_result_bytes(std::string_view text) {
  Session& s = g_session;
  platform::Stream* file = s.result_file;
  if (file == nullptr || !file->is_open()) return ResultWrite::none;
  bool ok = file->write(text.data(), text.size()) == text.size();
  if (ok && (s.flush_each || s.result_failing)) ok = file->flush();
  if (ok) {
    s.result_failing = false;
    return ResultWrite::written;
  }
  // The stream drops what it could not write; the next write tries the file afresh.
  file->clearerr();
  s.output_lost = true;
  if (s.result_failing) return ResultWrite::still_failing;
  s.result_failing = true;
  return ResultWrite::failed;
}

void set_result_writer(ResultWriter writer) { g_session.writer = writer; }

bool result_failing() { return g_session.result_failing; }

bool messages_to_result() { return g_session.messages_to_result; }
void set_messages_to_result(bool on) { g_session.messages_to_result = on; }

bool utf8_output() { return g_session.utf8_output; }
void set_utf8_output(bool on) {
  g_session.utf8_output = on;
  g_session.to_utf8.reset();
}

bool output_lost() { return g_session.output_lost; }
void set_output_lost() { g_session.output_lost = true; }
void clear_output_lost() { g_session.output_lost = false; }

}  // namespace output
