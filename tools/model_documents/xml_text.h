/*
 * Builds XML text by appending to one string. open and close raise and lower the depth, and each
 * line is indented two spaces per level. Callers must pair each open with a close of the same
 * name, because nothing here checks it. Only element text is escaped.
 */
#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "document_language.h"

// A small writer of indented XML text (UTF-8). Element names are ours;
// texts are escaped.
class XmlText {
 public:
  void open(std::string_view name, std::string_view attributes = {}) {
    indent();
    out_ += '<';
    out_ += name;
    if (!attributes.empty()) {
      out_ += ' ';
      out_ += attributes;
    }
    out_ += ">\n";
    ++depth_;
  }
  void close(std::string_view name) {
    // Depth is lowered before indenting, so the closing tag lines up with its opening tag.
    --depth_;
    indent();
    out_ += "</";
    out_ += name;
    out_ += ">\n";
  }
  // <name attributes>text</name>, or <name/> for an empty text.
  void leaf(std::string_view name, std::string_view text, std::string_view attributes = {}) {
    // Attributes are written as given, without escaping.
    indent();
    out_ += '<';
    out_ += name;
    if (!attributes.empty()) {
      out_ += ' ';
      out_ += attributes;
    }
    // An integer leaf never reaches this branch, because to_string never returns an empty string.
    if (text.empty()) {
      out_ += "/>\n";
      return;
    }
    out_ += '>';
    escape(text);
    out_ += "</";
    out_ += name;
    out_ += ">\n";
  }
  template <std::integral Number>
  void leaf(std::string_view name, Number value) {
    // The temporary string lives until the inner call returns, so the view stays valid.
    leaf(name, std::string_view(std::to_string(value)));
  }
  // Comment text is not escaped.
  void comment(std::string_view text) {
    indent();
    out_ += "<!-- ";
    out_ += text;
    out_ += " -->\n";
  }
  // Written without indentation.
  void raw(std::string_view text) { out_ += text; }
  const std::string& text() const { return out_; }

 private:
  void indent() { out_.append(static_cast<std::size_t>(depth_) * 2, ' '); }
  // Only <, > and & are replaced; quotes pass through, which is enough for element text.
  void escape(std::string_view text) {
    for (char c : text) {
      switch (c) {
        case '<': out_ += "&lt;"; break;
        case '>': out_ += "&gt;"; break;
        case '&': out_ += "&amp;"; break;
        default: out_ += c;
      }
    }
  }

  std::string out_;
  int depth_ = 0;
};

// The XML declaration of a document in its language's encoding.
inline std::string document_head(DocLanguage language) {
  return "<?xml version=\"1.0\" encoding=\"" + std::string(declared_encoding(language)) + "\"?>\n";
}
