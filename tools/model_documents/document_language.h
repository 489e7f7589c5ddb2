#pragma once

#include <string_view>

// The two languages of the model documents: English (1033, declared
// iso-8859-1) and simplified Chinese (2052, declared gb2312).
enum class DocLanguage { kEnglish, kChinese };

struct Text {
  std::string_view en;
  std::string_view zh;
  std::string_view in(DocLanguage language) const {
    return language == DocLanguage::kChinese ? zh : en;
  }
};

inline int language_id(DocLanguage language) {
  return language == DocLanguage::kChinese ? 2052 : 1033;
}
inline std::string_view declared_encoding(DocLanguage language) {
  return language == DocLanguage::kChinese ? "gb2312" : "iso-8859-1";
}
