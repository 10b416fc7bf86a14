#pragma once

#include <string>

namespace plumo::protocol {

enum class LineBreaks { Keep, AsBlanks };

// Makes text that came from the network safe to draw on a terminal: C0 and C1 control
// characters and DEL become U+FFFD, bidirectional embedding, override and isolate controls are
// removed, so nothing a peer sends can act as a terminal control sequence or reorder the line
// around it. Line feeds and tabs are kept or become blanks; a carriage return (alone or before
// a line feed) is one line break. `s` is valid UTF-8.
void cleanText(std::string& s, LineBreaks breaks);

}  // namespace plumo::protocol
