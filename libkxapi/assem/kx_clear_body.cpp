// The clearance operations, one body for both engines (kx_clear_body.h).
#include "libkxapi/assem/kx_clear_body.h"

#include <cstring>
#include <memory>

#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/display/settings.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace kx::clearance {

// An Engine is filled by position, so these macros must expand in the order the struct declares
// its fields: HOST_CLEAR_OPERATIONS, then HOST_CLEAR_RENAMED_OPERATIONS, then the seven routines
// with the extra argument. If two routines of the same signature changed places, the table would
// still compile and call the wrong one.
#define KX_CLEAR_CURRENT_OP(name, type, params, args, journalled) CLEAR_##name,
#define KX_CLEAR_CURRENT_OP_RENAMED(name, old_name, type, params, args, journalled) CLEAR_##name,
#define KX_CLEAR_OLDER_OP(name, type, params, args, journalled) OLDCLEAR_##name,
// A renamed operation keeps the current engine's name as its field and uses old_name only here, so
// a body calls one field whichever engine is behind it. The table shows such a pair in
// find_dataset_for_kxapi and find_dataset.
#define KX_CLEAR_OLDER_OP_RENAMED(name, old_name, type, params, args, journalled) OLDCLEAR_##old_name,
// A const at namespace scope is local to its file by default; the extern declaration in
// kx_clear_body.h is what lets the export files link to this table and to kOlder.
const Engine kCurrent = {"CLEAR_",
                         HOST_CLEAR_OPERATIONS(KX_CLEAR_CURRENT_OP)
                             HOST_CLEAR_RENAMED_OPERATIONS(KX_CLEAR_CURRENT_OP_RENAMED) CLEAR_do_clearance_analysis,
                         CLEAR_count_interferences,
                         CLEAR_ask_objects_interfere,
                         CLEAR_ask_next_interf,
                         CLEAR_delete_interf,
                         CLEAR_set_interf_text,
                         CLEAR_ask_interf_data};
// The older engine's routines take no extra argument: it is dropped here.
const Engine kOlder = {
    "OLDCLEAR_",
    HOST_CLEAR_OPERATIONS(KX_CLEAR_OLDER_OP) HOST_CLEAR_RENAMED_OPERATIONS(KX_CLEAR_OLDER_OP_RENAMED)[](
        unsigned int d, int) { return OLDCLEAR_do_clearance_analysis(d); },
    [](unsigned int d, int) { return OLDCLEAR_count_interferences(d); },
    [](unsigned int d, int, unsigned int a, unsigned int b, int* h, int* k) {
        // The -1 that the bodies pass in second place ends in the unnamed parameter, so changing
        // it in a body affects the current engine alone.
        return OLDCLEAR_ask_objects_interfere(d, a, b, h, k);
    },
    [](unsigned int d, int, int h, int* n) { return OLDCLEAR_ask_next_interf(d, h, n); },
    [](unsigned int d, int, unsigned int a, unsigned int b) { return OLDCLEAR_delete_interf(d, a, b); },
    [](unsigned int d, int, unsigned int a, unsigned int b, const char* t) {
        return OLDCLEAR_set_interf_text(d, a, b, t);
    },
    [](unsigned int d, int h, unsigned int* a, unsigned int* b, int* type, int* flag, int* count, int* items,
       double p1[3], double p2[3], char* text, int* number, int) {
        // Here the dropped argument is the last one, while the other adapters drop the second.
        return OLDCLEAR_ask_interf_data(d, h, a, b, type, flag, count, items, p1, p2, text, number);
    }};

