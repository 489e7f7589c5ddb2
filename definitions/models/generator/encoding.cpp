/*
 * Converts UTF-8 text into a named encoding with a single iconv call, throwing when no converter
 * exists or the text cannot be converted.
 */
#include "encoding.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

std::string convert_from_utf8(const std::string& text, const std::string& encoding) {
  iconv_t converter = iconv_open(encoding.c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error("no converter from UTF-8 to " + encoding);
  }
  // Output room is twice the input plus 16 bytes; 10 input bytes give 36.
  std::string out(text.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  const std::size_t result = iconv(converter, &in, &in_left, &to, &to_left);
  // errno is saved before iconv_close, which could change it.
  const int error = errno;
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1)) {
    throw std::runtime_error("text not representable in " + encoding + " (errno " +
                             std::to_string(error) + ") near: " +
                             text.substr(text.size() - in_left, 40));
  }
  // Drops the unused tail, keeping only the bytes iconv wrote.
  out.resize(out.size() - to_left);
  return out;
}
