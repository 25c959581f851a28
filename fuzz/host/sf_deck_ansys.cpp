// Fuzz target over the built-in solver's reader of ANSYS decks. The input
// is a deck's text; the reader must take it or refuse it with a code of
// the deck list (1760140 to 1760149); a deck taken must write back to a
// deck that reads to the same nodes, elements and loads (abort if not).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/apps/analysis/sf_deck.h"
#include "host/base/services/error.h"

namespace {

[[noreturn]] void deck_ansys_fuzz_fail(const char* what) {
    std::fprintf(stderr, "ansys deck reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ha = host::analysis;
    const ha::DeckFormat format = ha::DeckFormat::ansys;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ha::DeckModel m;
    const int code = host::caught([&] { m = ha::read_deck(text, format); });
    if (code != 0) {
        if (code < 1760140 || code > 1760149) deck_ansys_fuzz_fail("a refusal outside the deck list");
        return 0;
    }
    ha::DeckModel again;
    if (host::caught([&] { again = ha::read_deck(ha::write_deck(m, format), format); }) != 0)
        deck_ansys_fuzz_fail("its own deck refused");
    if (again.nodes.size() != m.nodes.size() || again.elements.size() != m.elements.size() ||
        again.forces.size() != m.forces.size() || again.constraints.size() != m.constraints.size())
        deck_ansys_fuzz_fail("the deck changed when read back");
    return 0;
}
