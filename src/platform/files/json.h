// Writing JSON text, for the state dump and the tools' answers.
#pragma once
#include <string>
#include <string_view>

// Appends bytes as one JSON string: byte b is the character U+00bb, so that any bytes come
// through whatever their encoding, written in UTF-8. The quote and the backslash are escaped
// with a backslash, every control character (U+0000..U+001F, U+007F..U+009F) as \u00xx.
void AppendJsonText(std::string& out, std::string_view bytes);
std::string JsonText(std::string_view bytes);
