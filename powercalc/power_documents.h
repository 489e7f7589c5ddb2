#pragma once

#include "calc_texts.h"

// The power-data document of a language (UTF-8 text carried inside the
// program), or null when the program carries none for it.
const char* power_document(CalcLanguage language);
