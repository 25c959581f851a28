// Queries for the fault simulation (see faultsim.h).
#include "host/control/faultsim.h"

#include <sstream>

#include "host/store/entities/edit_log.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/model/feature/undo.h"
#include "host/base/services/objects.h"

namespace host::control {

std::size_t journal_size() { return hook_detail::j_size; }

const JournalRecord& journal_at(std::size_t i) { return hook_detail::j_data[i]; }

namespace {
// Restores the journal's switch on every way out.
struct JournalOff {
    // Member initialisers run before the constructor's body, so the old setting is stored before
    // the switch goes off. Restoring it, rather than turning it on, keeps a journal that was
    // already off.
    bool was = hook_detail::j_on;
    JournalOff() { hook_detail::j_on = false; }
    ~JournalOff() { hook_detail::j_on = was; }
};
}  // namespace

// Text gathers in `out` and is cut into a piece wherever a part's bytes follow. Pieces are
// compared in order, text and bytes alike, so the order of the sections below is part of what
// makes two states equal.
ModelState ModelState::take(const ModelState* earlier) {
    // The coordinate-system queries below are host calls; with the journal on, looking at the
    // model would add records to it.
    JournalOff quiet;
    ModelState state;
    std::ostringstream out;
    // Ends the text so far as a piece, with a part's file bytes or without.
    auto close_piece = [&](std::string bytes, bool encoded, unsigned int part) {
        state.pieces_.push_back({out.str(), std::move(bytes), encoded, part});
        out.str({});
    };
    // The piece of `earlier` that holds the part's bytes, if any.
    auto kept = [&](unsigned int part) -> const Piece* {
        if (!earlier) return nullptr;
        for (const Piece& piece : earlier->pieces_)
            if (piece.encoded && piece.part == part) return &piece;
        return nullptr;
    };
    out << "objects\n";
    for (unsigned int t : objects::live_objects()) {
        const objects::Object& o = objects::require(t);
        out << t << ' ' << o.cls << ' ' << o.type << ' ' << o.subtype << ' ' << o.part << ' ' << o.eid << " \""
            << o.name.str() << "\"\n";
    }
    // The session's save-trueshape switch: not undone, and written into
    // every part file saved under it.
    out << "parts display " << parts::display_part() << " work " << parts::work_part() << " save trueshape "
        << parts::save_trueshape() << '\n';
    for (unsigned int p : parts::loaded_parts()) {
        const parts::PartState* s = parts::state(p);
        // A part without a state adds nothing, not even its tag.
        if (!s) continue;
        out << p << " units " << s->units << " modified " << s->modified << " load " << s->load_state << " components";
        for (const std::string& c : s->components) out << " \"" << c << '"';
        out << '\n';
        // Looked up before the test for encodability, so a part held by `earlier` is neither
        // tested nor encoded again. Its line of text above is still fresh.
        if (const Piece* piece = kept(p)) {
            close_piece(piece->bytes, true, p);
            continue;
        }
        // No piece is cut here, so the text runs on into the next one. With one encodable part
        // followed by one that is not, there are two pieces, and the second starts with the other
        // part's line.
        if (part_file::unkept_object(p, nullptr)) {
            out << "  (not encodable)\n";
            continue;
        }
        close_piece(part_file::encode(p, nullptr, true), true, p);
    }
    out << "wcs " << WCS_ask_tag() << (WCS_is_temporary() ? " temporary" : "") << '\n';
    out << "marks\n";
    for (const undo::MarkInfo& m : undo::marks()) out << m.id << ' ' << m.visibility << " \"" << m.name << "\"\n";
    out << "update log\n";
    for (const edit_log::LogEntry& e : edit_log::update_log())
        out << e.object << ' ' << e.app_data << ' ' << e.kind << ' ' << e.value << '\n';
    // Closes the text left after the last encoded part; with no part loaded it is the only piece.
    close_piece({}, false, 0);
    return state;
}

ModelState model_state() { return ModelState::take(nullptr); }

ModelState model_state_keeping_parts(const ModelState& earlier) { return ModelState::take(&earlier); }

std::string ModelState::describe() const {
    std::string out;
    static const char digits[] = "0123456789abcdef";
    for (const Piece& piece : pieces_) {
        out += piece.text;
        if (!piece.encoded) continue;
        // The part file's sections, one a line in hexadecimal, so that a
        // difference names its section.
        part_file::Image image;
        // A nonzero answer means the bytes could not be read as a part file; the text then takes
        // the same line as a part that was not encoded.
        if (part_file::decode(piece.bytes, image) != 0) {
            out += "  (not encodable)\n";
            continue;
        }
        for (const auto& [id, payload] : image.sections) {
            out += "  ";
            out += id;
            out += ' ';
            // The string grows once by two characters a byte, and the digits are then written in
            // place from the old end.
            const std::size_t at = out.size();
            out.resize(at + payload.size() * 2);
            for (std::size_t i = 0; i < payload.size(); ++i) {
                // A plain char may be signed, and a negative value would index before the digits.
                // The byte 0xa7 gives 10 and 7, written as "a7".
                const auto b = static_cast<unsigned char>(payload[i]);
                out[at + 2 * i] = digits[b >> 4];
                out[at + 2 * i + 1] = digits[b & 15];
            }
            out += '\n';
        }
    }
    return out;
}

std::string model_fingerprint() { return model_state().describe(); }

}  // namespace host::control
