#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/Console.h"
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>

#include "platform/WindowsText.h"

namespace wakegen {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    return std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    arguments.push_back(Utf8Text(wide[i]));
  }
  ::LocalFree(wide);
  return arguments;
}

// The documents and answers go out through WriteFile, which never changes a byte; the C
// library's standard output is made binary too, so that nothing printed through it gets a CR.
// The messages are ASCII (the paths in them are escaped), so the console's code page is left
// as the user set it.
void PrepareStandardStreams() { (void)::_setmode(_fileno(stdout), _O_BINARY); }

}  // namespace wakegen
