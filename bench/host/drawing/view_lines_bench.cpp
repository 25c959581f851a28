// The hidden lines of a front view of a block with 200 holes (a 20 x 10
// grid of radius 3 through a 400 x 200 x 20 block: 1,006 faces): the host's
// hidden-line service (sources, pieces, dropped hidden pieces under
// visible lines) against Open CASCADE's hidden-line removal alone on the
// same shape (visible and hidden sharp edges and outlines as compounds),
// in alternated rounds; each side's median counts. Goal: within 1.5x.
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_HLRToShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <benchmark/benchmark.h>

#include "bench/paired_rounds.h"
#include "bench/shipped_host.h"
#include "host/base/hook.h"
#include "host/control/control.h"
#include "host/kernel/curves/view_hidden_lines.h"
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

void FrontViewOfHoledBlock(benchmark::State& state) {
    bench::reset_host();
    CONTEXT_set_work_part(host::parts::create("bench.prt"));
    host::kernel::detail::ensure_started();
    const TopoDS_Shape shape = holed_block();
    const host::Call call("bench", nullptr);
    const int body = host::kernel::detail::commit_checked(call, shape, "the holed block");
    const std::array<double, 9> front{1, 0, 0, 0, 0, 1, 0, -1, 0};
    std::size_t pieces = 0;
    bench::Paired p;
    for (auto _ : state) {
        bench::alternate(
            p, 5,
            [&] {
                const double t0 = bench::cpu_seconds();
                pieces = host::kernel::view_lines({{body}}, front, true, 1e-6).size();
                return bench::cpu_seconds() - t0;
            },
            [&] {
                const double t0 = bench::cpu_seconds();
                Handle(HLRBRep_Algo) algo = new HLRBRep_Algo();
                algo->Add(shape);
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
    state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(FrontViewOfHoledBlock)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
