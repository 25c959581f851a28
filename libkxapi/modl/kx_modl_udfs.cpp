// User-defined feature definitions: their features and contents asked,
// definitions made and remade from the caller's record, and instances made
// through the host's feature copy with new references and new expression
// texts.
#include "kx_modl_udfs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kx_codes.h"
#include "kx_modl.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_copy_shared.h"
#include "libkxapi/modl/kx_modl_cre_feat_shared.h"

#include "host/apps/modeling/copy/feature_copy.h"
#include "host/apps/modeling/sets/instance_sets.h"
#include "host/apps/modeling/udf/udf_defs.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/sets.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/parts.h"

namespace {

namespace km = kx::modl;

// Three neighbouring option bits: 0x400 + 0x800 + 0x1000. KX_MODL_create_instantiated_udf switches
// them off just before the feature copy and puts the previous options back when its bracket body
// ends.
constexpr int kDefinitionMask = 0x1C00;

// 0 for a definition (or, with instances, an instance), else the code.
int check_udf(tag feature, bool instances_too) {
    // A null or dead tag gets KX_MODL_ERR_INVALID_FEATURE and a live object of another class
    // KX_MODL_ERR_NOT_A_FEATURE, so a caller can tell the two apart. The class is compared by
    // text, and a null class name falls through to the second code.
    if (feature == NULL_TAG || !host::objects::is_alive(feature)) return KX_MODL_ERR_INVALID_FEATURE;
    const char* cls = UDFS_ask_parms_class(feature);
    if (cls && std::strcmp(cls, UDFS_DEF_PARMS_CLASS) == 0) return 0;
    if (cls && instances_too && std::strcmp(cls, UDFS_INS_PARMS_CLASS) == 0) return 0;
    return KX_MODL_ERR_NOT_A_FEATURE;
}

// The definition check of the record exports.
int check_definition(tag definition) {
    // The order decides the code: no work part comes first, then a null tag as a bad flag, then a
    // dead tag or one of another class as a wrong object. These codes differ from those of
    // check_udf for the same tags, so the two checks are not interchangeable.
    if (CONTEXT_ask_work_part() == NULL_TAG) return kx::kPartNotLoaded;
    if (definition == NULL_TAG) return KX_MODL_ERR_BAD_FLAG;
    if (!host::objects::is_alive(definition)) return KX_MODL_ERR_WRONG_OBJECT;
    const char* cls = UDFS_ask_parms_class(definition);
    return cls && std::strcmp(cls, UDFS_DEF_PARMS_CLASS) == 0 ? 0 : static_cast<int>(KX_MODL_ERR_WRONG_OBJECT);
}

// The name of an expression ("" for none): its assignment up to the "=".
std::string expression_name(tag exp) {
    // For the assignment "p3=25.4" the result is "p3". Without a "=" find gives npos and the whole
    // text is returned. An expression that cannot be asked yields an empty name rather than an
    // error.
    char* assignment = nullptr;
    if (exp == NULL_TAG || EXP_ask_assignment_of_exp(exp, &assignment) != 0 || !assignment) return "";
    kx::host_ptr<char> held(assignment);
    std::string name(assignment);
    return name.substr(0, name.find('='));
}

// Copies at most 255 characters and always terminates: a text of 300 characters is cut to 255 with
// the zero in dst[255], and a null source gives an empty text. Bytes after the terminator are not
// written, so a caller that wants them zero must clear the buffer first.
void copy256(char dst[256], const char* src) {
    const std::size_t n = src ? std::min<std::size_t>(std::strlen(src), 255) : 0;
    if (n) std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// A null text becomes an empty string in a block of its own, so the slots filled through here need
// no separate case for a missing text.
char* sm_copy(const char* s) { return SM_string_copy(s ? s : ""); }

// The host's entries with their arrays, given back on every way out (the
// host keeps copies of what it takes).
struct HostEntries {
    UDFS_entry_t** entries = nullptr;
    int count = 0;
    // Frees the first `count` entries, then the array that holds them. Whoever fills the struct
    // must therefore raise `count` only when the slot below it is filled; a null `entries` means
    // there is nothing to give back.
    ~HostEntries() {
        if (!entries) return;
        for (int i = 0; i < count; ++i) kx::release([e = entries[i]] { UDFS_free_entry(e); });
        kx::release([e = entries] { SM_free(e); });
    }
};


// Gives back what an ask handed out before it failed.
void release_block(void* block) {
    if (block) kx::release([block] { SM_free(block); });
}
// Works from the inside out, since the pointers to the inner blocks sit in the outer ones. The
// null tests let it walk a half-filled record, provided that the slots not reached yet are null
// and that list_count covers just the filled texts; KX_MODL_udfs_ask_def_data fills its record in
// that way. The captions and pair texts lie inside the entry and go with it.
void release_record(udf_definition_record& r) {
    for (int i = 0; r.expression_entries && i < r.expression_count; ++i) {
        udf_expression_entry* e = r.expression_entries[i];
        if (!e) continue;
        release_block(e->expression);
        for (int k = 0; e->list_texts && k < e->list_count; ++k) release_block(e->list_texts[k]);
        release_block(e->list_texts);
        release_block(e);
    }
    release_block(r.expression_entries);
    for (int i = 0; r.reference_data && i < r.reference_count; ++i) release_block(r.reference_data[i]);
    release_block(r.reference_data);
    release_block(r.references);
    release_block(r.features);
    // The pointers and counts are reset so that the caller is not left with a record that points
    // at freed blocks.
    r.expression_entries = nullptr;
    r.reference_data = nullptr;
    r.references = nullptr;
    r.features = nullptr;
    r.expression_count = r.reference_count = r.feature_count = 0;
}

// Converts the caller's record into feature records and host entries:
// 0 or 875179.
int convert(const udf_definition_record& record, std::vector<tag>& features, HostEntries& out) {
    // The counts and arrays are tested before anything is allocated. At least one feature is
    // required, while expressions and references may be absent; their arrays are then not asked
    // for.
    if (record.feature_count <= 0 || record.features == nullptr) return KX_MODL_ERR_BAD_FLAG;
    if (record.expression_count < 0 || record.reference_count < 0) return KX_MODL_ERR_BAD_FLAG;
    if (record.expression_count > 0 && record.expression_entries == nullptr) return KX_MODL_ERR_BAD_FLAG;
    if (record.reference_count > 0 && record.references == nullptr) return KX_MODL_ERR_BAD_FLAG;
    features.assign(record.features, record.features + record.feature_count);
    for (tag f : features)
        if (!host::objects::is_alive(f)) return KX_MODL_ERR_BAD_FLAG;
    // The set collects the expressions that the host offers for these features and references. An
    // entry whose expression is not among them is refused further down.
    const int set = OM_create_set();
    // Deletes the set on each return below. The flattened array is a block of its own, held apart
    // and freed before the set because it is declared later.
    struct Drop {
        int s;
        ~Drop() {
            kx::release([s = s] { OM_delete_set(s); });
        }
    } drop{set};
    UDFS_ask_candidate_exps(features.data(), record.feature_count, record.references, record.reference_count, set);
    int n = 0;
    unsigned int* candidates = nullptr;
    OM_flatten_set(set, &n, &candidates);
    kx::host_ptr<unsigned int> held(candidates);
    // With no candidate at all the record is refused, even when it lists no expressions itself.
    if (n == 0) return KX_MODL_ERR_BAD_FLAG;
    // Expression names are looked up in the part of the first feature, whichever part is the work
    // part at the time.
    const tag part = PART_ask_part_of_object(features[0]);
    // With no expressions the array stays null, which the destructor of HostEntries takes as
    // nothing to free. Otherwise it starts out zeroed.
    if (record.expression_count > 0) {
        out.entries = static_cast<UDFS_entry_t**>(
            SM_alloc(static_cast<std::size_t>(record.expression_count) * sizeof(UDFS_entry_t*)));
        std::memset(out.entries, 0, static_cast<std::size_t>(record.expression_count) * sizeof(UDFS_entry_t*));
    }
    for (int i = 0; i < record.expression_count; ++i) {
        const udf_expression_entry* e = record.expression_entries[i];
        if (!e || !e->expression || e->kind < 0 || e->kind > 2) return KX_MODL_ERR_BAD_FLAG;
        char *name = nullptr, *formula = nullptr;
        // The entry carries a whole assignment, but just its name is used, to find the existing
        // expression. The formula is split off and freed; a different formula in the record does
        // not change the expression here.
        EXP_dissect_assignment(e->expression, &name, &formula);
        kx::host_ptr<char> held_name(name), held_formula(formula);
        const tag exp = name ? EXP_ask_exp_of_var(part, name) : NULL_TAG;
        // A text without a usable name, a name unknown in the part and an expression outside the
        // candidates all end in the same code.
        if (exp == NULL_TAG || std::find(candidates, candidates + n, exp) == candidates + n)
            return KX_MODL_ERR_BAD_FLAG;
        auto* h = static_cast<UDFS_entry_t*>(SM_alloc(sizeof(UDFS_entry_t)));
        std::memset(h, 0, sizeof(*h));
        // The zeroed entry is handed to `out` before it is filled, so a later failure still frees
        // it. If the third of five entries is refused, count is 2 and the destructor gives back
        // the two made so far.
        out.entries[i] = h;
        out.count = i + 1;
        h->kind = e->kind;
        h->exp = exp;
        copy256(h->caption, e->caption);
        // The slots are nulled and the count set before the first text is copied, so an entry that
        // fails halfway holds null pointers and not stray ones. A missing text, or a missing list
        // with a positive count, gives empty strings.
        if (e->kind == 1 && e->list_count > 0) {
            h->list_texts = static_cast<char**>(SM_alloc(static_cast<std::size_t>(e->list_count) * sizeof(char*)));
            for (int k = 0; k < e->list_count; ++k) h->list_texts[k] = nullptr;
            h->list_count = e->list_count;
            for (int k = 0; k < e->list_count; ++k) h->list_texts[k] = sm_copy(e->list_texts ? e->list_texts[k] : "");
        }
        // Kind 2 adds two texts and a value, kind 1 the list above. Kind 0 has nothing beyond the
        // expression and the caption, and the fields of the other kinds stay zero from the memset.
        if (e->kind == 2) {
            copy256(h->pair_text_1, e->pair_text_1);
            copy256(h->pair_text_2, e->pair_text_2);
            h->pair_value = e->pair_value;
        }
    }
    out.count = record.expression_count;
    return 0;
}

// Called by the host's copy for each new feature of an instance: a refusal
// of the registered routine makes the result 2.
int udf_position(unsigned int feature, int* result) {
    // With no routine registered the copy goes on with *result untouched. A refusal is told
    // through *result alone; the return value is 0 either way.
    km::rpo_routine_t routine = km::rpo_routine();
    if (routine == nullptr) return 0;
    if (kx::call_user(routine, static_cast<tag>(feature)) != 0) *result = FREC_COPY_FAILED_UDF;
    return 0;
}

}  // namespace

KXAPI int KX_MODL_ask_features_of_udf(tag udf, tag** features, int* count) {
    return kx::frame(
        kx::no_frame, kx::before_check([] { return 0; }), kx::on_error([&] {
            // The array is released before the outputs are cleared, as clearing first would lose
            // the pointer to it.
            if (features) release_block(*features);
            kx::clear(features, count);
        }),
        [&] { return kx::clear(features, count), 0; },
        [&] {
            // The feature first; a missing output after it.
            if (int st = check_udf(udf, true)) return st;
            // The number beside each pointer is its place in the argument list and tells which
            // argument is missing.
            if (int st = kx::check({{features, 2}, {count, 3}})) return st;
            int n = 0;
            unsigned int* records = nullptr;
            if (int st = UDFS_ask_udf_features(udf, &n, &records)) return st;
            // The host's block is freed when the body ends, so the caller gets a copy in a block
            // of its own. For a feature with no records the array stays null and the count is 0.
            kx::host_ptr<unsigned int> held(records);
            if (n > 0) {
                auto* out = static_cast<tag*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(tag)));
                std::copy(records, records + n, out);
                *features = out;
            }
            *count = n;
            return 0;
        });
}

