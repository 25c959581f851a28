// Direct face operations of the solid kernel (host/kernel/ops/face_edits.h): faces
// moved onto a plane, faces given a radius, and a region of faces taken
// off the body and put back moved, copied or scaled.
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Defeaturing.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRep_Tool.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepOffset_MakeOffset.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <memory>

#include "host/kernel/ops/face_edits.h"
#include "host/kernel/ops/chained_history.h"
#include "host/kernel/engine/step_support.h"
#include "host/base/services/error.h"

namespace host::kernel::detail::steps {
// Builds the shape of a body after direct edits of its faces, and exports the calls that append
// such an edit as a step or change a stored one. An edit call packs face tags and numbers into a
// step; the step's function later turns the tags into faces of the incoming shape and computes the
// result. Three of the four step functions reduce their request to pairs of face and distance for
// move_faces, which tries the kernel's offset first and falls back to swept prisms for planar
// faces. The region step instead removes the faces, takes the volume differences and puts mapped
// copies back with booleans. Successful paths end in finish_step, which receives a history so that
// names can follow the faces.
extern const StepKind faces_to_plane, resize_faces, region_transform, offset_region;
}  // namespace host::kernel::detail::steps

namespace host::kernel::detail {
namespace {

// Bound on how far the cosine between two normals may differ from 1 in size. As 1 - cos(a) is
// about a*a/2 for small angles, 1e-9 lets through a tilt of roughly 4.5e-5 radians.
constexpr double kParallel = 1e-9;

// The history of the algorithms of a region's rebuild (chained_history.h),
// where a face of the body may live on as a face of a later algorithm's
// tool.
class ChainHistory : public host::kernel::detail::ChainedHistory {
public:
    // `face` lives on as `with`, a face of the tool of algorithm `stage`.
    void carry(const TopoDS_Shape& face, const TopoDS_Shape& with, std::size_t stage) {
        // The stage is the index of the boolean that has `with` in its tool, so it has to be read
        // from size() before that boolean is added.
        carried_.push_back({face, with, stage});
    }

protected:
    // Without a record the shape is followed from the first algorithm. With one, the search starts
    // at the recorded stage with the tool's face, because the earlier algorithms have not seen
    // that face. The loop runs on after a match, so the latest record for a face wins.
    TopTools_ListOfShape images(const TopoDS_Shape& s) override {
        TopTools_ListOfShape now;
        std::size_t first = 0;
        now.Append(s);
        for (const Carried& c : carried_)
            if (c.face.IsSame(s)) {
                now.Clear();
                now.Append(c.with);
                first = c.stage;
            }
        return follow_from(now, first);
    }

private:
    struct Carried {
        TopoDS_Shape face, with;
        std::size_t stage;
    };
    // Faces are compared with IsSame, which ignores orientation, so a face is found again even
    // when it is handed in reversed.
    std::vector<Carried> carried_;
};

// Offsets each face by its own distance (faces not given stay), the rest of
// the solid following; false (nothing stored) when the kernel's offset
// cannot make a valid solid of it.
bool offset_each(Step& step, const TopoDS_Shape& before, const Named* before_named,
                 const std::vector<std::pair<TopoDS_Face, double>>& moves) {
    // Declared outside the try block because the history below keeps a reference to it and asks it
    // after the shape is built.
    BRepOffset_MakeOffset offset;
    TopoDS_Shape result;
    try {
        // The overall offset is 0, which is what leaves the faces without a distance of their own
        // in place. GeomAbs_Intersection extends neighbouring faces until they meet, where the arc
        // join would put rounded faces between them.
        offset.Initialize(before, 0, 1e-6, BRepOffset_Skin, Standard_False, Standard_False, GeomAbs_Intersection);
        // A distance below kLinear is not set, so that face keeps the overall offset of 0.
        for (const auto& [face, d] : moves)
            if (std::fabs(d) >= kLinear) offset.SetOffsetOnFace(face, d);
        offset.MakeOffsetShape();
        if (!offset.IsDone()) return false;
        result = offset.Shape();
        if (result.IsNull()) return false;
        if (!TopExp_Explorer(result, TopAbs_SOLID).More()) {
            // The offset may hand back the closed shell of the solid.
            TopExp_Explorer shell(result, TopAbs_SHELL);
            // An open shell bounds no volume, so it counts as a failed offset and is not made into
            // a solid.
            if (!shell.More() || !BRep_Tool::IsClosed(shell.Current())) return false;
            BRepBuilderAPI_MakeSolid solid(TopoDS::Shell(shell.Current()));
            if (!solid.IsDone()) return false;
            result = solid.Solid();
        }
        // Validity is tested before finish_step, so that a false return leaves the step untouched
        // and move_faces can still try push_pull on it.
        if (!BRepCheck_Analyzer(result).IsValid()) return false;
    } catch (const Standard_Failure&) {
        // An exception of the kernel means the same as a refused offset here: the caller picks
        // another way or reports the failure.
        return false;
    }
    // The offset reports a moved face as generated from the old one.
    class History : public BRepBuilderAPI_MakeShape {
    public:
        // Adapts the offset to the BRepBuilderAPI_MakeShape interface that finish_step takes its
        // history by. It holds a reference, so it must not outlive the offset.
        explicit History(BRepOffset_MakeOffset& o) : o_(o) {}
        // Images of the shape's own type, such as a face generated from a face, are reported as
        // modifications, so the moved face counts as the old one living on. The list is the same
        // member that Generated fills: a returned reference holds its content until the next call
        // of either.
        const TopTools_ListOfShape& Modified(const TopoDS_Shape& s) override {
            myGenerated.Clear();
            for (const TopoDS_Shape& m : o_.Modified(s)) myGenerated.Append(m);
            for (const TopoDS_Shape& g : o_.Generated(s))
                if (g.ShapeType() == s.ShapeType()) myGenerated.Append(g);
            return myGenerated;
        }
        // Gives what Modified leaves out, the shapes of another type than their source, for
        // instance a face that grew from an edge. Between them the two methods report a generated
        // shape once.
        const TopTools_ListOfShape& Generated(const TopoDS_Shape& s) override {
            myGenerated.Clear();
            for (const TopoDS_Shape& g : o_.Generated(s))
                if (g.ShapeType() != s.ShapeType()) myGenerated.Append(g);
            return myGenerated;
        }
        Standard_Boolean IsDeleted(const TopoDS_Shape& s) override { return o_.IsDeleted(s); }

    private:
        BRepOffset_MakeOffset& o_;
    } history(offset);
    finish_step(step, result, {before_named}, &history);
    return true;
}

// A map of 12 numbers (3 rows of 4) as the kernel's transformation.
gp_GTrsf map_of(const double* m) {
    // Columns 0 to 2 of each row form the matrix and column 3 the translation. For example 1 0 0
    // 5, 0 1 0 0, 0 0 1 0 moves a shape by 5 along x.
    gp_GTrsf g;
    g.SetVectorialPart(gp_Mat(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]));
    g.SetTranslationPart(gp_XYZ(m[3], m[7], m[11]));
    return g;
}

// The shape moved by the map: a similarity (rotation, mirror and uniform
// scale) keeps the surfaces' kinds, any other affine map turns them into
// B-surfaces.
TopoDS_Shape mapped(const Call& call, const TopoDS_Shape& s, const gp_GTrsf& g) {
    // Tells a similarity by M times its transpose being k*k times the identity, k being the cube
    // root of the determinant's size. Scaling by 2 gives determinant 8, k = 2 and 4 on the
    // diagonal, which matches. Scaling x alone by 2 gives determinant 2 and k*k of about 1.59
    // against entries 4, 1 and 1, so it goes to the general transformation.
    const gp_Mat m = g.VectorialPart();
    const double det = m.Determinant();
    // A NaN would pass the size comparison, hence the separate test for a finite value. The bound
    // applies to the determinant, so a uniform scale of 1e-5, with determinant 1e-15, is refused
    // too.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) call.fail(KERNEL_ERR_DEGENERATE, "the map is singular");
    // The absolute value lets a mirror, whose determinant is negative, pass as a similarity.
    const double k = std::cbrt(std::fabs(det));
    const gp_Mat q = m.Multiplied(m.Transposed());
    bool similar = true;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            similar = similar && std::fabs(q(i, j) - (i == j ? k * k : 0.0)) < 1e-12 * std::max(1.0, k * k);
    if (similar) {
        gp_Trsf t;
        const gp_XYZ v = g.TranslationPart();
        // SetValues splits a uniform scale off the matrix and makes the rest orthogonal, so it can
        // hold only a similarity. A shear or uneven scale passed here would be altered, which is
        // why the test above comes first.
        t.SetValues(m(1, 1), m(1, 2), m(1, 3), v.X(), m(2, 1), m(2, 2), m(2, 3), v.Y(), m(3, 1), m(3, 2), m(3, 3),
                    v.Z());
        BRepBuilderAPI_Transform algo(s, t, Standard_True);
        if (!algo.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the region cannot be moved");
        return algo.Shape();
    }
    BRepBuilderAPI_GTransform algo(s, g, Standard_True);
    if (!algo.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the region cannot be scaled");
    return algo.Shape();
}

// The mass comes out negative for a solid turned inside out, so its size is taken. A null shape or
// an empty boolean result counts as 0, which lets region_transform test whether there is anything
// to put back.
double volume(const TopoDS_Shape& s) {
    if (s.IsNull()) return 0;
    GProp_GProps g;
    BRepGProp::VolumeProperties(s, g);
    return std::fabs(g.Mass());
}

// One boolean of the region's rebuild, kept in the chain's history.
TopoDS_Shape put_back(const Call& call, ChainHistory& history, const TopoDS_Shape& body, const TopoDS_Shape& tool,
                      bool unite) {
    // The operation lives on the heap because the history takes it over and questions it later,
    // long after this function has returned.
    std::unique_ptr<BRepAlgoAPI_BooleanOperation> op;
    if (unite) op = std::make_unique<BRepAlgoAPI_Fuse>();
    else op = std::make_unique<BRepAlgoAPI_Cut>();
    TopTools_ListOfShape args, tools;
    args.Append(body);
    tools.Append(tool);
    op->SetArguments(args);
    op->SetTools(tools);
    // Keeps the boolean from modifying its arguments: the body may be the step's incoming shape,
    // and the tool's faces may be recorded in the history.
    op->SetNonDestructive(Standard_True);
    op->Build();
    if (op->HasErrors() || !op->IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the region cannot be put back");
    const TopoDS_Shape result = op->Shape();
    // The result has to be read before this line, as the move leaves op empty.
    history.add(std::move(op));
    return result;
}

// What `a` has that `b` has not.
TopoDS_Shape difference(const Call& call, const TopoDS_Shape& a, const TopoDS_Shape& b) {
    // This cut stays out of the history because its result serves as a tool for later booleans and
    // is not a stage the body passes through. Equal shapes give an empty result, not a failure.
    BRepAlgoAPI_Cut cut;
    TopTools_ListOfShape args, tools;
    args.Append(a);
    tools.Append(b);
    cut.SetArguments(args);
    cut.SetTools(tools);
    cut.SetNonDestructive(Standard_True);
    cut.Build();
    if (cut.HasErrors() || !cut.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the region cannot be taken off");
    return cut.Shape();
}

// Moves planar faces along their outward normals by their distances: the
// prism a face sweeps is united with the body (outwards) or cut from it
// (inwards), and the face lives on as the prism's far end.
void push_pull(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named,
               const std::vector<std::pair<TopoDS_Face, double>>& moves) {
    // The faces in moves belong to `before` while result changes with each boolean. They are
    // therefore swept where they lay at the start, and the history links them to the final shape.
    ChainHistory history;
    TopoDS_Shape result = before;
    for (const auto& [face, d] : moves) {
        if (std::fabs(d) < kLinear) continue;
        gp_Pnt at;
        gp_Dir n;
        // The return value is not looked at: move_faces calls this function only after finding
        // every face planar.
        plane_normal(face, &n, &at);
        // The sweep starts from a copy of the face, so that the prism shares no edges or vertices
        // with the body. A negative distance turns the vector inwards: with d = -3 the prism
        // reaches 3 into the material and is cut away.
        BRepPrimAPI_MakePrism prism(BRepBuilderAPI_Copy(face).Shape(), gp_Vec(n) * d);
        prism.Build();
        if (!prism.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the face cannot be moved");
        // Read before put_back adds its boolean, so it is the index that boolean will get. Read
        // afterwards, the search would start one algorithm too late.
        const std::size_t stage = history.size();
        result = put_back(call, history, result, prism.Shape(), d > 0);
        history.carry(face, prism.LastShape(), stage);
    }
    if (TopExp_Explorer(result, TopAbs_SOLID).More()) {
        int solids = 0;
        TopoDS_Shape only;
        // Unwraps the solid from the compound a boolean may return. The loop leaves the last solid
        // in `only`, which is the sole one once the count has been checked.
        for (TopExp_Explorer x(result, TopAbs_SOLID); x.More(); x.Next(), ++solids) only = x.Current();
        if (solids != 1) call.fail(KERNEL_ERR_NOT_DONE, "moving the faces splits the body");
        result = only;
    } else {
        call.fail(KERNEL_ERR_EMPTY_RESULT, "moving the faces leaves nothing of the body");
    }
    need_valid(call, result);
    finish_step(step, result, {before_named}, &history);
}

// Moves each face along its outward normal by its distance: the kernel's
// offset, in which the faces around follow; where it cannot make the change
// and the faces are planar, each face sweeps its prism (push_pull).
void move_faces(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named,
                const std::vector<std::pair<TopoDS_Face, double>>& moves) {
    // Both flags are gathered in one pass. Once a face is not planar, plane_normal is no longer
    // asked, since the prisms are then ruled out for the whole list.
    bool any = false, planar = true;
    for (const auto& [face, d] : moves) {
        any = any || std::fabs(d) >= kLinear;
        gp_Pnt at;
        gp_Dir n;
        planar = planar && plane_normal(face, &n, &at);
    }
    if (!any) {
        // Nothing moves: the body stays as it is.
        finish_step(step, before, {before_named}, nullptr);
        // Reached for instance when a face is resized to the radius it already has. The step is
        // still finished, with the unchanged shape and no history.
        return;
    }
    // On true the step is already finished, so returning at once keeps it from being finished a
    // second time by push_pull.
    if (offset_each(step, before, before_named, moves)) return;
    if (!planar) call.fail(KERNEL_ERR_NOT_DONE, "the faces cannot be moved");
    push_pull(call, step, before, before_named, moves);
}

}  // namespace

// The last reference is the face that gives the plane and those before it are the faces to move,
// the order in which ZQ_BODY_offset_faces_to stores them.
void faces_to_plane(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    // Tested here as well as in the exported call, because ZQ_BODY_redefine_step can store a
    // shorter list, even an empty one, and the next lines take the last element.
    if (step.refs.size() < 2) call.fail(HOST_ERR_BAD_ARGUMENT, "no faces to move onto a plane");
    const std::vector<int> moving(step.refs.begin(), step.refs.end() - 1);
    const std::vector<TopoDS_Shape> reference = faces_by_tag(call, before_named, {step.refs.back()});
    gp_Pnt at;
    gp_Dir n;
    if (!plane_normal(TopoDS::Face(reference[0]), &n, &at))
        call.fail(KERNEL_ERR_WRONG_ENTITY, "the reference face %d is not planar", step.refs.back());
    std::vector<std::pair<TopoDS_Face, double>> moves;
    for (const TopoDS_Shape& s : faces_by_tag(call, before_named, moving)) {
        if (s.IsSame(reference[0])) call.fail(KERNEL_ERR_WRONG_ENTITY, "a face is moved onto itself");
        gp_Pnt p;
        gp_Dir m;
        if (!plane_normal(TopoDS::Face(s), &m, &p)) call.fail(KERNEL_ERR_WRONG_ENTITY, "a face to move is not planar");
        // The cosine of the two normals, about 1 when they agree and about -1 when they are
        // opposed. It later turns a distance along the reference's normal into one along the
        // face's own.
        const double across = m.Dot(n);
        if (std::fabs(std::fabs(across) - 1) > kParallel)
            call.fail(KERNEL_ERR_WRONG_ENTITY, "a face to move is not parallel to the reference face");
        // The distance counts from the reference's plane towards the side
        // the face lies on now.
        const double now = gp_Vec(at, p).Dot(gp_Vec(n));
        // A face within kLinear of the plane has no clear side and is put on the side the
        // reference's normal points to.
        const double side = now < -kLinear ? -1 : 1;
        // Moving by x along the face's normal shifts it by x * across along the reference's, so
        // now + x * across = side * distance is solved for x. A face at now = 10 with an opposed
        // normal and distance 4 gives (4 - 10) / -1 = 6, which ends at 4. A face at -10 has side
        // -1 and ends at -4.
        moves.emplace_back(TopoDS::Face(s), (side * step.p[0] - now) / across);
    }
    move_faces(call, step, before, before_named, moves);
}

void resize_faces(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    const double radius = step.p[0];
    // The finite test is needed because NaN is not less than kLinear and would otherwise go
    // through.
    if (!std::isfinite(radius) || radius < kLinear)
        call.fail(KERNEL_ERR_DEGENERATE, "the radius %g is no size", radius);
    std::vector<std::pair<TopoDS_Face, double>> moves;
    for (const TopoDS_Shape& s : faces_by_tag(call, before_named, step.refs)) {
        const TopoDS_Face f = TopoDS::Face(s);
        const BRepAdaptor_Surface surface(f);
        double now = 0;
        switch (surface.GetType()) {
            // Cylinders and spheres have one radius over the whole surface, so a change of radius
            // is the same as one constant offset distance.
            case GeomAbs_Cylinder: now = surface.Cylinder().Radius(); break;
            case GeomAbs_Sphere: now = surface.Sphere().Radius(); break;
            default: call.fail(KERNEL_ERR_WRONG_ENTITY, "a face to resize has no radius");
        }
        // The surface's normal points away from its axis or centre: a face
        // with it (a boss) grows outwards, a face against it (a hole)
        // inwards.
        const bool outwards = f.Orientation() != TopAbs_REVERSED;
        // Distances count along the face's outward normal, which in a hole points towards the
        // axis. Going from radius 5 to 8 gives +3 on a boss and 5 - 8 = -3 in a hole, that is, 3
        // into the material, so the hole widens.
        moves.emplace_back(f, outwards ? radius - now : now - radius);
    }
    move_faces(call, step, before, before_named, moves);
}

// Gives every face the same distance along its own outward normal: positive adds material,
// negative removes it. Zero is allowed and leaves the body as it is, by way of move_faces.
void offset_region(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    const double d = step.p[0];
    if (!std::isfinite(d)) call.fail(KERNEL_ERR_DEGENERATE, "the distance %g is no size", d);
    std::vector<std::pair<TopoDS_Face, double>> moves;
    for (const TopoDS_Shape& s : faces_by_tag(call, before_named, step.refs)) moves.emplace_back(TopoDS::Face(s), d);
    move_faces(call, step, before, before_named, moves);
}

void region_transform(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    const std::vector<double>& p = step.p;
    // The numbers are a flag to keep the original region at 0, the first count at 1 with its map
    // at 2 to 13, and the second count at 14 with its map at 15 to 26.
    const int n1 = static_cast<int>(p[1]), n2 = static_cast<int>(p[14]);
    // Counts must be whole and at least 1. One by one is refused since the loop below skips the
    // original place and would put nothing back. A plain move is the flag 0 with counts 2 and 1:
    // the region leaves its place and one copy appears at the first map.
    if (p.size() != ZQ_REGION_NUMBERS || n1 < 1 || n2 < 1 || n1 != p[1] || n2 != p[14] || n1 * n2 < 2)
        call.fail(KERNEL_ERR_DEGENERATE, "the region is put back %g x %g times", p[1], p[14]);
    const std::vector<TopoDS_Shape> faces = faces_by_tag(call, before_named, step.refs);
    // The body without the region: the kernel closes the gap it leaves.
    auto defeature = std::make_unique<BRepAlgoAPI_Defeaturing>();
    defeature->SetShape(before);
    for (const TopoDS_Shape& f : faces) defeature->AddFaceToRemove(f);
    defeature->SetRunParallel(Standard_False);
    // The history is needed when the region is moved, as this algorithm then becomes the first
    // stage of the chain.
    defeature->SetToFillHistory(Standard_True);
    defeature->Build();
    if (defeature->HasErrors() || !defeature->IsDone())
        call.fail(KERNEL_ERR_NOT_DONE, "the region cannot be taken off the body");
    const TopoDS_Shape base = defeature->Shape();
    // What the region adds to the body and what it takes away.
    const TopoDS_Shape added = difference(call, before, base);
    // A boss shows up in the first difference and a pocket in this one. A region can have both,
    // and then both are put back.
    const TopoDS_Shape taken = difference(call, base, before);
    const double scale = std::max(1.0, volume(before));
    // Slivers from the booleans must not count as material. The limit is a 1e-9 part of the body's
    // volume, but at least 1e-9: for a volume of 1000 it is 1e-6.
    const bool adds = volume(added) > 1e-9 * scale, takes = volume(taken) > 1e-9 * scale;
    if (!adds && !takes) call.fail(KERNEL_ERR_NOT_DONE, "the region changes nothing of the body");
    const bool keep = p[0] != 0;
    ChainHistory history;
    // When the original region is kept, the body is never without it, so the defeaturing stays out
    // of the history; recorded there, it would report the kept faces as removed.
    TopoDS_Shape result = before;
    if (!keep) {
        result = base;
        // Has to come before the booleans are added, because the history follows shapes through
        // the algorithms in the order of adding.
        history.add(std::move(defeature));
    }
    const gp_GTrsf m1 = map_of(&p[2]), m2 = map_of(&p[15]);
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j) {
            // Place (0, 0) is the region's own, where it has either been kept or been taken off.
            // Counts 3 and 2 thus give five copies.
            if (i == 0 && j == 0) continue;
            gp_GTrsf t = m1.Powered(i);
            // Multiplying on the right applies the second map's power first and the first map's
            // after it. The order matters when the two do not commute, such as a rotation and a
            // shift.
            t.Multiply(m2.Powered(j));
            if (adds) result = put_back(call, history, result, mapped(call, added, t), true);
            // The cut follows the union of the same copy, so a hole through a boss is also cut out
            // of the boss just added.
            if (takes) result = put_back(call, history, result, mapped(call, taken, t), false);
        }
    if (TopExp_Explorer(result, TopAbs_SOLID).More()) {
        int solids = 0;
        TopoDS_Shape only;
        for (TopExp_Explorer s(result, TopAbs_SOLID); s.More(); s.Next(), ++solids) only = s.Current();
        // A copy that does not touch the body remains a solid of its own, and a cut may split the
        // body in two; either gives a count other than 1.
        if (solids != 1) call.fail(KERNEL_ERR_NOT_DONE, "the region put back does not meet the body");
        result = only;
    }
    need_valid(call, result);
    finish_step(step, result, {before_named}, &history);
}

}  // namespace host::kernel::detail

namespace hd = host::kernel::detail;

namespace {

// Shared tail of the edit calls. The tags are copied into the step, so the caller's array need not
// live on. The kind is kept by address, so it must be an object that lasts, like the constants at
// the end.
void edit_faces(const host::Call& call, int body, const hd::StepKind& kind, std::vector<double> p, int n, const int* faces,
                const char* what) {
    if (n < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no %s given", what);
    call.need(faces, what);
    hd::Step s;
    s.kind = &kind;
    s.p = std::move(p);
    s.refs.assign(faces, faces + n);
    hd::edit_body(call, body, std::move(s));
}

}  // namespace

extern "C" {

void ZQ_BODY_offset_faces_to(int body, int n, const int faces[], int reference, double distance) {
    auto call = HOST_ENTRY(body, n, reference, distance);
    // Count and pointer are checked before edit_faces does so, because the vector below already
    // reads the array.
    if (n < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no faces to move");
    call.need(faces, "the faces to move");
    std::vector<int> refs(faces, faces + n);
    refs.push_back(reference);
    edit_faces(call, body, hd::steps::faces_to_plane, {distance}, n + 1, refs.data(), "faces to move");
}

void ZQ_BODY_offset_region(int body, int n, const int faces[], double distance) {
    auto call = HOST_ENTRY(body, n, faces, distance);
    edit_faces(call, body, hd::steps::offset_region, {distance}, n, faces, "faces to offset");
}

void ZQ_BODY_resize_faces(int body, int n, const int faces[], double radius) {
    auto call = HOST_ENTRY(body, n, faces, radius);
    edit_faces(call, body, hd::steps::resize_faces, {radius}, n, faces, "faces to resize");
}

void ZQ_BODY_transform_region(int body, int n, const int faces[], const double numbers[ZQ_REGION_NUMBERS]) {
    auto call = HOST_ENTRY(body, n, faces, numbers);
    // Must precede the edit_faces call, whose argument copies the numbers out of the array before
    // edit_faces itself runs.
    call.need(numbers, "the region's numbers");
    edit_faces(call, body, hd::steps::region_transform, std::vector<double>(numbers, numbers + ZQ_REGION_NUMBERS), n,
               faces, "faces of the region");
}

void ZQ_BODY_set_step_refs(int body, int step, int n, const int refs[]) {
    auto call = HOST_ENTRY(body, step, n, refs);
    const hd::Body old = hd::require_body(call, body);
    // Step 0 is refused as well, so valid indices run from 1 to the number of steps less one.
    if (step < 1 || step >= static_cast<int>(old->steps.size()))
        call.fail(KERNEL_ERR_BAD_PARAMETER, "body %d has no step %d working on faces", body, step);
    if (n < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no faces or edges given");
    call.need(refs, "the faces or edges");
    hd::BodyState b = *old;
    // Copying the body state copies pointers to the steps, which the old state shares. The step is
    // therefore cloned and the clone changed; writing through the shared pointer would alter the
    // old state too.
    auto edited = std::make_shared<hd::Step>(*b.steps[step]);
    edited->refs.assign(refs, refs + n);
    edited->edited = true;
    b.steps[step] = std::move(edited);
    hd::commit({std::move(b)}, {});
}

// Replaces both the references and the numbers of a step but leaves its kind. The new values are
// not checked against that kind here, so the step functions have to test what they read.
void ZQ_BODY_redefine_step(int body, int step, int n_refs, const int refs[], int n_numbers, const double numbers[]) {
    auto call = HOST_ENTRY(body, step, n_refs, n_numbers);
    const hd::Body old = hd::require_body(call, body);
    if (step < 1 || step >= static_cast<int>(old->steps.size()))
        call.fail(KERNEL_ERR_BAD_PARAMETER, "body %d has no step %d to redefine", body, step);
    if (n_refs < 0 || n_numbers < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d references and %d numbers", n_refs, n_numbers);
    if (n_refs > 0) call.need(refs, "the faces or edges");
    call.need(numbers, "the numbers");
    hd::BodyState b = *old;
    auto edited = std::make_shared<hd::Step>(*b.steps[step]);
    // With no references refs may be null; the empty range then clears the list.
    edited->refs.assign(refs, refs + n_refs);
    edited->p.assign(numbers, numbers + n_numbers);
    edited->edited = true;
    b.steps[step] = std::move(edited);
    hd::commit({std::move(b)}, {});
}

}  // extern "C"

namespace host::kernel::detail {

namespace steps {
// The qualified name is needed: inside this namespace a plain faces_to_plane would mean the
// constant being defined, not the function. The extern declaration at the top gives these
// constants external linkage, which a const object would otherwise lack.
const StepKind faces_to_plane = {37, "faces_to_plane", hd::faces_to_plane, 0};
const StepKind resize_faces = {38, "resize_faces", hd::resize_faces, 0};
const StepKind region_transform = {39, "region_transform", hd::region_transform, 0};
const StepKind offset_region = {40, "offset_region", hd::offset_region, 0};
}  // namespace steps

// Registers the kinds during static initialisation. It has to stay below their definitions, since
// objects of one source file are initialised in the order they are written.
const StepKindRegistration registered{steps::faces_to_plane, steps::resize_faces, steps::region_transform, steps::offset_region};

}  // namespace host::kernel::detail
