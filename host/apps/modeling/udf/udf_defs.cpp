// User-defined feature definitions and instances (see udf_defs.h): a row
// per definition or instance beside its feature record, the candidate
// expressions of a definition, and the part-file section of the rows.
#include "host/apps/modeling/udf/udf_defs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/modeling/copy/feature_copy.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/sets.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/feature_parms.h"
#include "host/model/feature/positioning.h"
#include "host/model/feature/update_control.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

namespace host::udf_defs {
namespace {

namespace hf = host::feature;
using tag_t = unsigned int;

// One prompted expression of a definition. The kind decides which of the other fields count: 0
// uses just the caption, 1 also the list of texts, 2 the two pair texts and the pair value. Fields
// a kind does not use stay empty or 0 when the caller's data is taken.
struct Entry {
    int kind = 0;
    tag_t exp = 0;
    std::string caption;
    std::vector<std::string> list;
    std::string pair1, pair2;
    int pair_value = 0;
};

// What a definition or an instance keeps beside its feature record. For an instance the features
// are the copies made for it, and entries and refs stay empty. refs and ref_texts run in parallel
// and must stay the same length, since readers index both with one counter.
struct Row {
    bool instance = false;
    tag_t definition = 0;  // an instance's
    std::vector<tag_t> features;
    std::vector<Entry> entries;
    std::vector<tag_t> refs;
    std::vector<std::string> ref_texts;
    // Raw bytes, zeros included, and exactly UDFS_TAIL_BYTES of them: UDFS_get_def_info copies
    // that many out without looking at the size.
    std::string tail = std::string(UDFS_TAIL_BYTES, '\0');
};
// Made on first use and never destroyed, so it can still be reached while other static objects are
// being torn down.
TagTable<Row>& rows() {
    static auto* const t = new TagTable<Row>("udf definitions");
    return *t;
}
// Makes the table during static initialization instead of at the first lookup.
const bool registered = (rows(), true);

// The feature record is looked up first, so a row whose feature is gone answers null just like a
// feature that has no row. The pointer leads into the table; copy the row before changing the
// table.
const Row* row_of(tag_t feature) { return hf::find(feature) ? rows().find(feature) : nullptr; }

// Cuts to 255 bytes so that the text and its terminator fit a 256-byte field: a text of 300 bytes
// keeps its first 255. Null becomes the empty text.
std::string text256(const char* s) {
    std::string out = s ? s : "";
    if (out.size() > 255) out.resize(255);
    return out;
}

// Limits the length again because texts read from a part file do not pass through text256. Bytes
// after the terminator are left as they are.
void copy256(char dst[256], const std::string& s) {
    const std::size_t n = std::min<std::size_t>(s.size(), 255);
    std::memcpy(dst, s.data(), n);
    dst[n] = '\0';
}

char* sm_text(const std::string& s) { return SM_string_copy(s.c_str()); }

// Checks and takes the caller's definition data; raises on bad data.
void take(const Call& call, Row& row, const unsigned int* features, int n_features, UDFS_entry_t** entries,
          int n_entries, const unsigned int* refs, char** ref_data, int n_refs, tag_t* part) {
    // A definition needs at least one feature, while entries and references may be absent; their
    // pointers are checked just when their count is above 0.
    if (n_features <= 0 || n_entries < 0 || n_refs < 0) call.fail(FEAT_ERR_BAD_PARAMETERS, "bad counts");
    call.need(features, "the features");
    if (n_entries > 0) call.need(entries, "the entries");
    if (n_refs > 0) call.need(refs, "the references");
    *part = 0;
    // The first feature sets the part and the others must agree with it; 0 means no feature has
    // been seen yet. UDFS_create_def makes the definition in the part found here.
    for (int i = 0; i < n_features; ++i) {
        if (!hf::find(features[i])) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no feature", features[i]);
        const tag_t p = host::objects::require(features[i]).part;
        if (*part != 0 && p != *part) call.fail(FEAT_ERR_BAD_PARAMETERS, "features of several parts");
        *part = p;
    }
    row.features.assign(features, features + n_features);
    row.entries.clear();
    for (int i = 0; i < n_entries; ++i) {
        const UDFS_entry_t* e = call.need(entries[i], "an entry");
        // The expression must exist now, because the row keeps its tag and not its value or
        // formula.
        if (e->kind < 0 || e->kind > 2 || host::expr::find(e->exp) == nullptr)
            call.fail(FEAT_ERR_BAD_PARAMETERS, "entry %d is of kind %d or has no expression", i, e->kind);
        Entry x;
        x.kind = e->kind;
        x.exp = e->exp;
        x.caption = text256(e->caption);
        // A null list_texts still gives list_count texts, all empty: a count of 3 stores three
        // empty texts.
        if (e->kind == 1)
            for (int k = 0; k < e->list_count; ++k) x.list.push_back(e->list_texts ? e->list_texts[k] : "");
        if (e->kind == 2) {
            x.pair1 = text256(e->pair_text_1);
            x.pair2 = text256(e->pair_text_2);
            x.pair_value = e->pair_value;
        }
        row.entries.push_back(std::move(x));
    }
    row.refs.assign(refs, refs + n_refs);
    row.ref_texts.clear();
    // A missing text is stored as an empty one, which keeps ref_texts as long as refs.
    for (int i = 0; i < n_refs; ++i) row.ref_texts.push_back(ref_data && ref_data[i] ? ref_data[i] : "");
}

// Made into *slot at once, so that a failure half way leaves it to free.
void entry_out(const Entry& x, UDFS_entry_t** slot) {
    auto* e = static_cast<UDFS_entry_t*>(SM_alloc(sizeof(UDFS_entry_t)));
    // Null pointers and a zero count make the entry fit for UDFS_free_entry from the moment the
    // caller's slot holds it.
    std::memset(e, 0, sizeof(*e));
    *slot = e;
    // Kind 0 until its list is whole, so that freeing it frees what it has.
    e->kind = 0;
    e->exp = x.exp;
    copy256(e->caption, x.caption);
    if (x.kind == 1 && !x.list.empty()) {
        e->list_texts = static_cast<char**>(SM_alloc(x.list.size() * sizeof(char*)));
        for (std::size_t i = 0; i < x.list.size(); ++i) {
            e->list_texts[i] = sm_text(x.list[i]);
            // Raised after each text and not once at the end: if making the third text fails, the
            // count is 2 and UDFS_free_entry releases exactly the two that exist.
            e->list_count = static_cast<int>(i + 1);
        }
    }
    e->kind = x.kind;
    if (x.kind == 2) {
        copy256(e->pair_text_1, x.pair1);
        copy256(e->pair_text_2, x.pair2);
        e->pair_value = x.pair_value;
    }
}

// Copies the values into an SM_alloc block that the receiver frees. An empty vector gives null, so
// a count of 0 goes with a null array. Fit for plain values such as tags, since the elements are
// assigned into raw memory.
template <class T>
T* array_out(const std::vector<T>& v) {
    if (v.empty()) return nullptr;
    auto* out = static_cast<T*>(SM_alloc(v.size() * sizeof(T)));
    std::copy(v.begin(), v.end(), out);
    return out;
}

// Drops the tags that no longer have a feature record and keeps the order of the rest. The stored
// row is not changed, so callers can get fewer features than the definition was given.
std::vector<tag_t> live(const std::vector<tag_t>& v) {
    std::vector<tag_t> out;
    for (tag_t t : v)
        if (hf::find(t)) out.push_back(t);
    return out;
}

}  // namespace

// No back link from a member to its definition is kept, so this walks the features of the member's
// part and searches each definition's list. Rows of instances are passed over: a copy held by an
// instance is not a member by that.
bool is_member(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    if (!r) return false;
    for (tag_t f : hf::features_of_part(host::objects::require(feature).part)) {
        const Row* row = row_of(f);
        if (row && !row->instance && std::find(row->features.begin(), row->features.end(), feature) != row->features.end())
            return true;
    }
    return false;
}

}  // namespace host::udf_defs

