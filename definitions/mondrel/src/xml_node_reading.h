#pragma once

#include <initializer_list>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>

// Reading the layout document by exact element names. Names come from the
// callers (series, module and element names typed by users or stored in
// project files), so they are never turned into XPath: any text simply
// names a child that is there or not.
namespace mondrel {

// The element child of `parent` named exactly `name`; an empty node when
// there is none or `parent` is empty.
pugi::xml_node childNamed(pugi::xml_node parent, std::string_view name);
// The element child of `parent` named `prefix` followed by `name`. The name
// is compared where it lies, never copied: one from a project file may be
// of any length, and a name longer than any child's is no child at once.
pugi::xml_node childNamed(pugi::xml_node parent, std::string_view prefix, std::string_view name);

// The text of all character data below `node`, in document order, without
// the whitespace around it.
std::string nodeText(pugi::xml_node node);

// The leading decimal number of `text` as the C library's atol reads it:
// leading whitespace, an optional sign and digits; 0 when there are no
// digits, clamped to the range of int.
int decimalValue(std::string_view text);

// Stores the text of the child `name` of `parent`; false, storing nothing,
// when there is no such child.
bool readText(pugi::xml_node parent, std::string_view name, std::string* text);

// Stores the number in the child `name` of `parent`; false, storing nothing,
// when there is no such child.
bool readInt(pugi::xml_node parent, std::string_view name, int* value);

// Reads the named children in order; stops with false at the first one
// missing, keeping what was read before it.
bool readTexts(pugi::xml_node parent,
               std::initializer_list<std::pair<std::string_view, std::string*>> fields);
bool readInts(pugi::xml_node parent,
              std::initializer_list<std::pair<std::string_view, int*>> fields);

}  // namespace mondrel
