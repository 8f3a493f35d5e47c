#include "driver/units.h"

#include "driver/session.h"

namespace driver {

namespace {

engine::Text4256 g_unit;
engine::Text4256 g_previous_unit;

platform::Stream g_input;
platform::Stream g_result;
platform::Stream g_source_save;
engine::Text256 g_input_name;
engine::Text256 g_result_name;
engine::Text256 g_source_save_name;
engine::Text256 g_command_line_dictionary;

std::int16_t g_saved_assist_level = 0;
bool g_unit_from_document = false;

}  // namespace

engine::Text4256& unit_buffer() { return g_unit; }
engine::Text4256& previous_unit() { return g_previous_unit; }

platform::Stream* input_document() { return g_input.is_open() ? &g_input : nullptr; }

bool open_input_document(const char* name) {
  close_input_document();
  if (!g_input.open(name, "r")) return false;
  // Read once from start to end: a buffer's worth of it in memory at a time, whatever its size.
  g_input.read_through_buffer();
  return true;
}

void close_input_document() {
  if (g_input.is_open()) g_input.close();
}

engine::Text256& input_document_name() { return g_input_name; }

platform::Stream* result_document() { return g_result.is_open() ? &g_result : nullptr; }

bool open_result_document(const char* name) {
  close_result_document();
  if (!g_result.open(name, "a")) return false;
  set_result_file(&g_result);
  return true;
}

void close_result_document() {
  // Message output must stop writing to the stream before it closes.
  if (result_file() == &g_result) set_result_file(nullptr);
  if (g_result.is_open()) g_result.close();
}

engine::Text256& result_document_name() { return g_result_name; }

platform::Stream* source_save_file() { return g_source_save.is_open() ? &g_source_save : nullptr; }

bool open_source_save_file(const char* name) {
  close_source_save_file();
  return g_source_save.open(name, "a");
}

void close_source_save_file() {
  if (g_source_save.is_open()) g_source_save.close();
}

engine::Text256& source_save_file_name() { return g_source_save_name; }

engine::Text256& command_line_dictionary_name() { return g_command_line_dictionary; }

void close_documents() {
  close_input_document();
  close_result_document();
  close_source_save_file();
}

bool unit_from_document() { return g_unit_from_document; }
void set_unit_from_document(bool from_document) { g_unit_from_document = from_document; }

std::int16_t saved_assist_level() { return g_saved_assist_level; }
void set_saved_assist_level(std::int16_t level) { g_saved_assist_level = level; }

}  // namespace driver
