// Blends between two sets of faces, along every edge a face of one set
// shares with a face of the other.
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Curve.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "host/kernel/ops/face_blend.h"
#include "host/kernel/engine/step_support.h"
#include "host/base/services/memory.h"

namespace host::kernel::detail {

namespace hd = host::kernel::detail;

namespace steps {
extern const StepKind face_blend;
}  // namespace steps

namespace {

constexpr double kSmall = 1e-7;

// The step's numbers past the size of the first set: the radius stations
// of a blend whose radius varies (p[2] their count m, then m pairs (t,
// radius) with t from 0 to 1 along each edge; none for a constant
// radius), then, when given, the trim (kFaceBlendTrim*) and the fit
// tolerance of the blend surfaces (0: the kernel's own).
struct Extras {
    std::vector<std::pair<double, double>> stations;
    int trim = ZQ_FACE_BLEND_TRIM_BOTH;
    double tolerance = 0;
};

Extras extras_of(const Call& call, const std::vector<double>& p) {
    Extras out;
    if (p.size() <= 2) return out;
    std::size_t end = p.size();
    if (p.size() == 4 || (p.size() > 4 && p[2] >= 2 && p[2] <= 1e5 && p[2] == std::floor(p[2]) &&
                          p.size() == 5 + 2 * static_cast<std::size_t>(p[2]))) {
        end -= 2;
        const double trim = p[end];
        if (trim != ZQ_FACE_BLEND_TRIM_BOTH && trim != ZQ_FACE_BLEND_TRIM_FIRST && trim != ZQ_FACE_BLEND_TRIM_SECOND)
            call.fail(HOST_ERR_BAD_ARGUMENT, "no face blend trim %g", trim);
        out.trim = static_cast<int>(trim);
        out.tolerance = p[end + 1];
        if (!std::isfinite(out.tolerance) || out.tolerance < 0)
            call.fail(KERNEL_ERR_BAD_TOLERANCE, "the blend tolerance %g is no value of at least 0", out.tolerance);
    }
    if (end <= 2) return out;
    const double m = p[2];
    if (!(m >= 2) || m > 1e5 || m != std::floor(m) || end != 3 + 2 * static_cast<std::size_t>(m))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the blend's radius stations do not match their count");
    std::vector<std::pair<double, double>>& st = out.stations;
    for (std::size_t i = 3; i + 1 < end; i += 2) {
        if (!(p[i] >= 0 && p[i] <= 1)) call.fail(HOST_ERR_BAD_ARGUMENT, "the station %g is not within 0..1", p[i]);
        need_positive(call, p[i + 1], "radius");
        st.emplace_back(p[i], p[i + 1]);
    }
    std::sort(st.begin(), st.end());
    for (std::size_t i = 1; i < st.size(); ++i)
        if (st[i].first - st[i - 1].first < kSmall)
            call.fail(HOST_ERR_BAD_ARGUMENT, "two radius stations share the place %g", st[i].first);
    if (st.front().first > kSmall || st.back().first < 1 - kSmall)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the radius stations do not run from 0 to 1");
    return out;
}

// True when point a comes before point b: by x, then y, then z.
bool before_point(const gp_Pnt& a, const gp_Pnt& b) {
    for (int i = 1; i <= 3; ++i)
        if (std::abs(a.Coord(i) - b.Coord(i)) > kSmall) return a.Coord(i) < b.Coord(i);
    return false;
}

// The radius law along one edge: station t = 0 is the end of the edge
// that comes first by x, then y, then z (the end where a straight edge's
// coordinates are least), t = 1 the other end.
void add_law(BRepFilletAPI_MakeFillet& algo, const TopoDS_Edge& edge,
             const std::vector<std::pair<double, double>>& stations) {
    double first = 0, last = 0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
    const bool reversed = !curve.IsNull() && before_point(curve->Value(last), curve->Value(first));
    std::vector<std::pair<double, double>> law;
    for (const auto& [t, r] : stations)
        law.emplace_back(reversed ? last - t * (last - first) : first + t * (last - first), r);
    std::sort(law.begin(), law.end());
    TColgp_Array1OfPnt2d points(1, static_cast<int>(law.size()));
    for (std::size_t j = 0; j < law.size(); ++j)
        points.SetValue(static_cast<int>(j) + 1, gp_Pnt2d(law[j].first, law[j].second));
    algo.Add(points, edge);
}

// The history of a blend on a sheet that leaves one face set untrimmed:
// the faces of that set (and their edges and vertices) are kept as they
// were; everything else as the kernel's blend made it.
class KeptSetHistory : public BRepBuilderAPI_MakeShape {
public:
    KeptSetHistory(BRepFilletAPI_MakeFillet& algo, const TopTools_IndexedMapOfShape& kept, const TopoDS_Shape& result)
        : algo_(algo), kept_(kept) {
        myShape = result;
        Done();
    }
    const TopTools_ListOfShape& Modified(const TopoDS_Shape& s) override {
        if (kept_.Contains(s)) {
            myGenerated.Clear();
            return myGenerated;
        }
        return algo_.Modified(s);
    }
    const TopTools_ListOfShape& Generated(const TopoDS_Shape& s) override {
        if (kept_.Contains(s)) {
            myGenerated.Clear();
            return myGenerated;
        }
        return algo_.Generated(s);
    }
    Standard_Boolean IsDeleted(const TopoDS_Shape& s) override { return !kept_.Contains(s) && algo_.IsDeleted(s); }

private:
    BRepFilletAPI_MakeFillet& algo_;
    const TopTools_IndexedMapOfShape& kept_;
};

// A blend between two sets of faces (refs: the first set, then the second;
// p: the radius, the size of the first set, then what extras_of reads): it
// runs along every edge a face of the first set shares with a face of the
// second, so the faces keep the blend when a regeneration splits or moves
// those edges. On a sheet the blend may trim one set only: the other
// set's faces stay whole beside the blend, which stays attached to the
// trimmed set.
void face_blend(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    need_positive(call, step.p[0], "radius");
    const Extras extras = extras_of(call, step.p);
    const std::vector<std::pair<double, double>>& stations = extras.stations;
    const std::size_t n_first = step.p.size() > 1 ? static_cast<std::size_t>(step.p[1]) : 1;
    if (step.refs.size() < 2 || n_first < 1 || n_first >= step.refs.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "a face blend takes two sets of faces");
    if (extras.trim != ZQ_FACE_BLEND_TRIM_BOTH && TopExp_Explorer(before, TopAbs_SOLID).More())
        call.fail(HOST_ERR_BAD_ARGUMENT, "a blend on a solid trims both face sets");
    const std::vector<int> set_1(step.refs.begin(), step.refs.begin() + static_cast<std::ptrdiff_t>(n_first));
    const std::vector<int> set_2(step.refs.begin() + static_cast<std::ptrdiff_t>(n_first), step.refs.end());
    const std::vector<TopoDS_Shape> first = subs_by_tag(call, before_named, set_1, true);
    const std::vector<TopoDS_Shape> second = subs_by_tag(call, before_named, set_2, true);
    TopTools_IndexedMapOfShape edges_a, shared;
    for (const TopoDS_Shape& f : first) TopExp::MapShapes(f, TopAbs_EDGE, edges_a);
    for (const TopoDS_Shape& f : second)
        for (TopExp_Explorer x(f, TopAbs_EDGE); x.More(); x.Next())
            if (edges_a.Contains(x.Current())) shared.Add(x.Current());
    if (shared.IsEmpty())
        call.fail(KERNEL_ERR_BLEND_FAILED, "faces %d and %d do not meet along an edge", set_1[0], set_2[0]);
    guarded(call, KERNEL_ERR_BLEND_FAILED, [&] {
        BRepFilletAPI_MakeFillet algo(before);
        // The fit of the blend surfaces the kernel approximates (a radius
        // that varies); 0 keeps the kernel's own.
        if (extras.tolerance > 0) algo.SetParams(1e-2, 1e-4, 1e-5, extras.tolerance, 1e-5, 1e-6);
        for (int i = 1; i <= shared.Extent(); ++i) {
            if (stations.empty()) algo.Add(step.p[0], TopoDS::Edge(shared(i)));
            else add_law(algo, TopoDS::Edge(shared(i)), stations);
        }
        algo.Build();
        need_done(call, algo, KERNEL_ERR_BLEND_FAILED);
        if (extras.trim == ZQ_FACE_BLEND_TRIM_BOTH) {
            need_valid(call, algo.Shape());
            finish_step(step, algo.Shape(), {before_named}, &algo);
            return;
        }
        // One set trimmed: the blend's sheet without the trimmed faces of
        // the other set, and that set's faces whole as a sheet of their own
        // within the body.
        const std::vector<TopoDS_Shape>& whole = extras.trim == ZQ_FACE_BLEND_TRIM_FIRST ? second : first;
        TopTools_IndexedMapOfShape kept, dropped;
        for (const TopoDS_Shape& f : whole) {
            TopExp::MapShapes(f, kept);
            for (const TopoDS_Shape& g : algo.Modified(f)) dropped.Add(g);
            if (!algo.IsDeleted(f) && algo.Modified(f).IsEmpty()) dropped.Add(f);
        }
        BRep_Builder builder;
        TopoDS_Shell blended, untouched;
        builder.MakeShell(blended);
        builder.MakeShell(untouched);
        for (TopExp_Explorer x(algo.Shape(), TopAbs_FACE); x.More(); x.Next())
            if (!dropped.Contains(x.Current())) builder.Add(blended, x.Current());
        for (const TopoDS_Shape& f : whole) builder.Add(untouched, f);
        TopoDS_Compound result;
        builder.MakeCompound(result);
        builder.Add(result, blended);
        builder.Add(result, untouched);
        need_valid(call, result);
        KeptSetHistory history(algo, kept, result);
        finish_step(step, result, {before_named}, &history);
    });
}

}  // namespace

namespace steps {
const StepKind face_blend = {32, "face_blend", hd::face_blend, 0};
}  // namespace steps

const StepKindRegistration registered{steps::face_blend};

}  // namespace host::kernel::detail

