#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace wakegen {

// The kinds of document a run can write: the Anim8or project, binary glTF, and glTF as JSON with
// its buffer embedded.
enum class DocumentFormat { An8, Glb, Gltf };

// Anim8or's default frame rate, which a glTF animation's key times use unless asked otherwise.
inline constexpr std::int32_t kDefaultFramesPerSecond = 24;

// The format a path's extension asks for: ".glb" and ".gltf" in any case; every other name
// gets the Anim8or project.
DocumentFormat FormatFromPath(std::string_view path);

// The format called `name` ("an8", "glb" or "gltf"); nothing for any other name.
std::optional<DocumentFormat> FormatNamed(std::string_view name);

}  // namespace wakegen
