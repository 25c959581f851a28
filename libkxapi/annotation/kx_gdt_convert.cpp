// Tolerancing record converters: the caller's records to the
// tolerance-feature service's data and back.
//
// A converter to the host first checks everything of the caller's record
// that can be refused (counts, arrays, enumerations, finite numbers, the
// modifier list), so that a refusal builds nothing; only then does it fill
// the host data, from the transient pool. A raise while it fills (a host
// fault) releases what was filled through the data's own free_ routine,
// which takes partly filled data. A converter from the host builds its
// caller record from the persistent pool and releases it again when a raise
// stops it halfway: a record is handed out whole or not at all.
#include "libkxapi/annotation/kx_gdt_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_store.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_util.h"

namespace kx::gdt {
namespace {

constexpr const char* kModule = "kx_gdt_convert";

// Pools of gdt_calloc and its neighbours.
constexpr int kPersistent = 0;
constexpr int kTransient = 1;

// The caller's record that a fault lies in, as the creators number their
// arguments: the feature parameters and the datum reference frame come
// first, the frame, size, depth and directed-dimension records second.
constexpr int kFeatureRecord = 1;
constexpr int kDrfRecord = 1;
constexpr int kSecondRecord = 2;

// Largest lower value that shows as none.
constexpr double kNoLowerValue = 1e-10;

// The position becomes the error code through kx::param, so it has to match the argument number
// that the public creator gives the faulty record. Code after a call relies on control not coming
// back: check_face_set, for one, dereferences the pointer it has just tested for null.
[[noreturn]] void bad_record(int position, const char* text) {
    ERROR_raise(kModule, 0, kx::param(position), "%s", text);
}

// Refuses NaN as well as both infinities. The converters call it before they allocate, and
// value_to_host calls it once more for the numbers that reach it by other ways.
void require_finite(double value) {
    if (!std::isfinite(value))
        ERROR_raise(kModule, 0, TOL_ERR_INVALID_TOLERANCE, "%s", "The tolerance value is not a finite number");
}

// A count and its array as a caller gives them: no negative count, no
// missing array for a positive count.
void require_array(int count, const void* array, int position, const char* text) {
    // A count of 0 passes with or without an array, so the caller may leave the pointer null for
    // an empty list; a count of 2 with a null array is refused, as is a count of -1.
    if (count < 0 || (count > 0 && !array)) bad_record(position, text);
}

// The converters store only the fields they have something for. They count on the rest of the
// block being zero, for example a keyword count that is left alone when no keyword was accepted.
template <class T>
T* transient(std::size_t count = 1) {
    return static_cast<T*>(gdt_calloc(kTransient, count, sizeof(T)));
}

template <class T>
T* persistent(std::size_t count = 1) {
    return static_cast<T*>(gdt_calloc(kPersistent, count, sizeof(T)));
}

// An enumeration field of a caller record as the integer the caller put
// there (a C caller may store any int in it).
int field_value(const KX_GDT_pattern_type& field) {
    // The copy below moves exactly sizeof(int) bytes, so the enumeration must have that size.
    // Going through memcpy lets a number outside the enumeration reach to_host as a plain int,
    // where it can be looked up like the other codes.
    static_assert(sizeof field == sizeof(int));
    int value = 0;
    std::memcpy(&value, &field, sizeof value);
    return value;
}

void set_field(KX_GDT_pattern_type* field, int value) { std::memcpy(field, &value, sizeof value); }

// A negative count is clamped to 0 before the cast; without that, -1 would become the largest
// size_t and be asked for as an allocation size.
std::size_t size_of(int count) { return static_cast<std::size_t>(std::max(count, 0)); }

bool in_inches(tag part) { return TOL_ask_part_units(part) == TOL_UNITS_INCH; }

// A caller value whose host number the expression gives: the host reads the
// number only when there is no expression.
double number_for_host(tag expression, double value) { return expression != NULL_TAG ? 0.0 : value; }

// ---- keywords ----

enum class KeywordContext { frame, size_tolerance, feature };

// The host numbers of the list's keywords that the part takes in the
// context, in the list's order.
std::vector<int> keywords_to_host(tag part, const KX_GDT_modifiers* list, KeywordContext context) {
    // A keyword that the part does not take in this context is dropped without an error, so the
    // result can be shorter than the caller's list. The loop trusts the count and the array:
    // check_keywords must have passed the list before.
    std::vector<int> accepted;
    if (!list) return accepted;
    for (int i = 0; i < list->num_keywords; ++i) {
        const int host = keyword_to_host(list->keywords[i]);
        bool valid = false;
        switch (context) {
            case KeywordContext::frame: valid = TOL_FEAT_is_valid_fcf_keyword(part, host) != 0; break;
            case KeywordContext::size_tolerance: valid = TOL_FEAT_is_valid_tos_keyword(part, host) != 0; break;
            case KeywordContext::feature: valid = TOL_FEAT_is_valid_tf_keyword(part, host) != 0; break;
        }
        if (valid) accepted.push_back(host);
    }
    return accepted;
}

// A null list is accepted and means no keywords.
void check_keywords(const KX_GDT_modifiers* list, int position) {
    if (list) require_array(list->num_keywords, list->keywords, position, "The keyword list is malformed");
}

// The 20-byte entries of a size tolerance or a tolerance feature; no array
// when the part takes none.
void keyword_entries_to_host(tag part, const KX_GDT_modifiers* list, KeywordContext context, int* count,
                             TOL_FEAT_keyword_t** entries) {
    const std::vector<int> accepted = keywords_to_host(part, list, context);
    // The count and the array pointer are left as they are, so the caller's block must already
    // hold zero and null for them.
    if (accepted.empty()) return;
    *entries = transient<TOL_FEAT_keyword_t>(accepted.size());
    // The count is stored after the entries are written, so a raise from the allocation above
    // leaves a count of zero rather than one without an array behind it.
    for (std::size_t i = 0; i < accepted.size(); ++i) (*entries)[i].keyword = accepted[i];
    *count = static_cast<int>(accepted.size());
}

// The keywords of a modifier list, made when there is none (with no
// modifiers). The list's own keywords, if any, are replaced.
void keywords_from_host(const int* numbers, const TOL_FEAT_keyword_t* entries, int count, KX_GDT_modifiers** list) {
    // One of the two sources is given: an FCF holds its keywords as plain integers, while size
    // tolerances and features hold them as entries. With a count of 0 both may be null, since
    // neither is read then, and the list ends with a null array and a count of 0.
    int* keywords = nullptr;
    if (count > 0) {
        keywords = persistent<int>(size_of(count));
        for (int i = 0; i < count; ++i) keywords[i] = keyword_from_host(numbers ? numbers[i] : entries[i].keyword);
    }
    // fcf_from_host may pass a list that modifiers_from_host has already filled; the keywords then
    // join its modifiers in the same record. The size tolerance and the feature pass a null
    // pointer and get a new list even when there are no keywords.
    if (!*list) {
        // Until the list exists nothing else refers to the keyword array, so it has to be released
        // here when the list cannot be allocated.
        OnFailure undo([keywords] { SM_free(keywords); });
        *list = persistent<KX_GDT_modifiers>();
    }
    if ((*list)->keywords) SM_free((*list)->keywords);
    (*list)->num_keywords = keywords ? count : 0;
    (*list)->keywords = keywords;
}

// ---- appended text ----

TEXT_p_t text_of_line(const char* line) {
    // A null line counts as an empty one. This is why check_text looks at the counts and the
    // arrays but not at the single lines.
    const char* text = line ? line : "";
    return kx::text_mode() == 1 ? TEXT_create_string(text) : TEXT_init_string(text);
}

void check_text(const KX_GDT_appended_text* text, int position) {
    if (!text) return;
    const char* malformed = "The appended text is malformed";
    require_array(text->num_lines_1, text->lines_1, position, malformed);
    require_array(text->num_lines_2, text->lines_2, position, malformed);
    require_array(text->num_lines_3, text->lines_3, position, malformed);
    require_array(text->num_lines_4, text->lines_4, position, malformed);
}

// The group's count follows the lines made, so that a raise halfway leaves
// a group the free_ routine releases.
void text_group_to_host(int count, char* const* lines, TOL_text_group_t* group) {
    if (count <= 0) return;
    group->lines = transient<TEXT_p_t>(size_of(count));
    for (int i = 0; i < count; ++i) {
        group->lines[i] = text_of_line(lines[i]);
        group->count = i + 1;
    }
}

void text_group_copy(const TOL_text_group_t& from, TOL_text_group_t* group) {
    // The lines are copied, not shared: directed_dimension_to_host passes the groups of a
    // dimension spec that it frees on its way out, while the new block must keep its text after
    // that.
    if (from.count <= 0 || !from.lines) return;
    group->lines = transient<TEXT_p_t>(size_of(from.count));
    for (int i = 0; i < from.count; ++i) {
        group->lines[i] = TEXT_copy(from.lines[i]);
        group->count = i + 1;
    }
}

// ---- size and depth tolerances ----

// Display kind 3 shows no lower value: the format that has none, or a
// format that shows one when it is zero.
int display_kind(int caller_format, double lower) {
    // The format is the caller's number, not yet converted. Format 6 gives 3 whatever the lower
    // value is; format 4 gives 3 for a lower value of 0 and 4 for -0.05; format 2 gives 4 even for
    // a lower value of 0.
    if (caller_format == 6) return 3;
    if (caller_format == 4 || caller_format == 5) return std::abs(lower) <= kNoLowerValue ? 3 : 4;
    return 4;
}

// The caller's decimal places go to the part's own units; the other
// units take the drafting preference.
void decimal_places_to_host(tag part, int decimal_places, TOL_FEAT_size_tolerance_t* data) {
    // With a preference of 3, a caller who asks for 2 places in a metric part gets 2 for
    // millimetres and 3 for inches; in an inch part the two numbers change places.
    const int global = ANN_GBL_ask_decimal_places();
    if (in_inches(part)) {
        data->inch_decimal_places = decimal_places;
        data->mm_decimal_places = global;
    } else {
        data->inch_decimal_places = global;
        data->mm_decimal_places = decimal_places;
    }
}

// Reads the field that decimal_places_to_host filled from the caller's number; the drafting
// preference stored for the other units is not handed back.
int decimal_places_from_host(tag part, const TOL_FEAT_size_tolerance_t& data) {
    return in_inches(part) ? data.inch_decimal_places : data.mm_decimal_places;
}

// A transient size-tolerance block filled by `fill`; released again when
// the filling raises.
template <class Fill>
TOL_FEAT_size_tolerance_t* new_size_tolerance(Fill&& fill) {
    // The guard is set before the filling starts, so a raise at any point of `fill` releases the
    // block with what it holds by then. On success the caller owns the block and must free it with
    // free_size_block.
    auto* data = transient<TOL_FEAT_size_tolerance_t>();
    OnFailure undo([data] { free_size_block(data); });
    fill(data);
    return data;
}

// The size tolerance with the appended text of the caller or, for a
// directed dimension, the host's.
TOL_FEAT_size_tolerance_t* size_to_host(tag part, const KX_GDT_size_tolerance& record, const KX_GDT_appended_text* text,
                                        const TOL_text_group_t* host_text) {
    require_finite(record.upper.value);
    require_finite(record.lower.value);
    check_keywords(record.keywords, kSecondRecord);
    check_text(text, kSecondRecord);
    // Both enumerations are converted before the block is made, because an unknown code is a
    // refusal; the filling below then just stores the results.
    const int size_value_type = to_host(Enumeration::size_value_type, record.size_value_type);
    const int tol_format = to_host(Enumeration::tol_format, record.tol_format);
    return new_size_tolerance([&](TOL_FEAT_size_tolerance_t* data) {
        keyword_entries_to_host(part, record.keywords, KeywordContext::size_tolerance, &data->num_keywords,
                                &data->keywords);
        data->size_value_type = size_value_type;
        data->display_kind = display_kind(record.tol_format, record.lower.value);
        // The number goes along even beside an expression, where the host does not read it. The
        // depth tolerance passes 0 in that case.
        value_to_host(part, record.upper.expression, record.upper.value, record.upper.decimal_places, &data->upper);
        value_to_host(part, record.lower.expression, record.lower.value, record.lower.decimal_places, &data->lower);
        decimal_places_to_host(part, record.decimal_places, data);
        data->tol_format = tol_format;
        // The caller's text comes first, and the host's groups are used when there is none; a
        // directed dimension passes null for the caller's text to get there. Groups 1 to 4 go to
        // slots 0 to 3 in order, which differs from the order in fcf_to_host.
        if (text) {
            text_group_to_host(text->num_lines_1, text->lines_1, &data->appended[0]);
            text_group_to_host(text->num_lines_2, text->lines_2, &data->appended[1]);
            text_group_to_host(text->num_lines_3, text->lines_3, &data->appended[2]);
            text_group_to_host(text->num_lines_4, text->lines_4, &data->appended[3]);
        } else if (host_text) {
            for (int g = 0; g < 4; ++g) text_group_copy(host_text[g], &data->appended[g]);
        }
    });
}

// ---- faces and geometric definitions ----

void check_faces(int count, const tag* faces, int position) {
    // The array is checked first, since the loop indexes it without a further test. An empty list
    // passes here.
    require_array(count, faces, position, "The face list is malformed");
    for (int i = 0; i < count; ++i)
        if (!ES_solid_is_a_face(faces[i])) ERROR_raise(kModule, 0, TOL_ERR_BAD_FACE, "%s", "Bad face tag in list!");
}

void check_face_set(const KX_GDT_face_set* set, int position) {
    if (!set) bad_record(position, "A face set is missing");
    check_faces(set->num_faces, set->faces, position);
}

void check_definition(const KX_GDT_geometric_definition& definition) {
    // The accepted kinds are 0 to 3. definition_to_host copies the kind without looking at it, so
    // this check has to come before it.
    check_assert(definition.definition_kind >= 0 && definition.definition_kind <= 3, kModule, __LINE__, "FALSE");
}

// Appends the faces with their set index.
void faces_to_host(int count, const tag* faces, int set, TOL_FEAT_face_refs_t* refs) {
    // num_faces serves as the write position, so repeated calls append. Two sets of 2 and 3 faces
    // give num_faces 5 and the identifiers 0, 0, 1, 1, 1. There is no bounds check:
    // allocate_face_refs must have been called with the sum of all the counts to be appended.
    for (int i = 0; i < count; ++i) {
        refs->faces[refs->num_faces] = faces[i];
        refs->ref_ids[refs->num_faces] = set;
        ++refs->num_faces;
    }
}

void allocate_face_refs(int total, TOL_FEAT_face_refs_t* refs) {
    // With no faces both arrays stay null. num_faces is not touched here; faces_to_host raises it
    // as it writes.
    if (total <= 0) return;
    refs->faces = transient<unsigned int>(size_of(total));
    refs->ref_ids = transient<int>(size_of(total));
}

KX_GDT_face_set* new_face_set(std::vector<tag> faces) {
    auto* set = persistent<KX_GDT_face_set>();
    // Freeing the bare set is enough, because copying the faces is the last step that can raise
    // and its result is stored only when it succeeds.
    OnFailure undo([set] { SM_free(set); });
    if (!faces.empty())
        set->faces = static_cast<tag*>(gdt_copy_array(kPersistent, faces.data(), faces.size(), sizeof(tag)));
    set->num_faces = static_cast<int>(faces.size());
    return set;
}

void free_face_set(KX_GDT_face_set* set) {
    // Null is accepted because the clean-ups walk arrays whose later slots may not have been
    // filled yet.
    if (!set) return;
    SM_free(set->faces);
    SM_free(set);
}

// The host's faces split by their reference identifier: the first wall,
// then the second; a set only when it has faces. *sets is a persistent
// array of persistent sets.
void face_sets_from_host(const TOL_FEAT_face_refs_t& refs, int* count, KX_GDT_face_set*** sets) {
    // Identifiers in the order one, two, one give a first set with the first and third face and a
    // second set with the middle one: the order within a wall is kept, the order across walls is
    // not.
    std::vector<tag> walls[2];
    for (int i = 0; i < refs.num_faces; ++i) {
        if (refs.ref_ids[i] == TOL_FEAT_WALL_ONE) {
            walls[0].push_back(refs.faces[i]);
            continue;
        }
        check_assert(refs.ref_ids[i] == TOL_FEAT_WALL_TWO, kModule, __LINE__,
                     "face_refs->ref_ids[i] == TOL_FEAT_WALL_TWO");
        walls[1].push_back(refs.faces[i]);
    }
    // When there are no faces at all the outputs are not written, so callers must start them at 0
    // and null. When just the second wall has faces its set becomes sets[0], and the result does
    // not tell which wall it came from.
    const int n = static_cast<int>(!walls[0].empty()) + static_cast<int>(!walls[1].empty());
    if (n == 0) return;
    auto** array = persistent<KX_GDT_face_set*>(size_of(n));
    // The clean-up walks all n slots, including those not yet filled; these are null in the fresh
    // array and free_face_set skips them.
    OnFailure undo([array, n] {
        for (int i = 0; i < n; ++i) free_face_set(array[i]);
        SM_free(array);
    });
    int next = 0;
    for (std::vector<tag>& wall : walls)
        if (!wall.empty()) array[next++] = new_face_set(std::move(wall));
    *count = n;
    *sets = array;
}

// ---- zones ----

struct ZoneCheck {
    // These are the converted codes that check_zone hands to fill_zone, so that the filling has no
    // enumeration left to look up and refuse.
    int shape;
    int zone_modifier;
    int material;  // host code; unused with the separate flag
};

// Everything of a zone and its modifier list that can be refused.
ZoneCheck check_zone(const KX_GDT_tolerance_zone& zone, const KX_GDT_modifiers* list, int position) {
    require_finite(zone.value);
    ZoneCheck c{};
    // The shape and the zone modifier both come from the caller's single zone_shape, looked up in
    // two different enumerations; a number missing in either one is refused.
    c.shape = to_host(Enumeration::zone_shape, zone.zone_shape);
    c.zone_modifier = to_host(Enumeration::zone_modifier, zone.zone_shape);
    // The caller's 3 has no material code of its own: fill_zone turns it into the separate flag.
    // It is therefore not looked up, and the code stays 0.
    if (zone.material_modifier != 3) c.material = to_host(Enumeration::material_modifier, zone.material_modifier);
    if (!list) return c;
    require_array(list->num_modifiers, list->modifier_kinds, position, "The modifier list is malformed");
    // Kinds 1 and 2 share this counter, so a list with one of each is refused just like a list
    // with two of the same kind.
    int expression_modifiers = 0;
    for (int i = 0; i < list->num_modifiers; ++i) {
        const int kind = list->modifier_kinds[i];
        const char* missing = nullptr;
        switch (kind) {
            case 0:
            case 4:
            case 5: break;
            case 1:
            case 2:
                // The zone holds one expression modifier: a second one is
                // refused rather than overwriting the first.
                if (++expression_modifiers > 1)
                    ERROR_raise(kModule, 0, TOL_ERR_BAD_ENUMERATION, "%s", "Bad enumerated type specified!");
                if (kind == 1 && !list->kind1_data) missing = "The kind-1 modifier has no data";
                if (kind == 2 && !list->kind2_data) missing = "The kind-2 modifier has no data";
                break;
            case 3:
                if (!list->kind3_data) missing = "The kind-3 modifier has no data";
                else require_finite(list->kind3_data->value.value);
                break;
            case 6:
                if (!list->kind6_data) missing = "The kind-6 modifier has no data";
                else require_finite(list->kind6_data->value);
                break;
            default: ERROR_raise(kModule, 0, TOL_ERR_BAD_ENUMERATION, "%s", "Bad enumerated type specified!");
        }
        // Tested after the switch, before the next entry is looked at: fill_zone dereferences the
        // data of kinds 1, 2, 3 and 6 without a test of its own.
        if (missing) bad_record(position, missing);
    }
    // The same list carries the frame's keywords, which fill_zone does not read. They are checked
    // here so that fcf_to_host can later run through them without a check of its own.
    check_keywords(list, position);
    return c;
}

// An expression's value as the host takes it: the expression and its
// decimal places, the number from the expression.
TOL_value_t* expression_value(tag part, tag expression, int decimal_places) {
    auto* value = transient<TOL_value_t>();
    // The value is not yet attached to the modifier that will own it, so the zone's free routine
    // could not reach it if the conversion raised.
    OnFailure undo([value] { SM_free(value); });
    value_to_host(part, expression, 0.0, decimal_places, value);
    return value;
}

// Fills the checked zone.
void fill_zone(tag part, const KX_GDT_tolerance_zone& zone, const KX_GDT_modifiers* list, const ZoneCheck& c,
               FCF_zone_t* out) {
    value_to_host(part, zone.expression, number_for_host(zone.expression, zone.value), zone.decimal_places,
                  &out->value);
    out->item = zone.item;
    // The caller's 3 is stored as the flag with a modifier code of 0, any other number as its host
    // code with the flag off. zone_from_host tests the flag first and gives back 3.
    out->material_flag = zone.material_modifier == 3;
    out->material_modifier = zone.material_modifier == 3 ? 0 : c.material;
    out->shape = c.shape;
    out->zone_modifier = c.zone_modifier;
    if (!list) return;
    for (int i = 0; i < list->num_modifiers; ++i) {
        switch (list->modifier_kinds[i]) {
            case 0: out->first_modifier = 1; break;
            case 4: out->second_modifier = 1; break;
            case 1: {
                const KX_GDT_kind1_data& d = *list->kind1_data;
                // The block is hung on the zone before it is filled, so it belongs to the zone
                // when a conversion below raises. check_zone allows one modifier of kind 1 or 2,
                // so this pointer is not overwritten by another entry.
                out->expression_modifier = transient<FCF_expression_modifier_t>();
                // A sort of 0 stands for the caller's kind 1 and a sort of 1 for kind 2;
                // modifiers_from_host tells the two apart by it.
                out->expression_modifier->sort = 0;
                value_to_host(part, d.first_expression, 0.0, d.first_decimal_places, &out->expression_modifier->first);
                if (d.second_expression != NULL_TAG)
                    out->expression_modifier->second =
                        expression_value(part, d.second_expression, d.second_decimal_places);
                ++out->num_expression_modifiers;
                break;
            }
            case 2: {
                const KX_GDT_kind2_data& d = *list->kind2_data;
                out->expression_modifier = transient<FCF_expression_modifier_t>();
                out->expression_modifier->sort = 1;
                value_to_host(part, d.first_expression, 0.0, d.decimal_places, &out->expression_modifier->first);
                // For kind 2 the second value is made in any case and shares the decimal places of
                // the first. Kind 1 makes its second value just when there is an expression for
                // it, with decimal places of its own.
                out->expression_modifier->second = expression_value(part, d.second_expression, d.decimal_places);
                if (d.third_expression != NULL_TAG)
                    out->expression_modifier->third =
                        expression_value(part, d.third_expression, d.third_decimal_places);
                ++out->num_expression_modifiers;
                break;
            }
            case 3: {
                const KX_GDT_kind3_data& d = *list->kind3_data;
                // A list may name kind 3 more than once. The block is then reused instead of
                // replaced, which would lose the first one, and it is filled again from the same
                // kind3_data, so the result does not change. Kind 6 works in the same way.
                if (!out->kind3) out->kind3 = transient<FCF_value_record_t>();
                value_to_host(part, d.value.expression, number_for_host(d.value.expression, d.value.value),
                              d.value.decimal_places, &out->kind3->value);
                out->kind3->item = d.item;
                break;
            }
            case 6: {
                const KX_GDT_tolerance_value& d = *list->kind6_data;
                if (!out->kind6) out->kind6 = transient<FCF_value_record_t>();
                value_to_host(part, d.expression, d.value, d.decimal_places, &out->kind6->value);
                // Compares the host's code, not the caller's number, so the zone modifier has to
                // be stored in the zone before the loop starts.
                out->kind6->flagged = out->zone_modifier == 23 || out->zone_modifier == 24;
                break;
            }
            default: break;  // 5: nothing for the host
        }
    }
}

KX_GDT_tolerance_value tolerance_value_from_host(tag part, const TOL_value_t& in) {
    KX_GDT_tolerance_value out{};
    value_from_host(part, in, &out.expression, &out.value, &out.decimal_places);
    return out;
}

// The modifier list of a host zone that has any modifier.
KX_GDT_modifiers* modifiers_from_host(tag part, const FCF_zone_t& zone) {
    // The count decides: with a count of 0 the pointer is ignored, even if it is set.
    const FCF_expression_modifier_t* expression =
        zone.num_expression_modifiers > 0 ? zone.expression_modifier : nullptr;
    // The kinds come back in this fixed order, not in the caller's. A zone filled from the kinds
    // 1, 0, 3, 5 gives 3, 0, 1: kind 5 leaves no trace in the host zone and cannot be recovered.
    std::vector<int> kinds;
    if (zone.kind3) kinds.push_back(3);
    if (zone.first_modifier) kinds.push_back(0);
    if (zone.second_modifier) kinds.push_back(4);
    if (zone.kind6) kinds.push_back(6);
    if (expression) kinds.push_back(expression->sort == 0 ? 1 : 2);
    // A zone without modifiers gives null rather than an empty list. For a frame,
    // keywords_from_host makes the list afterwards.
    if (kinds.empty()) return nullptr;

    auto* list = persistent<KX_GDT_modifiers>();
    OnFailure undo([list] {
        release_record(KX_GDT_MODIFIERS_RECORD, list);
        SM_free(list);
    });
    list->modifier_kinds = static_cast<int*>(gdt_copy_array(kPersistent, kinds.data(), kinds.size(), sizeof(int)));
    list->num_modifiers = static_cast<int>(kinds.size());
    if (zone.kind3) {
        // Each data block is attached to the list as soon as it is made, so the guard above
        // reaches it if one of the following conversions raises.
        list->kind3_data = persistent<KX_GDT_kind3_data>();
        list->kind3_data->value = tolerance_value_from_host(part, zone.kind3->value);
        list->kind3_data->item = zone.kind3->item;
    }
    if (zone.kind6) {
        list->kind6_data = persistent<KX_GDT_tolerance_value>();
        *list->kind6_data = tolerance_value_from_host(part, zone.kind6->value);
    }
    if (expression && expression->sort == 0) {
        list->kind1_data = persistent<KX_GDT_kind1_data>();
        const KX_GDT_tolerance_value first = tolerance_value_from_host(part, expression->first);
        list->kind1_data->first_expression = first.expression;
        list->kind1_data->first_decimal_places = first.decimal_places;
        if (expression->second) {
            const KX_GDT_tolerance_value second = tolerance_value_from_host(part, *expression->second);
            list->kind1_data->second_expression = second.expression;
            list->kind1_data->second_decimal_places = second.decimal_places;
        }
    } else if (expression) {
        list->kind2_data = persistent<KX_GDT_kind2_data>();
        const KX_GDT_tolerance_value first = tolerance_value_from_host(part, expression->first);
        list->kind2_data->first_expression = first.expression;
        // Kind 2 has one number of decimal places for its first two values, taken from the first;
        // of the second just the expression is read.
        list->kind2_data->decimal_places = first.decimal_places;
        if (expression->second)
            list->kind2_data->second_expression = tolerance_value_from_host(part, *expression->second).expression;
        if (expression->third) {
            const KX_GDT_tolerance_value third = tolerance_value_from_host(part, *expression->third);
            list->kind2_data->third_expression = third.expression;
            list->kind2_data->third_decimal_places = third.decimal_places;
        }
    }
    return list;
}

// ---- frames ----

// The references of a frame that count: from the primary on, as long as
// each next one is there.
int consecutive_references(const KX_GDT_frame& frame) {
    // A gap ends the count. With a primary and a tertiary but no secondary the result is 1, and
    // the tertiary is not used.
    if (!frame.primary) return 0;
    if (!frame.secondary) return 1;
    return frame.tertiary ? 3 : 2;
}

void check_datum_reference(const KX_GDT_datum_reference* reference, int position) {
    // A missing reference is fine. Just the count and the array are looked at here; unlike
    // check_drf_reference, this does not look up the single modifier codes.
    if (!reference) return;
    require_array(reference->num_material_modifiers, reference->material_modifiers, position,
                  "The material modifiers of a datum reference are malformed");
}

void check_frame(const KX_GDT_frame& frame, int position) {
    // fcf_to_host dereferences the zone right after this check. All three references are checked,
    // including a tertiary that consecutive_references will not count.
    if (!frame.zone) bad_record(position, "A frame has no tolerance zone");
    check_datum_reference(frame.primary, position);
    check_datum_reference(frame.secondary, position);
    check_datum_reference(frame.tertiary, position);
}

// Fills the frame's zone; with a characteristic of 6 or 7 the zone's shape
// is the host's fixed one.
void zone_of_frame(tag part, int characteristic, const KX_GDT_frame& frame, const ZoneCheck& c, FCF_zone_t* zone) {
    fill_zone(part, *frame.zone, frame.modifiers, c, zone);
    // The characteristic is the host's number, after conversion. This has to follow fill_zone,
    // which stores the shape and the zone modifier derived from the caller's record and would
    // overwrite these.
    if (characteristic == 6 || characteristic == 7) {
        zone->shape = 7;
        zone->zone_modifier = 0;
    }
}

KX_GDT_datum_reference* datum_reference_from_host(const TOL_FEAT_drf_reference_t& in) {
    auto* reference = persistent<KX_GDT_datum_reference>();
    OnFailure undo([reference] {
        release_record(KX_GDT_DATUM_REFERENCE_RECORD, reference);
        SM_free(reference);
    });
    // The host's datum goes to the caller unchanged here, whereas drf_reference_from_host hands
    // out the feature that belongs to the datum.
    reference->datum = in.datum;
    if (in.num_material_modifiers > 0 && in.material_modifiers) {
        reference->material_modifiers = persistent<int>(size_of(in.num_material_modifiers));
        for (int i = 0; i < in.num_material_modifiers; ++i)
            reference->material_modifiers[i] = from_host(Enumeration::material_modifier, in.material_modifiers[i]);
        reference->num_material_modifiers = in.num_material_modifiers;
    }
    return reference;
}

// The datum references of a frame's datum reference frame.
void references_from_host(tag drf, KX_GDT_frame* frame) {
    if (drf == NULL_TAG) return;
    TOL_FEAT_frame_data_t data{};
    // Frees the host's data on every way out, including a raise from the query itself or from a
    // reference conversion. It is set up before the query, so it may meet data that is empty or
    // partly filled.
    struct Release {
        TOL_FEAT_frame_data_t* data;
        ~Release() {
            kx::release([d = data] { TOL_FEAT_free_frame_data(d); });
        }
    } release{&data};
    TOL_FEAT_ask_frame_data(drf, &data);
    // A datum of 0 means that there is no reference at that place. Each reference keeps its own
    // place, and the pointer of an empty place stays as it was.
    KX_GDT_datum_reference** slots[3] = {&frame->primary, &frame->secondary, &frame->tertiary};
    for (int i = 0; i < 3; ++i)
        if (data.references[i].datum != 0) *slots[i] = datum_reference_from_host(data.references[i]);
}

// ---- datum reference frames ----

void check_drf_reference(const KX_GDT_drf_reference* reference) {
    if (!reference) return;
    require_array(reference->num_material_modifiers, reference->material_modifiers, kDrfRecord,
                  "The material modifiers of a datum reference are malformed");
    // The result is thrown away: the lookup is made so that an unknown code is refused before
    // anything is allocated. drf_reference_to_host converts the same codes again to store them.
    for (int i = 0; i < reference->num_material_modifiers; ++i)
        (void)to_host(Enumeration::material_modifier, reference->material_modifiers[i]);
}

void drf_reference_to_host(const KX_GDT_drf_reference* reference, TOL_FEAT_drf_reference_t* out) {
    if (!reference) return;
    // resolve_datum turns what the caller names into the datum the host stores;
    // drf_reference_from_host goes the other way by asking for the datum's feature. For a missing
    // reference the datum stays 0, which drf_from_host reads as an empty place.
    out->datum = resolve_datum(reference->datum);
    if (reference->num_material_modifiers > 0) {
        out->material_modifiers = transient<int>(size_of(reference->num_material_modifiers));
        for (int i = 0; i < reference->num_material_modifiers; ++i)
            out->material_modifiers[i] = to_host(Enumeration::material_modifier, reference->material_modifiers[i]);
        out->num_material_modifiers = reference->num_material_modifiers;
    }
    out->option = reference->reference_option;
}

KX_GDT_drf_reference* drf_reference_from_host(const TOL_FEAT_drf_reference_t& in) {
    auto* reference = persistent<KX_GDT_drf_reference>();
    OnFailure undo([reference] {
        SM_free(reference->material_modifiers);
        SM_free(reference);
    });
    reference->datum = TOL_FEAT_ask_feature_of_datum(in.datum);
    if (in.num_material_modifiers > 0 && in.material_modifiers) {
        reference->material_modifiers = persistent<int>(size_of(in.num_material_modifiers));
        for (int i = 0; i < in.num_material_modifiers; ++i)
            reference->material_modifiers[i] = from_host(Enumeration::material_modifier, in.material_modifiers[i]);
        reference->num_material_modifiers = in.num_material_modifiers;
    }
    reference->reference_option = in.option;
    return reference;
}

}  // namespace

// ---- geometric definitions ----

TOL_FEAT_geometric_definition_t definition_to_host(const KX_GDT_geometric_definition& in) {
    TOL_FEAT_geometric_definition_t out{};
    // Copies the fields as they are and refuses nothing, so check_definition must have run on the
    // record before.
    out.kind = in.definition_kind;
    out.item = in.item;
    out.value = in.value;
    out.kind3_item = in.kind3_item;
    return out;
}

KX_GDT_geometric_definition definition_from_host(const TOL_FEAT_geometric_definition_t& in) {
    KX_GDT_geometric_definition out{};
    // Host kinds 5 and 6 are not passed to the caller: definition_kind keeps its 0 for them. The
    // other kinds go through unchanged.
    if (in.kind == 5 || in.kind == 6) check_assert(false, kModule, __LINE__, "FALSE");
    else out.definition_kind = in.kind;
    out.item = in.item;
    out.value = in.value;
    out.kind3_item = in.kind3_item;
    return out;
}


// ---- values ----

void value_to_host(tag part, tag expression, double value, int decimal_places, TOL_value_t* out) {
    if (!out) ERROR_raise(kModule, 0, HOST_ERR_NULL_ARGUMENT, "%s", "No host value to fill");
    require_finite(value);
    const int units = TOL_ask_part_units(part);
    // The expression itself belongs to the part's own units; the other units get a converted one.
    // In the same way the number 0.5 in an inch part is stored as 0.5 inch and 12.7 mm, with the
    // same decimal places in both groups.
    const tag other = expression != NULL_TAG ? TOL_convert_expression(expression, units) : NULL_TAG;
    // The value is put together in a local and assigned at the end, so a raise from the units
    // query or the conversion leaves the caller's value as it was.
    TOL_value_t v{};
    v.no_expression = expression == NULL_TAG;
    if (units == TOL_UNITS_INCH) {
        v.inch = {expression, value, decimal_places};
        v.mm = {other, value * TOL_INCH_TO_MM, decimal_places};
    } else {
        v.mm = {expression, value, decimal_places};
        v.inch = {other, value * TOL_MM_TO_INCH, decimal_places};
    }
    *out = v;
}

void value_from_host(tag part, const TOL_value_t& in, tag* expression, double* value, int* decimal_places) {
    // Just the group in the part's own units is read, so the caller gets the number as it was
    // given, without a rounding error from converting back and forth.
    const TOL_value_group_t& group = in_inches(part) ? in.inch : in.mm;
    *expression = group.expression;
    *value = group.value;
    *decimal_places = group.decimal_places;
}

int count_decimal_places(double value) {
    double whole = 0;
    // The whole part is cut off first, which keeps the printed text short whatever the size of the
    // number; the sign does not matter.
    const double fraction = std::modf(std::abs(value), &whole);
    char text[64];
    std::snprintf(text, sizeof text, "%f", fraction);
    const char* point = std::strchr(text, '.');
    if (!point) return 0;
    // The format prints six decimals, so the result is at most 6. For 0.025 the text is 0.025000:
    // six digits follow the point, the loop drops three zeros, and 3 remains. 12.0 gives 0, and so
    // does 0.0000004, which prints as all zeros.
    int places = static_cast<int>(std::strlen(point + 1));
    while (places > 0 && point[places] == '0') --places;
    return places;
}

// ---- size, limits and fits, depth, directed dimension ----

void free_size_block(TOL_FEAT_size_tolerance_t* data) {
    // The block goes also when its inner blocks will not.
    try {
        // This releases what the block holds but not the block itself, so SM_free follows both on
        // success and on a raise. The raise is passed on after that.
        TOL_FEAT_free_size_tolerance(data);
    } catch (...) {
        SM_free(data);
        throw;
    }
    SM_free(data);
}

void drop_size_record(KX_GDT_size_tolerance* record) {
    if (!record) return;
    if (record->keywords) {
        // release_record empties the list but leaves its block, which is freed separately, and
        // both must go before the record that points to them.
        release_record(KX_GDT_MODIFIERS_RECORD, record->keywords);
        SM_free(record->keywords);
    }
    SM_free(record);
}

void keep_appended_text(TOL_FEAT_size_tolerance_t& old, TOL_FEAT_size_tolerance_t* made) {
    // The groups are swapped, not copied: the new block takes over the old text, and whatever it
    // held itself goes to the old block and is released with it. Each group thus keeps exactly one
    // owner.
    for (int g = 0; g < 4; ++g) std::swap(old.appended[g], made->appended[g]);
}

TOL_FEAT_size_tolerance_t* size_tolerance_to_host(tag part, const KX_GDT_size_tolerance* record,
                                                  const KX_GDT_appended_text* text) {
    // A missing record is not an error here; null then stands for no size tolerance.
    if (!record) return nullptr;
    return size_to_host(part, *record, text, nullptr);
}

KX_GDT_size_tolerance* size_tolerance_from_host(tag part, const TOL_FEAT_size_tolerance_t& data) {
    auto* record = persistent<KX_GDT_size_tolerance>();
    OnFailure undo([record] { drop_size_record(record); });
    record->size_value_type = from_host(Enumeration::size_value_type, data.size_value_type);
    record->unused = 0;
    record->upper = tolerance_value_from_host(part, data.upper);
    record->lower = tolerance_value_from_host(part, data.lower);
    record->tol_format = from_host(Enumeration::tol_format, data.tol_format);
    record->decimal_places = decimal_places_from_host(part, data);
    // The count is taken as 0 when the host has no keyword array, because keywords_from_host would
    // index the array for any positive count. The keyword list itself is made in either case.
    keywords_from_host(nullptr, data.keywords, data.keywords ? data.num_keywords : 0, &record->keywords);
    return record;
}

TOL_FEAT_size_tolerance_t* limits_and_fits_to_host(tag feature, int decimal_places, const KX_GDT_appended_text* text,
                                                   double upper, double lower) {
    require_finite(upper);
    require_finite(lower);
    check_text(text, kSecondRecord);
    const tag part = PART_ask_part_of_object(feature);
    const int feature_type = TOL_FEAT_ask_feature_type(feature);
    // Both deviations share the larger number of places. For 0.02 and 0 that is 2, which a metric
    // part raises to 3 and an inch part keeps; for 0.0125 and 0 it is 4 in either part.
    int places = std::max(count_decimal_places(upper), count_decimal_places(lower));
    if (!in_inches(part) && places < 3) places = 3;
    return new_size_tolerance([&](TOL_FEAT_size_tolerance_t* data) {
        data->size_value_type = feature_type == 3 || feature_type == 4 ? 3 : 1;
        data->display_kind = 4;
        // The deviations are the fit's own numbers: the same in both units.
        for (auto [value, number] : {std::pair{&data->upper, upper}, std::pair{&data->lower, lower}}) {
            value->no_expression = 1;
            value->inch = {NULL_TAG, number, places};
            value->mm = {NULL_TAG, number, places};
        }
        // The caller's number serves both units here; the drafting preference that
        // decimal_places_to_host would use for the other units plays no part.
        data->inch_decimal_places = decimal_places;
        data->mm_decimal_places = decimal_places;
        data->tol_format = 2;
        if (text) {
            text_group_to_host(text->num_lines_1, text->lines_1, &data->appended[0]);
            text_group_to_host(text->num_lines_2, text->lines_2, &data->appended[1]);
            text_group_to_host(text->num_lines_3, text->lines_3, &data->appended[2]);
            text_group_to_host(text->num_lines_4, text->lines_4, &data->appended[3]);
        }
    });
}

TOL_FEAT_size_tolerance_t* depth_tolerance_to_host(tag part, const KX_GDT_depth_tolerance& record) {
    require_finite(record.upper.value);
    require_finite(record.lower.value);
    const int tol_format = to_host(Enumeration::tol_format, record.tol_format);
    return new_size_tolerance([&](TOL_FEAT_size_tolerance_t* data) {
        // Uses the same display rule as the size tolerance. A depth record has no keywords, text
        // or size value type, so those fields of the block stay as allocated.
        data->display_kind = display_kind(record.tol_format, record.lower.value);
        for (auto [value, given] : {std::pair{&data->upper, &record.upper}, std::pair{&data->lower, &record.lower}})
            value_to_host(part, given->expression, number_for_host(given->expression, given->value),
                          given->decimal_places, value);
        decimal_places_to_host(part, record.decimal_places, data);
        data->tol_format = tol_format;
    });
}

KX_GDT_depth_tolerance* depth_tolerance_from_host(tag part, const TOL_FEAT_size_tolerance_t& data) {
    auto* record = persistent<KX_GDT_depth_tolerance>();
    // The depth record holds plain values and no blocks of its own, so freeing the record alone is
    // enough.
    OnFailure undo([record] { SM_free(record); });
    record->upper = tolerance_value_from_host(part, data.upper);
    record->lower = tolerance_value_from_host(part, data.lower);
    record->tol_format = from_host(Enumeration::tol_format, data.tol_format);
    record->decimal_places = decimal_places_from_host(part, data);
    return record;
}

void directed_dimension_to_host(tag feature, const KX_GDT_directed_dimension& record, TOL_FEAT_dimension_spec_t* spec) {
    check_face_set(record.faces, kSecondRecord);
    check_definition(record.geometric_definition);
    const tag part = PART_ask_part_of_object(feature);

    // The appended text stays the one the feature's current dimension
    // holds.
    TOL_FEAT_dimension_spec_t current{};
    struct Current {
        TOL_FEAT_dimension_spec_t* spec;
        bool held = false;
        ~Current() {
            if (held) kx::release([s = spec] { TOL_FEAT_free_dimension_spec(s); });
        }
    } hold{&current};
    const TOL_text_group_t* text = nullptr;
    if (TOL_FEAT_ask_dimension_spec(feature, &current)) {
        // Set only when the query reports a dimension, so that a feature without one leaves
        // nothing to free. The text pointer taken below points into this spec and stays valid
        // until the function ends, by which time size_to_host has copied the lines.
        hold.held = true;
        check_assert(current.tolerance != nullptr, kModule, __LINE__, "temp_dim_spec->tolerance != NULL");
        if (current.tolerance) text = current.tolerance->appended;
    }
    // The holder owns the new block until the spec takes it over, so a raise from the
    // initialisation of the spec does not lose it.
    kx::held<TOL_FEAT_size_tolerance_t, free_size_block> tolerance(size_to_host(part, record.tolerance, nullptr, text));

    TOL_FEAT_init_dimension_spec(spec);
    // Set after the initialisation, because freeing the spec before that would read whatever the
    // caller's memory held.
    OnFailure undo([spec] { TOL_FEAT_free_dimension_spec(spec); });
    spec->tolerance = tolerance.release();
    // Any other direction kind is passed over without an error, and the spec keeps the one its
    // initialisation gave it.
    if (record.direction_kind == 0 || record.direction_kind == 1) spec->direction_kind = record.direction_kind;
    spec->cleared = 0;
    allocate_face_refs(record.faces->num_faces, &spec->faces);
    // A directed dimension has a single face set, so all its faces get the first wall's
    // identifier. directed_dimension_from_host expects exactly one set back for this reason.
    faces_to_host(record.faces->num_faces, record.faces->faces, TOL_FEAT_WALL_ONE, &spec->faces);
    spec->definition = definition_to_host(record.geometric_definition);
}

void directed_dimension_from_host(tag part, const TOL_FEAT_dimension_spec_t& spec, KX_GDT_directed_dimension* record) {
    int num_sets = 0;
    KX_GDT_face_set** sets = nullptr;
    KX_GDT_size_tolerance* tolerance = nullptr;
    // The clean-up captures the locals by reference and so acts on their values at the moment of
    // the raise. The steps below rely on this: whatever they hand over or free, they first take
    // out of these locals.
    OnFailure undo([&] {
        for (int i = 0; i < num_sets; ++i) free_face_set(sets[i]);
        SM_free(sets);
        if (tolerance) {
            if (tolerance->keywords) release_record(KX_GDT_MODIFIERS_RECORD, tolerance->keywords);
            SM_free(tolerance->keywords);
            SM_free(tolerance);
        }
    });
    face_sets_from_host(spec.faces, &num_sets, &sets);
    check_assert(num_sets == 1, kModule, __LINE__, "num_sets == 1");
    if (spec.tolerance) tolerance = size_tolerance_from_host(part, *spec.tolerance);

    // Everything is made: the record takes it.
    if (spec.direction_kind == 0 || spec.direction_kind == 1) record->direction_kind = spec.direction_kind;
    record->spare = 0;
    record->geometric_definition = definition_from_host(spec.definition);
    if (tolerance) {
        // The size value type and the feature's size stay the caller's.
        const KX_GDT_size_value_type kept_type = record->tolerance.size_value_type;
        const double kept_size = record->tolerance.feature_size;
        record->tolerance = *tolerance;
        record->tolerance.size_value_type = kept_type;
        record->tolerance.feature_size = kept_size;
    }
    record->faces = num_sets > 0 ? sets[0] : nullptr;
    // The record holds the first face set and the keyword list now: only
    // the blocks that carried them are freed, here or by the clean-up when
    // a release fails (the caller releases the record then).
    if (num_sets > 0) sets[0] = nullptr;
    for (int i = 1; i < num_sets; ++i) free_face_set(std::exchange(sets[i], nullptr));
    // std::exchange clears the local before the free runs, so if the free raises, the clean-up
    // does not free the same block again.
    SM_free(std::exchange(tolerance, nullptr));
    KX_GDT_face_set** carrier = std::exchange(sets, nullptr);
    // The pointer is already null at this point; the count must drop to 0 with it, or the clean-up
    // would index a null array if the last free raised.
    num_sets = 0;
    SM_free(carrier);
}

// ---- zones, frames, features, datum reference frames ----

void zone_to_host(tag part, const KX_GDT_tolerance_zone& zone, const KX_GDT_modifiers* modifiers, FCF_zone_t* out) {
    // The check comes before the output is reset, so a refusal leaves it as it was. The reset then
    // discards the old contents without releasing them: the caller must not pass a zone that still
    // owns blocks.
    const ZoneCheck c = check_zone(zone, modifiers, kSecondRecord);
    *out = FCF_zone_t{};
    OnFailure undo([out] { FCF_free_zone(out); });
    fill_zone(part, zone, modifiers, c, out);
}

KX_GDT_tolerance_zone* zone_from_host(tag part, const FCF_zone_t& zone, KX_GDT_modifiers** modifiers) {
    auto* record = persistent<KX_GDT_tolerance_zone>();
    OnFailure undo([record] { SM_free(record); });
    // The caller's shape is recovered from the host's zone modifier; the host's own shape field is
    // not read back.
    record->zone_shape = from_host(Enumeration::zone_modifier, zone.zone_modifier);
    record->item = zone.item;
    value_from_host(part, zone.value, &record->expression, &record->value, &record->decimal_places);
    record->material_modifier =
        zone.material_flag ? 3 : from_host(Enumeration::material_modifier, zone.material_modifier);
    *modifiers = modifiers_from_host(part, zone);
    return record;
}

void fcf_to_host(tag part, const KX_GDT_fcf& fcf, const KX_GDT_appended_text* text, FCF_data_t* data) {
    // Everything that can be refused first: nothing is made for a refusal.
    if (fcf.num_frames > 2) ERROR_raise(kModule, 0, TOL_ERR_TOO_MANY_FRAMES, "%s", "The FCF contains too many frames!");
    if (fcf.num_frames < 1 || !fcf.frames) bad_record(kSecondRecord, "The FCF has no frame");
    const int characteristic = to_host(Enumeration::characteristic, fcf.characteristic);
    ZoneCheck checks[2]{};
    // Both frames are checked before anything is built, and their converted codes are kept per
    // frame for the filling below.
    for (int i = 0; i < fcf.num_frames; ++i) {
        check_frame(fcf.frames[i], kSecondRecord);
        checks[i] = check_zone(*fcf.frames[i].zone, fcf.frames[i].modifiers, kSecondRecord);
    }
    check_text(text, kSecondRecord);
    const int references = consecutive_references(fcf.frames[0]);
    const int composite = fcf.num_frames == 2 ? consecutive_references(fcf.frames[1]) : 0;
    // The second frame's datum reference frame is derived from the first one's, so it cannot have
    // references when the first has none. The other way round is fine: the second frame then gets
    // no datum reference frame.
    if (composite > 0 && references == 0)
        bad_record(kSecondRecord, "The second frame has datum references but the first has none");

    *data = FCF_data_t{};
    OnFailure undo([data] { FCF_free_data(data); });
    data->characteristic = characteristic;
    zone_of_frame(part, characteristic, fcf.frames[0], checks[0], &data->first.zone);
    if (fcf.num_frames == 2) {
        data->second = transient<FCF_frame_t>();
        zone_of_frame(part, characteristic, fcf.frames[1], checks[1], &data->second->zone);
    }
    if (text) {
        // The host's slots 0 to 3 take the caller's groups 3, 4, 1 and 2 in that order, unlike the
        // size tolerance, which keeps the caller's order.
        text_group_to_host(text->num_lines_3, text->lines_3, &data->appended[0]);
        text_group_to_host(text->num_lines_4, text->lines_4, &data->appended[1]);
        text_group_to_host(text->num_lines_1, text->lines_1, &data->appended[2]);
        text_group_to_host(text->num_lines_2, text->lines_2, &data->appended[3]);
    }
    // The FCF has one keyword list for both frames, and it is taken from the first. Keywords given
    // with a second frame are checked but not passed on.
    const std::vector<int> keywords = keywords_to_host(part, fcf.frames[0].modifiers, KeywordContext::frame);
    if (!keywords.empty()) {
        data->keywords = static_cast<int*>(gdt_copy_array(kTransient, keywords.data(), keywords.size(), sizeof(int)));
        data->num_keywords = static_cast<int>(keywords.size());
    }
    // The datum reference frames last: they are objects of the part.
    const KX_GDT_frame& first = fcf.frames[0];
    const KX_GDT_datum_reference* const datums[3] = {first.primary, first.secondary, first.tertiary};
    data->first.drf = references > 0 ? find_or_create_drf(true, references, datums) : NULL_TAG;
    // Just the number of references is passed for the second frame, not its datums. With three
    // references in the first frame and two in the second, the call gets the first frame's object
    // and 2. A positive count implies two frames, so the second frame exists here.
    if (composite > 0) data->second->drf = TOL_FEAT_create_drf_composite(part, data->first.drf, composite);
}

KX_GDT_fcf* fcf_from_host(tag part, const FCF_data_t& data) {
    auto* record = persistent<KX_GDT_fcf>();
    OnFailure undo([record] {
        release_record(KX_GDT_FCF_RECORD, record);
        SM_free(record);
    });
    const int n = data.second ? 2 : 1;
    record->characteristic = from_host(Enumeration::characteristic, data.characteristic);
    record->frames = persistent<KX_GDT_frame>(size_of(n));
    record->num_frames = n;
    for (int i = 0; i < n; ++i) {
        const FCF_frame_t& host = i == 0 ? data.first : *data.second;
        KX_GDT_frame& frame = record->frames[i];
        // This must come before the keywords: it sets frame.modifiers to a new list or to null,
        // and keywords_from_host then adds to that list or makes one. In the other order the list
        // with the keywords would be overwritten.
        frame.zone = zone_from_host(part, host.zone, &frame.modifiers);
        // The host's single keyword list is copied into each frame, so a second frame gets the
        // same keywords as the first.
        keywords_from_host(data.keywords, nullptr, data.keywords ? data.num_keywords : 0, &frame.modifiers);
        references_from_host(host.drf, &frame);
    }
    return record;
}

void feature_to_host(tag part, const KX_GDT_feature_parms& parms, TOL_FEAT_data_t* data) {
    int total = 0;
    require_array(parms.num_face_sets, parms.face_sets, kFeatureRecord, "The face sets are malformed");
    // Face sets take precedence: with at least one set, the flat face list is neither checked nor
    // used. The total is summed over the sets because all faces go into one pair of arrays.
    if (parms.num_face_sets > 0) {
        for (int s = 0; s < parms.num_face_sets; ++s) {
            check_face_set(parms.face_sets[s], kFeatureRecord);
            total += parms.face_sets[s]->num_faces;
        }
    } else {
        check_faces(parms.num_faces, parms.faces, kFeatureRecord);
        total = parms.num_faces;
    }
    check_keywords(parms.keywords, kFeatureRecord);
    const int feature_type = to_host(Enumeration::feature_type, parms.feature_type);
    // Read through field_value, since the field is a true enumeration in which a C caller may have
    // stored any number; an unknown one is then looked up as an int.
    const int pattern_type = to_host(Enumeration::pattern_type, field_value(parms.pattern_type));
    check_definition(parms.geometric_definition);

    *data = TOL_FEAT_data_t{};
    OnFailure undo([data] { TOL_FEAT_free_data(data); });
    allocate_face_refs(total, &data->faces);
    if (parms.num_face_sets > 0) {
        // Each face carries the index of its set, counted from 0. Without sets, the flat list goes
        // in as the first wall.
        for (int s = 0; s < parms.num_face_sets; ++s)
            faces_to_host(parms.face_sets[s]->num_faces, parms.face_sets[s]->faces, s, &data->faces);
    } else {
        faces_to_host(parms.num_faces, parms.faces, TOL_FEAT_WALL_ONE, &data->faces);
    }
    if (parms.description) {
        data->description.first = gdt_string_copy(kTransient, parms.description->first);
        data->description.second = gdt_string_copy(kTransient, parms.description->second);
    }
    data->description.settings[0] = 2;
    data->feature_type = feature_type;
    data->pattern_type = pattern_type;
    keyword_entries_to_host(part, parms.keywords, KeywordContext::feature, &data->num_keywords, &data->keywords);
    data->definition = definition_to_host(parms.geometric_definition);
}

KX_GDT_feature_parms* feature_from_host(const TOL_FEAT_data_t& data) {
    auto* record = persistent<KX_GDT_feature_parms>();
    OnFailure undo([record] {
        release_record(KX_GDT_FEATURE_PARMS_RECORD, record);
        SM_free(record->description);
        SM_free(record->keywords);
        SM_free(record);
    });
    // The caller gets the faces twice: as a flat list in the host's order and split into sets by
    // wall. Without faces both stay empty.
    if (data.faces.num_faces > 0 && data.faces.faces) {
        record->faces = static_cast<tag*>(
            gdt_copy_array(kPersistent, data.faces.faces, size_of(data.faces.num_faces), sizeof(tag)));
        record->num_faces = data.faces.num_faces;
        face_sets_from_host(data.faces, &record->num_face_sets, &record->face_sets);
    }
    // The description is made in any case, so the caller need not test it for null, unlike on the
    // way to the host, where it may be missing.
    record->description = persistent<KX_GDT_description>();
    record->description->first = gdt_string_copy(kPersistent, data.description.first);
    record->description->second = gdt_string_copy(kPersistent, data.description.second);
    record->feature_type = from_host(Enumeration::feature_type, data.feature_type);
    set_field(&record->pattern_type, from_host(Enumeration::pattern_type, data.pattern_type));
    keywords_from_host(nullptr, data.keywords, data.keywords ? data.num_keywords : 0, &record->keywords);
    record->geometric_definition = definition_from_host(data.definition);
    return record;
}

void drf_to_host(const KX_GDT_drf& drf, TOL_FEAT_frame_data_t* data) {
    const KX_GDT_drf_reference* references[3] = {drf.primary, drf.secondary, drf.tertiary};
    // All three references are checked before the output is reset, so a bad tertiary is refused
    // before the primary has been converted.
    for (const KX_GDT_drf_reference* r : references) check_drf_reference(r);
    *data = TOL_FEAT_frame_data_t{};
    OnFailure undo([data] { TOL_FEAT_free_frame_data(data); });
    data->first_text = gdt_string_copy(kTransient, drf.first_text);
    data->second_text = gdt_string_copy(kTransient, drf.second_text);
    // Each reference goes to the slot of its own place, and a missing one leaves its slot with a
    // datum of 0. A gap between references is therefore kept here, whereas consecutive_references
    // would stop at it.
    for (int i = 0; i < 3; ++i) drf_reference_to_host(references[i], &data->references[i]);
}

KX_GDT_drf* drf_from_host(const TOL_FEAT_frame_data_t& data) {
    auto* record = persistent<KX_GDT_drf>();
    OnFailure undo([record] { release_record(KX_GDT_DRF_RECORD, record); });
    record->first_text = gdt_string_copy(kPersistent, data.first_text);
    record->second_text = gdt_string_copy(kPersistent, data.second_text);
    KX_GDT_drf_reference** slots[3] = {&record->primary, &record->secondary, &record->tertiary};
    // A datum of 0 marks an empty place, so its pointer in the record stays null and the later
    // references do not move up.
    for (int i = 0; i < 3; ++i)
        if (data.references[i].datum != 0) *slots[i] = drf_reference_from_host(data.references[i]);
    return record;
}

}  // namespace kx::gdt
