#pragma once

#include "calc_texts.h"

// The power-data document of a language, as the program carries it (in the
// encoding its declaration names, gb2312), or null when the program carries
// none for it.
const char* power_document(CalcLanguage language);
