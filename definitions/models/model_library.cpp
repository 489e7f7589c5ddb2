// The model library: one source, built once per controller model with that
// model's constants, which hands out the model's identifier text and its
// hardware, instruction and special-module documents. Other programs of the
// suite (the programming tool among them) read the model data from it.
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/registry.h"
#include "platform/resources.h"
#include "settings/settings.h"

// The identifier and documents embedded into this build.
const platform::ResourceTable& modelResources();

namespace {

// The per-build constants, given by the build.
constexpr int kModelNumber = RV_MODEL_NUMBER;
constexpr int kIdentifierId = RV_MODEL_IDENTIFIER_ID;
constexpr int kHardwareId = RV_MODEL_HARDWARE_ID;
constexpr int kInstructionsId = RV_MODEL_INSTRUCTIONS_ID;
constexpr int kSpecialModulesId = RV_MODEL_SPECIAL_MODULES_ID;

constexpr int kEnglish = 1033;
constexpr int kChinese = 2052;

// Owns every text handed out. A caller may keep using a text until it
// unloads the library, so the copies are freed only then, when this object
// is destroyed with the library.
class TextCopies {
 public:
  char* allocate(std::size_t size) {
    auto buffer = std::make_unique<char[]>(size);  // zeroed
    std::lock_guard lock(mutex_);
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
  }

 private:
  std::mutex mutex_;  // the exports may be called from any thread
  std::vector<std::unique_ptr<char[]>> buffers_;
};

TextCopies copies;

// The documents' language: Chinese when "IndexLanguage" is set and not 0.
int document_language() {
  return settings::read(platform::Registry(), settings::kIndexLanguage) != 0 ? kChinese : kEnglish;
}

// A new copy of a resource, ending with two zero bytes, or null.
const char* read_resource(const char* type, int id, int language) {
  const platform::ResourceEntry* entry =
      platform::findResource(modelResources(), type, "", id, language);
  if (entry == nullptr) return nullptr;
  try {
    char* text = copies.allocate(entry->size + 2);
    std::memcpy(text, entry->data, entry->size);
    return text;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// The exports; model_library.map, the library's version script, names the
// same functions and keeps every other symbol local.
#define RV_EXPORT extern "C" __attribute__((visibility("default")))

// The model's identifier text, whatever the language; writes the model
// number to *number.
RV_EXPORT const char* GetModuleIdentifier(int* number) {
  if (number) *number = kModelNumber;
  return read_resource("MODULE_IDENTIFIER", kIdentifierId, platform::kAnyLanguage);
}

RV_EXPORT const char* ReadHardwareInfo() {
  return read_resource("HARDWARE_CONFIG", kHardwareId, document_language());
}

RV_EXPORT const char* ReadIstructionInfo() {
  return read_resource("INSTRUCTION_DESCRIB", kInstructionsId, document_language());
}

RV_EXPORT const char* ReadSpecModalInfo() {
  return read_resource("SPEC_MODULES", kSpecialModulesId, document_language());
}
