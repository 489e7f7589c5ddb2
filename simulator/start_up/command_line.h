#pragma once

#include <optional>
#include <string>
#include <vector>

// What the simulator's command line asks for. Two forms:
//   Simulator ?SERIES MAIN-MODULE   a new simulation (any letter case; the
//                                   whole line is upper-cased)
//   Simulator PATH                  open that project file
// Anything else opens nothing. On Linux an argument that starts with '-' is
// a flag and one that starts with '/' is a path; a flag that asks the shell
// for anything but opening (printing, DDE, registration) cancels the open.
struct CommandLine {
  enum class Kind { kNothing, kNewSimulation, kOpenFile };

  Kind kind = Kind::kNothing;
  // kNewSimulation: the upper-cased line without its leading question marks
  // and blanks, as a second simulator hands it to the first, which splits it.
  std::string new_simulation;
  // kOpenFile: the path as given (letter case kept), made absolute against
  // the current folder so that another process can use it.
  std::string path;

  // Parses the arguments after the program name (quoting already resolved).
  static CommandLine parse(const std::vector<std::string>& arguments);
};

// A series and a main module for a new simulation.
struct NewSimulationNames {
  std::string series;
  std::string module;
};

// Splits `text` at its first blank into the series (before) and the main
// module (everything after, blanks included); neither part is trimmed or
// case-changed. nullopt when there is no blank or either part is empty.
std::optional<NewSimulationNames> splitNewSimulation(const std::string& text);
