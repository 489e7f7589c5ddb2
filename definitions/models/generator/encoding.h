#pragma once

#include <string>

// `text` (UTF-8) in the encoding `encoding` names (as iconv knows it);
// throws when a character has no form there.
std::string convert_from_utf8(const std::string& text, const std::string& encoding);
