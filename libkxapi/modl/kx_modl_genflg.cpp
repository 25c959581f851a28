// General flanges, argument form: the fourteen values of the create, ask
// and edit, turned into the host's general-flange data and back.
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/apps/modeling/flange/flange.h"
#include "host/base/services/memory.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/profiles.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/update_control.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_core.h"
#include "kx_modl.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"
#include "libkxapi/modl/kx_modl_gen_pktpad.h"
#include "libkxapi/modl/kx_modl_gflange.h"

namespace kx::modl::gflange {

namespace {

// Three exported calls share one host structure, GENFLG_data_t, held in a guard for the length of
// a call. The create checks the caller's values step by step while filling that structure, then
// passes it to create_with_retry. The edit starts from what the host reports for the feature, lays
// the caller's values over it and hands the result back to the host. The ask reads the same
// structure and copies it into the caller's buffers, lists and laws, keeping a record of what was
// handed out so that a host error can take it back. In all three, the profile slots are 0 for bend
// edges, 1 for the spine and 2 for sections.
constexpr const char* kFrom2 = "In %s: Error from  kx_modl__general_flange_setup_data: %d.";
// Differs from kFrom2 only in having one space after "from" instead of two, so merging the two
// would change the text of some messages.
constexpr const char* kFrom1 = "In %s: Error from kx_modl__general_flange_setup_data: %d.";
constexpr double kSmallest = 1e-10;

// N is deduced from the slot, so this takes only real arrays, not pointers. Text longer than N - 1
// characters is cut, and the last byte is set by hand because strncpy writes no terminator when
// the text fills the space.
template <std::size_t N>
void put(char (&slot)[N], const char* text) {
    std::strncpy(slot, text, N - 1);
    slot[N - 1] = '\0';
}

// Looks at the count alone. A list with count 2 but no usable objects is still given, so it takes
// the branch for its kind and is refused there instead of being treated as left out.
bool given(const string_list* s) { return s && s->count >= 1; }

std::vector<tag> objects_of(const string_list* s) {
    const int n = objects_in(s);
    return n > 0 ? std::vector<tag>(s->objects, s->objects + n) : std::vector<tag>{};
}

// Returns 0 when the list holds no objects, otherwise the host's object for the whole list, with
// its grouping into strings and their directions.
int keep_profile(const string_list* s) {
    const int n = objects_in(s);
    if (n <= 0) return 0;
    return CMP_ask_cm_object(s->count, s->per_string, s->dir, s->objects);
}

// The checks run in a fixed order: tolerance, target face, thickness, bend edges, spine, then laws
// or sections. The first one to fail decides the code the caller gets, so moving a step changes
// which error wins. The code after each refuse relies on the value just checked, so refuse must
// not return. The structure is filled along the way, and a refusal leaves it partly written.
void setup(const GeneralFlangeArgs& a, GENFLG_data_t* d) {
    const char* m = kGenflgModule;
    double v = 0;
    // Sections win over laws: with one section string and a law_count of 3, the laws are not read
    // at all.
    const bool by_sections = given(a.sections);
    // A string list whose counts or arrays are missing has no objects: it
    // is refused at its own step below, as an empty one is.
    if (!value_of(a.tolerance, &v) || !(v > kSmallest))
        refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, "In %s: Invalid Tolerance : %d");
    if (a.target_face == NULL_TAG) refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, kFrom2);
    tag body = NULL_TAG;
    if (int st = KX_MODL_ask_face_body(a.target_face, &body)) refuse(m, __LINE__, st, kFrom1);
    // The structure may already hold a face array, which is released before its pointer is
    // overwritten. The new array has room for two entries, the face and a closing 0, while the
    // count stays 1.
    if (d->target_faces) SM_free(d->target_faces);
    d->target_faces = static_cast<unsigned int*>(SM_alloc(2 * sizeof(unsigned int)));
    d->target_faces[0] = a.target_face;
    d->target_faces[1] = 0;
    d->n_target_faces = 1;
    d->body = body;
    put(d->tolerance, a.tolerance);
    // The flag is inverted: 1 means that no spine was given. The spine step further down tests it.
    d->no_spine = given(a.spine) ? 0 : 1;
    if (!a.thickness) {
        double t = 0;
        if (int st = SMDF_infer_thickness(a.target_face, &t)) refuse(m, __LINE__, st, kFrom1);
        // With no thickness given, the one the host infers from the target face is stored as text
        // with six decimals, so 1.5 becomes "1.500000".
        std::snprintf(d->thickness, GENFLG_TEXT_CHARS, "%f", t);
        d->thickness_inferred = 1;
    } else {
        // The length is tested first because put would otherwise cut a long text without a word,
        // and the stored thickness would differ from the one checked. Writing the test as !(v >
        // kSmallest) also refuses a NaN, which v <= kSmallest would let through.
        if (std::strlen(a.thickness) >= GENFLG_TEXT_CHARS || !value_of(a.thickness, &v) || !(v > kSmallest))
            refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, "In %s: Invalid Thickness : %d");
        put(d->thickness, a.thickness);
        d->thickness_inferred = 0;
    }
    d->general_options[0] = a.general_options[0];
    if (given(a.bend_edges)) {
        const std::vector<tag> edges = objects_of(a.bend_edges);
        if (edges.empty()) refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, kFrom1);
        for (tag e : edges) {
            // The status of the query is not read. Starting from NULL_TAG means that an edge for
            // which no body is written cannot match the target face's body.
            tag b = NULL_TAG;
            KX_MODL_ask_edge_body(e, &b);
            if (b != body) refuse(m, __LINE__, KX_MODL_ERR_WRONG_OBJECT, "In %s: Invalid  Bend Edge: %d");
        }
        // Runs only after every edge is known to lie on the target body. The create passes 0 as
        // the last argument, where the edit passes the side stored in the feature.
        if (int st = GENFLG_find_target_faces_from_bend(d, edges.data(), static_cast<int>(edges.size()),
                                                        a.target_face, 0))
            refuse(m, __LINE__, st, kFrom1);
        d->profiles[0] = keep_profile(a.bend_edges);
    }
    if (!d->no_spine) {
        const std::vector<tag> spine = objects_of(a.spine);
        if (spine.empty()) refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, kFrom2);
        int non_g1 = 0;
        GENFLG__check_spine_tags(d, spine.data(), static_cast<int>(spine.size()), &non_g1);
        if (non_g1) refuse(m, __LINE__, KX_MODL_ERR_WRONG_OBJECT, "In %s: Non-G1 Spine Curves: %d");
        d->profiles[1] = keep_profile(a.spine);
    }
    if (!by_sections) {
        // The law arrays are read only here: a negative count or a missing
        // array is refused before the first law is converted.
        if (a.law_count < 0 || (a.law_count > 0 && (!a.laws[0] || !a.laws[1] || !a.laws[2])))
            refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, kFrom2);
        // Kind 0 is the form built from laws and kind 1 the form built from sections. In both
        // branches it is set before rebuild_constant_laws receives the structure.
        d->kind = 0;
        rebuild_constant_laws(*d);
        // The station arrays must be sized before the loop below indexes them. A law_count of 0 is
        // accepted, with null arrays, and leaves no stations.
        GENFLG_size_stations(d, a.law_count);
        d->n_stations = a.law_count;
        GENFLG__free_td_law(&d->start_law);
        if (a.base_law) convert_parm(a.base_law, d->start_text, &d->start_law, false);
        for (int i = 0; i < a.law_count; ++i)
            for (int k = 0; k < 3; ++k) {
                // Each slot is freed before it is refilled. The index is law first, station
                // second, while the loop goes station by station: two stations are converted as
                // [0][0], [1][0], [2][0], [0][1], [1][1], [2][1].
                GENFLG__free_td_law(&d->laws[k][i]);
                convert_parm(&a.laws[k][i], d->texts[k][i], &d->laws[k][i], true);
            }
        // Only the law form stores the second and third options. With sections they keep the
        // values the structure came with.
        d->general_options[1] = a.general_options[1];
        d->general_options[2] = a.general_options[2];
    } else {
        d->kind = 1;
        rebuild_constant_laws(*d);
        const std::vector<tag> objects = objects_of(a.sections);
        if (objects.empty()) refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, kFrom2);
        // The old array is released only once the new list is known to have objects, and the count
        // is set together with the new allocation so that the two agree.
        if (d->sections) SM_free(d->sections);
        d->sections = static_cast<unsigned int*>(SM_alloc(objects.size() * sizeof(unsigned int)));
        d->n_sections = static_cast<int>(objects.size());
        for (std::size_t i = 0; i < objects.size(); ++i) {
            d->sections[i] = objects[i];
            // The class query takes an address, so it is given a copy and the stored section tag
            // cannot be altered through it.
            tag t = objects[i];
            const int cls = es0017_(&t);
            if (cls != ES_CLASS_CURVE && cls != ES_CLASS_EDGE)
                refuse(m, __LINE__, KX_MODL_ERR_WRONG_OBJECT, "In %s: Invalid  Section Entity: %d");
        }
        d->profiles[2] = keep_profile(a.sections);
    }
}

}  // namespace

