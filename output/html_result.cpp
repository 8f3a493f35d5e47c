#include "output/html_result.h"

#include <string>

#include "output/markup.h"
#include "output/message.h"
#include "output/session.h"
#include "output/unit_model.h"
#include "platform/stream.h"
#include "platform/terminal.h"

namespace output::html {
namespace {

// The head of a new HTML result, the style embedded so the file stands alone.
constexpr std::string_view kHeadStart =
    "<!DOCTYPE html>\n"
    "<html lang=\"ja\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"generator\" content=\"LEXIMO\">\n"
    "<title>LEXIMO</title>\n"
    "<style>\n";
constexpr std::string_view kHeadEnd =
    "</style>\n"
    "</head>\n"
    "<body>\n";

// The HTML result as a writer of the unit model: the markup goes to the result file as it is made.
class HtmlWriter final : public markup::UnitWriter {
 public:
  bool active = false;

 protected:
  // Converts what is waiting to UTF-8 and writes it to the result file.
  ResultWrite emit() override {
    std::string& out = pending();
    if (out.empty()) return ResultWrite::written;
    platform::Cp932ToUtf8 to_utf8(false);
    std::string converted;
    to_utf8.feed(out, converted);
    out.clear();
    return write_result_bytes(converted);
  }
};

HtmlWriter g_writer;

// Writes what is pending, reporting a failure that begins a run of them.
void write_out() {
  if (g_writer.flush() == ResultWrite::failed) report_result_write_failure();
}

}  // namespace

bool is_html_name(const char* name) { return has_suffix(name, ".html") || has_suffix(name, ".htm"); }

bool has_suffix(const char* name, std::string_view suffix) {
  if (name == nullptr) return false;
  const std::string_view n(name);
  if (n.size() <= suffix.size()) return false;
  const std::string_view tail = n.substr(n.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

void begin_result() {
  g_writer.reset();
  g_writer.active = false;
  platform::Stream* file = result_file();
  if (file == nullptr || !file->is_open()) return;
  g_writer.active = true;
  set_result_writer(write_text);
  unit::attach_result_writer(g_writer);
  std::string& out = g_writer.pending();
  if (file->size() <= 0) {
    out += kHeadStart;
    out += markup::kStyle;
    out += kHeadEnd;
  }
  out += "<article class=\"run\">\n";
  write_out();
}

void end_result() {
  if (!g_writer.active) return;
  g_writer.close();
  g_writer.pending() += "</article>\n";
  write_out();
  g_writer.reset();
  g_writer.active = false;
  set_result_writer(nullptr);
  unit::detach_result_writer(g_writer);
}

bool active() { return g_writer.active; }

ResultWrite write_text(std::string_view text) {
  if (!g_writer.active) return ResultWrite::none;
  return g_writer.text(text);
}

}  // namespace output::html
