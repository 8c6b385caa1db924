// Build tool: packs the built page folder into the C++ source of the
// program's asset table.
//   quorvel_pack_page <dist folder> <output .cc>
#include <cstdio>
#include <fstream>

#include "shell/page_packing.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <dist folder> <output.cc>\n", argv[0]);
    return 2;
  }
  auto page = quorvel::pack_page_folder(argv[1]);
  if (!page) {
    std::fprintf(stderr, "error: %s\n", page.error().c_str());
    return 1;
  }
  std::string source = quorvel::page_assets_source(*page);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << source;
  out.close();
  if (!out) {
    std::fprintf(stderr, "error: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
