#pragma once

#include <string>
#include <string_view>

namespace plumo::text {

// Printable: letters, marks, numbers, punctuation, symbols and the ASCII blank.
bool isPrintable(char32_t cp);

// Double-quoted text for log lines: quotes and backslashes escaped, \a \b \f \n \r \t \v,
// other non-printable code points as \xHH, \uHHHH or \UHHHHHHHH, invalid bytes as \xHH;
// printable Unicode (Cyrillic) is kept as it is.
std::string quote(std::string_view s);

}  // namespace plumo::text
