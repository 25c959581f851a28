// Datum identifiers and multiple datums (tolerance_datums.h); the rows are
// those of tolerance_store.h.
#include "host/apps/tolerancing/tolerance_datums.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_store.h"
#include "host/apps/tolerancing/tolerance_indices.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"

namespace ht = host::tolerancing;
namespace hobj = host::objects;

namespace {

using host::Call;
using tag_t = unsigned int;

// Any kind other than identifier and multiple counts as a target, so a new datum kind would be
// taken for a target here. set_datum_type asks ht::is_target_kind instead; the two have to agree
// on what a target is.
bool is_target_kind(int kind) { return kind != TOL_DATUM_IDENTIFIER && kind != TOL_DATUM_MULTIPLE; }

using host::tolerancing::transient_array;

// A null text stays null, so "no label" survives the copy. Otherwise n + 1 bytes are copied to
// take the terminator along: "AB" has n = 2 and fills 3 bytes.
char* transient_text(const char* text) {
    if (!text) return nullptr;
    const std::size_t n = std::strlen(text);
    char* out = transient_array<char>(n + 1);
    std::memcpy(out, text, n + 1);
    return out;
}

// The tag is checked for life before its row is looked up, so a dead tag and a live object of
// another class raise different errors. Callers can use the returned reference without a null
// test.
const ht::Feature& need_feature(const Call& call, tag_t t) {
    call.live(t);
    const ht::Feature* f = ht::feature_row(t);
    if (!f) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a tolerance feature", t);
    return *f;
}

// The datum counterpart of need_feature. Setters that edit take a copy of the returned row, change
// the copy and store it whole, so a check that raises midway leaves the stored datum as it was.
const ht::Datum& need_datum(const Call& call, tag_t t) {
    call.live(t);
    const ht::Datum* d = ht::datum_row(t);
    if (!d) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a datum", t);
    return *d;
}

// The datum a feature holds, 0 for none.
tag_t datum_of(const ht::Feature& f) { return f.datum != 0 && ht::datum_row(f.datum) ? f.datum : 0; }

// A datum identifier held by a live datum feature of the part.
bool is_member_datum(tag_t datum, tag_t part) {
    // The link must hold both ways: the datum names a feature, and that feature still names this
    // datum. A part of 0 skips the comparison of parts. Multiple datums and targets are refused by
    // their kind, so multiple datums do not nest.
    const ht::Datum* d = ht::datum_row(datum);
    if (!d || d->kind != TOL_DATUM_IDENTIFIER) return false;
    const ht::Feature* f = ht::feature_row(d->feature);
    return f && f->datum == datum && (part == 0 || hobj::require(datum).part == part);
}

// The second check (tolerance_datums.h); `own` is the datum of the feature
// the multiple datum belongs to (0 for a new feature).
bool second_check(tag_t part, tag_t own, int count, const unsigned int* datums) {
    // A null list or fewer than two datums is a plain "no", not an error. Order does not matter,
    // but repeats do: for the datums 7, 9, 7 the third insert finds 7 already in the set and the
    // whole list is refused.
    if (count < 2 || !datums) return false;
    std::set<tag_t> seen;
    for (int i = 0; i < count; ++i) {
        const tag_t m = datums[i];
        if (m == own || !is_member_datum(m, part) || !seen.insert(m).second) return false;
    }
    return true;
}

// What a datum row takes from data of kind 3 or 4.
void check_type(const Call& call, const TOL_FEAT_datum_data_t& data) {
    // has_type is set at the end of TOL_FEAT_set_datum_type, so a record that never got a type
    // stops here. Only an identifier must carry a label; a multiple datum may go without, since
    // label_of can build one from its members.
    if (!data.has_type || (data.kind != TOL_DATUM_IDENTIFIER && data.kind != TOL_DATUM_MULTIPLE))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the datum data has no datum type of kind 3 or 4");
    if (data.kind == TOL_DATUM_IDENTIFIER && (!data.label || !*data.label))
        call.fail(TOL_ERR_NO_DATUM_LABEL, "a datum identifier without a label");
}

// An identifier passes without its member fields being read. Callers run this before apply, which
// copies num_datums entries from datums with no test of its own for null or a negative count.
void check_members(const Call& call, tag_t part, tag_t own, const TOL_FEAT_datum_data_t& data) {
    if (data.kind == TOL_DATUM_MULTIPLE && !second_check(part, own, data.num_datums, data.datums))
        call.fail(TOL_ERR_BAD_MULTIPLE_DATUM, "%d datums cannot form a multiple datum", data.num_datums);
}

// The datum row after the data: type, label, item, members.
void apply(ht::Datum& d, const TOL_FEAT_datum_data_t& data) {
    // The feature link and the keywords are left alone, so editing an existing datum keeps both,
    // and a new datum needs its feature set separately. Members and third item are cleared first:
    // a multiple datum turned into an identifier must not keep its old members.
    d.kind = data.kind;
    d.label = data.label ? std::optional<std::string>(data.label) : std::nullopt;
    d.item = data.item;
    d.members.clear();
    d.third_item = 0;
    if (data.kind == TOL_DATUM_MULTIPLE) {
        d.members.assign(data.datums, data.datums + data.num_datums);
        d.third_item = data.third_item;
    }
    d.aggregate = data.aggregate != 0;
}

// The stored member list is not pruned when a member datum is deleted; dead members are dropped
// here, on each reading.
std::vector<tag_t> live_members(const ht::Datum& d) {
    std::vector<tag_t> out;
    for (tag_t m : d.members)
        if (ht::datum_row(m)) out.push_back(m);
    return out;
}

// A label of the datum's own wins. Otherwise a multiple datum joins the labels of its live members
// in stored order: members "A" and "B" give "A-B", and once B is deleted the answer is "A".
// `present` tells a missing label from an empty one, which a multiple datum may store.
std::string label_of(const ht::Datum& d, bool* present) {
    *present = true;
    if (d.label) return *d.label;
    if (d.kind == TOL_DATUM_MULTIPLE) {
        std::string joined;
        for (tag_t m : live_members(d)) {
            // Not tested for null, because live_members has just kept only tags that have a row.
            const ht::Datum* md = ht::datum_row(m);
            if (!md->label) continue;
            if (!joined.empty()) joined += '-';
            joined += *md->label;
        }
        if (!joined.empty()) return joined;
    }
    *present = false;
    return {};
}

}  // namespace

