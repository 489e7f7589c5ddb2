/*
 * Finds the language's power-data document among the program's resources, by type "AMP_DEFINE" and
 * id 129, and hands out its bytes or null.
 */
#include "power_documents.h"

#include "platform/resources.h"

const platform::ResourceTable& power_resources();

namespace {
constexpr int kPowerDocumentId = 129;
}

const char* power_document(CalcLanguage language) {
  const platform::ResourceEntry* entry = platform::findResource(
      power_resources(), "AMP_DEFINE", "", kPowerDocumentId, document_language(language));
  return entry ? reinterpret_cast<const char*>(entry->data) : nullptr;
}
