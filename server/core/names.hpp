#pragma once

#include <string>
#include <string_view>

namespace plumo::server {

// The key under which a login or a room name is unique: the name in Unicode normal form C,
// fully case-folded (so "straße" and "STRASSE" are one name) and without default-ignorable
// characters. Look-alikes from other scripts (Cyrillic "а" beside Latin "a") stay different
// names: telling them apart is a matter of script, not of spelling. Text that is not UTF-8
// gets a key that no stored name has.
std::string nameKey(std::string_view name);

// True when the name holds a character that shows nothing or changes how the text around it is
// shown: control and format characters (zero-width spaces and joiners, direction marks and
// overrides), line and paragraph separators and the other default-ignorable characters. Such a
// name could pass for another one. Text that is not UTF-8 counts too.
bool hasHiddenCharacters(std::string_view name);

}  // namespace plumo::server