// Returns parallel arrays: reference i goes with text i, and expression i with name i. The arrays
// and the strings in them are separate blocks, and all of them pass to the caller on success.
KXAPI int KX_MODL_ask_udf_definition(tag definition, tag** references, char*** reference_data, int* n_references,
                                     tag** expressions, char*** names, int* n_expressions) {
    return kx::frame(
        kx::no_frame, kx::before_check([] { return 0; }), kx::on_error([&] {
            // A release that failed once all was handed out: nothing stays
            // out. Every output is given when anything was.
            if (!references || !reference_data || !n_references || !expressions || !names || !n_expressions) return;
            // The strings go before the array that points at them, and the counts are read before
            // they are set to zero below.
            for (int i = 0; *reference_data && i < *n_references; ++i) release_block((*reference_data)[i]);
            release_block(*reference_data);
            release_block(*references);
            for (int i = 0; *names && i < *n_expressions; ++i) release_block((*names)[i]);
            release_block(*names);
            release_block(*expressions);
            *references = nullptr;
            *reference_data = nullptr;
            *expressions = nullptr;
            *names = nullptr;
            *n_references = *n_expressions = 0;
        }),
        [&] { return kx::clear(references, reference_data, n_references, expressions, names, n_expressions), 0; },
        [&] {
            // The definition first; a missing output after it.
            if (int st = check_udf(definition, false)) return st;
            if (int st = kx::check({{references, 2}, {reference_data, 3}, {n_references, 4}, {expressions, 5},
                                    {names, 6}, {n_expressions, 7}}))
                return st;
            UDFS_entry_t** entries = nullptr;
            int n_entries = 0, n_refs = 0;
            tag* refs_out = nullptr;
            char** data_out = nullptr;
            if (int st = UDFS_ask_definition(definition, &refs_out, &data_out, &n_refs, &n_entries, &entries))
                return st;
            // Held until all is made: an error on the way leaves nothing out.
            HostEntries held{entries, n_entries};
            kx::host_ptr<tag> held_refs(refs_out);
            kx::host_ptr<char*> held_data(data_out);
            std::vector<kx::host_ptr<char>> held_texts;
            // The holder of the text array frees the array but not the strings in it, so each
            // string gets a holder of its own until the hand-over.
            for (int i = 0; data_out && i < n_refs; ++i) held_texts.emplace_back(data_out[i]);
            kx::host_ptr<tag> exps;
            kx::host_ptr<char*> texts;
            std::vector<kx::host_ptr<char>> blocks;
            // Faces, edges and bodies are their own entities here.
            if (n_entries > 0) {
                exps.reset(static_cast<tag*>(SM_alloc(static_cast<std::size_t>(n_entries) * sizeof(tag))));
                texts.reset(static_cast<char**>(SM_alloc(static_cast<std::size_t>(n_entries) * sizeof(char*))));
                // Two passes on purpose: this one allocates and may fail, with the blocks owned by
                // the vector; the next just moves the finished pointers into the array. With a
                // single pass, a failure midway would leave the strings already moved without an
                // owner.
                for (int i = 0; i < n_entries; ++i) {
                    exps.get()[i] = entries[i]->exp;
                    blocks.emplace_back(static_cast<char*>(SM_alloc(256)));
                    // Each name sits in a fixed block of 256 bytes, so a longer one is cut to 255
                    // characters. An entry without an expression gets an empty name but keeps its
                    // place, which keeps the two arrays in step.
                    copy256(blocks.back().get(), expression_name(entries[i]->exp).c_str());
                }
                for (int i = 0; i < n_entries; ++i) texts.get()[i] = blocks[static_cast<std::size_t>(i)].release();
            }
            // From here on ownership is only moved to the outputs, with no allocation that could
            // fail between the first and the last of them.
            for (auto& t : held_texts) t.release();
            *references = held_refs.release();
            *reference_data = held_data.release();
            *n_references = n_refs;
            *expressions = exps.release();
            *names = texts.release();
            *n_expressions = n_entries;
            return 0;
        });
}

