#pragma once

namespace wakegen {

class TextStream;
class WakeSurface;

// Writes the object chunk "object01" holding the wake surface as one mesh: its points in the
// figure's space and one four-sided face for each quad, in Anim8or's default material, drawn
// from both sides. No weights chunk: Anim8or finds the weights from the bones' influence.
void WriteMeshObject(const WakeSurface& surface, TextStream& out);

// The fewest bytes the object chunk of `surface` can take (numbers of one digit).
double LeastMeshBytes(const WakeSurface& surface);

}  // namespace wakegen