namespace hu = host::udf_defs;
namespace hf = host::feature;

extern "C" {

const char* UDFS_ask_parms_class(unsigned int feature) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature);
    const hu::Row* r = hu::row_of(feature);
    if (!r) return nullptr;
    return r->instance ? UDFS_INS_PARMS_CLASS : UDFS_DEF_PARMS_CLASS;
}

int UDFS_frec_is_a_def_member(unsigned int feature) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature);
    return hu::is_member(feature) ? 1 : 0;
}

int UDFS_create_def(const unsigned int* features, int n_features, UDFS_entry_t** entries, int n_entries,
                    const unsigned int* refs, char** ref_data, int n_refs, const void* tail, unsigned int* definition) {
    auto call = HOST_ENTRY(features, n_features, entries, definition);
    call.need(definition, "the definition output");
    *definition = 0;
    // When the call carries a status of its own, that status is the answer and nothing is made;
    // the output already holds 0 by then.
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    hu::Row row;
    hu::tag_t part = 0;
    // The data is checked into a local row before the feature is created, so bad input returns its
    // code without leaving a half-made definition in the part.
    if (const int code = hf::caught(
            [&] { hu::take(call, row, features, n_features, entries, n_entries, refs, ref_data, n_refs, &part); }))
        return code;
    // The caller's block must hold UDFS_TAIL_BYTES bytes. The length is passed along because the
    // bytes may contain zeros. Without a tail the row keeps its zero bytes.
    if (tail) row.tail.assign(static_cast<const char*>(tail), UDFS_TAIL_BYTES);
    const hu::tag_t made = hf::create(part, UDFS_DEF_KIND, {});
    hf::set_flags(made, true, false, false);
    hu::rows()[made] = std::move(row);
    *definition = made;
    return 0;
}

