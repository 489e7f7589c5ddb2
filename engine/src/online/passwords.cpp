// The controller's three passwords. They live only in the engine: every new
// engine starts with eight zero characters each. The programming tool
// decides what a successful check allows; the controller itself consults
// only password 1's upload lock.
#include <cstring>

#include "tarvex/prog_cmd.h"

namespace {

// Whether `length` bytes at `candidate` are the password. Every one of the
// eight places is compared, whatever the lengths and wherever the first
// difference lies, so that the time taken tells nothing about the stored
// password. Only the candidate's own length (known to its sender) decides
// which of its bytes are read.
bool matches(const CProgCmd::Password& password, const std::uint8_t* candidate,
             std::size_t length) {
  std::size_t differences = length ^ password.length;
  for (std::size_t i = 0; i < CProgCmd::kPasswordChars; ++i) {
    const std::uint8_t offered = i < length ? candidate[i] : 0;
    const auto stored_place = static_cast<std::uint8_t>(0u - (i < password.length ? 1u : 0u));
    differences |= static_cast<std::uint8_t>((offered ^ password.chars[i]) & stored_place);
  }
  return differences == 0;
}

}  // namespace

void CProgCmd::reset_passwords() { passwords_.fill(Password{}); }

std::uint8_t CProgCmd::check_password(unsigned index) {
  return matches(passwords_[index], request_->data, request_->len) ? REPLY_ACK : REPLY_NAK;
}

// Data: the old password's length k, the old password, then the new one in
// the rest of the frame.
std::uint8_t CProgCmd::change_password(unsigned index) {
  const std::size_t length = request_->len;
  if (length == 0) {
    return REPLY_NAK;
  }
  const std::size_t old_length = request_->data[0];
  if (old_length > length - 1) {
    return REPLY_NAK;
  }
  const std::uint8_t* old_password = request_->data + 1;
  const std::size_t new_length = length - 1 - old_length;
  Password& password = passwords_[index];
  if (!matches(password, old_password, old_length) || new_length > kPasswordChars) {
    return REPLY_NAK;
  }
  // A shorter password keeps the characters beyond its length; they are
  // never compared.
  password.length = static_cast<std::uint8_t>(new_length);
  std::memcpy(password.chars.data(), old_password + old_length, new_length);
  return REPLY_ACK;
}
