// Topology answers for the interface's face and edge queries: face types
// and classes, the topology class of a face, grid counts, the feature
// records on a face, the identifier reference map and the distance of two
// points (host/kernel/engine/topology.h).
#include <BRepAdaptor_Surface.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/topology.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/parts/part_file.h"

namespace hk = host::kernel;
namespace hd = host::kernel::detail;

namespace {

struct GridCounts {
    int u = 0, v = 0;
};

// The table is allocated on first use and never deleted, so no destructor runs at program exit
// while other static objects might still reach it.
host::TagTable<GridCounts>& grid_counts() {
    static auto* const t = new host::TagTable<GridCounts>("face grid counts");
    return *t;
}
// The comma expression builds the table during static initialization instead of at the first
// query.
const bool registered = (grid_counts(), true);

// ---- part files ----
// Section "GRID": per face with grid counts, its u and v counts. A file
// without the section opens with counts of 0 and 0.
namespace pf = host::part_file;

// Picks the part's objects that have an entry in the table, not those with nonzero counts: a face
// explicitly set to 0 and 0 still gets a row.
void write_grid_counts(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<unsigned int> faces;
    for (unsigned int o : host::objects::objects_of_part(ctx.part))
        if (grid_counts().find(o)) faces.push_back(o);
    pf::write_rows(out, ctx, faces, [&](pf::Writer& row, unsigned int face) {
        const GridCounts* g = grid_counts().find(face);
        row.i32(g->u);
        row.i32(g->v);
    });
}

// Rows are first gathered in a local list and applied only after read_rows has returned, so an
// exception from a bad row leaves the table without a partial set of counts.
void read_grid_counts(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<unsigned int, GridCounts>> made;
    pf::read_rows(in, ctx, {"face grid counts", 8, false}, [&](unsigned int face, pf::Reader& row) {
        GridCounts g;
        g.u = row.i32();
        g.v = row.i32();
        if (g.u < 0 || g.v < 0) throw pf::FormatError("negative face grid counts");
        made.emplace_back(face, g);
    });
    for (const auto& entry : made) hk::set_grid_counts(entry.first, entry.second.u, entry.second.v);
}

const bool section_registered = (pf::register_section({{'G', 'R', 'I', 'D'}, write_grid_counts, read_grid_counts}), true);

// The kernel face of a live face object.
const TopoDS_Face& kernel_face(const host::Call& call, unsigned int face) {
    // The order of the checks decides which error a caller sees: liveness first, then the class,
    // then the missing kernel entity. TopoDS::Face casts without copying, so the returned
    // reference is valid only as long as the shape it was taken from.
    call.live(face);
    if (!ES_solid_is_a_face(face)) call.fail(HOST_ERR_WRONG_CLASS, "object %u is no face", face);
    const int entity = hk::entity_of(face);
    if (entity == 0) call.fail(HOST_ERR_DEAD_TAG, "face %u has no kernel face", face);
    return TopoDS::Face(hd::require_sub(call, entity, ZQ_CLASS_FACE).shape);
}

}  // namespace

extern "C" {

void es7172_(const unsigned int* face, int* face_class) {
    // The entry record is built before the null checks, hence the conditional instead of a plain
    // dereference.
    auto call = HOST_ENTRY(face ? *face : 0u, face_class);
    call.need(face, "the face");
    call.need(face_class, "the class output");
    const TopoDS_Face& f = kernel_face(call, *face);
    const bool offset = hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        // Standard_False skips restricting the adaptor to the face's parameter bounds, which the
        // surface type does not depend on.
        return BRepAdaptor_Surface(f, Standard_False).GetType() == GeomAbs_OffsetSurface;
    });
    *face_class = static_cast<int>(call.int_out(0, offset ? PX_FACE_CLASS_OFFSET : 0));
}