KXAPI int KX_MODL_create_instantiated_udf(tag definition, void* pass_through, tag* old_references,
                                          tag* new_references, int n_references, tag* expressions, char** texts,
                                          int n_expressions, tag* instance) {
    // Cleared ahead of all checks, so a refused call also leaves a null tag behind.
    if (instance) *instance = NULL_TAG;
    return kx::frame(kx::no_frame, [&] {
        // The definition, its units, then the arguments that the
        // references and expressions are read through.
        if (int st = check_udf(definition, false)) return st;
        const tag work = CONTEXT_ask_work_part();
        // Instances are made in the work part, whose units must match those of the part that holds
        // the definition. A missing work part is answered with the same code.
        if (work == NULL_TAG || PART_ask_units(PART_ask_part_of_object(definition)) != PART_ask_units(work))
            return static_cast<int>(KX_MODL_ERR_UDF_UNITS_DIFFER);
        // The host's instance creation takes no data of its own yet: only a
        // null pass-through value is accepted, so none is ever ignored.
        if (pass_through != nullptr) return kx::param(2);
        if (n_references < 0) return kx::param(5);
        if (n_expressions < 0) return kx::param(8);
        // The old references are reported first: both arrays missing gives argument 3, just the
        // new ones missing gives argument 4. With a count of zero neither array is needed.
        if (n_references > 0 && (!old_references || !new_references)) return kx::param(old_references ? 4 : 3);
        if (n_expressions > 0 && !expressions) return kx::param(6);
        if (n_expressions > 0 && !texts) return kx::param(7);
        if (!instance) return kx::param(9);
        // The texts are copied, as the host's change routine reads them;
        // the copies go once the copy returned.
        std::vector<kx::host_ptr<char>> copies;
        // Holds plain pointers to the strings owned by `copies`, in the form the host's change
        // data takes. They stay valid while `copies` grows, since the growth moves the holders and
        // not the strings.
        std::vector<char*> copied;
        for (int i = 0; i < n_expressions; ++i) {
            copies.emplace_back(sm_copy(texts[i]));
            copied.push_back(copies.back().get());
        }
        // A 4 by 4 identity matrix: the copied features are not moved by a transform, and their
        // new place comes from the mapped references.
        static const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // The map, the set and the host's blocks go inside the mark: a
        // failure to give them back takes the instance back.
        return kx::undo_bracket(1, nullptr, [&] {
        int n = 0;
        unsigned int* records = nullptr;
        if (int st = UDFS_ask_udf_features(definition, &n, &records)) return st;
        kx::host_ptr<unsigned int> held(records);
        // Borrows the caller's expression tags and the copied texts. It is handed to
        // UDFS_change_expression_cb during the copy, so the arrays behind it must last until the
        // copy returns.
        UDFS_change_data_t data{expressions, copied.data(), n_expressions};
        km::TagMap maps;
        for (int i = 0; i < n_references; ++i) {
            const tag old_ref = old_references[i];
            const tag new_ref = new_references[i];
            // A null new reference means no replacement: the old one is put in the set and gets no
            // pair in the map.
            if (new_ref == NULL_TAG) {
                OM_add_to_set(maps.set, old_ref);
                continue;
            }
            // When the old reference is a display entity that stands for a reference object, the
            // pair is keyed on that object, and the objects it implies are mapped as well.
            // Otherwise the old tag itself is the key.
            if (const tag ref = MOD_UI_ask_ref_of_disp_entity(old_ref); ref != NULL_TAG) {
                CMCP_insert_ref_object_to_map(ref, new_ref, maps.map);
                CMCP_add_imply_object_to_map(ref, new_ref, maps.map, maps.set);
            } else {
                CMCP_map_insert(maps.map, old_ref, new_ref);
            }
        }
            int previous = 0;
            UPDATE_disable_edu_options(kDefinitionMask, &previous);
            // Restores the options on each way out of the bracket body. Being declared after the
            // map and the set, it runs before they are given back.
            struct Restore {
                int option;
                ~Restore() {
                    kx::release([o = option] { UPDATE_restore_edu_options(o); });
                }
            } restore{previous};
            // The map and the set must be complete before this call. The same map then goes to
            // UDFS_create_inst_feature, so it has to live on after the copy.
            const int st = FREC_copy_features(0, 0, kIdentity, records, n, maps.map, maps.set, udf_position,
                                              UDFS_change_expression_cb, &data);
            // After this the pointers in `copied`, and so in `data`, are no longer valid; nothing
            // below may read them.
            copies.clear();  // the host keeps its own texts
            if (st != 0) return st;
            if (const tag made = UDFS_create_inst_feature(definition, pass_through, maps.map)) *instance = made;
            return 0;
        });
    });
}

