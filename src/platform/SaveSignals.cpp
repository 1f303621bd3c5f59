/*
 * Builds the line that tells what an interrupt did to a save; the caller supplies the path already
 * quoted.
 */
#include "platform/SaveSignals.h"

namespace wakegen {

std::string InterruptedMessage(std::string_view program, std::string_view quotedPath,
                               bool written) {
  std::string text(program);
  text += written ? ": interrupted after " : ": interrupted: ";
  text += quotedPath;
  text += written ? " was written; the document is complete\n" : " was left as it was\n";
  return text;
}

}  // namespace wakegen
