#pragma once

#include <string_view>

namespace wakegen {

// The words of the window that no run reads, in one place for the window and the page.
inline constexpr std::string_view kWindowTitle = "Form1";
inline constexpr std::string_view kIntensityCaption = "Intesity";
inline constexpr std::string_view kIntensityText = "Not Now";  // the sixth field's initial text
inline constexpr std::string_view kSpeedHelp =
    "To have smoother looking wakes, set the speed higher.  Anim8or will keyframe the bones, "
    "instead of my program doing it, but the result (maybe) will be the rest of the bones in a "
    "chain going kinda wonky.";
inline constexpr std::string_view kSkinHelp =
    "All the bones come pre-skinned to object01, so if you have an object01 in your file, change "
    "it's name and create a mesh for the bones to be skinned onto.  The best solution is to "
    "create a square n-gon and subdivide it repeatedly.";
inline constexpr std::string_view kWriteMeshCaption = "Write the mesh object01";
// What the summary line says when the wake is too large to sum up in the memory there is.
inline constexpr std::string_view kSummaryOutOfMemory = "not enough memory to sum up this wake";

}  // namespace wakegen
