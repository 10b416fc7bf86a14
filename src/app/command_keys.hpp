#pragma once

#include <string_view>

namespace plumo {

// The letter on the same key of the Russian layout as the Latin letter `latin` ("л" for
// 'k'), lower case; empty when the key has no letter there.
std::string_view russianLayoutLetter(char latin);

// A command letter: the Latin letter itself (as the handler names it), or the Russian-layout
// letter of the same key in either case, so commands work whichever layout is active.
bool isCommandKey(std::string_view keyName, char latin);

}  // namespace plumo
