#pragma once
// Text from the network made safe for a terminal.
#include <string>
#include <string_view>

namespace qde::find {

// Printable UTF-8 passes unchanged. Control characters, the C1 controls, the
// bidirectional-override marks (which could reorder what follows on the line),
// bytes that are not UTF-8 and the backslash itself are written as escapes:
// \t \n \r \\, \xNN for single bytes and \uNNNN for characters.
std::string escape_for_terminal(std::string_view text);

// Characters the escaped text takes on a terminal, counting one per character.
std::size_t display_width(std::string_view escaped);

}  // namespace qde::find
