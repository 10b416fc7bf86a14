#pragma once

#include <span>

namespace plumo::protocol {

// Rewrites every \u escape of a UTF-16 surrogate that is not part of a proper pair as \ufffd,
// in place (the lengths are equal). JSON's grammar allows such escapes but the parser refuses
// them; a text cut in the middle of an emoji is read with U+FFFD instead.
void replaceLoneSurrogateEscapes(std::span<char> json);

}  // namespace plumo::protocol
