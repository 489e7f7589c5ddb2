// Writes the larger seed programs of the compiled-program fuzz target into
// a folder, one file each, named after the program:
//
//   ucode_seed_writer fuzz/corpus/ucode

#include <cstdio>
#include <fstream>
#include <string>

#include "ucode_seeds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ucode_seed_writer FOLDER\n");
    return 2;
  }
  for (const ucode_seeds::Seed& seed : ucode_seeds::Seeds()) {
    const std::string path = std::string(argv[1]) + "/" + seed.name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(seed.block.data()),
               static_cast<std::streamsize>(seed.block.size()));
    if (!file.flush()) {
      std::fprintf(stderr, "ucode_seed_writer: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), seed.block.size());
  }
  return 0;
}