int UDFS_redefine_def(unsigned int definition, const unsigned int* features, int n_features, UDFS_entry_t** entries,
                      int n_entries, const unsigned int* refs, char** ref_data, int n_refs) {
    auto call = HOST_ENTRY(definition, features, n_features, entries);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    const hu::Row* old = hu::row_of(definition);
    // An instance has a row too, so the flag must be tested as well as the row.
    if (!old || old->instance) return FEAT_ERR_NOT_A_FEATURE;
    // Starts from a copy of the old row: the tail, which this call has no argument for, is carried
    // over, and a failure in take leaves the stored definition as it was.
    hu::Row row = *old;
    hu::tag_t part = 0;
    if (const int code = hf::caught(
            [&] { hu::take(call, row, features, n_features, entries, n_entries, refs, ref_data, n_refs, &part); }))
        return code;
    *hu::rows().edit(definition) = std::move(row);
    return 0;
}

// Hands out copies that the caller owns: each entry goes back through UDFS_free_entry, the arrays
// and reference texts through SM_free. Errors are raised, not returned. The tail output alone may
// be null. Features that are gone are left out, while references are given as stored.
void UDFS_get_def_info(unsigned int definition, int* n_features, int* n_entries, unsigned int** refs,
                       char*** ref_data, int* n_refs, void* tail, unsigned int** features, UDFS_entry_t*** entries) {
    auto call = HOST_ENTRY(definition, features, entries);
    for (void* p : {static_cast<void*>(n_features), static_cast<void*>(n_entries), static_cast<void*>(refs),
                    static_cast<void*>(ref_data), static_cast<void*>(n_refs), static_cast<void*>(features),
                    static_cast<void*>(entries)})
        call.need(p, "an output");
    const hu::Row* r = hu::row_of(definition);
    if (!r || r->instance) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no definition", definition);
    // Made whole before anything is handed out: a failure gives back what
    // was made.
    const std::vector<hu::tag_t> fs = hu::live(r->features);
    const hu::Row row = *r;
    // Blocks to give back on failure, with null standing for an empty array. The entries are not
    // listed here because each owns further blocks and needs UDFS_free_entry.
    std::vector<void*> made;
    unsigned int* out_features = nullptr;
    unsigned int* out_refs = nullptr;
    char** out_texts = nullptr;
    UDFS_entry_t** out_entries = nullptr;
    const int code = hf::caught([&] {
        out_features = hu::array_out(fs);
        made.push_back(out_features);
        out_refs = hu::array_out(row.refs);
        made.push_back(out_refs);
        if (!row.refs.empty()) {
            out_texts = static_cast<char**>(SM_alloc(row.refs.size() * sizeof(char*)));
            made.push_back(out_texts);
            for (std::size_t i = 0; i < row.refs.size(); ++i) {
                out_texts[i] = hu::sm_text(row.ref_texts[i]);
                made.push_back(out_texts[i]);
            }
        }
        if (!row.entries.empty()) {
            out_entries = static_cast<UDFS_entry_t**>(SM_alloc(row.entries.size() * sizeof(UDFS_entry_t*)));
            made.push_back(out_entries);
            // All slots are cleared before the first entry is made, so the cleanup can tell the
            // entries that exist from those not reached.
            for (std::size_t i = 0; i < row.entries.size(); ++i) out_entries[i] = nullptr;
            for (std::size_t i = 0; i < row.entries.size(); ++i) hu::entry_out(row.entries[i], &out_entries[i]);
        }
    });
    if (code != 0) {
        // Entries go first, because the array holding their pointers is itself one of the blocks
        // freed next. Each release is caught separately so that one failure neither stops the
        // others nor replaces the code being reported.
        for (std::size_t i = 0; out_entries && i < row.entries.size(); ++i)
            if (out_entries[i]) hf::caught([&] { UDFS_free_entry(out_entries[i]); });
        for (void* block : made)
            if (block) hf::caught([&] { SM_free(block); });
        call.fail(code, "the definition's data of %u", definition);
    }
    *n_features = static_cast<int>(fs.size());
    *features = out_features;
    *n_entries = static_cast<int>(row.entries.size());
    *entries = out_entries;
    *n_refs = static_cast<int>(row.refs.size());
    *refs = out_refs;
    *ref_data = out_texts;
    if (tail) std::memcpy(tail, r->tail.data(), UDFS_TAIL_BYTES);
}

