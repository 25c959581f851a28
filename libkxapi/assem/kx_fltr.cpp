// Zones and filters: named boxes and planes of an assembly with the tests
// that place a part occurrence against them, conditions that pick
// objects, the box of an assembly and the update of its structure.
#include "kx_fltr.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/structure.h"
#include "host/apps/zones/filters.h"
#include "host/apps/zones/zones.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/platform/support/support.h"
#include "host/store/entities/entity_store.h"
#include "kx_codes.h"
#include "libkxapi/assem/kx_assem_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace {

// A host text into a caller buffer of `chars` characters and its
// terminator (cut at the bound), then freed.
void copy_bounded(char* host_text, char* out, std::size_t chars) {
    // A null host text counts as empty. With chars = 5, a text of 8 characters gives n = 5: five
    // characters are copied and the terminator lands in out[5]. The caller's buffer must therefore
    // hold chars + 1 bytes.
    const std::size_t n = host_text ? std::min(std::strlen(host_text), chars) : 0;
    if (n) std::memcpy(out, host_text, n);
    out[n] = '\0';
    // This function takes over the host text and frees it here, so a caller must not keep a second
    // owner of the same pointer.
    SM_free(host_text);
}

tag part_of(tag object) { return PART_ask_part_of_object(object); }



// Zone geometry crosses into the host in metres, while callers speak in the units of the part. The
// result goes to a separate array because the caller's input is const.
void to_metres(tag part, const double* in, double out[3]) { ZONE_part_units_to_meters_x3(part, in, out); }
void to_part_units(tag part, double v[3]) {
    // The conversion is in place for the caller, so the values are copied first and the host never
    // reads from the array it is writing.
    const double in[3] = {v[0], v[1], v[2]};
    ZONE_meters_to_part_units_x3(part, in, v);
}

// Copies n host zones to a caller array (also for n = 0) and frees the
// host's.
void zones_out(int n, unsigned int* host_zones, tag** zones, int* count) {
    // Ownership is taken before the allocation below, so the host array is given back however this
    // function is left.
    const kx::host_ptr<unsigned int> held(host_zones);
    // At least one element is allocated, so n = 0 still gives the caller a real array, with a
    // count of 0 beside it.
    tag* out = static_cast<tag*>(SM_alloc(static_cast<std::size_t>(std::max(n, 1)) * sizeof(tag)));
    std::copy(host_zones, host_zones + n, out);
    *count = n;
    *zones = out;
}

// The walk's callback: unites the occurrence's box into the running box
// and goes on over the whole tree.
int union_box_of_occurrence(unsigned int occurrence, void* extents) {
    // The extents hold a lower and an upper bound for each axis in turn, as
    // KX_FLTR_ask_box_of_assy sets them up and reads them back.
    BBOX_union_box_extents(occurrence, static_cast<double*>(extents));
    return 1;
}

}  // namespace