using namespace host::kernel::detail;

namespace {

// The step's numbers: the radius, the size of the first set, the count of
// the stations and their (t, radius) pairs when there are any, then the
// trim and the tolerance unless they are both and 0.
std::vector<double> face_blend_numbers(const host::Call& call, double radius, int n_first, int n_stations,
                                       const double stations[], int trim = ZQ_FACE_BLEND_TRIM_BOTH,
                                       double tolerance = 0) {
    std::vector<double> p{radius, static_cast<double>(n_first)};
    if (n_stations != 0) {
        if (n_stations < 2) call.fail(HOST_ERR_BAD_ARGUMENT, "a radius law takes at least two stations");
        call.need(stations, "the radius stations");
        p.push_back(n_stations);
        p.insert(p.end(), stations, stations + 2 * static_cast<std::size_t>(n_stations));
    }
    if (trim != ZQ_FACE_BLEND_TRIM_BOTH && trim != ZQ_FACE_BLEND_TRIM_FIRST && trim != ZQ_FACE_BLEND_TRIM_SECOND)
        call.fail(HOST_ERR_BAD_ARGUMENT, "no face blend trim %d", trim);
    if (!std::isfinite(tolerance) || tolerance < 0)
        call.fail(KERNEL_ERR_BAD_TOLERANCE, "the blend tolerance %g is no value of at least 0", tolerance);
    if (trim != ZQ_FACE_BLEND_TRIM_BOTH || tolerance > 0) p.insert(p.end(), {static_cast<double>(trim), tolerance});
    return p;
}

// The limits of a blend made as faces: blocks 1 and 2 each a plane, a
// point and a normal (six doubles); only what lies on the side the normal
// points to, the plane included, is kept (a zero normal keeps all). Block 3
// a help point (three doubles): of what is left only the face nearest the
// point is kept. Inactive blocks (null active) limit nothing.
TopoDS_Shape limited(const host::Call& call, const TopoDS_Shape& faces, const unsigned char active[3],
                     const double limits[15]) {
    if (!active || !limits) return faces;
    for (int i = 0; i < 15; ++i)
        if ((active[i < 6 ? 0 : i < 12 ? 1 : 2]) && !std::isfinite(limits[i]))
            call.fail(HOST_ERR_BAD_ARGUMENT, "a limit of the blend is no number");
    TopoDS_Shape out = faces;
    for (int b = 0; b < 2; ++b) {
        if (!active[b]) continue;
        const double* l = limits + 6 * b;
        const gp_Vec normal(l[3], l[4], l[5]);
        if (normal.Magnitude() < kSmall) continue;
        const gp_Pnt at(l[0], l[1], l[2]);
        Bnd_Box box;
        BRepBndLib::Add(out, box);
        if (box.IsVoid()) break;
        const double size = 10 * (std::sqrt(box.SquareExtent()) + at.Distance(box.CornerMin()) + 1);
        const gp_Dir n(normal);
        const gp_Ax2 frame(at, n);
        const gp_Pnt corner =
            at.Translated(gp_Vec(frame.XDirection()) * -size).Translated(gp_Vec(frame.YDirection()) * -size);
        const TopoDS_Shape side = BRepPrimAPI_MakeBox(gp_Ax2(corner, n, frame.XDirection()), 2 * size, 2 * size, size);
        BRepAlgoAPI_Common common(out, side);
        if (!common.IsDone()) call.fail(KERNEL_ERR_BLEND_FAILED, "the blend cannot be cut at its limit");
        out = common.Shape();
    }
    if (active[2]) {
        const TopoDS_Shape point = BRepBuilderAPI_MakeVertex(gp_Pnt(limits[12], limits[13], limits[14]));
        TopoDS_Shape nearest;
        double best = 0;
        for (TopExp_Explorer x(out, TopAbs_FACE); x.More(); x.Next()) {
            BRepExtrema_DistShapeShape d(point, x.Current());
            if (!d.IsDone()) continue;
            if (nearest.IsNull() || d.Value() < best - kSmall) nearest = x.Current(), best = d.Value();
        }
        BRep_Builder builder;
        TopoDS_Compound kept;
        builder.MakeCompound(kept);
        if (!nearest.IsNull()) builder.Add(kept, nearest);
        out = kept;
    }
    return out;
}

// True when the shapes touch.
bool touching(const TopoDS_Shape& a, const TopoDS_Shape& b) {
    BRepExtrema_DistShapeShape d(a, b);
    return d.IsDone() && d.Value() < 1e-6;
}

void blend_sets(const host::Call& call, int body, int n_first, const int first[], int n_second, const int second[],
                double radius, int n_stations, const double stations[], int trim = ZQ_FACE_BLEND_TRIM_BOTH,
                double tolerance = 0) {
    if (n_first < 1 || n_second < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a face set is empty");
    call.need(first, "the first faces");
    call.need(second, "the second faces");
    std::vector<int> faces(first, first + n_first);
    faces.insert(faces.end(), second, second + n_second);
    edit_at(call, body, steps::face_blend,
            face_blend_numbers(call, radius, n_first, n_stations, stations, trim, tolerance),
            static_cast<int>(faces.size()), faces.data(), "faces to blend");
}

void blend_sets_as_faces(const host::Call& call, int body, int n_first, const int first[], int n_second,
                         const int second[], double radius, int n_stations, const double stations[], double tolerance,
                         const unsigned char limits_active[3], const double limits[15], int* sheet, int* n_met,
                         int** met) {
    call.need(sheet, "the sheet output");
    call.need(n_met, "the count output");
    call.need(met, "the faces output");
    *sheet = 0;
    *n_met = 0;
    *met = nullptr;
    if (n_first < 1 || n_second < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a face set is empty");
    call.need(first, "the first faces");
    call.need(second, "the second faces");
    hd::ensure_started();
    const hd::Body old = hd::require_body(call, body);
    // The blend is worked out on the body's shape as a step would be, and
    // only its new faces are kept.
    hd::Step s;
    s.kind = &steps::face_blend;
    s.p = face_blend_numbers(call, radius, n_first, n_stations, stations, ZQ_FACE_BLEND_TRIM_BOTH, tolerance);
    s.refs.assign(first, first + n_first);
    s.refs.insert(s.refs.end(), second, second + n_second);
    hd::run_step(call, s, old->shape, &old->named());
    std::set<int> before;
    for (const hd::Sub& f : old->named().faces) before.insert(f.tag);
    TopTools_IndexedDataMapOfShapeListOfShape faces_of_edge;
    TopExp::MapShapesAndAncestors(s.result, TopAbs_EDGE, TopAbs_FACE, faces_of_edge);
    std::set<int> meets;
    hd::Step made;
    made.kind = &steps::imported;
    hd::guarded(call, KERNEL_ERR_BLEND_FAILED, [&] {
        BRep_Builder builder;
        TopoDS_Compound faces;
        builder.MakeCompound(faces);
        for (const hd::Sub& f : s.named->faces) {
            if (before.count(f.tag)) continue;
            builder.Add(faces, f.shape);
            for (TopExp_Explorer x(f.shape, TopAbs_EDGE); x.More(); x.Next()) {
                if (!faces_of_edge.Contains(x.Current())) continue;
                for (const TopoDS_Shape& g : faces_of_edge.FindFromKey(x.Current()))
                    for (const hd::Sub& h : s.named->faces)
                        if (h.shape.IsSame(g) && before.count(h.tag)) meets.insert(h.tag);
            }
        }
        made.result = limited(call, faces, limits_active, limits);
        // The faces the blend meets once it is limited.
        std::set<int> still;
        for (int tag : meets)
            for (const hd::Sub& h : s.named->faces)
                if (h.tag == tag && touching(made.result, h.shape)) still.insert(tag);
        meets = std::move(still);
    });
    if (!TopExp_Explorer(made.result, TopAbs_FACE).More())
        call.fail(KERNEL_ERR_BLEND_FAILED, "the blend makes no faces");
    made.named = std::make_shared<hd::Named>(hd::name_result(made.result, {}, nullptr, made.names, false));
    *sheet = hd::commit_result(std::move(made));
    if (!meets.empty()) {
        *met = static_cast<int*>(SM_alloc(meets.size() * sizeof(int)));
        std::copy(meets.begin(), meets.end(), *met);
        *n_met = static_cast<int>(meets.size());
    }
}

}  // namespace

extern "C" {

void ZQ_BODY_blend_faces(int body, int face1, int face2, double radius) {
    auto call = HOST_ENTRY(body, face1, face2, radius);
    const int faces[2] = {face1, face2};
    edit_at(call, body, steps::face_blend, {radius}, 2, faces, "faces to blend");
}

void ZQ_BODY_blend_face_sets(int body, int n_first, const int first[], int n_second, const int second[],
                             double radius) {
    auto call = HOST_ENTRY(body, n_first, n_second, radius);
    blend_sets(call, body, n_first, first, n_second, second, radius, 0, nullptr);
}

void ZQ_BODY_blend_face_sets_by_law(int body, int n_first, const int first[], int n_second, const int second[],
                                    double radius, int n_stations, const double stations[], int trim,
                                    double tolerance) {
    auto call = HOST_ENTRY(body, n_first, trim, tolerance);
    blend_sets(call, body, n_first, first, n_second, second, radius, n_stations, stations, trim, tolerance);
}

void ZQ_BODY_blend_face_sets_as_faces(int body, int n_first, const int first[], int n_second, const int second[],
                                      double radius, int* sheet, int* n_met, int** met) {
    auto call = HOST_ENTRY(body, n_first, n_second, radius);
    blend_sets_as_faces(call, body, n_first, first, n_second, second, radius, 0, nullptr, 0, nullptr, nullptr, sheet,
                        n_met, met);
}

void ZQ_BODY_blend_face_sets_by_law_as_faces(int body, int n_first, const int first[], int n_second, const int second[],
                                             double radius, int n_stations, const double stations[],
                                             double tolerance, const unsigned char limits_active[3],
                                             const double limits[15], int* sheet, int* n_met, int** met) {
    auto call = HOST_ENTRY(body, n_first, n_stations, tolerance);
    blend_sets_as_faces(call, body, n_first, first, n_second, second, radius, n_stations, stations, tolerance,
                        limits_active, limits, sheet, n_met, met);
}

}  // extern "C"
