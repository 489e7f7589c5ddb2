/*
 * Implements exact-name child lookup and value reading over pugixml nodes. childNamed scans direct
 * children in order and returns the first match. nodeText gathers character data with a tree
 * walker and trims it, and decimalValue turns that text into an int. readText and readInt combine
 * lookup and conversion; readTexts and readInts apply them in list order.
 */
#include "xml_node_reading.h"

#include <algorithm>
#include <limits>

namespace mondrel {
namespace {

// These are XML's four whitespace characters, used to trim texts; number parsing also skips '\v'
// and '\f'.
bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The characters the C library's isspace accepts in the "C" locale.
bool isCSpace(char c) { return isXmlSpace(c) || c == '\v' || c == '\f'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Collects the character data below a node; the walk is iterative, so a
// deeply nested document cannot exhaust the stack.
class TextCollector : public pugi::xml_tree_walker {
 public:
  bool for_each(pugi::xml_node& node) override {
    // CDATA counts like plain text, and comments are ignored, so <a>1<b>2</b><!--x--></a> reads
    // "12".
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      text_ += node.value();
    }
    return true;
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace

pugi::xml_node childNamed(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node child : parent.children()) {
    if (child.type() == pugi::node_element && name == child.name()) {
      return child;
    }
  }
  return {};
}

pugi::xml_node childNamed(pugi::xml_node parent, std::string_view prefix, std::string_view name) {
  for (pugi::xml_node child : parent.children()) {
    const std::string_view child_name = child.name();
    if (child.type() == pugi::node_element && child_name.size() == prefix.size() + name.size() &&
        child_name.starts_with(prefix) && child_name.substr(prefix.size()) == name) {
      return child;
    }
  }
  return {};
}

std::string nodeText(pugi::xml_node node) {
  TextCollector collector;
  node.traverse(collector);
  std::string text = collector.take();
  const auto first = std::find_if_not(text.begin(), text.end(), isXmlSpace);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), isXmlSpace).base();
  // When the text is all whitespace, first reaches the end and last the beginning, so first < last
  // fails and the result is empty.
  return first < last ? std::string(first, last) : std::string();
}

int decimalValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isCSpace(text[i])) {
    ++i;
  }
  const bool negative = i < text.size() && text[i] == '-';
  // Only one sign is taken, so "+-5" reads 0: no digit follows the '+'.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    ++i;
  }
  // One more than the largest int is enough to clamp either sign, and a
  // long long never overflows on the way there.
  constexpr long long kBeyond = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
  long long magnitude = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    // Each step caps the running value at kBeyond, so "99999999999" stays at 2147483648 however
    // many digits follow.
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), kBeyond);
  }
  // The cap then gives 2147483647 for that positive text; "-99999999999" gives -2147483648, the
  // same value "-2147483648" reads exactly.
  const long long value = negative ? -magnitude : std::min(magnitude, kBeyond - 1);
  return static_cast<int>(value);
}

bool readText(pugi::xml_node parent, std::string_view name, std::string* text) {
  const pugi::xml_node node = childNamed(parent, name);
  if (!node) {
    return false;
  }
  *text = nodeText(node);
  return true;
}

bool readInt(pugi::xml_node parent, std::string_view name, int* value) {
  const pugi::xml_node node = childNamed(parent, name);
  if (!node) {
    return false;
  }
  *value = decimalValue(nodeText(node));
  return true;
}

bool readTexts(pugi::xml_node parent,
               std::initializer_list<std::pair<std::string_view, std::string*>> fields) {
  for (const auto& [name, text] : fields) {
    if (!readText(parent, name, text)) {
      return false;
    }
  }
  return true;
}

bool readInts(pugi::xml_node parent,
              std::initializer_list<std::pair<std::string_view, int*>> fields) {
  for (const auto& [name, value] : fields) {
    if (!readInt(parent, name, value)) {
      return false;
    }
  }
  return true;
}

}  // namespace mondrel
