// Any text through the three conversions: no crash, no sanitizer report, and the conversions
// agree wherever they both read the text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "generator/Conversions.h"
#include "output/RunError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wakegen;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double leading = LeadingNumber(text, "field");  // never fails on text
  if (std::isnan(leading)) {
    std::abort();
  }
  try {
    const double strict = StrictDouble(text, "field");
    // A text that is wholly a number begins with that number.
    if (strict != leading && !(strict == 0 && leading == 0)) {
      std::abort();
    }
  } catch (const RunError& error) {
    if (error.Kind() != ErrorKind::TypeMismatch) {
      std::abort();
    }
  }
  for (auto convert : {StrictInteger, LeadingInteger}) {
    try {
      const std::int32_t value = convert(text, "field");
      (void)value;
    } catch (const RunError& error) {
      if (error.Kind() != ErrorKind::TypeMismatch && error.Kind() != ErrorKind::Overflow) {
        std::abort();
      }
    }
  }
  return 0;
}
