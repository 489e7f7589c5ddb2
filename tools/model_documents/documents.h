#pragma once

#include <string>

#include "document_language.h"
#include "model_builds.h"
#include "xml_text.h"

// The three documents of a build, as UTF-8 text (the caller converts them
// to the encoding they declare).
std::string hardware_document(const ModelBuild& build, DocLanguage language);
std::string instruction_document(const ModelBuild& build, DocLanguage language);
std::string special_modules_document(const ModelBuild& build, DocLanguage language);
