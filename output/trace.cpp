#include "output/trace.h"

#include "base/options.h"
#include "output/message.h"

namespace output {

namespace {

TraceKeyCheck g_key_check = nullptr;
int g_open_frames = 0;
std::uint16_t g_stack_limit = kStackBase - kStackReserve;

// The position a frame opened now would have; kept to 16 bits like a real stack offset.
int position_after(int frames) { return static_cast<int>(kStackBase) - frames * static_cast<int>(kFrameCost); }

std::uint16_t as_offset(int position) { return static_cast<std::uint16_t>(position & 0xFFFF); }

}  // namespace

void set_trace_key_check(TraceKeyCheck check) { g_key_check = check; }

TraceFrame::~TraceFrame() { --g_open_frames; }

void poll_trace_key() {
  // ESC cycles the trace level 0, 1, 2, 0; a level of 3 or more (option T3) only grows. The
  // traced routines run thousands of times a second, so a terminal is asked only now and then.
  if (g_key_check != nullptr && g_key_check()) {
    const int next = base::options().trace_level + 1;
    base::set_option(&base::OptionSet::trace_level, static_cast<std::int16_t>(next == 3 ? 0 : next));
  }
}

TraceFrame trace_enter(const char* name, const char* argument) {
  if (name == nullptr) name = "";
  if (argument == nullptr) argument = "";
  const base::OptionSet& o = base::options();
  poll_trace_key();

  const int position = position_after(g_open_frames + 1);
  if (o.trace_level > 2) put_messagef(kSystemClass, "TRACE(%4X) : %s(%s) \n", as_offset(position), name, argument);
  if (position < static_cast<int>(g_stack_limit)) {
    put_messagef(kErrorClass, "STACKが不足気味です:%s(%s) SP:%4X\n", name, argument, as_offset(position));
    throw StackOverflow();
  }
  ++g_open_frames;
  return TraceFrame();
}

bool frames_fit(int frames) { return position_after(g_open_frames + frames) >= static_cast<int>(g_stack_limit); }

int open_frames() { return g_open_frames; }

std::uint16_t stack_position() { return as_offset(position_after(g_open_frames)); }

void set_stack_top() {
  const int top = position_after(g_open_frames);
  if (base::options().trace_level > 2) put_messagef(kSystemClass, "TRACE(%4X) : MAIN(StackTop) \n", as_offset(top));
  g_stack_limit = as_offset(top - static_cast<int>(kStackReserve));
}

std::uint16_t stack_limit() { return g_stack_limit; }

}  // namespace output