int UDFS_ask_definition(unsigned int definition, unsigned int** refs, char*** ref_data, int* n_refs, int* n_entries,
                        UDFS_entry_t*** entries) {
    auto call = HOST_ENTRY(definition, refs, entries);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    int n_features = 0;
    unsigned int* features = nullptr;
    // Asks for everything except the tail. The feature list has no output here, so it is taken
    // into a local and freed at once.
    UDFS_get_def_info(definition, &n_features, n_entries, refs, ref_data, n_refs, nullptr, &features, entries);
    SM_free(features);
    return 0;
}

// Works for definitions and instances alike. The caller frees the array; when all the features are
// gone, the answer is a count of 0 with a null array and status 0.
int UDFS_ask_udf_features(unsigned int feature, int* count, unsigned int** features) {
    auto call = HOST_ENTRY(feature, count, features);
    call.need(count, "the count output");
    call.need(features, "the features output");
    *count = 0;
    *features = nullptr;
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    const hu::Row* r = hu::row_of(feature);
    if (!r) return FEAT_ERR_NOT_A_FEATURE;
    const std::vector<hu::tag_t> fs = hu::live(r->features);
    *count = static_cast<int>(fs.size());
    *features = hu::array_out(fs);
    return 0;
}

// Goes by list_texts and list_count and not by the kind, so it also frees an entry whose making
// stopped half way. The texts must go before the array that holds their pointers.
void UDFS_free_entry(UDFS_entry_t* entry) {
    if (!entry) return;
    for (int i = 0; entry->list_texts && i < entry->list_count; ++i) SM_free(entry->list_texts[i]);
    SM_free(entry->list_texts);
    SM_free(entry);
}

