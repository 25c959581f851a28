// Section cuts of bodies for drawing views (section_cuts.h).
#include "host/kernel/curves/section_cuts.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>

#include <cmath>

#include "host/kernel/curves/cut_support.h"
#include "host/kernel/engine/brep.h"

namespace hd = host::kernel::detail;
namespace cs = host::kernel::cut_support;

namespace host::kernel {

// Cuts each body with the strips of a section line and pictures the material those strips keep.
// Bodies are resolved and placed first, because their common bounding box sets how far an open
// strip has to reach. That reach shapes both the cut faces, taken from the whole placed shape, and
// the tool that each shape is intersected with. The kept solids of all bodies are gathered and go
// to the hidden-line step together, after the guarded block.
SectionCut section_cut(const std::vector<PlacedBody>& bodies, const std::vector<CutPiece>& pieces,
                       const std::array<double, 9>& axes, bool smooth, double tolerance) {
    const Call call("SX_section_cut", nullptr);
    hd::ensure_started();
    std::vector<hd::Body> held;
    for (const PlacedBody& p : bodies) held.push_back(hd::require_body(call, p.body));
    SectionCut out;
    std::vector<TopoDS_Shape> kept;
    hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        std::vector<TopoDS_Shape> shapes;
        Bnd_Box box;
        for (std::size_t i = 0; i < held.size(); ++i) {
            shapes.push_back(cs::placed(*held[i], bodies[i]));
            BRepBndLib::Add(shapes.back(), box);
        }
        // Without geometry or pieces the block ends early: cuts stays empty and material_lines is
        // still called, with an empty list.
        if (box.IsVoid() || pieces.empty()) return 0;
        // Far enough from every point of interest to count as open.
        const double reach = 4 * cs::reach_of_pieces(pieces, std::sqrt(box.SquareExtent()) + 1.0);
        const TopoDS_Shape tool = cs::kept_material(pieces, reach);
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            if (!tool.IsNull()) {
                const TopoDS_Shape m = cs::untouched<BRepAlgoAPI_Common>(shapes[i], tool);
                if (!m.IsNull()) kept.push_back(m);
            }
            for (BodyCut& c : cs::section_faces(shapes[i], i, pieces, reach, TopoDS_Shape()))
                out.cuts.push_back(std::move(c));
        }
        return 0;
    });
    // The kept material, seen along the view.
    out.material = cs::material_lines(call, kept, axes, smooth, tolerance);
    return out;
}

}  // namespace host::kernel
