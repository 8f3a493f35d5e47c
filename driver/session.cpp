#include "driver/session.h"

namespace driver {

namespace {

struct Session {
  bool guide_mode = false;
  platform::Stream* result_file = nullptr;
};

Session g_session;

}  // namespace

bool guide_mode() { return g_session.guide_mode; }
void set_guide_mode(bool on) { g_session.guide_mode = on; }

platform::Stream* result_file() { return g_session.result_file; }
void set_result_file(platform::Stream* file) { g_session.result_file = file; }

}  // namespace driver