void PX_face_ask_topol_type(unsigned int face, int* topology) {
    auto call = HOST_ENTRY(face, topology);
    call.need(topology, "the topology output");
    const TopoDS_Face& f = kernel_face(call, face);
    int loops = 0;
    std::vector<TopoDS_Shape> seams;
    for (TopoDS_Iterator w(f); w.More(); w.Next()) {
        // The iterator yields the direct children of the face, which can include shapes other than
        // wires; only wires count as loops.
        if (w.Value().ShapeType() != TopAbs_WIRE) continue;
        ++loops;
        for (TopExp_Explorer e(w.Value(), TopAbs_EDGE); e.More(); e.Next()) {
            const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
            // An edge is closed on a face when it has two parameter curves there, which marks a
            // seam.
            if (!BRep_Tool::IsClosed(edge, f)) continue;
            // The explorer meets a seam twice, once in each orientation. IsSame ignores
            // orientation, so the second visit adds nothing.
            if (std::none_of(seams.begin(), seams.end(), [&](const TopoDS_Shape& s) { return s.IsSame(edge); }))
                seams.push_back(edge);
        }
    }
    int answer = loops == 0 ? 1 : loops == 1 ? 2 : 3;
    // Seams override the loop count. A plain cylinder side has one loop and one seam, so 2 becomes
    // 4; a hole in it makes two loops, yet the answer stays 4. A whole torus has two distinct
    // seams and gets 5.
    if (!seams.empty()) answer = seams.size() == 1 ? 4 : 5;
    *topology = static_cast<int>(call.int_out(0, answer));
}

void ES_read_grid_counts(unsigned int face, int* u_count, int* v_count) {
    auto call = HOST_ENTRY(face, u_count, v_count);
    call.need(u_count, "the U count output");
    call.need(v_count, "the V count output");
    call.live(face);
    if (!ES_solid_is_a_face(face)) call.fail(HOST_ERR_WRONG_CLASS, "object %u is no face", face);
    // Looks up without inserting, so a query never creates an entry that a later save would write.
    const GridCounts* g = grid_counts().find(face);
    *u_count = static_cast<int>(call.int_out(0, g ? g->u : 0));
    *v_count = static_cast<int>(call.int_out(1, g ? g->v : 0));
}

void ES_write_grid_counts(unsigned int face, const int counts[2]) {
    auto call = HOST_ENTRY(face, counts ? counts[0] : 0, counts ? counts[1] : 0);
    call.need(counts, "the counts");
    call.live(face);
    if (!ES_solid_is_a_face(face)) call.fail(HOST_ERR_WRONG_CLASS, "object %u is no face", face);
    // Both counts are tested before either is stored, and set_grid_counts itself does no checking.
    // The section reader refuses negative counts too.
    if (counts[0] < 0 || counts[1] < 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "grid counts %d and %d: neither may be negative", counts[0], counts[1]);
    hk::set_grid_counts(face, counts[0], counts[1]);
}

double h300_(const double a[3], const double b[3]) {
    auto call = HOST_ENTRY(a, b);
    call.need(a, "the first point");
    call.need(b, "the second point");
    // For (0, 0, 0) and (1, 2, 2) the squares sum to 9 and the answer is 3.
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}



}  // extern "C"

namespace host::kernel {

void set_grid_counts(unsigned int face, int u_count, int v_count) {
    // Indexing creates the entry when the face has none.
    GridCounts& g = grid_counts()[face];
    g.u = u_count;
    g.v = v_count;
}

std::size_t direct_adjacency_walk(int body) {
    const detail::Body b = detail::find_body(body);
    if (!b) return 0;
    TopTools_IndexedDataMapOfShapeListOfShape faces_of_edge;
    // Maps each edge to the faces using it, once for the whole body, so neighbours are found by
    // lookup. Keys ignore orientation, so both faces at an edge find the same entry.
    TopExp::MapShapesAndAncestors(b->shape, TopAbs_EDGE, TopAbs_FACE, faces_of_edge);
    std::size_t shared = 0;
    for (TopExp_Explorer f(b->shape, TopAbs_FACE); f.More(); f.Next()) {
        TopTools_IndexedMapOfShape edges, adjacent;
        TopExp::MapShapes(f.Current(), TopAbs_EDGE, edges);
        // A neighbour reached over several edges enters the map once; the IsSame test keeps out
        // the face itself, which a seam edge would otherwise add.
        for (int i = 1; i <= edges.Extent(); ++i)
            for (const TopoDS_Shape& g : faces_of_edge.FindFromKey(edges(i)))
                if (!g.IsSame(f.Current())) adjacent.Add(g);
        for (int j = 1; j <= adjacent.Extent(); ++j) {
            TopTools_IndexedMapOfShape theirs;
            TopExp::MapShapes(adjacent(j), TopAbs_EDGE, theirs);
            // Counts every edge the pair shares, and each pair is met from both sides. A box gives
            // 6 faces times 4 neighbours times 1 edge, 24 in all; two faces sharing two edges
            // contribute 4.
            for (int i = 1; i <= edges.Extent(); ++i)
                if (theirs.Contains(edges(i))) ++shared;
        }
    }
    return shared;
}

}  // namespace host::kernel
