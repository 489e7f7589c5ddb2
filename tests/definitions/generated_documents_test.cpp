// The model libraries' documents as the build generates them, against the
// copies saved beside this test: a change to the generator's tables or to
// the instruction set that reaches a document (an instruction filed under
// another family, a value limit moved) shows here, and is taken only by
// saving the documents again on purpose:
//
//   RV_MODEL_DOCUMENTS=tests/definitions/model_documents
//   build/bin/definitions_tests --gtest_filter='GeneratedDocuments*'
//
// (one command line) writes every generated document there instead of
// comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace generated_documents_test {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> documentsIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".xml") names.insert(entry.path().filename().string());
  }
  return names;
}

// The first line where two texts differ, for a reader of the failure.
std::string firstDifference(const std::string& saved, const std::string& generated) {
  std::istringstream a(saved);
  std::istringstream b(generated);
  std::string line_a;
  std::string line_b;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, line_a));
    const bool more_b = static_cast<bool>(std::getline(b, line_b));
    if (!more_a && !more_b) return "they differ only in their line ends";
    if (!more_a || !more_b || line_a != line_b) {
      return "line " + std::to_string(line) + ": saved \"" + (more_a ? line_a : "(end)") +
             "\", generated \"" + (more_b ? line_b : "(end)") + "\"";
    }
  }
}

TEST(GeneratedDocuments, AreTheSavedOnesByteForByte) {
  const fs::path generated_folder = RV_MODEL_DOCUMENTS_DIR;
  const std::set<std::string> generated = documentsIn(generated_folder);
  // Five libraries, three documents each, in two languages.
  ASSERT_EQ(generated.size(), 30u) << "in " << generated_folder;
  if (const char* renew = std::getenv("RV_MODEL_DOCUMENTS")) {
    for (const std::string& name : generated) {
      std::ofstream(fs::path(renew) / name, std::ios::binary) << readFile(generated_folder / name);
    }
    EXPECT_EQ(documentsIn(renew), generated) << "a saved document no build makes any more";
    return;
  }
  const fs::path saved_folder = RV_SAVED_MODEL_DOCUMENTS_DIR;
  EXPECT_EQ(documentsIn(saved_folder), generated);
  for (const std::string& name : generated) {
    const std::string saved = readFile(saved_folder / name);
    const std::string made = readFile(generated_folder / name);
    EXPECT_TRUE(saved == made) << name << " differs from its saved copy, "
                               << firstDifference(saved, made)
                               << "; save it again with RV_MODEL_DOCUMENTS set";
  }
}

}  // namespace
}  // namespace generated_documents_test
