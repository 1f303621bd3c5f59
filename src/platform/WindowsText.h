#pragma once

#include <string>
#include <string_view>

namespace wakegen {

// Windows' file names and messages are UTF-16; the program's texts are UTF-8.
std::wstring WideText(std::string_view utf8);
std::string Utf8Text(std::wstring_view wide);

// A Windows error code (GetLastError) as the messages give it, in the words the POSIX build
// uses for the same fault ("No such file or directory", "No space left on device"), or in
// Windows' own words for the others.
std::string WindowsErrorText(unsigned long code);

}  // namespace wakegen
