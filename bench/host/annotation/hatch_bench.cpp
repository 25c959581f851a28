// A crosshatch of a 1,000 x 500 outline with 400 holes (a 20 x 20 grid of
// radius 5), in model space with the pattern loaded at the start (45
// degrees, spacing 3), and its fill again after one hole moves and the
// model is updated: the host's crosshatch (chaining the boundaries, the
// kernel's face and its area, the lines cut to the region) against Open
// CASCADE's own steps on the same loops (the face from the wires, its area,
// and the kernel's hatcher cutting the same lines to the same curves), in
// alternated rounds; each side's median counts. Goal: within 2x.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <GCE2d_MakeSegment.hxx>
#include <GProp_GProps.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2dHatch_Hatcher.hxx>
#include <Geom2dHatch_Intersector.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_Circle.hxx>
#include <HatchGen_Domain.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Circ.hxx>
#include <gp_Circ2d.hxx>
#include <gp_Pln.hxx>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/paired_rounds.h"
#include "bench/shipped_host.h"
#include "host/apps/annotation/hatches.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"

namespace {

constexpr double kWidth = 1000, kHeight = 500, kRadius = 5;
constexpr int kCols = 20, kRows = 20;
constexpr double kAngle = 45, kSpacing = 3;  // the pattern loaded at the start

struct Hole {
    double x, y;
};

std::vector<Hole> holes() {
    std::vector<Hole> out;
    for (int i = 0; i < kCols; ++i)
        for (int j = 0; j < kRows; ++j) out.push_back({25 + 50.0 * i, 12.5 + 25.0 * j});
    return out;
}

// The kernel alone: the face of the outline and the holes, its area, and
// the pattern's lines cut to the same curves by the kernel's hatcher.
double kernel_hatch(const std::vector<Hole>& hs, double& area) {
    BRepBuilderAPI_MakePolygon outline(gp_Pnt(0, 0, 0), gp_Pnt(kWidth, 0, 0), gp_Pnt(kWidth, kHeight, 0),
                                       gp_Pnt(0, kHeight, 0), Standard_True);
    BRepBuilderAPI_MakeFace face(gp_Pln(gp::XOY()), outline.Wire());
    for (const Hole& h : hs) {
        const gp_Circ c(gp_Ax2(gp_Pnt(h.x, h.y, 0), gp::DZ()), kRadius);
        TopoDS_Wire w = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(c).Edge()).Wire();
        w.Reverse();
        face.Add(w);
    }
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face.Face(), props);
    area = props.Mass();

    Geom2dHatch_Hatcher hatcher(Geom2dHatch_Intersector(1e-7, 1e-7), 1e-7, 1e-7);
    const gp_Pnt2d corners[4] = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}};
    for (int k = 0; k < 4; ++k) {
        Handle(Geom2d_TrimmedCurve) seg = GCE2d_MakeSegment(corners[k], corners[(k + 1) % 4]).Value();
        hatcher.AddElement(Geom2dAdaptor_Curve(seg), TopAbs_FORWARD);
    }
    for (const Hole& h : hs) {
        Handle(Geom2d_Circle) c = new Geom2d_Circle(gp_Circ2d(gp_Ax2d(gp_Pnt2d(h.x, h.y), gp_Dir2d(1, 0)), kRadius, Standard_False));
        hatcher.AddElement(Geom2dAdaptor_Curve(c, 0, 2 * M_PI), TopAbs_FORWARD);
    }
    const double a = kAngle * M_PI / 180;
    const gp_Dir2d d(std::cos(a), std::sin(a));
    const gp_Vec2d m(-std::sin(a), std::cos(a));
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (const gp_Pnt2d& p : corners) lo = std::min(lo, p.XY().Dot(m.XY())), hi = std::max(hi, p.XY().Dot(m.XY()));
    std::vector<int> lines;
    for (double c = std::ceil(lo / kSpacing) * kSpacing; c <= hi; c += kSpacing) {
        Handle(Geom2d_Line) line = new Geom2d_Line(gp_Pnt2d(c * m.X(), c * m.Y()), d);
        lines.push_back(hatcher.AddHatching(Geom2dAdaptor_Curve(line)));
    }
    hatcher.Trim();
    hatcher.ComputeDomains();
    double length = 0;
    for (int i : lines) {
        if (!hatcher.IsDone(i)) continue;
        for (int k = 1; k <= hatcher.NbDomains(i); ++k) {
            const HatchGen_Domain& dom = hatcher.Domain(i, k);
            if (dom.HasFirstPoint() && dom.HasSecondPoint())
                length += dom.SecondPoint().Parameter() - dom.FirstPoint().Parameter();
        }
    }
    return length;
}

