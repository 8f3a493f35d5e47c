// Entry trace and stack guard of the translation and lookup routines.
// The recursion of the translator is measured on a virtual stack: every traced frame costs a fixed
// number of bytes, so the same input gives the same trace positions and the same overflow in every
// build. The guard's recovery point is the exception StackOverflow, caught where a word's
// translation starts (transword).
#pragma once

#include <cstdint>
#include <exception>

namespace output {

// Virtual stack measure. Positions are 16-bit offsets that fall as traced frames nest.
constexpr std::uint16_t kStackBase = 0xFF00;     // position with no traced frame open
constexpr std::uint16_t kFrameCost = 0x100;      // bytes charged for each traced frame
constexpr std::uint16_t kStackReserve = 0x7000;  // room between the stack top and the limit

// Thrown by trace_enter when the stack position would pass the stack limit, after the stack
// message has been put. Whoever set the recovery point catches it and abandons that word.
class StackOverflow : public std::exception {
 public:
  const char* what() const noexcept override { return "stack limit passed"; }
};

// One open traced frame; closing it (destruction) gives its bytes back to the virtual stack.
class [[nodiscard]] TraceFrame {
 public:
  ~TraceFrame();
  TraceFrame(const TraceFrame&) = delete;
  TraceFrame& operator=(const TraceFrame&) = delete;

 private:
  friend TraceFrame trace_enter(const char* name, const char* argument);
  TraceFrame() = default;
};

// Called on entry of a traced routine with its trace name and a text describing the call; keep
// the returned frame alive for the routine's whole body:
//   auto frame = output::trace_enter("lookup", word);
// The trace key pending cycles the trace level (0, 1, 2, 0; 3 and above only grow); at trace level 3 and
// above puts "TRACE(%4X) : name(argument) \n" in class 0. When the new frame's position is below
// the stack limit, puts the stack message in class 2 and throws StackOverflow (no frame opened).
TraceFrame trace_enter(const char* name, const char* argument);

// The trace key check of trace_enter on its own: the trace key pending cycles the trace level. A
// routine that answers from a memory without entering traced routines calls it, so that the key
// is taken as soon as ever.
void poll_trace_key();

// True when `frames` more traced frames could be opened now without passing the stack limit: a
// routine that answers from a memory instead of through traced calls takes that way only then, so
// that a stack overflow happens where and as it would have.
bool frames_fit(int frames);

// The key check of the traced routines: answers whether the trace key (ESC) was pressed, and
// takes it when it was. The program installs the keyboard's check; without one (the tests of the
// lower layers, the fuzz programs) the trace level is never cycled by a key.
using TraceKeyCheck = bool (*)();
void set_trace_key_check(TraceKeyCheck check);

// The traced frames open now.
int open_frames();

// Current virtual stack position (kStackBase less the cost of the open frames).
std::uint16_t stack_position();
// Takes the current position as the stack top and sets the limit kStackReserve below it; at trace
// level above 2 puts "TRACE(%4X) : MAIN(StackTop) \n" in class 0. Called once by the start-up.
void set_stack_top();
std::uint16_t stack_limit();

}  // namespace output
