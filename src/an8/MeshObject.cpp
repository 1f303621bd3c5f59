#include "an8/MeshObject.h"

#include <charconv>
#include <string_view>

#include "output/StandardCompat.h"
#include "output/TextStream.h"
#include "scene/WakeSurface.h"

namespace wakegen {

namespace {

// A coordinate in the shortest plain decimal form that reads back as the same double: the
// surface's points are whole numbers in every wake the fields can make, so "20", "-40", "0".
class Coordinate {
 public:
  explicit Coordinate(double value) {
    size_ = static_cast<std::size_t>(
        compat::to_chars(text_, text_ + sizeof text_, value + 0.0, std::chars_format::fixed).ptr -
        text_);
  }
  std::string_view View() const { return {text_, size_}; }

 private:
  char text_[400];  // the longest fixed form of a double
  std::size_t size_ = 0;
};

}  // namespace

void WriteMeshObject(const WakeSurface& surface, TextStream& out) {
  out.WriteLine("object { \"object01\"");
  out.WriteLine("mesh {");
  out.WriteLine("name { \"mesh01\" }");
  out.WriteLine("base { origin { (0 0 0) } }");
  out.WriteLine("material { \" -- default --\" }");
  out.WriteLine("smoothangle { 45 }");
  out.WriteLine("materiallist { materialname { \" -- default --\" } }");
  out.WriteLine("points {");
  for (std::int64_t v = 0; v < surface.VertexCount(); ++v) {
    const Vec3 p = surface.Point(v);
    out.WriteLine("(", Coordinate(p.X).View(), " ", Coordinate(p.Y).View(), " ",
                  Coordinate(p.Z).View(), ")");
  }
  out.WriteLine("}");
  out.WriteLine("faces {");
  // Four points, flag 1 (show the back: the wake is a sheet), material 0, no face normal.
  for (std::int64_t q = 0; q < surface.QuadCount(); ++q) {
    const auto quad = surface.Quad(q);
    out.WriteLine("4 1 0 -1 ( (", quad[0], ") (", quad[1], ") (", quad[2], ") (", quad[3], ") )");
  }
  out.WriteLine("}");
  out.WriteLine("}");
  out.WriteLine("}");
}

double LeastMeshBytes(const WakeSurface& surface) {
  constexpr double kPoint = 9;    // "(0 0 0)" and its line end
  constexpr double kFace = 31;    // "4 1 0 -1 ( (0) (0) (0) (0) )" and its line end
  constexpr double kFixed = 200;  // the chunk's other lines
  return static_cast<double>(surface.VertexCount()) * kPoint +
         static_cast<double>(surface.QuadCount()) * kFace + kFixed;
}

}  // namespace wakegen
