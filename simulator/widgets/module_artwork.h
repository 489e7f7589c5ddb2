#pragma once

#include <QImage>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The name plates drawn on the module pictures, and the width a module name
// may take on them.
namespace artwork {
inline constexpr int kMainNamePlateWidth = 116;
inline constexpr int kExtensionNamePlateWidth = 100;
inline constexpr int kNamePlateMargin = 4;  // each side, between name and edge
inline constexpr int kMainNameField = kMainNamePlateWidth - 2 * kNamePlateMargin;
inline constexpr int kExtensionNameField = kExtensionNamePlateWidth - 2 * kNamePlateMargin;
}  // namespace artwork

// The pictures the module widgets are composed from, drawn by our own code
// and registered under the names the layout document and the module
// widgets use. Names are looked up without regard to case.
class PictureLibrary {
 public:
  // Draws every picture.
  PictureLibrary();

  // The picture called `name`, or null when there is none.
  const QImage* find(std::string_view name) const;
  // Forgets a picture (a library without it, as tests need).
  void erase(std::string_view name);
  // Every registered name, as registered.
  std::vector<std::string> names() const;

  // The library in use: the one installed, else one drawn on first use.
  static const PictureLibrary& instance();
  // Installs `library` (borrowed) and returns the one it replaces; null
  // restores the drawn one.
  static PictureLibrary* install(PictureLibrary* library);

 private:
  void add(const std::string& name, QImage image);
  static std::string key(std::string_view name);

  std::map<std::string, std::pair<std::string, QImage>> pictures_;  // key -> (name, image)
};

class ScopedPictureLibrary {
 public:
  explicit ScopedPictureLibrary(PictureLibrary& library)
      : previous_(PictureLibrary::install(&library)) {}
  ~ScopedPictureLibrary() { PictureLibrary::install(previous_); }
  ScopedPictureLibrary(const ScopedPictureLibrary&) = delete;
  ScopedPictureLibrary& operator=(const ScopedPictureLibrary&) = delete;

 private:
  PictureLibrary* previous_;
};
