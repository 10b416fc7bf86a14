#pragma once

#include <string>
#include <string_view>

namespace plumo::tui {

// The sequences that reach past the screen: the bell, a desktop notification and the
// window title. Text from outside goes into them only through cleanAlertText, so that a name
// or a message can never end the sequence early or start one of its own.

// Line breaks and tabs become spaces; every other control character (C0, DEL, C1) and every
// invalid byte is dropped.
std::string cleanAlertText(std::string_view text);

std::string bellSequence();

// A desktop notification in both forms terminals know: OSC 777 "notify" (title and body) and
// OSC 9 ("title: body"). A ';' in the title would end its field early and becomes ','.
std::string notificationSequence(std::string_view title, std::string_view body);

// OSC 2: the window's title.
std::string windowTitleSequence(std::string_view title);

}  // namespace plumo::tui
