#pragma once

#include <string>
#include <vector>

// The power-data query object: answers the calculator's questions about the
// power-data document (series, main modules, extension modules and their
// supply figures). Made by ISondrikCreater from the document's text; the
// owner frees it with Release.
class IDuvessaSondrik {
 public:
  virtual void Release() = 0;
  // The series names in document order, without their language's suffix
  // ("-Series", "系列").
  virtual bool GetSeriesNames(std::vector<std::string>* names) = 0;
  // The main modules of a series, without the "PRE_" prefix of their
  // element names.
  virtual bool GetMainModuleNames(const std::string& series, std::vector<std::string>* names) = 0;
  // The extension modules of a series as one drop-down list text: the names
  // separated by "|".
  virtual bool GetExtendModuleList(const std::string& series, std::string* list) = 0;
  // A main module's capacities (isMain) or an extension module's
  // consumption (negative for a module with its own supply): 5 V/GND,
  // 24 V/GND and 24 V/COM in mA, and for a main module its power in mW.
  // False for an unknown series or module, or a value that is absent or not
  // a number; the outputs are then left as they were.
  virtual bool GetModuleSupply(bool isMain, const std::string& series, const std::string& module,
                               int* gnd5V, int* gnd24V, int* com24V, int* power) = 0;

 protected:
  virtual ~IDuvessaSondrik() = default;
};

class ISondrikCreater {
 public:
  ISondrikCreater() = default;
  virtual ~ISondrikCreater() = default;
  // A query object over the document `text` (XML in the encoding its
  // declaration names, whose root is `Modules`), or null when the text is
  // missing, is not valid in its encoding, does not parse or has another
  // root.
  IDuvessaSondrik* CreateDuvessaSondrik(const char* text);
};