// The # operator takes the names as written in the table, so a row holds them without an engine
// prefix. Parameters, arguments and checks are left out of the data.
#define KX_CLEAR_ROW(suffix, host, old_host, result, extra, params, args, checks) \
    {#suffix, #host, #old_host, (result) != 0, extra},
const Row kRows[] = {KX_CLEAR_OPERATIONS(KX_CLEAR_ROW) KX_CLEAR_ANALYSIS_OPERATIONS(KX_CLEAR_ROW)};
// The header declares kRows without a bound, so its size can be taken only here, where the
// initialiser is visible; other files need this count to walk the rows.
const int kRowCount = static_cast<int>(sizeof kRows / sizeof kRows[0]);

namespace {

// The tests run from left to right, so the class is asked only of a tag that is neither null nor
// dead. The class must be equal: an object of a subclass is refused, unlike in listable, which
// accepts subclasses.
bool of_class(tag t, OM_class_t cls) { return t != NULL_TAG && host::objects::is_alive(t) && OM_ask_class(t) == cls; }

// The length is what strlen counts, without the terminator: exactly KX_CLEAR_MAX_NAME_CHARS passes
// and one more gives KX_CLEAR_ERR_BAD_TEXT. The buffers in this file add one byte to that limit
// for the terminator.
int counted(const char* s, bool empty_allowed) {
    if (!s) return KX_CLEAR_ERR_NULL_ARGUMENT;
    const std::size_t n = std::strlen(s);
    return (n == 0 && !empty_allowed) || n > KX_CLEAR_MAX_NAME_CHARS ? KX_CLEAR_ERR_BAD_TEXT : 0;
}

// A block of the host's persistent memory that goes to the caller only
// when the work succeeds (freed through the frame's release otherwise).
template <class T>
kx::host_ptr<T> persistent(std::size_t bytes) {
    // The size is in bytes, not in elements, so a caller that wants an array has to multiply by
    // the element size itself.
    return kx::host_ptr<T>(static_cast<T*>(SM_alloc_persistent(bytes)));
}

// Whether a named list may hold the object: a live entity that is a
// solid body or a facetted body.
bool listable(tag t) {
    if (t == NULL_TAG || !host::objects::is_alive(t)) return false;
    // The type and subtype are asked only once the object is known to be an RM entity.
    if (!OM_is_subclass(OM_ask_class(t), OM_CLASS_RM_ENTITY)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(t, &type, &subtype);
    // A solid must also have the body subtype, while a facetted entity passes whatever its subtype
    // is.
    return (type == HOST_TYPE_SOLID && subtype == HOST_SUBTYPE_BODY) || type == HOST_TYPE_FACETED;
}

}  // namespace

// ---- Checks ----
int part_arg(tag part) { return of_class(part, OM_CLASS_PART) ? 0 : KX_CLEAR_ERR_NOT_A_PART; }
// The data-set class is looked up by its name on each call, where part_arg and zone_arg compare
// with a constant.
int dataset_arg(tag dataset) {
    return of_class(dataset, OM_ask_class_of_name(CLEAR_DATASET_CLASS_NAME)) ? 0 : KX_CLEAR_ERR_NOT_A_DATASET;
}
// An empty name is refused, while text_arg accepts an empty text; both refuse null.
int name_arg(const char* name) { return counted(name, false); }
int text_arg(const char* text) { return counted(text, true); }
int copy_option_arg(int option) { return option >= 0 && option <= 2 ? 0 : KX_CLEAR_ERR_BAD_COPY_OPTION; }
int list_number_arg(int list) { return list == 1 || list == 2 ? 0 : KX_CLEAR_ERR_BAD_LIST_NUMBER; }
// Type -1 is accepted for list 2 only, and it is also what ask_obj_list reports for a second list
// that does not exist. So (2, -1) passes, while (1, -1) and (2, 3) give
// KX_CLEAR_ERR_BAD_LIST_TYPE.
int list_type_arg(int list, int type) {
    const bool known = type == -1 || type == 1 || type == 2 || type == 4 || type == 5;
    return known && !(list == 1 && type == -1) ? 0 : KX_CLEAR_ERR_BAD_LIST_TYPE;
}
// Only types 2 and 4 need the array, and with a count of 0 it may be null even then. The entries
// themselves are examined later, by set_obj_list under the armed frame.
int objects_arg(int type, int count, const tag* objects) {
    return (type == 2 || type == 4) && count > 0 && !objects ? KX_CLEAR_ERR_NULL_ARGUMENT : 0;
}
// NULL_TAG fails as well, because of_class wants a live object, so none of the three zone setters
// can be used to pass a null zone.
int zone_arg(tag zone) { return of_class(zone, OM_CLASS_EXPRESSION) ? 0 : KX_CLEAR_ERR_NOT_AN_EXPRESSION; }
// Only the four low bits may be set, one for each rule of set_exclude_rules: 5 passes, 16 fails
// because 16 & 15 is 0, and a negative mask fails because its high bits are lost.
int rule_mask_arg(int mask) { return mask == (mask & 15) ? 0 : KX_CLEAR_ERR_BAD_FLAGS; }
int mode_arg(int mode) {
    return mode == 1 || mode == 2 || mode == 3 || mode == 6 || mode == 11 ? 0 : KX_CLEAR_ERR_BAD_MODE;
}
int preferences_arg(const KX_CLEAR_preferences& p) {
    // 187 is 128 + 32 + 16 + 8 + 2 + 1, so a value with bit 4, bit 64 or a bit above 128 is
    // refused: for 5, 5 & 187 gives 1, which differs from 5.
    if (p.flags != (p.flags & 187)) return KX_CLEAR_ERR_BAD_FLAGS;
    // The layer, from 1 to 256 with both ends included, and the colors are checked even when
    // save_interf is 0, because set_preferences passes them to the host in either case.
    if (p.layer < 1 || p.layer > 256) return KX_CLEAR_ERR_BAD_LAYER;
    for (int c : {p.color_1, p.color_2, p.color_3})
        if (c < 0 || c > UICO_ask_color_count() - 1) return KX_CLEAR_ERR_BAD_COLOR;
    return 0;
}

// ---- Bodies ----
int create_dataset(const Engine& e, tag part, const char* name, tag* dataset) {
    // The host writes into a local tag and the caller's output changes only on code 0;
    // find_dataset and copy_dataset keep the same rule.
    tag made = NULL_TAG;
    const int st = e.create_dataset(part, name, &made);
    if (st == 0) *dataset = made;
    return st;
}

int find_dataset(const Engine& e, tag part, const char* name, tag* dataset) {
    tag found = NULL_TAG;
    const int st = e.find_dataset_for_kxapi(part, name, &found);
    if (st == 0) *dataset = found;
    return st;
}

int copy_dataset(const Engine& e, tag dataset, const char* new_name, int copy_option, tag* new_dataset) {
    tag made = NULL_TAG;
    const int st = e.copy_dataset(dataset, new_name, copy_option, &made);
    if (st == 0) *new_dataset = made;
    return st;
}

int rename_dataset(const Engine& e, tag dataset, const char* new_name) { return e.rename_dataset(dataset, new_name); }

int delete_dataset(const Engine& e, tag dataset) {
    // Nothing the host answers is kept, in line with the 0 in this row's result column.
    e.delete_dataset(dataset);
    return 0;
}

int delete_all(const Engine& e, tag part) { return e.delete_all(part); }

int count_datasets(const Engine& e, tag part, int* count) {
    *count = e.count_datasets_for_kxapi(part);
    return 0;
}

// The tag is input as well as output: what the caller left in *dataset goes to the host as the
// place to continue from, so it must be set before the first call.
int ask_next_dataset(const Engine& e, tag part, tag* dataset) {
    *dataset = e.ask_next_dataset_for_kxapi(part, *dataset);
    return 0;
}

int ask_dataset_name(const Engine& e, tag dataset, char name[KX_CLEAR_MAX_NAME_CHARS + 1]) {
    // The host fills a local buffer, so an error raised during the call leaves the caller's name
    // as it was.
    char buffer[KX_CLEAR_MAX_NAME_CHARS + 1] = {};
    int version = 0;
    e.ask_dataset_name(dataset, buffer, &version);
    // The whole buffer is copied, not just the string, so the caller must provide
    // KX_CLEAR_MAX_NAME_CHARS + 1 bytes even for a short name; the array bound in the parameter is
    // not enforced by the language.
    std::memcpy(name, buffer, sizeof buffer);
    return 0;
}

int ask_dataset_version(const Engine& e, tag dataset, int* version) {
    // Name and version come from the same host routine, so a full-sized buffer is needed for a
    // name that is then thrown away.
    char scratch[KX_CLEAR_MAX_NAME_CHARS + 1] = {};
    int v = 0;
    e.ask_dataset_name(dataset, scratch, &v);
    *version = v;
    return 0;
}

int ask_num_lists(const Engine& e, tag dataset, int* num_lists) {
    *num_lists = e.ask_n_lists(dataset);
    return 0;
}

int ask_obj_list(const Engine& e, tag dataset, int list_num, int* list_type, int* num_objects, tag** objects) {
    int n_lists = 0, type_1 = 0, type_2 = 0, unused_1 = 0, unused_2 = 0, count_1 = 0, count_2 = 0;
    // One call gives the types and counts of both lists; the count is needed before the array can
    // be allocated.
    e.ask_list_data(dataset, &n_lists, &type_1, &type_2, &unused_1, &unused_2, &count_1, &count_2);
    // With a single list, asking for the second is not an error: the answer is type -1 with no
    // objects, and *objects is not written.
    if (n_lists == 1 && list_num == 2) {
        *list_type = -1;
        *num_objects = 0;
        return 0;
    }
    const int type = list_num == 1 ? type_1 : type_2;
    const int count = list_num == 1 ? count_1 : count_2;
    // An empty list allocates nothing and leaves *objects as it was, so a caller must look at
    // *num_objects before it reads or frees the array.
    if (count <= 0) {
        *list_type = type;
        *num_objects = count;
        return 0;
    }
    // The host routine is given no length, so the count obtained above is all that makes the array
    // large enough.
    auto array = persistent<tag>(static_cast<std::size_t>(count) * sizeof(tag));
    const int st = e.ask_obj_list(dataset, list_num, array.get());
    *list_type = type;
    *num_objects = count;
    *objects = array.release();
    return st;
}

// The host makes the occurrences it answers on the way: a failure takes
// them back with the rest.
int ask_obj_all_but_list(const Engine& e, tag dataset, int list_num, int* num_objects, tag** objects) {
    // The holder lives outside the edit so that the array outlasts it; the array is released to
    // the caller only after the edit has ended with 0, and otherwise stays with the holder, which
    // frees it.
    kx::host_ptr<tag> held;
    int count = 0;
    const int st = kx::edit_with_tail([&] {
        tag* array = nullptr;
        count = e.ask_obj_all_but_list(dataset, list_num, &array);
        held.reset(array);
        // The host routine answers a count and not a code, so the work itself always reports 0 and
        // a non-zero st can come only from the edit around it.
        return 0;
    });
    if (st != 0) return st;
    *num_objects = count;
    *objects = held.release();
    return 0;
}

int set_obj_list(const Engine& e, tag dataset, int list_num, int list_type, int num_objects, const tag* objects) {
    // The whole array is examined before the host is called, so one bad entry at the end refuses
    // the request without changing the list. For the other list types the entries are not looked
    // at.
    if (list_type == 2 || list_type == 4)
        for (int i = 0; i < num_objects; ++i)
            if (!listable(objects[i])) return KX_CLEAR_ERR_BAD_OBJECT;
    return e.set_obj_list(dataset, list_num, list_type, num_objects, objects, 0);
}

int ask_default_clear_zone(const Engine& e, tag dataset, tag* zone) {
    tag exp = NULL_TAG;
    // The host also writes a number next to the expression; the interface does not return it, and
    // scratch is there only to receive it.
    double scratch = 0.0;
    e.ask_default_clear_zone(dataset, &exp, &scratch);
    *zone = exp;
    return 0;
}

int ask_object_clear_zone(const Engine& e, tag dataset, tag object, tag* zone, int* zone_type) {
    tag exp = NULL_TAG;
    double scratch = 0.0;
    // The zone type is the routine's return value, not an error code, which is why it goes to an
    // output and the status is 0.
    const int type = e.ask_object_clearance_zone(dataset, object, &exp, &scratch);
    *zone = exp;
    *zone_type = type;
    return 0;
}

int ask_pair_clear_zone(const Engine& e, tag dataset, tag object_1, tag object_2, tag* zone, int* zone_type) {
    tag exp = NULL_TAG;
    double scratch = 0.0;
    const int type = e.ask_pair_clearance_zone(dataset, object_1, object_2, &exp, &scratch);
    *zone = exp;
    *zone_type = type;
    return 0;
}

int set_default_clear_zone(const Engine& e, tag dataset, tag zone) {
    e.set_default_clear_zone(dataset, zone);
    return 0;
}

int set_object_clear_zone(const Engine& e, tag dataset, tag object, tag zone) {
    e.set_object_clearance_zone(dataset, object, zone);
    return 0;
}

int set_pair_clear_zone(const Engine& e, tag dataset, tag object_1, tag object_2, tag zone) {
    // The host routine takes an array of tags with its length: the 2 counts the tags, which
    // together make up a single pair. The exclusion calls below use the same form.
    const tag pair[2] = {object_1, object_2};
    e.set_pairs_clearance_zone(dataset, 2, pair, zone);
    return 0;
}

int ask_exclude_rules(const Engine& e, tag dataset, int* rule_mask) {
    // Each rule that is not 0 adds its bit, whatever its value: answers of 1, 0, 1, 0 give 1 + 4 =
    // 5, which set_exclude_rules takes apart again in the same order.
    int r[4] = {0, 0, 0, 0};
    e.ask_exclude_rules(dataset, &r[0], &r[1], &r[2], &r[3]);
    *rule_mask = (r[0] ? 1 : 0) + (r[1] ? 2 : 0) + (r[2] ? 4 : 0) + (r[3] ? 8 : 0);
    return 0;
}

int set_exclude_rules(const Engine& e, tag dataset, int rule_mask) {
    // All four rules are written on each call, so mask 0 turns them all off. To change a single
    // rule, a caller has to read the mask with ask_exclude_rules, alter one bit and pass the whole
    // mask back.
    e.set_exclude_rules(dataset, (rule_mask & 1) ? 1 : 0, (rule_mask & 2) ? 1 : 0, (rule_mask & 4) ? 1 : 0,
                        (rule_mask & 8) ? 1 : 0);
    return 0;
}

int set_pair_exclusion(const Engine& e, tag dataset, tag object_1, tag object_2, const char* text) {
    const tag pair[2] = {object_1, object_2};
    // The 1 makes this an exclusion; set_pair_inclusion calls the same routine with 0, so the two
    // functions undo each other through one host setting.
    e.set_pairs_exclusion(dataset, 2, pair, 1, text);
    return 0;
}

int set_pair_inclusion(const Engine& e, tag dataset, tag object_1, tag object_2, const char* text) {
    const tag pair[2] = {object_1, object_2};
    e.set_pairs_exclusion(dataset, 2, pair, 0, text);
    return 0;
}

// The text goes to the caller only once the host has filled it, so that a
// failure leaves the output as it was and nothing allocated.
int is_pair_included(const Engine& e, tag dataset, tag object_1, tag object_2, logical* included, int* kind,
                     char** text) {
    auto buffer = persistent<char>(KX_CLEAR_MAX_NAME_CHARS + 1);
    // The block is made an empty string first, so the caller gets a terminated text even if the
    // host writes none.
    buffer.get()[0] = '\0';
    int k = 0;
    const int answer = e.is_pair_included(dataset, object_1, object_2, &k, buffer.get());
    *included = answer ? 1 : 0;
    *kind = k;
    *text = buffer.release();
    return 0;
}

// ---- The analysis ----
int ask_analysis_mode(const Engine& e, tag dataset, int* mode) {
    // The host answers flags and mode together; the flags are dropped here and can be read through
    // ask_preferences.
    int flags = 0, m = 0;
    e.ask_preferences(dataset, &flags, &m);
    *mode = m;
    return 0;
}

int set_analysis_mode(const Engine& e, tag dataset, int mode) {
    int flags = 0, old_mode = 0;
    // The host sets flags and mode in one call, so the present flags are read first and written
    // back; without this, a change of mode would overwrite them.
    e.ask_preferences(dataset, &flags, &old_mode);
    return e.set_preferences(dataset, flags, mode);
}

int ask_preferences(const Engine& e, tag dataset, KX_CLEAR_preferences_p_t preferences) {
    // The structure is put together from two host calls in a local, so an error raised in the
    // second does not leave the caller with half of the settings.
    KX_CLEAR_preferences p{};
    int mode = 0, save = 0, sixth = 0;
    e.ask_preferences(dataset, &p.flags, &mode);
    // The host has a sixth option for which KX_CLEAR_preferences has no field; it is read only
    // because the routine writes it.
    e.ask_save_interf_options(dataset, &save, &p.layer, &p.color_1, &p.color_2, &p.color_3, &sixth);
    p.save_interf = save ? 1 : 0;
    *preferences = p;
    return 0;
}

// Both settings or neither: a host error while setting the flags takes
// the save-interference options back with the rest of the edit.
int set_preferences(const Engine& e, tag dataset, KX_CLEAR_preferences p) {
    return kx::edit_with_tail([&] {
        int save = 0, layer = 0, c1 = 0, c2 = 0, c3 = 0, sixth = 0;
        // The present options are read for the sake of the sixth alone: it is written back
        // unchanged, while the other values read here are replaced by the caller's.
        e.ask_save_interf_options(dataset, &save, &layer, &c1, &c2, &c3, &sixth);
        e.set_save_interf_options(dataset, p.save_interf ? 1 : 0, p.layer, p.color_1, p.color_2, p.color_3, sixth);
        int flags = 0, mode = 0;
        // The mode is kept in the same way, as the counterpart of set_analysis_mode, which keeps
        // the flags.
        e.ask_preferences(dataset, &flags, &mode);
        e.set_preferences(dataset, p.flags, mode);
        return 0;
    });
}

// The saved callbacks are put back on every path, also when the run
// raises; a failed run leaves the model as it was (the bodies it kept go).
int do_clearance_analysis(const Engine& e, tag dataset) {
    // This stands outside the try block: if storing fails, there are no saved callbacks to put
    // back.
    e.store_callbacks();
    // The flag keeps the handler below from restoring twice when the error comes after the
    // restore, for example while the edit is being closed.
    bool restored = false;
    try {
        // The reset is inside the try block, so a failure halfway through it also leads to the
        // restore in the handler.
        e.reset_callbacks();
        // Restored inside the edit: a failure to restore takes the run back.
        return kx::edit_with_tail([&] {
            const int st = e.do_clearance_analysis(dataset, 0);
            // A run that answers a non-zero code without raising passes here too, so the callbacks
            // are back before the code leaves the edit.
            e.restore_callbacks();
            restored = true;
            return st;
        });
    } catch (...) {
        if (!restored) e.restore_callbacks();
        // The same exception goes on to the caller's frame, so the restore does not hide the
        // error.
        throw;
    }
}

int ask_results(const Engine& e, tag dataset, KX_CLEAR_results_p_t results) {
    int h[CLEAR_RESULT_WORDS] = {};
    e.ask_results(dataset, h);
    // Word 3 of the host's answer tells whether there are results; when it is 0 the caller's
    // structure is not touched.
    if (h[3] == 0) return KX_CLEAR_ERR_NO_RESULTS;
    // The entry at position k is the host word that goes into words[k]. Words 0 to 16 keep their
    // place, host words 17 and 23 are left out, and 21 and 22 change places: words[17] is h[18],
    // words[20] is h[22], words[21] is h[21] and words[24] is h[26]. CLEAR_RESULT_WORDS must
    // therefore be at least 27.
    static constexpr int kFrom[25] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 22, 21, 24, 25, 26};
    for (int k = 0; k < 25; ++k) results->words[k] = h[kFrom[k]];
    return 0;
}

int count_interferences(const Engine& e, tag dataset, int* count) {
    *count = e.count_interferences(dataset, -1);
    return 0;
}

int ask_next_interf(const Engine& e, tag dataset, tag* object_1, tag* object_2) {
    // The caller's pair is the position in the walk, and handle 0 stands for the start. With
    // either tag null the search below begins at the first interference; otherwise the pair is
    // first turned into its handle and the search goes on from there.
    int handle = 0, scratch = 0;
    if (*object_1 != NULL_TAG && *object_2 != NULL_TAG)
        e.ask_objects_interfere(dataset, -1, *object_1, *object_2, &handle, &scratch);
    const int next = e.ask_next_interf(dataset, -1, handle, &scratch);
    // A next handle of 0 is the end of the walk, reported as two null tags with status 0. A
    // caller's loop must stop on them, since passing them in again starts the walk from the
    // beginning.
    if (next == 0) {
        *object_1 = NULL_TAG;
        *object_2 = NULL_TAG;
        return 0;
    }
    return e.ask_interf_pair(dataset, next, object_1, object_2);
}

int ask_interf_data(const Engine& e, tag dataset, tag object_1, tag object_2, KX_CLEAR_interf_data_p_t data) {
    int handle = 0, scratch = 0;
    // A pair that does not interfere is not an error: the four numeric fields become 0, while the
    // points, the items and the text keep what the caller had in them. The status does not tell
    // this case apart, so the fields have to be read.
    if (!e.ask_objects_interfere(dataset, -1, object_1, object_2, &handle, &scratch)) {
        data->interf_type = 0;
        data->interf_flag = 0;
        data->interf_count = 0;
        data->interf_number = 0;
        return 0;
    }
    // Working on a copy of the caller's structure keeps the value of each field the host does not
    // write.
    KX_CLEAR_interf_data d = *data;
    // The host also answers the two objects of the interference; they are received here and
    // dropped, since the caller named the pair.
    unsigned int a = 0, b = 0;
    int flag = 0;
    const int st = e.ask_interf_data(dataset, handle, &a, &b, &d.interf_type, &flag, &d.interf_count,
                                     &d.interf_items, d.point_1, d.point_2, d.interf_text, &d.interf_number, 0);
    // The host's flag goes through a separate int so that any non-zero value reaches the caller as
    // 1.
    d.interf_flag = flag ? 1 : 0;
    *data = d;
    return st;
}

int delete_interf(const Engine& e, tag dataset, tag object_1, tag object_2) {
    return e.delete_interf(dataset, -1, object_1, object_2);
}

int set_interf_text(const Engine& e, tag dataset, tag object_1, tag object_2, const char* text) {
    return e.set_interf_text(dataset, -1, object_1, object_2, text);
}

int is_pair_changed(const Engine& e, tag dataset, tag object_1, tag object_2, logical* changed) {
    *changed = e.is_pair_changed(dataset, object_1, object_2) ? 1 : 0;
    return 0;
}

}  // namespace kx::clearance
