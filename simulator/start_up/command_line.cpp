/*
 * Turns the program's arguments into one request. Any '?' on the line means a new simulation.
 * Otherwise the first argument not starting with '-' is a file to open, unless some flag names
 * another shell command. The helpers join the arguments, change their case and make the path
 * absolute.
 */
#include "command_line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace {

// The shell's own commands besides opening a file; any of them means the
// simulator opens nothing.
constexpr std::array<std::string_view, 10> kOtherShellCommands = {
    "p",         "pt",          "dde",        "automation", "embedding",
    "regserver", "unregserver", "unregister", "register",   "print"};

std::string upperCased(std::string text) {
  // Each char is cast to unsigned char first, because toupper on a negative char is undefined, and
  // bytes above 127 are negative where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string lowerCased(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string joined(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += argument;
  }
  return line;
}

std::string absolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // When the path cannot be made absolute, it is kept as given.
  return error ? path : absolute.string();
}

}  // namespace

CommandLine CommandLine::parse(const std::vector<std::string>& arguments) {
  CommandLine result;
  // The whole joined line is searched, so a '?' anywhere, even inside a path, selects a new
  // simulation.
  const std::string line = upperCased(joined(arguments));
  if (line.find('?') != std::string::npos) {
    // For example, arguments "?fx" and "m1" give the line "?FX M1"; the first character that is
    // not '?' is at 1, so new_simulation is "FX M1". For "A?B" nothing leads, so the whole line is
    // kept.
    std::size_t start = line.find_first_not_of('?');
    start = start == std::string::npos ? line.size() : start;
    // min turns the npos that a line of only marks and blanks gives into an empty result.
    start = std::min(line.find_first_not_of(' ', start), line.size());
    result.kind = Kind::kNewSimulation;
    result.new_simulation = line.substr(start);
    return result;
  }

  std::string file;
  bool other_command = false;
  for (const std::string& argument : arguments) {
    if (!argument.empty() && argument[0] == '-') {
      // Any number of leading dashes is accepted, so "--Print" and "-print" match the same
      // command.
      const std::size_t name_at = argument.find_first_not_of('-');
      const std::string flag =
          name_at == std::string::npos ? std::string() : lowerCased(argument.substr(name_at));
      other_command = other_command ||
                      std::find(kOtherShellCommands.begin(), kOtherShellCommands.end(), flag) !=
                          kOtherShellCommands.end();
    } else if (file.empty() && !argument.empty()) {
      // Only the first non-flag argument is kept; later ones are ignored.
      file = argument;
    }
  }
  if (!file.empty() && !other_command) {
    result.kind = Kind::kOpenFile;
    result.path = absolutePath(file);
  }
  return result;
}

std::optional<NewSimulationNames> splitNewSimulation(const std::string& text) {
  const std::size_t blank = text.find(' ');
  // For example, "FX M1" splits at 2 into "FX" and "M1", while "FX", " M1" and "FX " all give
  // nullopt.
  if (blank == std::string::npos || blank == 0 || blank + 1 == text.size()) return std::nullopt;
  return NewSimulationNames{text.substr(0, blank), text.substr(blank + 1)};
}
