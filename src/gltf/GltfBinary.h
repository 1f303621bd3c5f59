#pragma once

#include "gltf/GltfPlan.h"

namespace wakegen {

class GltfStream;

// The binary data of the document, view by view as the plan's layout places them: each part's
// inverse bind matrices, vertex attributes and triangles, then the key times and rotations;
// made in pieces beside each other. Fails where a view's bytes differ from its planned length.
void WriteBinary(GltfStream& out, const GltfSource& source);

}  // namespace wakegen