// Looks the expression up in the parallel arrays exps and texts of the change data and hands out a
// new copy of its right-hand side. The first match with a text wins. Without a match the formula
// stays null and the answer is still 0.
int UDFS_change_expression_cb(unsigned int exp, char** formula, void* data) {
    auto call = HOST_ENTRY(exp, formula, data);
    call.need(formula, "the formula output");
    *formula = nullptr;
    const auto* d = static_cast<const UDFS_change_data_t*>(data);
    if (!d) return 0;
    for (int i = 0; i < d->count; ++i) {
        if (d->exps[i] != exp || !d->texts || !d->texts[i]) continue;
        const std::string text = d->texts[i];
        // Splits at the first equals sign: "p5=2*p3" gives "2*p3", while "2*p3" alone is taken
        // whole.
        const std::size_t eq = text.find('=');
        *formula = SM_string_copy((eq == std::string::npos ? text : text.substr(eq + 1)).c_str());
        return 0;
    }
    return 0;
}

unsigned int UDFS_create_inst_feature(unsigned int definition, void* pass_through, int map) {
    auto call = HOST_ENTRY(definition, pass_through, map);
    if (pass_through != nullptr) call.fail(HOST_ERR_BAD_ARGUMENT, "an instance takes no pass-through data");
    const hu::Row* d = hu::row_of(definition);
    if (!d || d->instance) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no definition", definition);
    int n = 0;
    unsigned int *olds = nullptr, *news = nullptr;
    // The instance is built from the most recent feature copy, so the definition's features must
    // have been copied just before this call; another copy in between would put the wrong features
    // into the instance.
    FREC_ask_last_copy(&n, &olds, &news);
    hu::Row row;
    row.instance = true;
    row.definition = definition;
    row.features.assign(news, news + n);
    SM_free(olds);
    SM_free(news);
    // Without copied features there is nothing to own and no part to create in, so no instance is
    // made and 0 is returned.
    if (row.features.empty()) return 0;
    const hu::tag_t made = hf::create(host::objects::require(row.features[0]).part, UDFS_INS_KIND, {});
    hu::rows()[made] = std::move(row);
    return made;
}

int FREC_reorder_frec_as_youngest_in_part(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    if (!hf::find(feature)) return FEAT_ERR_NOT_A_FEATURE;
    const std::vector<hu::tag_t> all = hf::features_of_part(host::objects::require(feature).part);
    // A feature that is already last needs no move; this also avoids reordering it relative to
    // itself.
    if (all.empty() || all.back() == feature) return 0;
    return FREC_reorder(feature, all.back(), 1);
}

// Clears the bits of mask in the default option and hands back the old value for
// UPDATE_restore_edu_options. With option 6 and mask 2 the rest is 4; if 4 is no valid option,
// UPDATE_EDU_STOP is set instead. Nested pairs must be restored in reverse order.
void UPDATE_disable_edu_options(int mask, int* previous) {
    auto call = HOST_ENTRY(mask, previous);
    call.need(previous, "the previous option output");
    *previous = UPDATE_ask_def_edu_option();
    const int option = *previous & ~mask;
    UPDATE_set_def_edu_option(hf::is_edu_option(option) ? option : UPDATE_EDU_STOP);
}

void UPDATE_restore_edu_options(int previous) {
    [[maybe_unused]] auto call = HOST_ENTRY(previous);
    UPDATE_set_def_edu_option(previous);
}