KXAPI int KX_MODL_udfs_ask_def_data(tag definition, udf_definition_record* record) {
    // Stays false until the fields of the record have been reset. Before that they hold whatever
    // the caller left in them, which must not be freed on an error.
    bool filling = false;
    return kx::frame(
        kx::standard, kx::before_check([] { return 0; }), kx::on_error([&] {
            if (filling) release_record(*record);
        }),
        [&] {
            if (int st = check_definition(definition)) return st;
            return kx::check({{record, 2}});
        },
        [&] {
            unsigned int* features = nullptr;
            UDFS_entry_t** entries = nullptr;
            int n_entries = 0;
            record->features = nullptr;
            record->expression_entries = nullptr;
            record->references = nullptr;
            record->reference_data = nullptr;
            record->expression_count = record->reference_count = record->feature_count = 0;
            filling = true;
            // The references, their data and the tail are written straight into the record.
            // Features and expression entries arrive in host blocks and are rebuilt below in the
            // caller's layout.
            UDFS_get_def_info(definition, &record->feature_count, &n_entries, &record->references,
                              &record->reference_data, &record->reference_count, record->host_tail, &features,
                              &entries);
            HostEntries held{entries, n_entries};
            kx::host_ptr<unsigned int> held_features(features);
            record->expression_count = n_entries;
            if (record->feature_count > 0) {
                record->features =
                    static_cast<tag*>(SM_alloc(static_cast<std::size_t>(record->feature_count) * sizeof(tag)));
                std::copy(features, features + record->feature_count, record->features);
            }
            if (n_entries > 0) {
                record->expression_entries = static_cast<udf_expression_entry**>(
                    SM_alloc(static_cast<std::size_t>(n_entries) * sizeof(udf_expression_entry*)));
                for (int i = 0; i < n_entries; ++i) {
                    // Nulled before the first entry is made, because release_record walks all
                    // expression_count slots and skips the null ones.
                    record->expression_entries[i] = nullptr;
                }
                for (int i = 0; i < n_entries; ++i) {
                    const UDFS_entry_t* h = entries[i];
                    auto* e = static_cast<udf_expression_entry*>(SM_alloc(sizeof(udf_expression_entry)));
                    std::memset(e, 0, sizeof(*e));
                    // Stored while still zeroed, so an error in one of the copies below finds the
                    // entry in the record and frees it.
                    record->expression_entries[i] = e;
                    // The full assignment, name and formula, which is the form that convert takes
                    // apart again. A record read here can thus be passed on to create or redefine
                    // a definition.
                    EXP_ask_assignment_of_exp(h->exp, &e->expression);
                    copy256(e->caption, h->caption);
                    e->kind = h->kind;
                    if (h->kind == 1) {
                        e->list_count = h->list_count;
                        if (h->list_count > 0) {
                            // The count starts again from 0 and rises with each text made. If the
                            // third of five copies fails it stands at 2, and release_record frees
                            // those two and does not read the unset slots.
                            e->list_count = 0;
                            e->list_texts =
                                static_cast<char**>(SM_alloc(static_cast<std::size_t>(h->list_count) * sizeof(char*)));
                            for (int k = 0; k < h->list_count; ++k) {
                                e->list_texts[k] = sm_copy(h->list_texts[k]);
                                e->list_count = k + 1;
                            }
                        }
                    }
                    if (h->kind == 2) {
                        copy256(e->pair_text_1, h->pair_text_1);
                        copy256(e->pair_text_2, h->pair_text_2);
                        e->pair_value = h->pair_value;
                    }
                }
            }
            return 0;
        });
}

