// A simple section view of a block with 200 holes (a 20 x 10 grid of
// radius 3 through a 400 x 200 x 20 block: 1,006 faces) cut along y = 110
// through a row of holes, seen along +Y: the host's section cut (the cut
// faces with their areas and boundary edges, the kept material and its
// hidden lines) against Open CASCADE's own steps on the same shape (the
// common with the kept half space, the section face, its area, and the
// hidden-line removal of the kept material), in alternated rounds; each
// side's median counts. Goal: within 1.5x.
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GProp_GProps.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_HLRToShape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <gp_Pln.hxx>
#include <benchmark/benchmark.h>

#include "bench/paired_rounds.h"
#include "bench/shipped_host.h"
#include "host/base/hook.h"
#include "host/control/control.h"
#include "host/kernel/curves/section_cuts.h"
#include "host/kernel/engine/brep.h"
#include "host/store/parts/parts.h"

namespace {

TopoDS_Shape holed_block() {
    TopoDS_Shape block = BRepPrimAPI_MakeBox(400, 200, 20).Shape();
    TopTools_ListOfShape tools;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 10; ++j)
            tools.Append(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(10 + 20 * i, 10 + 20 * j, -1), gp::DZ()), 3, 22).Shape());
    BRepAlgoAPI_Cut cut;
    TopTools_ListOfShape args;
    args.Append(block);
    cut.SetArguments(args);
    cut.SetTools(tools);
    cut.Build();
    return cut.Shape();
}

void SimpleSectionOfHoledBlock(benchmark::State& state) {
    bench::reset_host();
    CONTEXT_set_work_part(host::parts::create("bench.prt"));
    host::kernel::detail::ensure_started();
    const TopoDS_Shape shape = holed_block();
    const host::Call call("bench", nullptr);
    const int body = host::kernel::detail::commit_checked(call, shape, "the holed block");
    // Seen along +Y: X along X, Y along Z, Z towards the viewer (-Y).
    const std::array<double, 9> axes{1, 0, 0, 0, 0, 1, 0, -1, 0};
    host::kernel::CutPiece piece;
    piece.origin = {0, 110, 0}, piece.u = {1, 0, 0}, piece.n = {0, 1, 0}, piece.w = {0, 0, 1};
    double area = 0;
    bench::Paired p;
    for (auto _ : state) {
        bench::alternate(
            p, 5,
            [&] {
                const double t0 = bench::cpu_seconds();
                const host::kernel::SectionCut cut = host::kernel::section_cut({{body}}, {piece}, axes, true, 1e-6);
                area = cut.cuts.empty() ? 0 : cut.cuts[0].area;
                return bench::cpu_seconds() - t0;
            },
            [&] {
                const double t0 = bench::cpu_seconds();
                const TopoDS_Shape half = BRepPrimAPI_MakeBox(gp_Pnt(-1000, 110, -1000), 3000, 1000, 3000).Shape();
                const TopoDS_Shape kept = BRepAlgoAPI_Common(shape, half).Shape();
                const TopoDS_Shape plane =
                    BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 110, 0), gp::DY()), -1000, 1000, -1000, 1000).Shape();
                const TopoDS_Shape face = BRepAlgoAPI_Common(shape, plane).Shape();
                GProp_GProps props;
                BRepGProp::SurfaceProperties(face, props);
                benchmark::DoNotOptimize(props.Mass());
                int edges = 0;
                for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next()) ++edges;
                benchmark::DoNotOptimize(edges);
                Handle(HLRBRep_Algo) algo = new HLRBRep_Algo();
                algo->Add(kept);
                algo->Projector(HLRAlgo_Projector(gp_Ax2(gp::Origin(), gp::DY().Reversed(), gp::DX())));
                algo->Update();
                algo->Hide();
                HLRBRep_HLRToShape out(algo);
                for (bool visible : {true, false}) {
                    benchmark::DoNotOptimize(out.CompoundOfEdges(HLRBRep_Sharp, visible, Standard_False));
                    benchmark::DoNotOptimize(out.CompoundOfEdges(HLRBRep_OutLine, visible, Standard_False));
                    benchmark::DoNotOptimize(out.CompoundOfEdges(HLRBRep_Rg1Line, visible, Standard_False));
                }
                return bench::cpu_seconds() - t0;
            });
    }
    bench::report(state, p, "host");
    state.counters["area"] = area;  // 400 x 20 less 20 holes 6 wide x 20: 5600
}
BENCHMARK(SimpleSectionOfHoledBlock)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