void UDFS_ask_candidate_exps(const unsigned int* features, int n_features, const unsigned int* refs, int n_refs,
                             int set) {
    auto call = HOST_ENTRY(features, n_features, set);
    if (n_features < 0 || n_refs < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a negative count");
    if (n_features > 0) call.need(features, "the features");
    if (n_refs > 0) call.need(refs, "the references");
    // Adds the expression and, at any depth, those it names: an explicit
    // stack instead of recursion.
    const auto add = [&](hu::tag_t first) {
        // The set doubles as the visited mark, so an expression shared by several formulas is
        // walked once. It also means that one already in the caller's set is not followed further.
        std::vector<hu::tag_t> stack{first};
        while (!stack.empty()) {
            const hu::tag_t e = stack.back();
            stack.pop_back();
            const host::expr::Expression* x = host::expr::find(e);
            if (!x || OM_is_in_set(set, e)) continue;
            OM_add_to_set(set, e);
            // Pushed in reverse so that they are popped in formula order: for an expression using
            // b then c, b and all it names are added before c.
            for (auto it = x->uses.rbegin(); it != x->uses.rend(); ++it) stack.push_back(*it);
        }
    };
    for (int i = 0; i < n_features; ++i) {
        const hu::tag_t f = features[i];
        if (!hf::find(f)) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no feature", f);
        const hf::Record r = *hf::find(f);
        // Added without the test for constants that the feature's parameters get below.
        if (r.suppress_exp != 0) add(r.suppress_exp);
        // Removable children (the points of a points feature) are never
        // candidates.
        std::vector<hu::tag_t> children;
        if (POINT_is_points_frec(f)) {
            const int set_of_children = OM_create_set();
            int n = 0;
            unsigned int* objects = nullptr;
            // Caught so that the temporary set and the flattened array are released whether or not
            // the query raises; the failure is passed on after that.
            const int code = hf::caught([&] {
                FMI_invoke_ask_rm_children(f, set_of_children);
                OM_flatten_set(set_of_children, &n, &objects);
            });
            if (objects) children.assign(objects, objects + n);
            hf::caught([&] { SM_free(objects); });
            hf::caught([&] { OM_delete_set(set_of_children); });
            if (code != 0) call.fail(code, "the removable children of feature %u", f);
        }
        // Decides which expressions may start a walk: they must exist, not be constant and not be
        // among the removable children.
        const auto usable = [&](hu::tag_t e) {
            const host::expr::Expression* x = host::expr::find(e);
            return x && !x->constant && std::find(children.begin(), children.end(), e) == children.end();
        };
        // Its expressions: of an instance, those of its initial master.
        hu::tag_t source = f;
        int row = 0, column = 0;
        if (ISET_ask_instance_position(f, &row, &column)) source = ISET_ask_initial_master_of_ins(f);
        const hf::Record* s_rec = source != 0 ? hf::find(source) : nullptr;
        const std::vector<hu::tag_t> parameters = s_rec ? s_rec->exps : std::vector<hu::tag_t>{};
        for (hu::tag_t e : parameters)
            if (usable(e)) add(e);
        // An instance without an initial master has neither parameters nor dimensions to read.
        if (source == 0) continue;
        // Its positioning dimensions, unless it is placed on a face among
        // the references: the first expression of each that is no constant.
        const unsigned int link = RPO_ask_link_face_of_frec(f, 0);
        // The face is asked of the feature itself, while the dimensions below come from source, so
        // an instance is judged by its own placement. With references 40 and 52 and a link face of
        // 52 the dimensions are skipped; without references they are always considered.
        if (link != 0 && std::find(refs, refs + n_refs, link) != refs + n_refs) continue;
        for (const auto& [object, descriptor] : hf::positioning_objects(source)) {
            (void)descriptor;
            if (host::expr::find(object)) continue;  // a value the feature keeps: a constant
            int kind = 0, side_flags[2] = {};
            unsigned int exp = 0, target = 0, tool = 0;
            RPO_ask_dimension(object, &kind, &exp, &target, &tool, side_flags);
            if (exp != 0 && usable(exp)) add(exp);
        }
    }
}

}  // extern "C"