// Returns 0 only when setup reaches its end. After any other result the caller should free the
// data and not build from it.
int general_flange_setup_data(const GeneralFlangeArgs& args, GENFLG_data_t* data) {
    return own_frame([&] {
        setup(args, data);
        return 0;
    });
}

}  // namespace kx::modl::gflange

namespace {

namespace km = kx::modl;
namespace gf = kx::modl::gflange;

// Used by both the create and the edit, so a change here alters both. The ask sets up its own
// frame and undo bracket.
constexpr km::EditFrame kFrame{.opts = kx::acknowledging, .to_mark = true};

// Pairs the host's init with its free, so that each early return in the three calls releases the
// data. Do not copy it: both copies would hold the same pointers and free them twice.
struct Data {
    GENFLG_data_t d{};
    Data() { GENFLG_init_general_flange(0, &d); }
    ~Data() {
        kx::release([this] { GENFLG_free_data(&d); });
    }
};

// What the ask hands out, given back when a host error ends the ask
// (in its work or in closing its mark) before the caller gets it.
struct Handed {
    // These point at the caller's own structures. Only their contents are released, and only for
    // entries recorded here.
    string_list* lists[2] = {};
    std::vector<KX_MODL_parm*> parms;
    // Clears its records at the end, so a second call finds nothing to release.
    void give_back() noexcept {
        for (string_list* l : lists)
            if (l) kx::release([l] { KX_MODL_free_string_list(l); }, true);
        for (KX_MODL_parm* p : parms) kx::release([p] { kx::law::free_law_parm_data(p); }, true);
        lists[0] = lists[1] = nullptr;
        parms.clear();
    }
};

// The braces fill GeneralFlangeArgs by position. Neighbouring values share types (three lists,
// three options, two texts, three law arrays), so the compiler will not notice a swapped pair.
gf::GeneralFlangeArgs args_of(tag target_face, const string_list* bend_edges, const string_list* spine,
                              const string_list* sections, int law_count, int o1, int o2, int o3,
                              const char* thickness, const char* tolerance, const KX_MODL_parm* base_law,
                              const KX_MODL_parm* first, const KX_MODL_parm* second, const KX_MODL_parm* third) {
    return {target_face, bend_edges, spine, sections, law_count, {o1, o2, o3}, thickness, tolerance, base_law,
            {first, second, third}};
}

}  // namespace

