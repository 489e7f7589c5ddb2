/*
 * Converts text between encodings with iconv, and moves XML documents to and from UTF-8 while
 * keeping the encoding named in their declaration in step with the bytes. encodingValue() locates
 * the declared encoding's value; declaredXmlEncoding() reads it, falling back to UTF-8, and
 * withDeclaredEncoding() overwrites it. xmlDocumentAsUtf8() decodes by the declared name and then
 * declares UTF-8. xmlDocumentIn() declares the target first and then encodes, so the declaration
 * is converted along with the rest.
 */
#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace platform {
namespace {

constexpr std::string_view kUtf8 = "UTF-8";

// Where the value of the declaration's encoding attribute lies in
// `document`: its offset and length, or nothing when the document has no
// declaration or the declaration names no encoding.
struct ValueSpan {
  std::size_t offset;
  std::size_t length;
};

std::optional<ValueSpan> encodingValue(std::string_view document) {
  // Only a declaration at the very first byte counts, searched up to its "?>", and the first
  // "encoding" inside it is taken: encoding = 'UTF-16' gives the span of UTF-16.
  if (!document.starts_with("<?xml")) return std::nullopt;
  const std::size_t end = document.find("?>");
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view declaration = document.substr(0, end);
  std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return std::nullopt;
  // Steps past the eight letters of "encoding".
  at += 8;
  auto skip_blanks = [&] {
    while (at < declaration.size() && (declaration[at] == ' ' || declaration[at] == '\t' ||
                                       declaration[at] == '\r' || declaration[at] == '\n')) {
      ++at;
    }
  };
  skip_blanks();
  if (at >= declaration.size() || declaration[at] != '=') return std::nullopt;
  ++at;
  skip_blanks();
  if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) {
    return std::nullopt;
  }
  const char quote = declaration[at++];
  const std::size_t close = declaration.find(quote, at);
  if (close == std::string_view::npos) return std::nullopt;
  return ValueSpan{at, close - at};
}

bool isUtf8(std::string_view encoding) {
  // Only four- or five-byte names are considered; hyphens are dropped and ASCII is folded, so
  // "UTF-8", "utf-8" and "UTF8" all match.
  if (encoding.size() != 5 && encoding.size() != 4) return false;
  std::string lower;
  for (char c : encoding) {
    if (c != '-') lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return lower == "utf8";
}

std::string withDeclaredEncoding(std::string document, std::string_view encoding) {
  if (const std::optional<ValueSpan> value = encodingValue(document)) {
    // A document with no declared encoding comes back unchanged; no declaration is added.
    document.replace(value->offset, value->length, encoding);
  }
  return document;
}

}  // namespace

std::optional<std::string> convertText(std::string_view text, std::string_view from,
                                       std::string_view to) {
  // iconv_open takes the target encoding first, then the source.
  iconv_t converter = iconv_open(std::string(to).c_str(), std::string(from).c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char buffer[4096];
  bool ok = true;
  // The input is consumed chunk by chunk of output; the final call with no
  // input lets a stateful encoding close its last shift sequence.
  for (bool flushing = false;;) {
    char* to_at = buffer;
    std::size_t to_left = sizeof buffer;
    // When the buffer fills, iconv returns -1 with E2BIG. What was written is kept, and the loop
    // goes on with a fresh buffer, in the flushing call too.
    const std::size_t result = flushing ? iconv(converter, nullptr, nullptr, &to_at, &to_left)
                                        : iconv(converter, &in, &in_left, &to_at, &to_left);
    out.append(buffer, static_cast<std::size_t>(to_at - buffer));
    if (result != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    // Any other error, such as an invalid or truncated sequence, discards the whole result.
    if (errno != E2BIG) {
      ok = false;
      break;
    }
  }
  iconv_close(converter);
  if (!ok) return std::nullopt;
  return out;
}

std::string declaredXmlEncoding(std::string_view document) {
  const std::optional<ValueSpan> value = encodingValue(document);
  // A document without a declared encoding is read as UTF-8.
  return value ? std::string(document.substr(value->offset, value->length)) : std::string(kUtf8);
}

std::optional<std::string> xmlDocumentAsUtf8(std::string_view document) {
  const std::string encoding = declaredXmlEncoding(document);
  // UTF-8 is taken as it stands, as an XML parser would take it.
  std::optional<std::string> decoded =
      isUtf8(encoding) ? std::string(document) : convertText(document, encoding, kUtf8);
  if (!decoded) return std::nullopt;
  return withDeclaredEncoding(std::move(*decoded), kUtf8);
}

std::optional<std::string> xmlDocumentIn(std::string_view utf8_document,
                                         std::string_view encoding) {
  std::optional<std::string> converted =
      convertText(withDeclaredEncoding(std::string(utf8_document), encoding), kUtf8, encoding);
  return converted;
}

}  // namespace platform