extern "C" {

KXAPI int KX_FLTR_create_box_zone(tag part, const char* name, const double corner_1[3], const double corner_2[3],
                                  const double box_data[9], tag* zone) {
    // The number beside a pointer is its position in the parameter list, here zone as the sixth. A
    // null part is answered first, so it wins over a null output.
    return kx::frame([&] { return part == NULL_TAG ? int(KX_FLTR_ERR_NO_PART) : kx::check({{zone, 6}}); },
                     [&] {
                         // Only the two corners are lengths that need converting. The nine values
                         // of box_data go to the host as given.
                         double c1[3], c2[3];
                         to_metres(part, corner_1, c1);
                         to_metres(part, corner_2, c2);
                         *zone = ZONE_create_box_zone(part, name, c1, c2, box_data);
                         return 0;
                     });
}

KXAPI int KX_FLTR_create_plane_zone(tag part, const char* name, const double point[3], const double direction[3],
                                    tag* zone) {
    return kx::frame([&] { return part == NULL_TAG ? int(KX_FLTR_ERR_NO_PART) : kx::check({{zone, 5}}); },
                     [&] {
                         // The point is a position and is converted to metres; the direction
                         // carries no unit and passes unchanged.
                         double p[3];
                         to_metres(part, point, p);
                         *zone = ZONE_create_plane_zone(part, name, p, direction);
                         return 0;
                     });
}

KXAPI int KX_FLTR_ask_box_zone(tag zone, char* name, double corner_1[3], double corner_2[3], double box_data[9]) {
    return kx::frame([&] { return zone == NULL_TAG ? int(KX_FLTR_ERR_NO_ZONE) : 0; },
                     [&] {
                         // The host writes metres straight into the caller's arrays, and the next
                         // two lines turn them into the units of the zone's own part. Leaving out
                         // either conversion would hand back mixed units.
                         ZONE_ask_box_zone(zone, corner_1, corner_2, box_data);
                         to_part_units(part_of(zone), corner_1);
                         to_part_units(part_of(zone), corner_2);
                         // The name is looked at only after the geometry is complete, so a call
                         // without a name buffer still gets its corners and box data along with
                         // the error. Testing before the host is asked for the name also means no
                         // host text is left to free.
                         if (!name) return int(KX_FLTR_ERR_NO_NAME);
                         // The name buffer needs KX_FLTR_MAX_ZONE_NAME_CHARS + 1 bytes; a longer
                         // name is cut without an error.
                         copy_bounded(ZONE_ask_name_of_zone(zone), name, KX_FLTR_MAX_ZONE_NAME_CHARS);
                         return 0;
                     });
}

KXAPI int KX_FLTR_ask_plane_zone(tag zone, char* name, double point[3], double direction[3]) {
    return kx::frame([&] { return zone == NULL_TAG ? int(KX_FLTR_ERR_NO_ZONE) : 0; },
                     [&] {
                         ZONE_ask_plane_zone(zone, point, direction);
                         // As with the box, the point is converted back in place and the direction
                         // is left as the host gave it.
                         to_part_units(part_of(zone), point);
                         if (!name) return int(KX_FLTR_ERR_NO_NAME);
                         copy_bounded(ZONE_ask_name_of_zone(zone), name, KX_FLTR_MAX_ZONE_NAME_CHARS);
                         return 0;
                     });
}

}  // extern "C"

namespace {

// An edit: the geometry, then the name. Without a name the geometry stays
// changed and the answer is 1415015; with one, a failure of either step
// leaves the zone as it was.
template <class Modify>
int edit_zone(tag zone, const char* name, Modify&& modify) {
    if (!name) {
        // This change runs outside edit_with_tail, which is why it stands although the answer is
        // an error.
        modify();
        return int(KX_FLTR_ERR_NO_NAME);
    }
    // Geometry and name form one edit, so a refused name, for example, also takes back the
    // geometry that was already changed.
    return kx::edit_with_tail([&] {
        modify();
        ZONE_rename_zone(zone, name);
        return 0;
    });
}

}  // namespace

extern "C" {

KXAPI int KX_FLTR_edit_box_zone(tag zone, const char* name, const double corner_1[3], const double corner_2[3],
                                const double box_data[9]) {
    return kx::frame([&] { return zone == NULL_TAG ? int(KX_FLTR_ERR_NO_ZONE) : 0; },
                     [&] {
                         double c1[3], c2[3];
                         // Units come from the part that owns the zone, since the caller passes no
                         // part here. The conversion is done before the edit starts, so only the
                         // host's change lies inside it.
                         to_metres(part_of(zone), corner_1, c1);
                         to_metres(part_of(zone), corner_2, c2);
                         return edit_zone(zone, name, [&] { ZONE_modify_box_zone(zone, c1, c2, box_data); });
                     });
}

KXAPI int KX_FLTR_edit_plane_zone(tag zone, const char* name, const double point[3], const double direction[3]) {
    return kx::frame([&] { return zone == NULL_TAG ? int(KX_FLTR_ERR_NO_ZONE) : 0; },
                     [&] {
                         double p[3];
                         to_metres(part_of(zone), point, p);
                         // The same path as for the box: edit_zone decides whether the change and
                         // the renaming stand or fall together.
                         return edit_zone(zone, name, [&] { ZONE_modify_plane_zone(zone, p, direction); });
                     });
}

}  // extern "C"

namespace {
// Under the frame: the part must be a live part (1415011, as a null one
// is), and no zone of the part may have a name the automatic zones take.
int part_and_names(tag part, const int counts[3], const char* prefix) {
    // The liveness test comes first because the clash search below works on the part. A tag that
    // is not null but no longer names a part ends here.
    if (!kx::assem::is_part(part)) return KX_FLTR_ERR_NO_PART;
    return ZONE_ask_auto_name_clash(part, counts, prefix) ? int(KX_FLTR_ERR_NAME_CLASH) : 0;
}
}  // namespace

