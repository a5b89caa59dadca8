// Texts from the command line or the file system, made safe for a terminal:
// control characters and bytes that are not UTF-8 never reach it raw, where
// they could change colours, move the cursor or set the window title, nor do
// characters that are invisible or reorder the text around them.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// A name or a value in single quotes, as GNU tools quote file names: what a
// terminal cannot show comes as an escape in $'…' ('a'$'\n''b'), and the
// result can be pasted back into a shell.
std::string shellQuoted(std::string_view text);

// The text with what a terminal cannot show as escapes (\n, \033), unquoted.
std::string printable(std::string_view text);

// JSON text with every character a terminal cannot show written as a \uXXXX
// escape, a pair of them beyond U+FFFF: the same strings for any JSON reader.
// Only strings hold such characters, and in a string every one may be escaped.
std::string terminalSafeJson(std::string_view json);

}  // namespace quorvane
