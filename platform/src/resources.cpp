/*
 * Finds the first table entry matching type, key and language, or returns null; kAnyLanguage
 * matches every language.
 */
#include "platform/resources.h"

namespace platform {

const ResourceEntry* findResource(ResourceTable table, std::string_view type, std::string_view name,
                                  int id, int language) {
  for (const ResourceEntry& entry : table) {
    // An empty name looks up by id among nameless entries; otherwise the name alone decides and
    // the id is ignored.
    const bool same_key = name.empty() ? (entry.name[0] == '\0' && entry.id == id)
                                       : name == entry.name;
    if (type == entry.type && same_key &&
        (language == kAnyLanguage || language == entry.language)) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace platform
