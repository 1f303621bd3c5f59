#include "platform/Console.h"

namespace wakegen {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

// Bytes pass through standard output unchanged already, and the terminal decides how to show
// text.
void PrepareStandardStreams() {}

}  // namespace wakegen