extern "C" {

KXAPI int KX_MODL_create_general_flange(tag target_face, string_list* bend_edges, string_list* spine,
                                        string_list* sections, int law_count, int general_option_1,
                                        int general_option_2, int general_option_3, const char* thickness,
                                        const char* tolerance, KX_MODL_parm* base_law, KX_MODL_parm* first_laws,
                                        KX_MODL_parm* second_laws, KX_MODL_parm* third_laws, tag* feature) {
    return km::edit_frame(
        kFrame, [] { return 0; },
        [&] {
            // Lives inside the work function, so the host data is gone before edit_frame gets the
            // status back.
            Data host;
            const gf::GeneralFlangeArgs a =
                args_of(target_face, bend_edges, spine, sections, law_count, general_option_1, general_option_2,
                        general_option_3, thickness, tolerance, base_law, first_laws, second_laws, third_laws);
            if (int st = gf::general_flange_setup_data(a, &host.d)) return st;
            // A null output is refused after the values and before any
            // change (1105016, the code of the last numbered argument the
            // interface has a code for).
            if (!feature) return kx::param(8);
            // The new tag is held locally, so the caller's variable changes only when the creation
            // has succeeded.
            tag made = NULL_TAG;
            if (int st = gf::create_with_retry(host.d, &made)) return st;
            *feature = made;
            return 0;
        });
}

KXAPI int KX_MODL_ask_general_flange(tag feature, string_list* bend_edges, string_list* spine, int* law_count,
                                     int* general_option_1, int* general_option_2, int* general_option_3,
                                     char* thickness, char* tolerance, KX_MODL_parm* base_law,
                                     KX_MODL_parm* first_laws, KX_MODL_parm* second_laws, KX_MODL_parm* third_laws) {
    // Declared outside the frame because the error handler refers to it after the work function
    // and its locals have ended.
    Handed handed;
    return kx::frame(
        kx::acknowledging, kx::on_error([&] { handed.give_back(); }), [] { return 0; },
        [&] {
            return kx::undo_bracket(kx::Bracket{.visibility = 1, .to_mark = true, .need_mark = true}, [&] {
            if (!GENFLG_is_a_genflg_frec(feature)) return static_cast<int>(KX_MODL_ERR_NOT_A_GENERAL_FLANGE);
            // The outputs, once the feature is known to be one.
            if (int st = kx::check({{bend_edges != nullptr, 2},
                                    {spine != nullptr, 3},
                                    {law_count != nullptr, 4},
                                    {general_option_1 != nullptr, 5},
                                    {general_option_2 != nullptr, 6},
                                    {general_option_3 != nullptr, 7},
                                    {thickness != nullptr, 8},
                                    {tolerance != nullptr, 9},
                                    {base_law != nullptr, 10}}))
                return st;
            Data host;
            GENFLG_ask_general_flange(feature, &host.d);
            const GENFLG_data_t& d = host.d;
            // The station count is known only after the host has been asked, so the law arrays can
            // be checked no earlier, and may be null when there are no stations. The call takes no
            // array size: each array must have room for n_stations entries.
            if (d.n_stations > 0 && (!first_laws || !second_laws || !third_laws)) return kx::param(10);
            *law_count = d.n_stations;
            *general_option_1 = d.general_options[0];
            *general_option_2 = d.general_options[1];
            *general_option_3 = d.general_options[2];
            // Copies the full GENFLG_TEXT_CHARS bytes however short the text is, so both caller
            // buffers must be at least that large.
            std::memcpy(thickness, d.thickness, GENFLG_TEXT_CHARS);
            std::memcpy(tolerance, d.tolerance, GENFLG_TEXT_CHARS);
            // Both counts are zeroed before either list is recorded, so that a give-back does not
            // act on a count the caller left there.
            bend_edges->count = spine->count = 0;
            // Recorded before it is filled, so that a list left half built by a host error is
            // given back too.
            handed.lists[0] = bend_edges;
            gf::profile_to_strings(d.profiles[0], bend_edges);
            handed.lists[1] = spine;
            gf::profile_to_strings(d.profiles[1], spine);
            // Room for the base law and three laws per station, 13 entries for 4 stations. With it
            // reserved, the push_back after each conversion cannot fail for lack of memory and
            // lose track of a law already handed out.
            handed.parms.reserve(1 + 3 * static_cast<std::size_t>(d.n_stations));
            gf::law_to_caller(d.start_text, d.start_law, base_law);
            handed.parms.push_back(base_law);
            KX_MODL_parm* out[3] = {first_laws, second_laws, third_laws};
            for (int s = 0; s < d.n_stations; ++s)
                for (int k = 0; k < 3; ++k) {
                    // A law is recorded only after its conversion has succeeded, the reverse of
                    // the lists above. The indexes swap sides here: station 1 of the third law
                    // goes to third_laws[1].
                    gf::law_to_caller(d.texts[k][s], d.laws[k][s], &out[k][s]);
                    handed.parms.push_back(&out[k][s]);
                }
            // The host data goes before the caller keeps the outputs.
            GENFLG_free_data(&host.d);
            return 0;
            });
        });
}

// Lists that are null or empty keep what the feature has, and so does a null target face. The
// laws, options, thickness and tolerance are replaced on each call. All of it is gathered in local
// host data, and the feature itself is passed on for change only at GENFLG_edit_general_flange.
KXAPI int KX_MODL_edit_general_flange(tag feature, tag target_face, string_list* bend_edges, string_list* spine,
                                      string_list* sections, int law_count, int general_option_1,
                                      int general_option_2, int general_option_3, const char* thickness,
                                      const char* tolerance, KX_MODL_parm* base_law, KX_MODL_parm* first_laws,
                                      KX_MODL_parm* second_laws, KX_MODL_parm* third_laws) {
    return km::edit_frame(
        kFrame, [] { return 0; },
        [&]() -> int {
            if (!GENFLG_is_a_genflg_frec(feature)) return KX_MODL_ERR_NOT_A_GENERAL_FLANGE;
            // Each text and array is checked where it is first read: the
            // tolerance now, the law arrays before the laws, the thickness
            // before it is stored.
            if (tolerance == nullptr || std::strlen(tolerance) >= GENFLG_TEXT_CHARS) return kx::param(10);
            Data host;
            GENFLG_data_t& d = host.d;
            // Must come before any caller value is stored, since it fills the structure that those
            // values then overwrite.
            GENFLG_ask_general_flange(feature, &d);
            double tol = 0;
            gf::value_of(tolerance, &tol);
            const string_list* lists[3] = {sections, bend_edges, spine};
            // Maps the reading order to the profile slots: sections go to 2, bend edges to 0 and
            // the spine to 1. The two arrays must be changed together.
            const int slots[3] = {2, 0, 1};
            for (int i = 0; i < 3; ++i) {
                if (!lists[i] || lists[i]->count < 1) continue;
                int profile = 0;
                // A list that fails here ends the edit before its slot is touched. The tolerance
                // read above is needed for this step, which is why it is checked first.
                if (int st = gf::strings_to_profile(lists[i], tol, &profile)) return st;
                d.profiles[slots[i]] =
                    CMP_ask_cm_object(lists[i]->count, lists[i]->per_string, lists[i]->dir, lists[i]->objects);
            }
            // Accepts 0 with or without arrays. A negative count, or a positive one with an array
            // missing, is refused before any stored law is freed.
            if (!(law_count == 0 || (law_count > 0 && first_laws && second_laws && third_laws))) return kx::param(6);
            // A text alone reads as a constant law here too, so that the
            // edit builds what the create builds.
            GENFLG__free_td_law(&d.start_law);
            if (base_law) gf::convert_parm(base_law, d.start_text, &d.start_law, false);
            GENFLG_size_stations(&d, law_count);
            d.n_stations = law_count;
            for (int i = 0; i < law_count; ++i) {
                const KX_MODL_parm* in[3] = {first_laws, second_laws, third_laws};
                for (int k = 0; k < 3; ++k) {
                    // The laws read from the feature are still in these slots, so each is freed
                    // before the new one is written over it.
                    GENFLG__free_td_law(&d.laws[k][i]);
                    gf::convert_parm(&in[k][i], d.texts[k][i], &d.laws[k][i], true);
                }
            }
            // A new bend edge or face moves the flange there at the update;
            // the edges must lie on the face.
            const bool new_edges = bend_edges && bend_edges->count > 0;
            if (new_edges || target_face != NULL_TAG) {
                // Whichever half is missing comes from the feature. A new face alone is matched
                // with the stored bend edges, and new edges alone with the first stored target
                // face, or NULL_TAG if it has none.
                const std::vector<tag> edges =
                    new_edges ? std::vector<tag>(bend_edges->objects, bend_edges->objects + gf::objects_in(bend_edges))
                              : std::vector<tag>(d.bend_edges, d.bend_edges + d.n_bend_edges);
                const tag face = target_face != NULL_TAG ? target_face
                                 : d.n_target_faces > 0   ? d.target_faces[0]
                                                          : NULL_TAG;
                if (int st = GENFLG_find_target_faces_from_bend(&d, edges.data(), static_cast<int>(edges.size()), face,
                                                                d.bend_side))
                    return st;
            }
            // Unlike the create, the edit infers nothing from the face: a null thickness is
            // refused.
            if (thickness == nullptr || std::strlen(thickness) >= GENFLG_TEXT_CHARS) return kx::param(9);
            d.general_options[0] = general_option_1;
            d.general_options[1] = general_option_2;
            d.general_options[2] = general_option_3;
            // Both lengths were checked above, so no text is cut. strncpy fills the rest of the
            // range with zeros, so "1.5" stored over "12.75" leaves none of the older digits
            // behind.
            std::strncpy(d.thickness, thickness, GENFLG_TEXT_CHARS - 1);
            std::strncpy(d.tolerance, tolerance, GENFLG_TEXT_CHARS - 1);
            if (int st = GENFLG_edit_general_flange(&d, feature)) return st;
            // The feature is logged for update only after the host has accepted the edit; a failed
            // edit returns before this.
            UPDATE_log_object_to_update(feature);
            return 0;
        });
}

}  // extern "C"
