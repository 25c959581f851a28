// Fuzz target over the reader of the post's machine file. The input is
// machine text; the reader must take it or refuse it with its code and a
// line's reason. What it takes must keep the file's rules, and the queries
// must answer every id it holds and refuse, with their codes, one it does
// not (abort if not).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/apps/machining/mom_machine.h"

namespace {

[[noreturn]] void machine_fuzz_fail(const char* what) {
    std::fprintf(stderr, "machine reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace mom = host::cam::mom;
    const std::string text(reinterpret_cast<const char*>(data), size);
    mom::Machine m;
    std::string why;
    const int code = mom::read_machine(text, m, &why);
    if (code != 0) {
        if (code != POST_ERR_BAD_MACHINE || why.empty() || !(m == mom::Machine{}))
            machine_fuzz_fail("a refusal without its code and reason, or with a machine");
        return 0;
    }
    if (m.holding_systems.size() > mom::kMaxHoldingSystems || m.turrets.size() > mom::kMaxTurrets)
        machine_fuzz_fail("a limit broken");
    bool generic = false;
    for (const mom::HoldingSystem& h : m.holding_systems)
        if (h.id < 0 || mom::holding_system_generic(m, h.id, generic) != 0 || generic != h.generic)
            machine_fuzz_fail("a holding system the query misses");
    for (const mom::Turret& t : m.turrets) {
        int holding = -1;
        if (mom::turret_holding_system(m, t.id, holding) != 0 || holding != t.holding_system ||
            mom::holding_system_generic(m, holding, generic) != 0)
            machine_fuzz_fail("a turret's holding system");
        std::vector<int> ids;
        if (mom::turret_pocket_ids(m, t.id, ids) != 0 || ids.size() != t.pockets.size() ||
            t.pockets.size() > mom::kMaxPockets)
            machine_fuzz_fail("a turret's pockets");
        for (const mom::Pocket& p : t.pockets) {
            const mom::Pocket* found = nullptr;
            if (mom::find_pocket(m, t.id, p.id, found) != 0 || found->id != p.id ||
                mom::holding_system_generic(m, p.holding_system, generic) != 0 || p.preload.size() > mom::kMaxPreload)
                machine_fuzz_fail("a pocket the query misses");
            for (const auto& row : p.transform)
                for (double v : row)
                    if (!std::isfinite(v)) machine_fuzz_fail("a transform that is not finite");
            for (double a : p.angles)
                if (!std::isfinite(a)) machine_fuzz_fail("an angle that is not finite");
        }
        const mom::Pocket* none = nullptr;
        if (mom::find_pocket(m, t.id, -1, none) != POST_ERR_NO_POCKET || none) machine_fuzz_fail("pocket -1 found");
    }
    std::vector<int> kept{7};
    if (mom::turret_pocket_ids(m, -1, kept) != POST_ERR_NO_TURRET || kept != std::vector<int>{7} ||
        mom::turret_valid(m, -1) || mom::holding_system_generic(m, -1, generic) != POST_ERR_NO_HOLDING_SYSTEM)
        machine_fuzz_fail("an unknown id answered");
    return 0;
}
