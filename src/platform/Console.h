#pragma once

#include <string>
#include <vector>

namespace wakegen {

// The program's arguments after its name, as UTF-8. On Windows they are read from the
// program's wide command line, so a name in any script reaches the program whatever the code
// page.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Standard output then carries bytes exactly (on Windows: binary mode, no CR put before an LF).
void PrepareStandardStreams();

}  // namespace wakegen
