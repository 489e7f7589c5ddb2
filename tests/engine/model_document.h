#pragma once

#include <optional>
#include <pugixml.hpp>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/text_encoding.h"

namespace engine_test {

// A model library's document (`read` names its export, such as
// "ReadHardwareInfo"), read as the programming tool reads it: decoded from
// the encoding it declares. False when the library or the document cannot
// be read.
inline bool LoadModelDocument(const char* library_path, const char* read,
                              pugi::xml_document& document) {
  platform::DynamicLibrary library;
  if (!library.open(library_path)) return false;
  using Read = const char* (*)();
  const auto export_function = reinterpret_cast<Read>(library.symbol(read));
  const char* raw = export_function ? export_function() : nullptr;
  const std::optional<std::string> text = raw ? platform::xmlDocumentAsUtf8(raw) : std::nullopt;
  return text && document.load_string(text->c_str());
}

}  // namespace engine_test
