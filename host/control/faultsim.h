// Queries for the fault simulation of the tests (tests/support/faultsim.h):
// a cheap look at the journal, and a text that describes the whole model so
// that two states can be compared.
#ifndef HOST_CONTROL_FAULTSIM_H
#define HOST_CONTROL_FAULTSIM_H

#include <cstddef>
#include <string>
#include <vector>

#include "host/base/hook.h"

namespace host::control {

// Number of records in the journal, and the record at index i (i below
// journal_size(); valid until the journal grows or is cleared). No copy.
std::size_t journal_size();
const JournalRecord& journal_at(std::size_t i);

// A text that describes the model: every live object (tag, class, type,
// subtype, part, name, entity id), the loaded parts (units, modified, load
// state, components), the displayed and work part, the session's
// save-trueshape switch (part files record it), each loaded part's
// content as its part file would hold it (attributes, display data, curves,
// matrices and coordinate systems), the work coordinate system, the undo
// marks and the update log. Two states with the same text are the same
// model. It asks WCS_ask_tag and WCS_is_temporary with the journal off:
// take it when no raise is scripted for them.
std::string model_fingerprint();

// The same model compact: each loaded part's content kept as its part file's
// bytes rather than as text. Two states are equal exactly when their
// fingerprints are, and describe() answers the fingerprint; taking and
// comparing states is several times cheaper than fingerprints (a fault
// simulation compares the model after every failed call).
class ModelState {
public:
    bool operator==(const ModelState& other) const = default;
    std::string describe() const;

private:
    friend ModelState model_state();
    friend ModelState model_state_keeping_parts(const ModelState& earlier);
    // The model's state, the parts' bytes from `earlier` where it holds them.
    static ModelState take(const ModelState* earlier);
    // A stretch of the fingerprint's text, followed by a part's file bytes
    // when `encoded` (else the text says why there are none).
    struct Piece {
        std::string text;
        std::string bytes;
        bool encoded = false;
        unsigned int part = 0;  // whose bytes they are
        bool operator==(const Piece& other) const = default;
    };
    std::vector<Piece> pieces_;
};
ModelState model_state();
// The same, each loaded part's file bytes taken from `earlier` (a state of
// this process) instead of being encoded again: for a model whose journal
// shows that no component changed since `earlier` was taken, when only the
// objects, parts, coordinate system, marks and update log need looking at.
// A part that `earlier` does not hold is encoded.
ModelState model_state_keeping_parts(const ModelState& earlier);

}  // namespace host::control

#endif
