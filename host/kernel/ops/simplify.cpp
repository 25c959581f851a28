// The simplify and imprint steps of the solid kernel (simplify.h): faces
// taken off a body by the kernel's defeaturing, and faces split along the
// section of a plane.
#include "host/kernel/ops/simplify.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Defeaturing.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBndLib.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_DataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "host/base/hook.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/step_support.h"

namespace host::kernel::detail::steps {
extern const StepKind remove_faces, imprint_plane;
}  // namespace host::kernel::detail::steps

namespace host::kernel::detail {

namespace {

// The single solid (or shell) of an algorithm's result.
TopoDS_Shape only_body(const TopoDS_Shape& made) {
    if (TopExp_Explorer solid(made, TopAbs_SOLID); solid.More()) return solid.Current();
    if (TopExp_Explorer shell(made, TopAbs_SHELL); shell.More()) return shell.Current();
    return made;
}

// Two faces of one surface: the same surface, or planes that coincide.
bool one_surface(const TopoDS_Face& a, const TopoDS_Face& b) {
    TopLoc_Location la, lb;
    if (BRep_Tool::Surface(a, la) == BRep_Tool::Surface(b, lb) && la.IsEqual(lb)) return true;
    const BRepAdaptor_Surface sa(a, Standard_False), sb(b, Standard_False);
    if (sa.GetType() != GeomAbs_Plane || sb.GetType() != GeomAbs_Plane) return false;
    const gp_Pln p = sa.Plane(), q = sb.Plane();
    return p.Axis().IsParallel(q.Axis(), 1e-9) && p.Distance(q.Location()) < 10 * kLinear;
}

// The images of a shape through an algorithm: none when it went, itself
// when it stayed as it was.
TopTools_ListOfShape images(BRepBuilderAPI_MakeShape& algo, const TopoDS_Shape& s) {
    TopTools_ListOfShape out;
    if (algo.IsDeleted(s)) return out;
    out = algo.Modified(s);
    if (out.IsEmpty()) out.Append(s);
    return out;
}

// The edges of the body before a removal that split one surface between
// two faces that stay (the splits of earlier imprints and divisions) and
// that the removal lost: the defeaturing makes the faces of one surface
// that meet one face again anywhere on the body. An edge that ends on a
// face taken off is no longer whole and is not put back.
std::vector<TopoDS_Shape> splits_lost(const TopoDS_Shape& before, const std::vector<TopoDS_Shape>& removed,
                                      BRepBuilderAPI_MakeShape& removal, const TopoDS_Shape& after) {
    TopTools_MapOfShape gone, gone_vertices;
    for (const TopoDS_Shape& f : removed) {
        gone.Add(f);
        for (TopExp_Explorer v(f, TopAbs_VERTEX); v.More(); v.Next()) gone_vertices.Add(v.Current());
    }
    TopTools_IndexedMapOfShape edges_after;
    TopExp::MapShapes(after, TopAbs_EDGE, edges_after);
    TopTools_IndexedDataMapOfShapeListOfShape edge_faces;
    TopExp::MapShapesAndAncestors(before, TopAbs_EDGE, TopAbs_FACE, edge_faces);
    std::vector<TopoDS_Shape> out;
    for (int i = 1; i <= edge_faces.Extent(); ++i) {
        const TopoDS_Shape& e = edge_faces.FindKey(i);
        std::vector<TopoDS_Face> faces;
        for (const TopoDS_Shape& f : edge_faces(i))
            if (std::none_of(faces.begin(), faces.end(), [&](const TopoDS_Face& g) { return g.IsSame(f); }))
                faces.push_back(TopoDS::Face(f));
        if (faces.size() != 2 || gone.Contains(faces[0]) || gone.Contains(faces[1]) ||
            !one_surface(faces[0], faces[1]))
            continue;
        if (gone_vertices.Contains(TopExp::FirstVertex(TopoDS::Edge(e))) ||
            gone_vertices.Contains(TopExp::LastVertex(TopoDS::Edge(e))))
            continue;
        bool kept = false;
        for (const TopoDS_Shape& image : images(removal, e)) kept = kept || edges_after.Contains(image);
        if (!kept) out.push_back(e);
    }
    return out;
}

gp_Pnt box_centre(const TopoDS_Shape& s) {
    Bnd_Box box;
    BRepBndLib::Add(s, box);
    return gp_Pnt((box.CornerMin().XYZ() + box.CornerMax().XYZ()) / 2);
}

// What became of each face and edge of the body through the removal and
// then the splits put back (the edges lost, cut again into the result).
// The removal made the pieces of a split surface one face (their edges
// one edge) and the split cut it again: each piece of the result goes back
// to the face (edge) before whose box centre lies nearest, so the pieces
// keep their tags; the edges put back keep theirs.
class RemovalHistory : public BRepBuilderAPI_MakeShape {
public:
    RemovalHistory(const TopoDS_Shape& before, BRepBuilderAPI_MakeShape& removal, BRepAlgoAPI_Splitter& split,
                   const std::vector<TopoDS_Shape>& put_back, const TopoDS_Shape& result) {
        TopTools_MapOfShape back;
        for (const TopoDS_Shape& e : put_back) back.Add(e);
        for (const TopAbs_ShapeEnum kind : {TopAbs_FACE, TopAbs_EDGE}) {
            TopTools_IndexedMapOfShape in_result, subs;
            TopExp::MapShapes(result, kind, in_result);
            TopExp::MapShapes(before, kind, subs);
            // Each sub-shape of the result, with the sub-shapes before that
            // came to it.
            std::map<int, std::vector<int>> claims;
            std::vector<std::vector<int>> reached(subs.Extent() + 1);
            for (int i = 1; i <= subs.Extent(); ++i) {
                const TopoDS_Shape& s = subs(i);
                TopTools_ListOfShape first;
                if (back.Contains(s)) first.Append(s);
                else first = images(removal, s);
                for (const TopoDS_Shape& x : first) {
                    for (TopoDS_Shape& y : images(split, x)) {
                        const int at = in_result.FindIndex(y);
                        if (at == 0 || std::find(reached[i].begin(), reached[i].end(), at) != reached[i].end())
                            continue;
                        reached[i].push_back(at);
                        claims[at].push_back(i);
                    }
                }
            }
            std::map<int, int> owner;  // shared pieces: the nearest claimant
            for (const auto& entry : claims) {
                if (entry.second.size() < 2) continue;
                const gp_Pnt centre = box_centre(in_result(entry.first));
                double best = std::numeric_limits<double>::infinity();
                for (int i : entry.second)
                    if (const double d = box_centre(subs(i)).Distance(centre); d < best) {
                        best = d;
                        owner[entry.first] = i;
                    }
            }
            for (int i = 1; i <= subs.Extent(); ++i) {
                std::vector<int> own;
                for (int at : reached[i])
                    if (!owner.count(at) || owner[at] == i) own.push_back(at);
                if (own.empty()) own = reached[i];
                TopTools_ListOfShape list;
                for (int at : own) list.Append(in_result(at));
                if (list.IsEmpty()) deleted_.Add(subs(i));
                else if (!(list.Extent() == 1 && list.First().IsSame(subs(i)))) modified_.Bind(subs(i), list);
                TopTools_ListOfShape made;
                for (const TopoDS_Shape& g : removal.Generated(subs(i)))
                    for (const TopoDS_Shape& y : images(split, g))
                        if (in_result.Contains(y)) made.Append(y);
                if (!made.IsEmpty()) generated_.Bind(subs(i), made);
            }
        }
    }
    const TopTools_ListOfShape& Modified(const TopoDS_Shape& s) override { return answer(modified_, s); }
    const TopTools_ListOfShape& Generated(const TopoDS_Shape& s) override { return answer(generated_, s); }
    Standard_Boolean IsDeleted(const TopoDS_Shape& s) override { return deleted_.Contains(s); }

private:
    const TopTools_ListOfShape& answer(const TopTools_DataMapOfShapeListOfShape& map, const TopoDS_Shape& s) {
        if (const TopTools_ListOfShape* list = map.Seek(s)) return *list;
        myGenerated.Clear();
        return myGenerated;
    }
    TopTools_DataMapOfShapeListOfShape modified_, generated_;
    TopTools_MapOfShape deleted_;
};

}  // namespace

// step.refs: the faces to take off. The kernel's defeaturing closes the gap
// and then makes faces of one surface that meet one face again anywhere on
// the body, which would undo the splits of earlier imprints the removal
// never touched. The step keeps the change local: the split edges lost
// that lie between faces which stay are cut into the result again, and the
// faces and edges keep their tags.
void remove_faces_step(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    const std::vector<TopoDS_Shape> faces = faces_by_tag(call, before_named, step.refs);
    BRepAlgoAPI_Defeaturing defeature;
    defeature.SetShape(before);
    for (const TopoDS_Shape& f : faces) defeature.AddFaceToRemove(f);
    defeature.SetRunParallel(Standard_False);
    defeature.SetToFillHistory(Standard_True);
    defeature.Build();
    if (defeature.HasErrors() || !defeature.IsDone())
        call.fail(KERNEL_ERR_NOT_DONE, "the faces cannot be taken off the body");
    const TopoDS_Shape removed = only_body(defeature.Shape());
    need_valid(call, removed);
    const std::vector<TopoDS_Shape> lost = splits_lost(before, faces, defeature, removed);
    if (lost.empty()) {
        finish_step(step, removed, {before_named}, &defeature);
        return;
    }
    BRep_Builder builder;
    TopoDS_Compound cutting;
    builder.MakeCompound(cutting);
    for (const TopoDS_Shape& e : lost) builder.Add(cutting, e);
    BRepAlgoAPI_Splitter splitter;
    split_along(call, splitter, removed, cutting, "the splits beside the faces taken off cannot be kept");
    const TopoDS_Shape result = only_body(splitter.Shape());
    need_valid(call, result);
    RemovalHistory history(before, defeature, splitter, lost, result);
    finish_step(step, result, {before_named}, &history);
}

// step.p: the plane's point and normal; step.refs: the faces to split.
void imprint_plane_step(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    if (step.p.size() != 6) call.fail(KERNEL_ERR_BAD_PARAMETER, "an imprint takes a point and a normal");
    need_finite(call, step.p);
    const gp_Pln plane(point(&step.p[0]), direction(call, &step.p[3], "the plane's normal"));
    const Copied in(before, before_named);
    const std::vector<TopoDS_Shape> faces = faces_by_tag(call, &in.named, step.refs);
    // The section of each face: the edges the face is split along.
    BRep_Builder builder;
    TopoDS_Compound cutting;
    builder.MakeCompound(cutting);
    for (const TopoDS_Shape& f : faces) {
        BRepAlgoAPI_Section section(f, plane, Standard_False);
        section.Approximation(Standard_True);
        section.Build();
        if (!section.IsDone()) continue;
        for (TopExp_Explorer e(section.Shape(), TopAbs_EDGE); e.More(); e.Next()) builder.Add(cutting, e.Current());
    }
    if (count(cutting, TopAbs_EDGE) == 0) call.fail(KERNEL_ERR_NOT_DONE, "the plane does not cross the faces");
    BRepAlgoAPI_Splitter splitter;
    split_along(call, splitter, in.shape, cutting, "the faces cannot be split");
    int pieces = 0;
    for (const TopoDS_Shape& f : faces) pieces += std::max(1, splitter.Modified(f).Extent());
    if (pieces <= static_cast<int>(faces.size())) call.fail(KERNEL_ERR_NOT_DONE, "the plane splits none of the faces");
    const TopoDS_Shape result = only_body(splitter.Shape());
    need_valid(call, result);
    finish_step(step, result, {&in.named}, &splitter);
}

}  // namespace host::kernel::detail

