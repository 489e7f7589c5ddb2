#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace platform {

// One document carried inside a library or program (rv_embed_resources in
// CMake). A resource is known by its name or, when the name is empty, by its
// numeric id; language 0 is language-neutral.
struct ResourceEntry {
  const char* type;
  const char* name;
  int id;
  int language;
  const unsigned char* data;  // followed by a NUL byte not counted in size
  std::size_t size;
};

using ResourceTable = std::span<const ResourceEntry>;

inline constexpr int kAnyLanguage = -1;

// Finds a resource by type and id (name empty) or name, in the given
// language or, with kAnyLanguage, the first one of any language. Null when
// there is none.
const ResourceEntry* findResource(ResourceTable table, std::string_view type, std::string_view name,
                                  int id, int language);

}  // namespace platform