// Part-file section "UDFS": the rows of definitions and instances. Payload:
// rows (part_file::write_rows), one per record:
//   u8 instance; u32 definition (object number, 0 for a definition)
//   u32 count + object numbers of its features
//   u32 count + per entry: i32 kind, u32 expression number, str caption,
//     u32 count + str list texts, str pair 1, str pair 2, i32 pair value
//   u32 count + per reference: u32 object number, str text
//   str tail
namespace {

namespace pf = host::part_file;

// Both no object and an object that is not written to the file become 0, so loading gives an empty
// tag and not a wrong one.
std::uint32_t number_of(const pf::SaveContext& ctx, unsigned int t) {
    const std::uint32_t n = t == 0 ? 0 : ctx.index(t);
    return n == pf::SaveContext::kNotWritten ? 0 : n;
}
unsigned int tag_of(const pf::LoadContext& ctx, std::uint32_t n) { return n == 0 ? 0 : ctx.tag_of(n); }

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<unsigned int> records;
    for (unsigned int f : hf::features_of_part(ctx.part))
        if (hu::row_of(f)) records.push_back(f);
    // The order of fields here must match read_section exactly, as the fields carry no marks of
    // their own. Members that are not written still take their place as 0, which keeps the counts
    // true to what follows them.
    pf::write_rows(out, ctx, records, [&](pf::Writer& row, unsigned int t) {
        const hu::Row& r = *hu::row_of(t);
        row.u8(r.instance ? 1 : 0);
        row.u32(number_of(ctx, r.definition));
        row.u32(static_cast<std::uint32_t>(r.features.size()));
        for (unsigned int f : r.features) row.u32(number_of(ctx, f));
        row.u32(static_cast<std::uint32_t>(r.entries.size()));
        for (const hu::Entry& e : r.entries) {
            row.i32(e.kind);
            row.u32(number_of(ctx, e.exp));
            row.str(e.caption);
            row.u32(static_cast<std::uint32_t>(e.list.size()));
            for (const std::string& s : e.list) row.str(s);
            row.str(e.pair1);
            row.str(e.pair2);
            row.i32(e.pair_value);
        }
        row.u32(static_cast<std::uint32_t>(r.refs.size()));
        for (std::size_t i = 0; i < r.refs.size(); ++i) {
            row.u32(number_of(ctx, r.refs[i]));
            row.str(r.ref_texts[i]);
        }
        row.str(r.tail);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected here and enter the table after the whole section has been read, so a
    // format error part way leaves the table untouched.
    std::vector<std::pair<unsigned int, hu::Row>> rows;
    // Refuses a count that the rest of the row cannot hold, before any loop runs on it. With 100
    // bytes left and at least 28 per entry, 100 / 28 gives 3, so a count of 4 is an error.
    // Dividing avoids the overflow that multiplying the count could cause.
    const auto count = [](pf::Reader& row, std::size_t least) {
        const std::uint32_t n = row.u32();
        if (n > row.left() / least) throw pf::FormatError("a definition row's count beyond its row");
        return n;
    };
    pf::read_rows(in, ctx, {"udf definition row", 22, false}, [&](unsigned int t, pf::Reader& row) {
        if (host::objects::require(t).cls != OM_CLASS_FEATURE)
            throw pf::FormatError("a definition row of an object that is no feature");
        hu::Row r;
        r.instance = row.u8() != 0;
        r.definition = tag_of(ctx, row.u32());
        for (std::uint32_t i = 0, n = count(row, 4); i < n; ++i) r.features.push_back(tag_of(ctx, row.u32()));
        // The least size of 28 is seven fields of 4 bytes, an empty text or list counting as its
        // 4-byte length.
        for (std::uint32_t i = 0, n = count(row, 28); i < n; ++i) {
            hu::Entry e;
            e.kind = row.i32();
            e.exp = tag_of(ctx, row.u32());
            e.caption = row.str();
            for (std::uint32_t k = 0, m = count(row, 4); k < m; ++k) e.list.push_back(row.str());
            e.pair1 = row.str();
            e.pair2 = row.str();
            e.pair_value = row.i32();
            // The same range that take accepts, so loaded and newly made entries obey one rule.
            if (e.kind < 0 || e.kind > 2) throw pf::FormatError("a definition entry of an unknown kind");
            r.entries.push_back(std::move(e));
        }
        for (std::uint32_t i = 0, n = count(row, 8); i < n; ++i) {
            r.refs.push_back(tag_of(ctx, row.u32()));
            r.ref_texts.push_back(row.str());
        }
        r.tail = row.str();
        // Pads or cuts a tail of another length to the fixed size that the copy in
        // UDFS_get_def_info relies on.
        r.tail.resize(UDFS_TAIL_BYTES, '\0');
        rows.emplace_back(t, std::move(r));
    });
    for (auto& [t, r] : rows) hu::rows()[t] = std::move(r);
}

// Registers the section during static initialization, so it is known before part files are read or
// written.
const bool section_registered = (pf::register_section({{'U', 'D', 'F', 'S'}, write_section, read_section}), true);

}  // namespace