extern "C" {

KXAPI int KX_FLTR_auto_create_box_zones(tag part, const char* prefix, const int counts[3], logical use_default,
                                        const double corner_1[3], const double corner_2[3], tag** zones,
                                        int* count) {
    return kx::frame(
        kx::standard,
        [&] {
            // Cleared ahead of every check, so a refused call leaves a null array instead of an
            // old pointer. The pointer itself is judged later, hence the test here.
            if (zones) *zones = nullptr;
            if (part == NULL_TAG) return int(KX_FLTR_ERR_NO_PART);
            // The prefix and the counts are needed for the name search, so they are checked now;
            // the two outputs wait until that search is done.
            return kx::check({{prefix, 2}, {counts, 3}});
        },
        [&] {
            // The outputs are looked at only once the names are known free.
            if (int st = part_and_names(part, counts, prefix)) return st;
            if (const int st = kx::check({{zones, 7}, {count, 8}})) return st;
            *count = 0;
            double c1[3], c2[3];
            // The corners are read only when the caller does not ask for the defaults. With
            // use_default set, corner_1 and corner_2 are never touched and may be null.
            const bool given = !use_default;
            if (given) {
                to_metres(part, corner_1, c1);
                to_metres(part, corner_2, c2);
            }
            // The caller's array is handed over only when the whole edit
            // went through.
            tag* out = nullptr;
            int n_out = 0;
            kx::host_ptr<tag> held;
            // The zones are made and their tags copied inside one edit, so a failure part of the
            // way does not leave some of the zones behind.
            const int st = kx::edit_with_tail([&] {
                unsigned int* made = nullptr;
                // Null corners tell the host that none were given. In that case c1 and c2 hold no
                // values, so they must not be passed.
                const int n = ZONE_auto_box(part, prefix, counts, given ? c1 : nullptr, given ? c2 : nullptr, &made);
                zones_out(n, made, &out, &n_out);
                // The copy gets an owner at once. If the edit still fails after this point, held
                // frees the array and the caller's outputs keep null and 0.
                held = kx::host_ptr<tag>(out);
                return 0;
            });
            if (st == 0) {
                // Gives up ownership without freeing, because from here the array belongs to the
                // caller. Without it the caller would receive a freed pointer.
                held.release();
                *zones = out;
                *count = n_out;
            }
            return st;
        });
}

KXAPI int KX_FLTR_auto_create_plane_zones(tag part, const char* prefix, int count, logical use_default,
                                          double spacing, const double point[3], tag** zones, int* made_count) {
    return kx::frame(
        kx::standard,
        [&] {
            // A null part is answered before the output is cleared, so *zones keeps its old value
            // in that one case; the box call clears first.
            if (part == NULL_TAG) return int(KX_FLTR_ERR_NO_PART);
            if (zones) *zones = nullptr;
            return kx::check({{prefix, 2}});
        },
        [&] {
            // The count and the outputs are looked at only once the names
            // are known free.
            const int counts[3] = {1, 1, count};
            if (int st = part_and_names(part, counts, prefix)) return st;
            // A negative count is refused as argument 3, though only after the clash search has
            // seen it. A count of 0 passes.
            if (const int st = kx::check({{count >= 0, 3}, {zones, 7}, {made_count, 8}})) return st;
            *made_count = 0;
            double p[3], step[3] = {0.0, 0.0, 0.0};
            const bool given = !use_default;
            if (given) {
                to_metres(part, point, p);
                // Only the third component is set, in line with the counts above. In a millimetre
                // part, a spacing of 50 gives the step {0, 0, 0.05}.
                step[2] = ZONE_part_units_to_meters(part, spacing);
            }
            // The caller's array is handed over only when the whole edit
            // went through.
            tag* out = nullptr;
            int n_out = 0;
            kx::host_ptr<tag> held;
            const int st = kx::edit_with_tail([&] {
                unsigned int* made = nullptr;
                // With the defaults chosen, both step and point go in as null, and the caller's
                // spacing and point are not read.
                const int n = ZONE_auto_plane(part, prefix, count, given ? step : nullptr, given ? p : nullptr, &made);
                zones_out(n, made, &out, &n_out);
                held = kx::host_ptr<tag>(out);
                return 0;
            });
            if (st == 0) {
                // The same handover as for the boxes: ownership leaves held only after the edit
                // succeeded.
                held.release();
                *zones = out;
                *made_count = n_out;
            }
            return st;
        });
}

}  // extern "C"

