#include <memory>
#include <new>
#include <string>

#include "module_def_sondrik_impl.h"
#include "mondrel/module_def_sondrik.h"
#include "platform/dynamic_library.h"

namespace {

// The layout library's export that gives the layout document's text.
constexpr const char* kReadModuleDefine = "ReadModuleDefine";
using ReadModuleDefineFunction = const char* (*)();

}  // namespace

IModuleDefSondrik* CSondrikCreater::CreateModuleDefSondrik(const char* path) {
  // Only an absolute path names one file; a bare name would make the loader
  // search its own list of folders.
  if (path == nullptr || path[0] != '/') {
    return nullptr;
  }
  try {
    // Unloaded when this function returns, on every path: the document is
    // parsed from a copy, so nothing of the library is used afterwards.
    platform::DynamicLibrary library;
    if (!library.open(path)) {
      return nullptr;
    }
    const auto read_module_define =
        reinterpret_cast<ReadModuleDefineFunction>(library.symbol(kReadModuleDefine));
    if (read_module_define == nullptr) {
      return nullptr;
    }
    const char* text = read_module_define();
    if (text == nullptr) {
      return nullptr;
    }
    const std::string document(text);
    auto object = std::make_unique<CModuleDefSondrik>();
    if (!object->LoadDocument(document)) {
      return nullptr;
    }
    return object.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
