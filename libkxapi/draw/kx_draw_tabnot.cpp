// Tabular notes: create, parameters and their customer defaults, cells read,
// written and deleted, row heights and column widths, update.
#include <cmath>
#include <cstring>
#include <string>

#include "kx_codes.h"
#include "kx_draw_tabnot.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/drawing/tabular_notes.h"
#include "host/base/services/memory.h"
#include "host/base/services/text.h"
#include "host/platform/preferences/customer_defaults.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/parts.h"

namespace kd = kx::draw;

namespace {

constexpr double kHostValue = 0.4;  // the two host values between aspect ratio and border type
// A row height or column width no larger than this counts as unset when a cell is written.
constexpr double kZero = 1e-10;
constexpr const char* kDefaultFont = "Blockfont";
constexpr double kDefaultSize = 0.15625;

// Gives the host's release call the plain shape that the held template takes as an argument. The
// locale and client versions below do the same.
void free_text(TEXT_s* t) { TEXT_free(t); }
void free_locale(char* s) { TEXT_free_locale(s); }
using held_text = kx::held<TEXT_s, free_text>;
using held_locale = kx::held<char, free_locale>;
void free_client(TABNOT_xess_client_object_s* c) { TABNOT_xess_client_object_free(c); }
using held_client = kx::held<TABNOT_xess_client_object_s, free_client>;

// The note of the tag, inside the frame: a null tag and a tag of anything
// else are refused.
tag resolve(tag note) {
    // Raises instead of returning a code, so it has to be called inside a frame. The null test
    // comes first, and the host is asked only about a real tag.
    if (note == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Tabular note tag is null.");
    if (!TABNOT_is_tabular_note(note)) kd::fail(KX_DRAW_ERR_INPUT_PARAMETER_INVALID, "Tag is not a tabular note.");
    return note;
}

// Covers the five numbers that can be NaN or infinite. Ranges are not looked at: a negative border
// width passes.
bool finite_params(const KX_DRAW_tabular_note_params& p) {
    return std::isfinite(p.origin[0]) && std::isfinite(p.origin[1]) && std::isfinite(p.origin[2]) &&
           std::isfinite(p.aspect_ratio) && std::isfinite(p.border_width);
}

// Builds the host's whole record from the caller's. A border type outside 1 to 3 raises, so
// callers convert before they touch the note.
TABNOT_params_t to_host(const KX_DRAW_tabular_note_params& p) {
    if (p.border_type < 1 || p.border_type > 3)
        kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Border type must be 1, 2 or 3.");
    TABNOT_params_t h{};
    // The sizes are those of the host's arrays, so the caller's origin and settings must be at
    // least as large.
    std::memcpy(h.origin, p.origin, sizeof h.origin);
    std::memcpy(h.settings, p.settings, sizeof h.settings);
    h.aspect_ratio = p.aspect_ratio;
    // The caller's record has no field for these two, so each create and each set writes the fixed
    // value.
    h.values[0] = h.values[1] = kHostValue;
    h.border_type = p.border_type;
    h.border_width = p.border_width;
    for (int i = 0; i < 7; ++i) h.flags[i] = p.flags[i];
    return h;
}

// Customer defaults live in module 0.
template <class T>
void customer_default(const char* name, int kind, T* field) {
    // The kind and the type of the field must agree, as in CD_TYPE_REAL with a double; the
    // template accepts a field of whatever type and compares nothing.
    cdUIgetDefault(name, kind, 0, field);
}

// The cell's text through the wrap-free copy to the locale's code set.
char* caller_text(TEXT_p_t text) {
    // The two intermediate texts are freed on return, also when a later step raises. Only the
    // final copy is left, and it belongs to whoever called.
    held_text clean(TABNOT_remove_wrap_data(text));
    held_locale local(TEXT_to_locale(clean.get()));
    return kx::dup_string(local.get());
}

// What a cell without stored parameters reads as. Both strings are fresh copies, so they are
// released in the same way as those of a filled cell. Values and flags are not set here and keep
// the zeros of the earlier clearing.
void default_cell(KX_DRAW_tabnot_cell_params& cell) {
    cell.text = kx::dup_string("");
    cell.font_name = kx::dup_string(kDefaultFont);
    cell.char_size = kDefaultSize;
    cell.first_setting = 1;
    cell.second_setting = 4;
}

int caller_first(int host) { return host >= 1 && host <= 3 ? host : 1; }
// The caller's second setting runs from 4 to 6 and the host's from 1 to 3, so 3 is added here and
// taken off in host_second: host 2 reads as 5, and 5 is written back as 2. Values out of range
// become the first choice, 4 for the caller and 1 for the host.
int caller_second(int host) { return host >= 1 && host <= 3 ? host + 3 : 4; }
int host_first(int caller) { return caller >= 1 && caller <= 3 ? caller : 1; }
int host_second(int caller) { return caller >= 4 && caller <= 6 ? caller - 3 : 1; }

// The entry of the map that holds the value, taking an unused one when
// none does; a full map raises the code.
template <class V, class Map, class Unused, class Set>
void map_value(tag note, V value, Map map, Unused unused, Set set, int code, const char* text) {
    // A value that already has an entry is left alone, so writing many cells with one font uses a
    // single entry.
    if (map(note, value) != -1) return;
    const int entry = unused(note);
    if (entry == -1) kd::fail(code, text);
    set(note, entry, value);
}

// The note is resolved inside the frame and handed to the work, which therefore only runs with a
// valid tabular note.
int framed(tag note, const auto& work) {
    return kx::frame(kx::no_check, [&] { return work(resolve(note)); });
}

}  // namespace

extern "C" {

KXAPI int KX_DRAW_create_tabular_note(const KX_DRAW_tabular_note_params* params, tag* note) {
    return kx::frame(
        kx::no_check,
        [&] {
            kx::clear(note);
            // The whole list is evaluated before check sees it, so the finite test needs its own
            // guard against a null record. Both tests name argument 1.
            return kx::check({{params, 1}, {params && finite_params(*params), 1}, {note, 2}});
        },
        [&] {
            // Converted before the creation, so a bad border type raises while no note exists yet.
            const TABNOT_params_t h = to_host(*params);
            *note = TABNOT_entity_c_create(CONTEXT_ask_work_part(), &h);
            return 0;
        });
}

KXAPI int KX_DRAW_ask_tabular_note_params(tag note, KX_DRAW_tabular_note_params* params,
                                          KX_DRAW_tabular_note_eval_data* eval) {
    return kx::frame(
        kx::no_check, [&] { return kx::check({{params, 2}, {eval, 3}}); },
        [&] {
            resolve(note);
            TABNOT_params_t h{};
            TABNOT_ask_params(note, &h);
            TABNOT_eval_data_t e{};
            TABNOT_ask_eval_data(note, &e);
            // Takes over the host's array at once, so it is freed on every way out, also when the
            // allocation for the caller fails below.
            kx::host_ptr<TABNOT_eval_entry_t> entries(e.entries);
            std::memcpy(params->origin, h.origin, sizeof h.origin);
            std::memcpy(params->settings, h.settings, sizeof h.settings);
            params->aspect_ratio = h.aspect_ratio;
            // A host value outside 1 to 3 is not passed on; the caller's field then keeps what it
            // held before the call.
            if (h.border_type >= 1 && h.border_type <= 3) params->border_type = h.border_type;
            params->border_width = h.border_width;
            // Any nonzero host flag is reported as 1.
            for (int i = 0; i < 7; ++i) params->flags[i] = h.flags[i] ? 1 : 0;
            std::memcpy(eval->values, e.values, sizeof e.values);
            eval->count = e.count;
            // The caller gets an array of its own, independent of the host's, which is freed when
            // this call ends.
            eval->entries = kx::alloc_array<KX_DRAW_tabular_note_eval_entry_t>(static_cast<std::size_t>(e.count));
            for (int i = 0; i < e.count; ++i) {
                std::memcpy(eval->entries[i].block1, e.entries[i].block1, sizeof e.entries[i].block1);
                std::memcpy(eval->entries[i].block2, e.entries[i].block2, sizeof e.entries[i].block2);
            }
            return 0;
        });
}

KXAPI int KX_DRAW_set_tabular_note_params(tag note, const KX_DRAW_tabular_note_params* params) {
    return kx::frame(
        kx::no_check, [&] { return kx::check({{params, 2}, {params && finite_params(*params), 2}}); },
        [&] {
            resolve(note);
            // The host record is built anew and not merged with the note's present one, so the
            // caller must fill every field. To change one value, ask for the parameters first,
            // alter that field and set them all.
            const TABNOT_params_t h = to_host(*params);
            TABNOT_set_params(note, &h);
            return 0;
        });
}

KXAPI int KX_DRAW_ask_tabular_note_defaults(KX_DRAW_tabular_note_params* params) {
    return kx::frame(
        kx::no_check, [&] { return kx::check({{params, 1}}); },
        [&] {
            *params = KX_DRAW_tabular_note_params{};
            // These six are fixed here and do not come from the customer defaults. Origin and
            // flags stay at the zeros of the clearing above.
            const int settings[6] = {-1, -1, -2, -2, -3, -3};
            std::memcpy(params->settings, settings, sizeof settings);
            customer_default("Drafting_tabnoteAspectRatio", CD_TYPE_REAL, &params->aspect_ratio);
            customer_default("Drafting_tabnoteBorderType", CD_TYPE_INTEGER, &params->border_type);
            customer_default("Drafting_tabnoteBorderWidth", CD_TYPE_REAL, &params->border_width);
            return 0;
        });
}

KXAPI int KX_DRAW_read_tabnot_cell(tag note, int row, int column, KX_DRAW_tabnot_cell_params* cell,
                                   KX_DRAW_tabnot_cell_eval* eval) {
    // A failure (a release that fails after the strings are handed out
    // included) takes them back.
    auto take_back = [&] {
        // Each pointer is cleared as it is freed, so after a failure the caller holds no pointer
        // to released memory.
        kx::free_and_clear(cell->text);
        kx::free_and_clear(cell->font_name);
        kx::free_and_clear(eval->text);
    };
    return kx::frame(
        kx::no_check, kx::on_error(take_back),
        [&] {
            // Old contents are overwritten, not freed: a caller who reuses a record must release
            // its strings first. The clearing also ensures that the take-back frees only strings
            // made in this call.
            if (cell) *cell = KX_DRAW_tabnot_cell_params{};
            if (eval) *eval = KX_DRAW_tabnot_cell_eval{};
            return kx::check({{cell, 4}, {eval, 5}});
        },
        [&] {
            resolve(note);
            const TABNOT_cell_address_t address{row, column};
            if (!TABNOT_is_valid_address(note, &address))
                return static_cast<int>(KX_DRAW_ERR_INVALID_TABULAR_NOTE_CELL);
            TABNOT_cell_params_t h{};
            // A valid address without stored parameters is no error. The cell reads as the default
            // one, and the evaluated part stays cleared.
            if (!TABNOT_ask_cell_params(note, &address, &h)) {
                default_cell(*cell);
                return 0;
            }
            // The host's text is held as soon as it is received, so a failure in the following
            // queries still frees it. The evaluated text is treated likewise.
            held_text text(h.text);
            TABNOT_cell_eval_t he{};
            TABNOT_ask_cell_eval_data(note, &address, &he);
            held_text eval_text(he.text);
            const tag table = JQFONT_ask_fte_tag_of_part(PART_ask_part_of_object(note));
            // One character longer than the longest name and zeroed, so the name is always
            // terminated.
            char font[JQFONT_NAME_MAX + 1] = {};
            JQFONT_ask_font_name(table, h.font, font);
            // Every caller string is made before any is handed out, so a
            // failure leaves the outputs clear.
            kx::host_ptr<char> t(caller_text(text.get()));
            // A cell without evaluated text gives a null pointer here, not an empty string.
            kx::host_ptr<char> e(eval_text ? caller_text(eval_text.get()) : nullptr);
            kx::host_ptr<char> f(kx::dup_string(font));
            cell->char_size = h.size;
            cell->first_setting = caller_first(h.first_setting);
            cell->second_setting = caller_second(h.second_setting);
            cell->values[0] = h.values[0], cell->values[1] = h.values[1];
            for (int i = 0; i < 6; ++i) cell->flags[i] = h.flags[i] ? 1 : 0;
            std::memcpy(eval->words, he.words, sizeof he.words);
            // From here on there are only pointer moves, which cannot fail, so the three strings
            // are handed over together.
            cell->text = t.release();
            cell->font_name = f.release();
            eval->text = e.release();
            return 0;
        });
}

KXAPI int KX_DRAW_write_tabnot_cell(tag note, int row, int column, const KX_DRAW_tabnot_cell_params* cell) {
    return kx::frame(
        kx::no_check,
        [&] { return kx::check({{cell, 4}, {cell && std::isfinite(cell->char_size), 4}}); },
        [&] {
            resolve(note);
            const TABNOT_cell_address_t address{row, column};
            if (!TABNOT_is_valid_address(note, &address))
                kd::fail(KX_DRAW_ERR_INVALID_TABULAR_NOTE_CELL, "Invalid tabular note cell specified.");
            // A null name and an empty one are treated alike: no font is added and font 0 is used.
            const bool named = cell->font_name && *cell->font_name;
            int full = 0;  // the map that was full
            const int st = kx::edit_with_tail([&] {
                int font = 0;
                if (named)
                    font = JQFONT_add_font(cell->font_name, JQFONT_ask_fte_tag_of_part(PART_ask_part_of_object(note)));
                // Both maps are tested for room before either is changed. Otherwise a write with a
                // new font and a new size could take a font entry and then fail on the size.
                // Returning the code from inside the edit makes the edit itself fail.
                if (TABNOT_map_jq_to_ss_font(note, font) == -1 && TABNOT_ask_unused_font_in_map(note) == -1)
                    return full = KX_DRAW_ERR_NO_MORE_AVAILABLE_FONTS;
                if (TABNOT_map_jq_to_ss_size(note, cell->char_size) == -1 && TABNOT_ask_unused_size_in_map(note) == -1)
                    return full = KX_DRAW_ERR_NO_MORE_AVAILABLE_SIZES;
                map_value(note, font, TABNOT_map_jq_to_ss_font, TABNOT_ask_unused_font_in_map, TABNOT_set_font_mapping,
                          KX_DRAW_ERR_NO_MORE_AVAILABLE_FONTS, "No more available fonts in tabular note font map");
                map_value(note, cell->char_size, TABNOT_map_jq_to_ss_size, TABNOT_ask_unused_size_in_map,
                          TABNOT_set_size_mapping, KX_DRAW_ERR_NO_MORE_AVAILABLE_SIZES,
                          "No more available sizes in tabular note size map");
                // A null text is written as an empty one.
                held_text text(TEXT_init_string(cell->text ? cell->text : ""));
                held_client client(TABNOT_xess_client_object_c_create(note, 0, 15, 0, 0));
                TABNOT_cell_params_t h{};
                // The text is only lent to the record and is freed when this block ends, unlike
                // the client object, which is given away after the call.
                h.text = text.get();
                h.size = cell->char_size;
                h.font = font;
                // Settings out of range are replaced by 1 and not refused, so a write never fails
                // because of them.
                h.first_setting = host_first(cell->first_setting);
                h.second_setting = host_second(cell->second_setting);
                h.values[0] = cell->values[0], h.values[1] = cell->values[1];
                for (int i = 0; i < 6; ++i) h.flags[i] = cell->flags[i];
                h.client = client.get();
                TABNOT_set_cell_params(note, &address, &h);
                // Until this point a failure frees the client object here; after it a second
                // release would free what the note now owns.
                client.release();  // the note has it
                double height = 0, width = 0;
                TABNOT_ask_row_height(note, row, &height);
                // A row or column without size is given 1.0 when one of its cells is written. A
                // height of 0 becomes 1.0, while 0.25 stays as it is.
                if (std::fabs(height) <= kZero) TABNOT_set_row_height(note, row, 1.0);
                TABNOT_ask_col_width(note, column, &width);
                if (std::fabs(width) <= kZero) TABNOT_set_col_width(note, column, 1.0);
                return 0;
            });
            // Covers success as well as failures other than a full map; those go back with the
            // edit's own status.
            if (full == 0) return st;
            // A full map fails the write; a font it named stays in the
            // part's font table.
            if (named) JQFONT_add_font(cell->font_name, JQFONT_ask_fte_tag_of_part(PART_ask_part_of_object(note)));
            // Raised outside the edit, after the font has been added again, so this refusal does
            // not take that font back.
            kd::fail(full, full == KX_DRAW_ERR_NO_MORE_AVAILABLE_FONTS ? "No more available fonts in tabular note font map"
                                                                       : "No more available sizes in tabular note size map");
        });
}

// The shared helper refuses a null tag or a tag of something else before the address is used.
KXAPI int KX_DRAW_delete_tabnot_cell(tag note, int row, int column) {
    return framed(note, [&](tag n) {
        const TABNOT_cell_address_t address{row, column};
        TABNOT_delete_cell(n, &address);
        return 0;
    });
}

KXAPI int KX_DRAW_read_tabnot_row_hgt(tag note, int row, double* height) {
    return kx::frame(
        kx::no_check, [&] { return kx::check({{height, 3}}); },
        [&] {
            // The note is resolved while the arguments are evaluated, so a bad tag raises before
            // the host is asked and the output stays untouched.
            TABNOT_ask_row_height(resolve(note), row, height);
            return 0;
        });
}

// Only NaN and infinity are refused here; zero and negative heights go to the host. A height of 0
// does not last, since the next cell written in that row sets it to 1.0.
KXAPI int KX_DRAW_write_tabnot_row_hgt(tag note, int row, double height) {
    return kx::frame(
        kx::no_check, [&] { return kx::check({{std::isfinite(height), 3}}); },
        [&] {
            TABNOT_set_row_height(resolve(note), row, height);
            return 0;
        });
}

KXAPI int KX_DRAW_read_tabnot_col_wdt(tag note, int column, double* width) {
    return kx::frame(
        kx::no_check, [&] { return kx::check({{width, 3}}); },
        [&] {
            TABNOT_ask_col_width(resolve(note), column, width);
            return 0;
        });
}

// Follows the row height call, and a width of 0 is likewise replaced when a cell of the column is
// written.
KXAPI int KX_DRAW_write_tabnot_col_wdt(tag note, int column, double width) {
    return kx::frame(
        kx::no_check, [&] { return kx::check({{std::isfinite(width), 3}}); },
        [&] {
            TABNOT_set_col_width(resolve(note), column, width);
            return 0;
        });
}

KXAPI int KX_DRAW_update_tabnot(tag note) {
    return framed(note, [&](tag n) {
        return kx::edit_with_tail([&] {
            // The note must be logged before the update runs, because the update call takes no tag
            // and has nothing else here to tell it which note is meant.
            UPDATE_log_entity_to_update(n);
            UPDATE_do_update();
            return 0;
        });
    });
}

}  // extern "C"