KXAPI int KX_MODL_udfs_create_def(tag* definition, udf_definition_record* record) {
    return kx::frame(
        [&] {
            if (CONTEXT_ask_work_part() == NULL_TAG) return kx::kPartNotLoaded;
            return kx::check({{definition, 1}, {record, 2}});
        },
        [&] {
            *definition = NULL_TAG;
            // Everything under the mark: a failure to give back what the
            // conversion made takes the definition back.
            return kx::undo_bracket(1, nullptr, [&] {
                std::vector<tag> features;
                HostEntries entries;
                if (int st = convert(*record, features, entries)) return st;
                // The host entries belong to `entries` and are freed when this lambda ends, after
                // the host has taken what it needs. With no expressions the array passed is null
                // and the count 0.
                return UDFS_create_def(features.data(), record->feature_count, entries.entries, entries.count,
                                       record->references,
                                       record->reference_data, record->reference_count, record->host_tail,
                                       definition);
            });
        });
}

KXAPI int KX_MODL_udfs_redefine_def(tag definition, udf_definition_record* record) {
    return kx::frame(
        [&] {
            // The definition is judged before the record, so a bad definition with a null record
            // reports the definition.
            if (int st = check_definition(definition)) return st;
            return kx::check({{record, 2}});
        },
        [&] {
            return kx::undo_bracket(1, nullptr, [&] {
                std::vector<tag> features;
                HostEntries entries;
                if (int st = convert(*record, features, entries)) return st;
                // Done after the conversion, so a refused record returns before the definition is
                // reordered. If the reordering fails, the definition is not redefined.
                if (int st = FREC_reorder_frec_as_youngest_in_part(definition)) return st;
                return UDFS_redefine_def(definition, features.data(), record->feature_count, entries.entries,
                                         entries.count,
                                         record->references, record->reference_data, record->reference_count);
            });
        });
}
