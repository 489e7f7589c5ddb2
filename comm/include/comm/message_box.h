#pragma once

#include <functional>
#include <string>

// Where the Comm library shows its failure messages. The desktop program
// puts a message box here; until it does, the texts go to standard error.
using CommMessageBox = std::function<void(const std::string& text)>;

// Replaces the shower; an empty one restores standard error.
void SetCommMessageBox(CommMessageBox show);
void ShowCommMessage(const std::string& text);
