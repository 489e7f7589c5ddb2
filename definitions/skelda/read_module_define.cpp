#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/resources.h"

// The documents embedded into this library by the build.
const platform::ResourceTable& skeldaResources();

namespace {

constexpr const char* kLayoutType = "XML_DOC";
constexpr int kLayoutId = 1004;

// Owns every copy of the layout document handed out by ReadModuleDefine. A
// caller keeps using its text until it unloads the library, so the copies
// are freed only then, when this object is destroyed with the library.
class DocumentCopies {
 public:
  // A zeroed buffer of `size` bytes that lives as long as the library.
  char* allocate(std::size_t size) {
    auto buffer = std::make_unique<char[]>(size);
    std::lock_guard lock(mutex_);
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
  }

 private:
  std::mutex mutex_;  // ReadModuleDefine may be called from any thread
  std::vector<std::unique_ptr<char[]>> buffers_;
};

DocumentCopies copies;

}  // namespace

// The layout document's text, NUL-terminated, or null when the library
// carries no layout document. The text stays valid until the library is
// unloaded.
extern "C" __attribute__((visibility("default"))) const char* ReadModuleDefine() {
  const platform::ResourceEntry* document =
      platform::findResource(skeldaResources(), kLayoutType, "", kLayoutId, platform::kAnyLanguage);
  if (document == nullptr) {
    return nullptr;
  }
  try {
    // Two zero bytes end the text, so it reads as a NUL-terminated string
    // whether the caller takes it as narrow or as wide characters.
    char* text = copies.allocate(document->size + 2);
    std::memcpy(text, document->data, document->size);
    return text;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
