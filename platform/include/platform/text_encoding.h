#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text in the encodings our documents are stored in: UTF-8, the simplified
// Chinese code page gb2312 and iso-8859-1. Conversion is glibc's iconv, so
// any encoding it knows by name works.
namespace platform {

// `text` converted from the encoding `from` to `to` (names as iconv knows
// them); nothing when either is unknown or the text is not valid in `from`
// or has a character that `to` cannot hold.
std::optional<std::string> convertText(std::string_view text, std::string_view from,
                                       std::string_view to);

// The encoding that the XML declaration at the start of `document` names,
// or "UTF-8", the default of XML, when there is no declaration or it names
// none.
std::string declaredXmlEncoding(std::string_view document);

// The XML document decoded from the encoding its declaration names into
// UTF-8, with the declaration then naming UTF-8, so that any parser reads
// it the same; nothing when the encoding is unknown or the text is not
// valid in it.
std::optional<std::string> xmlDocumentAsUtf8(std::string_view document);

// The XML document, written in UTF-8, converted to `encoding` with its
// declaration naming that encoding; nothing when a character has no form
// there.
std::optional<std::string> xmlDocumentIn(std::string_view utf8_document, std::string_view encoding);

}  // namespace platform
