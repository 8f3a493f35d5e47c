// Program-wide run state held by the driver that output routines consult: whether the line
// editor's guide mode is on, and the result file that messages may be copied to.
#pragma once

namespace platform {
class Stream;
}

namespace driver {

// Guide mode is on while the line editor runs; messages then go to the guide window.
bool guide_mode();
void set_guide_mode(bool on);

// The open result file, or nullptr when there is none. The stream stays owned by the caller of
// set_result_file and must remain live until it is replaced or cleared.
platform::Stream* result_file();
void set_result_file(platform::Stream* file);

}  // namespace driver