namespace {

// The zone tests: the logical cleared first, then the zone and the
// occurrence checked.
template <class Test>
int zone_test(tag zone, tag occurrence, logical* result, Test&& test) {
    // Shared by the three tests below, which differ only in the host call they pass in. That call
    // runs in the work step, after both tags are known not to be null.
    return kx::frame(
        [&] {
            if (result) *result = false;
            if (zone == NULL_TAG) return int(KX_FLTR_ERR_NO_ZONE);
            if (occurrence == NULL_TAG) return int(KX_FLTR_ERR_NO_PART_OCC);
            return kx::check({{result, 4}});
        },
        [&] {
            // Occurrences the test makes on first request go again when it
            // fails.
            logical answer = false;
            const int st = kx::edit_with_tail([&] {
                // The host answers with a number; any value other than 0 becomes true, so the
                // caller sees only true or false.
                answer = test() ? true : false;
                return 0;
            });
            // On failure nothing is written, and the caller keeps the false set by the check step.
            if (st == 0) *result = answer;
            return st;
        });
}

}  // namespace

extern "C" {

KXAPI int KX_FLTR_is_obj_intsct_zone(double distance, tag zone, tag part_occurrence, logical* result) {
    return zone_test(zone, part_occurrence, result, [&] {
        // The distance is read in the units of the zone's part, not those of the occurrence: 25 in
        // a millimetre part is tested as 0.025 metres.
        return ZONE_within(ZONE_part_units_to_meters(part_of(zone), distance), zone, part_occurrence, 0);
    });
}

KXAPI int KX_FLTR_is_obj_inside_box_zone(double distance, tag zone, tag part_occurrence, logical* result) {
    return zone_test(zone, part_occurrence, result, [&] {
        return ZONE_no_further_than(ZONE_part_units_to_meters(part_of(zone), distance), zone, part_occurrence, 0);
    });
}

KXAPI int KX_FLTR_is_obj_above_plane_zone(tag zone, tag part_occurrence, logical* result) {
    // No distance is involved, so nothing is converted.
    return zone_test(zone, part_occurrence, result, [&] { return ZONE_above(zone, part_occurrence, 0); });
}

KXAPI int KX_FLTR_create_filter(tag part, const char* condition, const char* description, tag* filter) {
    return kx::frame([&] { return part == NULL_TAG ? int(KX_FLTR_ERR_NO_PART) : kx::check({{filter, 4}}); },
                     [&] {
                         // The tag is received in a local and passed on only with status 0, so
                         // after a failure the caller's variable is as it was.
                         unsigned int made = NULL_TAG;
                         const int st = FLTR_create(part, condition, description, &made);
                         if (st == 0) *filter = made;
                         return st;
                     });
}

KXAPI int KX_FLTR_edit_filter(tag filter, const char* condition, const char* description) {
    return kx::frame([&] { return filter == NULL_TAG ? int(KX_FLTR_ERR_NO_FILTER) : 0; },
                     [&] { return FLTR_edit(filter, condition, description); });
}

KXAPI int KX_FLTR_ask_filter(tag filter, char* condition, char* description) {
    return kx::frame(
        [&] { return filter == NULL_TAG ? int(KX_FLTR_ERR_NO_FILTER) : kx::check({{condition, 2}, {description, 3}}); },
        [&] {
            char *c = nullptr, *d = nullptr;
            FLTR_ask_filter(filter, &c, &d);
            // Both texts are held before either is given back, so a release
            // that fails leaves neither behind.
            kx::host_ptr<char> held_c(c), held_d(d);
            // The release is needed because copy_bounded frees the text itself; with held_c still
            // the owner it would be freed twice. Both buffers need KX_FLTR_MAX_TEXT_CHARS + 1
            // bytes.
            copy_bounded(held_c.release(), condition, KX_FLTR_MAX_TEXT_CHARS);
            copy_bounded(held_d.release(), description, KX_FLTR_MAX_TEXT_CHARS);
            return 0;
        });
}

KXAPI int KX_FLTR_evaluate_filter(tag object, tag filter, logical* result) {
    return kx::frame(
        [&] {
            if (result) *result = false;
            return kx::check({{result, 3}});
        },
        [&] {
            FILTER_environment_t* environment = FLTR_ask_environment();
            // A compiled form the host already has is used as it is; the text is fetched and
            // compiled only when there is none.
            FILTER_compiled_t* compiled = FILTER_ask_filter_filter(filter);
            if (!compiled) {
                const kx::host_ptr<char> text(FLTR_ask_buff_string(filter));
                char* message = nullptr;
                int position = 0;
                compiled = FILTER_compile(filter, text.get(), &message, &position, environment);
                // Owned only after the compile, since that call is what fills the pointer. The
                // message and the position are dropped, and the caller learns only that the
                // condition did not compile.
                const kx::host_ptr<char> held_message(message);
                if (!compiled) return int(KX_FLTR_ERR_NOT_COMPILED);
            }
            int picked = 0;
            const unsigned int f = filter;
            const int st = kx::edit_with_tail([&] {
                FILTER_evaluate(compiled, object, &f, &picked, environment);
                return 0;
            });
            // A failed evaluation leaves the false from the check step in place.
            if (st == 0) *result = picked ? true : false;
            return st;
        });
}

KXAPI int KX_FLTR_ask_box_of_assy(tag part_occurrence, double box_corner[3], double box_lengths[3],
                                  double orientation[9]) {
    return kx::frame(kx::no_check, [&] {
        if (const int st = kx::check({{box_corner, 2}, {box_lengths, 3}, {orientation, 4}})) return st;
        static const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, orientation);
        // Occurrences the walk makes on first request go again on failure.
        return kx::edit_with_tail([&] {
            // An empty box turned inside out: each lower bound is huge and each upper bound hugely
            // negative, so the first box united replaces all six.
            double extents[6] = {1e19, -1e19, 1e19, -1e19, 1e19, -1e19};
            OCC_apply_to_part_occ_tree(part_occurrence, union_box_of_occurrence, extents);
            double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
            // If no occurrence added a box, the first axis still reads 1e19 to -1e19 and the test
            // fails. Both corners then stay at the origin instead of returning the huge start
            // values.
            if (extents[0] <= extents[1]) {
                double factors[2] = {1, 1};
                PART_ask_zr_scale_factors(part_of(part_occurrence), factors);
                // Each axis takes its pair of bounds: i = 1 reads extents[2] as the lower and
                // extents[3] as the upper. All three axes are scaled by the first factor.
                for (int i = 0; i < 3; ++i) {
                    lo[i] = extents[2 * i] * factors[0];
                    hi[i] = extents[2 * i + 1] * factors[0];
                }
            }
            // The orientation was set to the identity above and is an input here, so the box is
            // laid along the axes and that step must come first.
            ZONE_conv_twodiag_to_box(lo, hi, box_corner, box_lengths, orientation);
            return 0;
        });
    });
}

KXAPI int KX_FLTR_update_structure(tag part) {
    return kx::frame(kx::no_check, [&] {
        int status = 0;
        if (OCC_use_new_update_structure()) {
            // Both records are freed on every way out.
            const kx::held<OCC_update_options_t, OCC_update_free_options> options(OCC_update_init_options());
            const kx::held<OCC_update_results_t, OCC_update_free_results> results(OCC_update_init_results());
            // Cleared on both sides of the update, so an abort left from earlier work does not
            // reach it and one raised during it does not reach later work.
            ABORT_clear_abort();
            OCC_update_structure(PART_ask_occ_part_of_part(part), options.get(), results.get());
            ABORT_clear_abort();
            // The outcome is read as byte 4 of the results record, which ties this line to the
            // record's layout. Any value but 0 there turns the answer into -1.
            if (reinterpret_cast<const unsigned char*>(results.get())[4] != 0) status = -1;
        } else {
            // This way yields no results record, so the answer stays 0 unless the frame itself
            // reports an error.
            OCC_load_out_of_date_structure(PART_ask_occ_part_of_part(part), 0);
        }
        return status;
    });
}

}  // extern "C"
