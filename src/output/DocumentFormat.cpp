/*
 * Chooses a document format from a path's extension or from a format's name. The two differ in
 * strictness: a path always yields a format, with An8 as the fallback, while a name must match
 * exactly, so "GLB" gives nothing.
 */
#include "output/DocumentFormat.h"

#include <algorithm>
#include <cctype>

namespace wakegen {

namespace {

bool SameLetters(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() &&
         std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
           // std::tolower is undefined for negative values other than EOF, which a plain char
           // above 0x7F may be, hence the casts.
           return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
         });
}

}  // namespace

DocumentFormat FormatFromPath(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the last path component is searched, so "out.glb/wake" has no extension and gives An8.
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) {
    return DocumentFormat::An8;
  }
  const std::string_view extension = name.substr(dot + 1);
  if (SameLetters(extension, "glb")) {
    return DocumentFormat::Glb;
  }
  if (SameLetters(extension, "gltf")) {
    return DocumentFormat::Gltf;
  }
  return DocumentFormat::An8;
}

std::optional<DocumentFormat> FormatNamed(std::string_view name) {
  if (name == "an8") {
    return DocumentFormat::An8;
  }
  if (name == "glb") {
    return DocumentFormat::Glb;
  }
  if (name == "gltf") {
    return DocumentFormat::Gltf;
  }
  return std::nullopt;
}

}  // namespace wakegen