namespace hd = host::kernel::detail;

extern "C" void ZQ_BODY_remove_faces(int body, int n, const int faces[]) {
    auto call = HOST_ENTRY(body, n, faces);
    hd::edit_at(call, body, hd::steps::remove_faces, {}, n, faces, "faces to take off");
}

extern "C" void ZQ_BODY_imprint_plane(int body, int n, const int faces[], const double point[3],
                                      const double normal[3]) {
    auto call = HOST_ENTRY(body, n, faces, normal);
    call.need(point, "the plane's point");
    call.need(normal, "the plane's normal");
    std::vector<double> p(point, point + 3);
    p.insert(p.end(), normal, normal + 3);
    if (!std::all_of(p.begin(), p.end(), [](double v) { return std::isfinite(v); }) ||
        std::hypot(normal[0], normal[1], normal[2]) < 1e-12)
        call.fail(KERNEL_ERR_DEGENERATE, "the plane's normal is no direction");
    hd::edit_at(call, body, hd::steps::imprint_plane, std::move(p), n, faces, "faces to split");
}

extern "C" void ZQ_MEMORY_free(void* block) {
    [[maybe_unused]] auto call = HOST_ENTRY(block);
    SM_free(block);
}

namespace host::kernel::detail {

namespace steps {
const StepKind remove_faces = {120, "remove_faces", hd::remove_faces_step, 0};
const StepKind imprint_plane = {121, "imprint_plane", hd::imprint_plane_step, 0};
}  // namespace steps

const StepKindRegistration simplify_registered{steps::remove_faces, steps::imprint_plane};

}  // namespace host::kernel::detail
