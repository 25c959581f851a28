// Datum reference frames and the tolerancing settings of a part
// (tolerance_features.h): standard, keyword table, restricting release.
#include <algorithm>
#include <cstring>

#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"

namespace host::tolerancing {

namespace objects = host::objects;

// One row per frame tag. A frame exists only as a pair, an object of drf_class() and its row here,
// and drf_row answers null unless both are found. Code that makes a frame must therefore create
// the object and then fill the row under the same tag.
host::TagTable<Drf> drfs("datum reference frames");
// Keyed by the part's tag. A part has a row only once a setting was written for it; until then
// settings_of answers the defaults.
host::TagTable<PartSettings> part_settings("tolerancing settings");

// The function-local static registers the class on the first call, and later calls answer the same
// value, so comparing an object's cls with drf_class() is reliable.
OM_class_t drf_class() {
    static const OM_class_t cls = objects::register_class("TOL_FEAT_drf_c", OM_CLASS_RM_ENTITY);
    return cls;
}

namespace {


// A mask with bits lo to hi set, both ends included: bits(0, 5) is 0x3F. hi must stay below 32 or
// the shift is undefined.
constexpr std::uint32_t bits(int lo, int hi) {
    std::uint32_t out = 0;
    for (int k = lo; k <= hi; ++k) out |= 1u << k;
    return out;
}

// The default keyword table (see tolerance_features.h).
constexpr std::uint32_t kFrameDefault = bits(0, 12) | bits(16, 20);
// Keywords 13 to 15 are admitted here and not in the frame mask; 6 to 12 are the other way round.
constexpr std::uint32_t kSizeDefault = bits(0, 5) | bits(13, 20);
// Neither 6 to 12 nor 13 to 15 are admitted, which leaves 0x1F003F.
constexpr std::uint32_t kFeatureDefault = bits(0, 5) | bits(16, 20);

// The pointer is borrowed from the optional and lasts only as long as that string is unchanged. An
// absent text reads as an empty one.
const char* text_of(const std::optional<std::string>& t) { return t ? t->c_str() : ""; }

// Checks of frame data: 0 or the code of the first fault. The quick check
// looks at the primary, the gaps and the datums; the full one also at
// datums given twice, the modifiers and the options, reference by
// reference in order.
int frame_fault(tag_t part, const TOL_FEAT_frame_data_t& d, bool full, bool datums_only) {
    // With datums_only neither this test nor the gap test runs, so a frame without any datum
    // passes.
    if (!datums_only && d.references[0].datum == 0) return TOL_ERR_FRAME_NO_PRIMARY;
    for (int i = 0; i < 3; ++i) {
        const TOL_FEAT_drf_reference_t& r = d.references[i];
        if (r.datum == 0) continue;
        // Datums {A, 0, C} fail here at i = 2, because slot 1 is empty; {A, 0, 0} passes, since
        // empty slots are skipped before this test.
        if (!datums_only && i > 0 && d.references[i - 1].datum == 0) return TOL_ERR_FRAME_GAP;
        const Datum* datum = datum_row(r.datum);
        // The row is tested first, so the part is only asked of a tag known to be a datum.
        if (!datum || objects::require(r.datum).part != part) return TOL_ERR_FRAME_NOT_DATUM;
        // The quick check ends here for this reference; read_frame still refuses modifier counts
        // and pointers that disagree.
        if (!full) continue;
        for (int j = 0; j < i; ++j)
            if (d.references[j].datum == r.datum) return TOL_ERR_FRAME_DATUM_TWICE;
        // Must come before the loop below, which reads the array up to this count.
        if (r.num_material_modifiers < 0 || (r.num_material_modifiers > 0 && !r.material_modifiers))
            return TOL_ERR_FRAME_BAD_MODIFIER;
        for (int k = 0; k < r.num_material_modifiers; ++k)
            if (!is_material_code(r.material_modifiers[k])) return TOL_ERR_FRAME_BAD_MODIFIER;
        if (r.option < 0 || r.option > 2) return TOL_ERR_FRAME_BAD_OPTION;
    }
    return 0;
}

// The frame's references as kept: whatever the checks passed, a list the
// service can hold (counts and pointers that agree).
Drf read_frame(const Call& call, const TOL_FEAT_frame_data_t& d) {
    // Filled as a local, so a failure further down leaves the stored frames as they were.
    Drf f;
    f.first_text = read_c_text(d.first_text);
    f.second_text = read_c_text(d.second_text);
    for (int i = 0; i < 3; ++i) {
        const TOL_FEAT_drf_reference_t& r = d.references[i];
        // Tested before empty slots are skipped, so a negative count raises even in a slot without
        // a datum, which frame_fault does not look at.
        if (r.num_material_modifiers < 0)
            call.fail(HOST_ERR_BAD_ARGUMENT, "reference %d has %d material modifiers", i, r.num_material_modifiers);
        if (r.num_material_modifiers > 0) call.need(r.material_modifiers, "the material modifiers");
        f.references[i].datum = r.datum;
        if (r.datum == 0) continue;
        // The codes are copied, so the caller may release the array afterwards. An empty slot
        // never gets here and keeps no modifiers or option.
        f.references[i].material_modifiers.assign(r.material_modifiers, r.material_modifiers + r.num_material_modifiers);
        f.references[i].option = r.option;
    }
    return f;
}

// Raises unless the tag is live, has the frame class and has a row. The answer refers to the
// stored row, not to a copy, so a later write to that frame shows through it.
const Drf& need_drf(const Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    const Drf* d = o.cls == drf_class() ? drfs.find(t) : nullptr;
    if (!d) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a datum reference frame", t);
    return *d;
}

// Answers the tag it was given, so that the check can stand inside another call's arguments.
tag_t need_part(const Call& call, tag_t part) {
    const objects::Object& o = call.live(part);
    if (o.cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a part", part);
    return part;
}

tag_t make_single(const Call& call, tag_t part, const TOL_FEAT_frame_data_t& d) {
    // Read before the object is created: a refused list then leaves no object behind without a
    // row.
    Drf f = read_frame(call, d);
    const tag_t t = objects::create({drf_class(), HOST_TYPE_TOL_OBJECT, TOL_FEAT_SUBTYPE_DRF, part});
    drfs[t] = std::move(f);
    return t;
}

// The references a frame answers: a composite one its base's first ones.
Drf effective(const Drf& f) {
    if (!f.composite) return f;
    Drf out;
    const Drf* base = drf_row(f.base);
    // A composite whose base has died answers an empty frame and raises nothing.
    if (!base) return out;
    out.first_text = base->first_text;
    out.second_text = base->second_text;
    // Only the leading references are taken, as many as kept_references makes of the stored count;
    // the second condition keeps the index inside the array of three.
    for (int i = 0; i < kept_references(f.count) && i < 3; ++i) out.references[i] = base->references[i];
    return out;
}

// Absent, null and empty texts all compare equal.
bool same_text(const std::optional<std::string>& a, const char* b) { return std::strcmp(text_of(a), b ? b : "") == 0; }

// Shared body of the three routines that make single frames. They pass their own __func__ as the
// name and differ only in the flags: create uses the full check, quick create drops it, and
// convert create also drops the primary and gap tests.
tag_t create_checked(const char* name, tag_t part, const TOL_FEAT_frame_data_t* data, bool full, bool datums_only) {
    auto call = HOST_ENTRY_AS(name, part, data);
    need_part(call, part);
    call.need(data, "the frame data");
    if (const int code = frame_fault(part, *data, full, datums_only))
        call.fail(code, "the frame data is refused (%s)", ERROR_decode(code));
    return make_single(call, part, *data);
}

}  // namespace


// The lookup that does not raise: null for a dead tag, an object of another class or a missing
// row. Use it where a tag may have died, such as a composite's base.
const Drf* drf_row(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->cls == drf_class() ? drfs.find(t) : nullptr;
}

// The last argument is the kind that is wanted: false for a first frame, which must be single,
// true for a second one, which must be composite.
void check_drf_in_part(const Call& call, tag_t drf, tag_t part, bool composite) {
    const Drf* d = drf_row(drf);
    if (!d || objects::require(drf).part != part)
        call.fail(HOST_ERR_BAD_ARGUMENT, "tag %u is not a live datum reference frame of part %u", drf, part);
    if (d->composite != composite)
        call.fail(HOST_ERR_WRONG_CLASS, "datum reference frame %u is %s; the %s frame takes a %s one", drf,
                  d->composite ? "composite" : "single", composite ? "second" : "first",
                  composite ? "composite" : "single");
}

PartSettings default_settings() {
    PartSettings s;
    // The order must agree with the values of KeywordContext, since valid_keyword indexes the
    // table by them.
    s.keyword_table = {kFrameDefault, kSizeDefault, kFeatureDefault};
    return s;
}

PartSettings& settings_to_edit(tag_t part) {
    // The first edit starts from the defaults, so writing one setting leaves the others, the
    // keyword table among them, at their default values.
    if (!part_settings.find(part)) part_settings[part] = default_settings();
    return part_settings[part];
}

// Answers a copy and makes no row, so reading a setting does not change the part.
PartSettings settings_of(tag_t part) {
    const PartSettings* s = part_settings.find(part);
    return s ? *s : default_settings();
}

void set_restricting_release(unsigned int part, bool restricting) {
    TOL_FEAT_ensure_initialized(part);  // checks the part
    settings_to_edit(part).restricting_release = restricting;
}

int live_objects(unsigned int part) {
    int n = 0;
    // The tests are joined by "or", so an object adds one at most.
    for (tag_t t : objects::objects_of_part(part))
        if (feature_row(t) || fcf_row(t) || datum_row(t) || drf_row(t)) ++n;
    return n;
}

}  // namespace host::tolerancing

namespace ht = host::tolerancing;
namespace hobj = host::objects;

extern "C" {

void TOL_FEAT_ensure_initialized(unsigned int part) {
    // A part without a settings row reads the defaults: the row is made by
    // the first setting written, so that making sure changes no model.
    auto call = HOST_ENTRY(part);
    ht::need_part(call, part);
}

int TOL_FEAT_is_datum_reference_frame(unsigned int object) {
    HOST_ENTRY(object);
    return ht::drf_row(object) ? 1 : 0;
}

void TOL_FEAT_ask_frame_data(unsigned int drf, TOL_FEAT_frame_data_t* data) {
    auto call = HOST_ENTRY(drf, data);
    const ht::Drf f = ht::effective(ht::need_drf(call, drf));
    call.need(data, "the frame data output");
    // Built aside and handed over only when complete. On a failure the blocks made so far are
    // freed and the caller's data is untouched.
    TOL_FEAT_frame_data_t out{};
    try {
        out.first_text = ht::host_string(f.first_text);
        out.second_text = ht::host_string(f.second_text);
        for (int i = 0; i < 3; ++i) {
            const ht::Reference& r = f.references[i];
            // The slot stays cleared and the others keep their places: {A, B, C} with B dead is
            // answered as {A, 0, C}, which TOL_FEAT_set_frame_data would refuse with
            // TOL_ERR_FRAME_GAP.
            if (r.datum == 0 || !ht::datum_row(r.datum)) continue;  // none, or a datum that died
            out.references[i].datum = r.datum;
            out.references[i].option = r.option;
            if (r.material_modifiers.empty()) continue;
            auto* mods = static_cast<int*>(SM_alloc(r.material_modifiers.size() * sizeof(int)));
            std::copy(r.material_modifiers.begin(), r.material_modifiers.end(), mods);
            // Stored as soon as it is filled, so that the handler below can free it if a later
            // slot fails. On success the block passes to the caller.
            out.references[i].material_modifiers = mods;
            out.references[i].num_material_modifiers = static_cast<int>(r.material_modifiers.size());
        }
    } catch (...) {
        TOL_FEAT_free_frame_data(&out);
        throw;
    }
    *data = out;
}

void TOL_FEAT_set_frame_data(unsigned int drf, const TOL_FEAT_frame_data_t* data) {
    auto call = HOST_ENTRY(drf, data);
    const ht::Drf& old = ht::need_drf(call, drf);
    call.need(data, "the frame data");
    if (old.composite)
        call.fail(HOST_ERR_BAD_ARGUMENT, "datum reference frame %u is composite: it takes its data from its base", drf);
    const unsigned int part = hobj::require(drf).part;
    // The full check applies however the frame was made, so data that quick or convert create
    // accepted may be refused here.
    if (const int code = ht::frame_fault(part, *data, true, false))
        call.fail(code, "the frame data is refused (%s)", ERROR_decode(code));
    // Replaces the whole row, texts included. Composites on this frame answer the new data at
    // once, because effective reads the base each time.
    ht::drfs[drf] = ht::read_frame(call, *data);
}

// A faulty frame is answered as a code, 0 for none; a bad part or null data still raises.
int TOL_FEAT_validate_frame_create(unsigned int part, const TOL_FEAT_frame_data_t* data) {
    auto call = HOST_ENTRY(part, data);
    ht::need_part(call, part);
    return ht::frame_fault(part, *call.need(data, "the frame data"), true, false);
}

int TOL_FEAT_validate_frame_quick_create(unsigned int part, const TOL_FEAT_frame_data_t* data) {
    auto call = HOST_ENTRY(part, data);
    ht::need_part(call, part);
    return ht::frame_fault(part, *call.need(data, "the frame data"), false, false);
}

unsigned int TOL_FEAT_create_drf_single(unsigned int part, const TOL_FEAT_frame_data_t* data) {
    return ht::create_checked(__func__, part, data, true, false);
}

// Accepts {A, A, 0}, for example, which TOL_FEAT_create_drf_single refuses with
// TOL_ERR_FRAME_DATUM_TWICE.
unsigned int TOL_FEAT_quick_create_drf_single(unsigned int part, const TOL_FEAT_frame_data_t* data) {
    return ht::create_checked(__func__, part, data, false, false);
}

// Accepts a frame without a primary or with gaps, such as {0, B, 0}, as long as each datum given
// is a datum of the part.
unsigned int TOL_FEAT_convert_create_drf_single(unsigned int part, const TOL_FEAT_frame_data_t* data) {
    return ht::create_checked(__func__, part, data, false, true);
}

unsigned int TOL_FEAT_create_drf_composite(unsigned int owner, unsigned int drf, int count) {
    auto call = HOST_ENTRY(owner, drf, count);
    const unsigned int part = ht::part_of(call, owner);
    const ht::Drf& base = ht::need_drf(call, drf);
    // A base is always single, which is why effective needs just one step to reach the references.
    if (base.composite) call.fail(HOST_ERR_BAD_ARGUMENT, "datum reference frame %u is composite already", drf);
    if (hobj::require(drf).part != part)
        call.fail(HOST_ERR_BAD_ARGUMENT, "datum reference frame %u is not of part %u", drf, part);
    if (count < 0 || count > 3) call.fail(HOST_ERR_BAD_ARGUMENT, "a composite keeps 1 to 3 references, not %d", count);
    const int kept = ht::kept_references(count);
    for (unsigned int t : hobj::objects_of_part(part)) {
        const ht::Drf* d = ht::drf_row(t);
        // An equal composite is shared rather than made again, so the tag answered may already be
        // in use. It keeps the count it was stored with, which can differ from the one asked for
        // when kept_references makes the same of both.
        if (d && d->composite && d->base == drf && ht::kept_references(d->count) == kept) return t;
    }
    ht::Drf f;
    f.composite = true;
    f.base = drf;
    f.count = count;
    const unsigned int t = hobj::create({ht::drf_class(), HOST_TYPE_TOL_OBJECT, TOL_FEAT_SUBTYPE_DRF, part});
    ht::drfs[t] = std::move(f);
    return t;
}

int TOL_FEAT_is_single_drf(unsigned int drf) {
    auto call = HOST_ENTRY(drf);
    return ht::need_drf(call, drf).composite ? 0 : 1;
}

void TOL_FEAT_ask_drf_composite_values(unsigned int drf, unsigned int* base, int* count) {
    auto call = HOST_ENTRY(drf, base, count);
    const ht::Drf& d = ht::need_drf(call, drf);
    if (!d.composite) call.fail(HOST_ERR_WRONG_CLASS, "datum reference frame %u is single, not composite", drf);
    // Both outputs are checked before either is written. A base that has died is then answered as
    // 0, while the count is still given.
    call.need(base, "the base frame output");
    call.need(count, "the count output");
    *base = ht::drf_row(d.base) ? d.base : 0;
    *count = d.count;
}

void TOL_FEAT_set_drf_composite_values(unsigned int drf, unsigned int base, int count) {
    auto call = HOST_ENTRY(drf, base, count);
    const ht::Drf& d = ht::need_drf(call, drf);
    if (!d.composite) call.fail(HOST_ERR_WRONG_CLASS, "datum reference frame %u is single, not composite", drf);
    const unsigned int part = hobj::require(drf).part;
    const ht::Drf* b = ht::drf_row(base);
    // Refusing a composite base also keeps a frame from becoming its own base, since the frame
    // edited here is composite itself.
    if (!b || b->composite || hobj::require(base).part != part)
        call.fail(HOST_ERR_BAD_ARGUMENT, "tag %u is not a live single datum reference frame of part %u", base, part);
    if (count < 0 || count > 3) call.fail(HOST_ERR_BAD_ARGUMENT, "a composite keeps 1 to 3 references, not %d", count);
    ht::Drf& edit = ht::drfs[drf];
    edit.base = base;
    edit.count = count;
}

unsigned int TOL_FEAT_ask_matching_frame(const TOL_FEAT_frame_data_t* data, int compare_modifiers, int compare_texts) {
    auto call = HOST_ENTRY(data, compare_modifiers, compare_texts);
    call.need(data, "the frame data");
    const unsigned int part = ht::part_of(call, 0);
    if (part == 0) return 0;
    // Answers the first match in the order of the part's objects. Composites are passed over, and
    // the references' options are not compared.
    for (unsigned int t : hobj::objects_of_part(part)) {
        const ht::Drf* d = ht::drf_row(t);
        if (!d || d->composite) continue;
        bool same = true;
        for (int i = 0; i < 3 && same; ++i) {
            const ht::Reference& r = d->references[i];
            const TOL_FEAT_drf_reference_t& q = data->references[i];
            // Compared slot by slot, so {A, B, 0} does not match {B, A, 0}.
            if (r.datum != q.datum) same = false;
            if (!same || !compare_modifiers || r.datum == 0) continue;
            // A negative count or a null array counts as no modifiers, which keeps the range below
            // valid.
            const int n = q.num_material_modifiers > 0 && q.material_modifiers ? q.num_material_modifiers : 0;
            // Lengths must agree as well as codes, and the order of the codes matters.
            same = std::equal(r.material_modifiers.begin(), r.material_modifiers.end(), q.material_modifiers,
                              q.material_modifiers + n);
        }
        if (same && compare_texts)
            same = ht::same_text(d->first_text, data->first_text) && ht::same_text(d->second_text, data->second_text);
        if (same) return t;
    }
    return 0;
}

// ---- settings -------------------------------------------------------------------

int TOL_FEAT_ask_gdt_standard(unsigned int part) {
    auto call = HOST_ENTRY(part);
    return ht::settings_of(ht::need_part(call, part)).standard;
}

void TOL_FEAT_set_gdt_standard(unsigned int part, int standard) {
    auto call = HOST_ENTRY(part, standard);
    ht::need_part(call, part);
    if (standard < 0 || standard > TOL_FEAT_MAX_STANDARD)
        call.fail(HOST_ERR_BAD_ARGUMENT, "standard %d is not 0 to %d", standard, TOL_FEAT_MAX_STANDARD);
    ht::settings_to_edit(part).standard = standard;
}

static int valid_keyword(const host::Call& call, unsigned int part, int keyword, ht::KeywordContext context) {
    ht::need_part(call, part);
    // A keyword out of range is answered 0 rather than raised, and the test keeps the shift below
    // defined.
    if (keyword < 0 || keyword > TOL_FEAT_MAX_KEYWORD) return 0;
    // Moves the keyword's bit to the bottom and masks it. With the default table keyword 14 gives
    // 0 for a frame and 1 for a size.
    return static_cast<int>(ht::settings_of(part).keyword_table[context] >> keyword & 1u);
}

int TOL_FEAT_is_valid_fcf_keyword(unsigned int part, int keyword) {
    auto call = HOST_ENTRY(part, keyword);
    return valid_keyword(call, part, keyword, ht::kFrameKeywords);
}

int TOL_FEAT_is_valid_tos_keyword(unsigned int part, int keyword) {
    auto call = HOST_ENTRY(part, keyword);
    return valid_keyword(call, part, keyword, ht::kSizeKeywords);
}

int TOL_FEAT_is_valid_tf_keyword(unsigned int part, int keyword) {
    auto call = HOST_ENTRY(part, keyword);
    return valid_keyword(call, part, keyword, ht::kFeatureKeywords);
}

// The setting belongs to the part, so all objects of one part get the same answer; an object for
// which part_of finds no part gets 0.
int TOL_FEAT_has_v18_qrm_proj_release(unsigned int object) {
    auto call = HOST_ENTRY(object);
    const unsigned int part = ht::part_of(call, object);
    if (part == 0) return 0;
    return ht::settings_of(part).restricting_release ? 1 : 0;
}

}  // extern "C"