double host_length(const host::annotation::HatchRegion& r) {
    double length = 0;
    for (const auto& l : r.lines) length += std::hypot(l[1][0] - l[0][0], l[1][1] - l[0][1]);
    return length;
}

void CrosshatchOfHoledOutline(benchmark::State& state) {
    bench::reset_host();
    const unsigned part = host::parts::create("hatch_bench.prt");
    host::parts::set_work_part(part);
    const double flat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    unsigned identity = 0;
    ES_create_matrix_in_part(part, flat, 3, &identity);
    std::vector<unsigned> outline(4), rims;
    const double corners[5][2] = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
        const double ends[6] = {corners[k][0], corners[k][1], 0, corners[k + 1][0], corners[k + 1][1], 0};
        ES_create_line_in_part(part, ends, &outline[k]);
    }
    std::vector<Hole> hs = holes();
    for (const Hole& h : hs) {
        const double data[6] = {0, 2 * M_PI, h.x, h.y, 0, kRadius};
        unsigned arc = 0;
        ES_create_arc(data, identity, &arc);
        rims.push_back(arc);
    }
    std::vector<ANN_XHATCH_bound_t> bounds{{outline.data(), 4}};
    for (const unsigned& r : rims) bounds.push_back({&r, 1});

    double host_area = 0, occ_area = 0, host_lines = 0, occ_lines = 0;
    unsigned hatch = 0;
    bench::Paired made, refilled;
    for (auto _ : state) {
        bench::alternate(
            made, 5,
            [&] {
                // Only the hatch made last stays, so that the refill below
                // fills one.
                if (hatch != 0) {
                    LM_open_list_for_delete();
                    UPDATE_log_entity_to_delete(hatch);
                    UPDATE_do_update();
                }
                const double t0 = bench::cpu_seconds();
                const int result = ANN_XHATCH_create(bounds.data(), static_cast<int>(bounds.size()), 0, nullptr, &hatch);
                const double t = bench::cpu_seconds() - t0;
                host::annotation::HatchRegion r;
                if (result == 0 && host::annotation::hatch_region(hatch, r)) host_area = r.area, host_lines = host_length(r);
                return t;
            },
            [&] {
                const double t0 = bench::cpu_seconds();
                occ_lines = kernel_hatch(hs, occ_area);
                return bench::cpu_seconds() - t0;
            });
        // One hole moves (the last hatch made follows it at the update),
        // back and forth from round to round.
        bench::alternate(
            refilled, 5,
            [&] {
                Hole& h = hs[210];
                h.x += (refilled.ours.size() % 2 == 0) ? 7 : -7;
                const double data[6] = {0, 2 * M_PI, h.x, h.y, 0, kRadius};
                const double t0 = bench::cpu_seconds();
                ARC_set_data(rims[210], data);
                UPDATE_do_update();
                const double t = bench::cpu_seconds() - t0;
                host::annotation::HatchRegion r;
                if (host::annotation::hatch_region(hatch, r)) host_area = r.area, host_lines = host_length(r);
                return t;
            },
            [&] {
                const double t0 = bench::cpu_seconds();
                occ_lines = kernel_hatch(hs, occ_area);
                return bench::cpu_seconds() - t0;
            });
    }
    bench::report(state, made, "host");
    state.counters["refill_host_s"] = refilled.ours_median();
    state.counters["refill_occ_s"] = refilled.occ_median();
    state.counters["refill_ratio"] = refilled.ratio();
    // 500,000 less 400 holes of 25 pi: 468,584.07; the lines' length is
    // the area over the spacing, near enough.
    state.counters["area"] = host_area;
    state.counters["occ_area"] = occ_area;
    state.counters["line_length"] = host_lines;
    state.counters["occ_line_length"] = occ_lines;
}
BENCHMARK(CrosshatchOfHoledOutline)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