extern "C" {

TOL_FEAT_datum_data_t* TOL_FEAT_alloc_datum_data(void) {
    HOST_ENTRY();
    return transient_array<TOL_FEAT_datum_data_t>(1);
}

// Gives the record its datum type and takes copies of the label or datum list, so the caller keeps
// its own arrays. The setters free what the record's pointers hold, so these must be null or
// blocks that SM_free can release. A target kind is handed over whole to the target code.
void TOL_FEAT_set_datum_type(TOL_FEAT_datum_data_t* data, const TOL_FEAT_datum_type_t* type) {
    auto call = HOST_ENTRY(data, type);
    call.need(data, "the datum data");
    call.need(type, "the datum type");
    if (ht::is_target_kind(type->kind)) {
        ht::set_target_type(call, data, *type);  // tolerance_targets.cpp
        return;
    }
    if (type->kind == TOL_DATUM_IDENTIFIER) {
        if (!type->label || !*type->label) call.fail(TOL_ERR_NO_DATUM_LABEL, "a datum identifier without a label");
    } else if (type->kind == TOL_DATUM_MULTIPLE) {
        // One datum is enough to fill the record. The stricter rule, two or more distinct member
        // datums, is applied by second_check when the record is used to create or change a datum.
        if (type->num_datums < 1) call.fail(TOL_ERR_NO_DATUMS, "a multiple datum of %d datums", type->num_datums);
        call.need(type->datums, "the datums");
    } else {
        call.fail(HOST_ERR_BAD_ARGUMENT, "datum kind %d is not 3 or 4", type->kind);
    }
    // Called for its checks alone: the datum to be changed must be live and a datum. Whether it is
    // the right one is decided later by the function that takes the record.
    if (type->existing != 0) need_datum(call, type->existing);
    // The new blocks first, so that a failure leaves the data as it was.
    char* label = type->kind == TOL_DATUM_IDENTIFIER ? transient_text(type->label) : nullptr;
    unsigned int* datums = nullptr;
    if (type->kind == TOL_DATUM_MULTIPLE) {
        try {
            datums = transient_array<unsigned int>(static_cast<std::size_t>(type->num_datums));
        } catch (...) {
            SM_free(label);
            throw;
        }
        std::copy(type->datums, type->datums + type->num_datums, datums);
    }
    // A multiple datum keeps the label the data had (its own, or none).
    if (type->kind == TOL_DATUM_IDENTIFIER) {
        if (data->label) SM_free(data->label);
        data->label = label;
    }
    // The old list goes for either kind, since an identifier has none. The copies were made above,
    // so a type whose pointers refer to the record's own blocks has already been read.
    if (data->datums) SM_free(data->datums);
    data->kind = type->kind;
    data->existing = type->existing;
    data->datums = datums;
    data->item = type->kind == TOL_DATUM_IDENTIFIER ? type->item : 0;
    data->num_datums = type->kind == TOL_DATUM_MULTIPLE ? type->num_datums : 0;
    data->third_item = type->kind == TOL_DATUM_MULTIPLE ? type->third_item : 0;
    // The exchange empties the pointer before the block is freed, so the record does not keep a
    // freed target. It also matters to TOL_FEAT_create_datum, which takes a typed record with a
    // target down the target path.
    ht::free_target_block(std::exchange(data->target, nullptr));  // the data is no target's any more
    data->has_type = 1;
}

// Copies the faces and their reference identifiers into the record. Whether the tags are faces of
// the right part, and the identifiers valid walls, is checked in TOL_FEAT_create_datum, where the
// part is known.
void TOL_FEAT_set_datum_feature_atts(TOL_FEAT_datum_data_t* data, const TOL_FEAT_face_refs_t* faces) {
    auto call = HOST_ENTRY(data, faces);
    call.need(data, "the datum data");
    call.need(faces, "the faces");
    if (faces->num_faces < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d faces: a feature has one at least", faces->num_faces);
    call.need(faces->faces, "the face array");
    const auto n = static_cast<std::size_t>(faces->num_faces);
    unsigned int* copy = transient_array<unsigned int>(n);
    int* ids = nullptr;
    // If the second allocation raises, the first block has no owner yet and must be freed here
    // before the error goes on.
    try {
        ids = transient_array<int>(n);
    } catch (...) {
        SM_free(copy);
        throw;
    }
    std::copy(faces->faces, faces->faces + n, copy);
    // Without identifiers all faces belong to wall one: three faces and a null ref_ids give three
    // times TOL_FEAT_WALL_ONE.
    for (std::size_t i = 0; i < n; ++i) ids[i] = faces->ref_ids ? faces->ref_ids[i] : TOL_FEAT_WALL_ONE;
    // Freed only after both copies are complete, so the call may be given the record's own face
    // references.
    if (data->faces.faces) SM_free(data->faces.faces);
    if (data->faces.ref_ids) SM_free(data->faces.ref_ids);
    data->faces = {faces->num_faces, copy, ids};
}

void TOL_FEAT_set_datum_aggregate(TOL_FEAT_datum_data_t* data, int aggregate) {
    auto call = HOST_ENTRY(data, aggregate);
    call.need(data, "the datum data");
    if (aggregate != 0 && aggregate != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "aggregate flag %d", aggregate);
    data->aggregate = static_cast<unsigned char>(aggregate);
}

// Both limits are inclusive. TOL_FEAT_create_datum repeats the range checks, as the record's
// fields are open to callers who fill them directly.
void TOL_FEAT_set_feature_types(TOL_FEAT_datum_data_t* data, int feature_type, int pattern_type) {
    auto call = HOST_ENTRY(data, feature_type, pattern_type);
    call.need(data, "the datum data");
    if (feature_type < 0 || feature_type > TOL_FEAT_MAX_FEATURE_TYPE)
        call.fail(HOST_ERR_BAD_ARGUMENT, "feature type %d", feature_type);
    if (pattern_type < 0 || pattern_type > TOL_FEAT_MAX_PATTERN_TYPE)
        call.fail(HOST_ERR_BAD_ARGUMENT, "pattern type %d", pattern_type);
    data->feature_type = feature_type;
    data->pattern_type = pattern_type;
}

// Makes a tolerance feature and its datum together and returns the feature's tag. Faces, members
// and listed targets are all checked before the first object is created, so a refused record
// leaves nothing behind in the part.
unsigned int TOL_FEAT_create_datum(unsigned int part, const TOL_FEAT_datum_data_t* data,
                                   const TOL_FEAT_tag_list_t* list) {
    auto call = HOST_ENTRY(part, data, list);
    const hobj::Object& p = call.live(part);
    if (p.cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a part", part);
    call.need(data, "the datum data");
    if (data->has_type && data->target) return ht::create_target(call, part, *data);  // tolerance_targets.cpp
    check_type(call, *data);
    // A record read by TOL_FEAT_ask_feature_datum_data carries the datum it came from in
    // `existing`, so it must be reset to 0 before it can serve for a new feature.
    if (data->existing != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a new datum feature changes no datum");
    if (data->feature_type < 0 || data->feature_type > TOL_FEAT_MAX_FEATURE_TYPE ||
        data->pattern_type < 0 || data->pattern_type > TOL_FEAT_MAX_PATTERN_TYPE)
        call.fail(HOST_ERR_BAD_ARGUMENT, "feature type %d, pattern type %d", data->feature_type, data->pattern_type);
    const TOL_FEAT_face_refs_t& refs = data->faces;
    if (refs.num_faces < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d faces: a feature has one at least", refs.num_faces);
    call.need(refs.faces, "the faces");
    ht::Feature f;
    for (int i = 0; i < refs.num_faces; ++i) {
        const tag_t face = refs.faces[i];
        const hobj::Object* o = hobj::find(face);
        if (!o || !ES_solid_is_a_face(face) || o->part != part)
            call.fail(TOL_ERR_BAD_FACE, "tag %u is not a live face of a body of part %u", face, part);
        const int id = refs.ref_ids ? refs.ref_ids[i] : TOL_FEAT_WALL_ONE;
        if (id != TOL_FEAT_WALL_ONE && id != TOL_FEAT_WALL_TWO)
            call.fail(HOST_ERR_BAD_ARGUMENT, "reference identifier %d", id);
        f.faces.push_back(face);
        f.ref_ids.push_back(id);
    }
    f.feature_type = data->feature_type;
    f.pattern_type = data->pattern_type;
    // The own datum is 0 because the new feature has none yet.
    check_members(call, part, 0, *data);
    std::vector<tag_t> targets;
    // The list is optional: null or a count of 0 attaches no targets. Each entry must be a datum
    // target of the same part, given once.
    if (list && list->count > 0) {
        call.need(list->tags, "the list's objects");
        for (int i = 0; i < list->count; ++i) {
            const ht::Datum* d = ht::datum_row(list->tags[i]);
            if (!d || !is_target_kind(d->kind) || hobj::require(list->tags[i]).part != part ||
                std::find(targets.begin(), targets.end(), list->tags[i]) != targets.end())
                call.fail(HOST_ERR_BAD_ARGUMENT, "tag %u is not a datum target of part %u", list->tags[i], part);
            targets.push_back(list->tags[i]);
        }
    } else if (list && list->count < 0) {
        call.fail(HOST_ERR_BAD_ARGUMENT, "a list of %d objects", list->count);
    }

    ht::Datum d;
    apply(d, *data);
    // Both objects are created before the rows are stored, because each row needs the other's tag.
    // is_member_datum relies on this pair of links.
    const tag_t feature = hobj::create({ht::feature_class(), HOST_TYPE_TOL_FEATURE, 0, part});
    const tag_t datum = hobj::create({ht::datum_class(), HOST_TYPE_TOL_OBJECT, TOL_FEAT_SUBTYPE_DATUM, part});
    d.feature = feature;
    f.datum = datum;
    ht::features[feature] = std::move(f);
    ht::datums[datum] = std::move(d);
    ht::number_new_object(feature);
    // The faces are read back from the stored row, since f was moved from above and its own list
    // can no longer be used.
    ht::note_feature_faces(feature, ht::features.find(feature)->faces);
    // The targets are attached by their own link to the feature; the feature's `datum` field names
    // just the new datum.
    for (tag_t t : targets) ht::datums[t].feature = feature;
    return feature;
}

// A part of 0 accepts a datum of any part. Multiple datums, targets and datums whose feature no
// longer names them answer 0.
int TOL_FEAT_is_datum_so_ok(unsigned int datum) {
    HOST_ENTRY(datum);
    return is_member_datum(datum, 0) ? 1 : 0;
}

void TOL_FEAT_delete_datum(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const tag_t datum = datum_of(need_feature(call, feature));
    if (datum == 0) call.fail(TOL_ERR_NO_DATUM_TO_REMOVE, "tolerance feature %u has no datum", feature);
    // The link is cleared before the object is destroyed, so the feature does not name a dead
    // datum. The feature itself stays, and a second call raises TOL_ERR_NO_DATUM_TO_REMOVE.
    ht::features[feature].datum = 0;
    hobj::destroy(datum);
}

// A feature without a datum answers an empty record rather than an error. The output is
// overwritten without freeing what it held.
void TOL_FEAT_ask_feature_datum_data(unsigned int feature, TOL_FEAT_datum_data_t* data) {
    auto call = HOST_ENTRY(feature, data);
    const tag_t datum = datum_of(need_feature(call, feature));
    call.need(data, "the datum data output");
    if (datum == 0) {
        *data = TOL_FEAT_datum_data_t{};
        return;
    }
    // Filled in a local record first, so a failing query leaves the caller's output untouched.
    // `existing` is then set to the datum, which lets the record go straight back to
    // TOL_FEAT_set_feature_datum_data.
    TOL_FEAT_datum_data_t out{};
    TOL_FEAT_ask_datum_data(datum, &out);
    out.existing = datum;
    *data = out;
}

// Changes the feature's datum, or makes one if it has none. Faces, feature type and pattern type
// in the record are not read here. A nonzero `existing` must name the datum the feature holds now,
// so it is refused when there is none.
void TOL_FEAT_set_feature_datum_data(unsigned int feature, const TOL_FEAT_datum_data_t* data) {
    auto call = HOST_ENTRY(feature, data);
    const tag_t datum = datum_of(need_feature(call, feature));
    call.need(data, "the datum data");
    check_type(call, *data);
    if (data->existing != 0 && data->existing != datum)
        call.fail(HOST_ERR_BAD_ARGUMENT, "datum %u is not the datum of tolerance feature %u", data->existing, feature);
    const tag_t part = hobj::require(feature).part;
    check_members(call, part, datum, *data);
    if (datum != 0) {
        ht::Datum d = *ht::datum_row(datum);
        apply(d, *data);
        ht::datums[datum] = std::move(d);
        return;
    }
    ht::Datum d;
    apply(d, *data);
    d.feature = feature;
    const tag_t made = hobj::create({ht::datum_class(), HOST_TYPE_TOL_OBJECT, TOL_FEAT_SUBTYPE_DATUM, part});
    ht::datums[made] = std::move(d);
    ht::features[feature].datum = made;
}

void TOL_FEAT_set_datum_data(unsigned int datum, const TOL_FEAT_datum_data_t* data) {
    auto call = HOST_ENTRY(datum, data);
    ht::Datum d = need_datum(call, datum);
    call.need(data, "the datum data");
    check_type(call, *data);
    if (data->existing != 0 && data->existing != datum)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the datum data changes datum %u, not %u", data->existing, datum);
    // The datum itself is passed as `own`, so a multiple datum cannot become its own member.
    check_members(call, hobj::require(datum).part, datum, *data);
    apply(d, *data);
    ht::datums[datum] = std::move(d);
}

// Flag 0 replaces the label; flag 1 fills it in only where there is none. On a multiple datum
// labelled "X" with members "A" and "B", a null label with flag 0 removes "X" and the label reads
// "A-B"; with flag 1 "X" stays.
void TOL_FEAT_set_datum_label(unsigned int datum, const char* label, int flag) {
    auto call = HOST_ENTRY(datum, label, flag);
    ht::Datum d = need_datum(call, datum);
    if (flag != 0 && flag != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "label flag %d", flag);
    if (d.kind == TOL_DATUM_IDENTIFIER && (!label || !*label))
        call.fail(TOL_ERR_NO_DATUM_LABEL, "a datum identifier without a label");
    if (flag == 1 && d.label) return;
    d.label = label ? std::optional<std::string>(label) : std::nullopt;
    ht::datums[datum] = std::move(d);
}

// Null means no label at all. Otherwise the answer is a fresh copy, so later edits of the datum do
// not reach it.
char* TOL_FEAT_ask_datum_label(unsigned int datum) {
    auto call = HOST_ENTRY(datum);
    bool present = false;
    const std::string label = label_of(need_datum(call, datum), &present);
    return present ? transient_text(label.c_str()) : nullptr;
}

// Counts by the datums' own links to the feature, so attached targets count too: a feature created
// with a list of two targets answers 3.
int TOL_FEAT_ask_num_datums(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    need_feature(call, feature);
    int n = 0;
    for (tag_t t : hobj::objects_of_part(hobj::require(feature).part)) {
        const ht::Datum* d = ht::datum_row(t);
        if (d && d->feature == feature) ++n;
    }
    return n;
}

// The same test that check_members applies, open to callers who want to try a list before storing
// it; an unsuitable list answers 0 instead of raising.
int TOL_FEAT_multiple_datum_second_check(unsigned int feature, int count, const unsigned int* datums) {
    auto call = HOST_ENTRY(feature, count, datums);
    const tag_t own = datum_of(need_feature(call, feature));
    return second_check(hobj::require(feature).part, own, count, datums) ? 1 : 0;
}

void TOL_FEAT_ask_datums_of_feature(unsigned int feature, int* count, unsigned int** datums) {
    auto call = HOST_ENTRY(feature, count, datums);
    need_feature(call, feature);
    call.need(count, "the count output");
    call.need(datums, "the datums output");
    // Gathered by the same rule as TOL_FEAT_ask_num_datums, so the two counts agree. The outputs
    // are written after the array exists, so a failed allocation leaves them as they were.
    std::vector<tag_t> held;
    for (tag_t t : hobj::objects_of_part(hobj::require(feature).part)) {
        const ht::Datum* d = ht::datum_row(t);
        if (d && d->feature == feature) held.push_back(t);
    }
    unsigned int* out = transient_array<unsigned int>(held.size());
    std::copy(held.begin(), held.end(), out);
    *count = static_cast<int>(held.size());
    *datums = out;
}

void TOL_FEAT_set_datum_keywords(unsigned int datum, int count, const TOL_FEAT_keyword_t* keywords) {
    auto call = HOST_ENTRY(datum, count, keywords);
    need_datum(call, datum);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d datum keywords", count);
    if (count > 0) call.need(keywords, "the datum keywords");
    // The new list is built and checked in full before it replaces the old one, so one bad keyword
    // changes nothing. A count of 0 clears the keywords; order and repeats are kept as given.
    std::vector<int> list;
    for (int i = 0; i < count; ++i) {
        if (!ht::is_datum_keyword(keywords[i].keyword))
            call.fail(HOST_ERR_BAD_ARGUMENT, "host keyword %d is no datum keyword", keywords[i].keyword);
        list.push_back(keywords[i].keyword);
    }
    ht::datums[datum].keywords = std::move(list);
}

void TOL_FEAT_ask_datum_keywords(unsigned int datum, int* count, TOL_FEAT_keyword_t** keywords) {
    auto call = HOST_ENTRY(datum, count, keywords);
    const ht::Datum& d = need_datum(call, datum);
    call.need(count, "the count output");
    call.need(keywords, "the keywords output");
    TOL_FEAT_keyword_t* out = transient_array<TOL_FEAT_keyword_t>(d.keywords.size());
    for (std::size_t i = 0; i < d.keywords.size(); ++i) out[i].keyword = d.keywords[i];
    *count = static_cast<int>(d.keywords.size());
    *keywords = out;
}

}  // extern "C"
