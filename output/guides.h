// The assist level and the key lists: how much guidance the interactive screen carries (0 none,
// 1 the two-row guide window at the bottom, 2 also the five-row key help window at the top), the
// moves of the main window's borders when the level changes, and the two key lists that the key
// help window shows in turn (the editing keys and the control commands).
#pragma once

#include <cstdint>

namespace output {

enum class KeyList { editing, commands };

// The current assist level (0, 1 or 2; held in the A switch of the option set).
std::int16_t assist_level();

// Changes the assist level and the screen layout with it. Nothing at all when quiet is on. A level
// outside 0..2 is refused with a message in class 2, and nothing changes. Coming from 0, a main
// window cursor on the guide window's rows is scrolled up two rows first; entering 2 shows the
// next key list; leaving 2 clears the key list rows and the main window starts at row 1 again;
// entering 0 clears the guide window and gives its rows to the main window. Ends with the cursor
// at the main window's saved position.
void set_assist_level(int level);

// Prints the key list that the selector names (class 5, into the key help window) and switches
// the selector to the other one; the main window then starts on the row below the list.
void show_key_list();

// Prints the key list on the screen again (after a resize), when one is shown: the selector is
// left as it was.
void show_key_list_again();

// Sets which key list show_key_list prints next.
void select_key_list(KeyList list);
KeyList selected_key_list();

// Level 0 and the editing-key list selected (the state at start).
void reset_guides_state();

}  // namespace output
