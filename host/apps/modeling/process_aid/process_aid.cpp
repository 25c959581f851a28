// Process-aid objects (host/apps/modeling/process_aid/process_aid.h): datums and feature
// sets as feature records of the part with a row of their own; a set's
// children are the members of the host's feature set it is
// (host/apps/modeling/sets/feature_sets.h).
#include "host/apps/modeling/process_aid/process_aid.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/model/feature/codes.h"
#include "host/model/feature/feature.h"
#include "host/apps/modeling/sets/feature_sets.h"
#include "host/apps/welding/weld.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;
namespace ho = host::objects;

// Keeps one row for each process-aid feature, a datum or a feature set, and answers questions
// about it through the C interface. The create calls check their arguments first, then make the
// feature and fill its row under the new tag. The queries find the row again through row_of or
// datum_of, so a dead feature answers as if it had no row. A query that takes a link or source
// object goes through owning_datum, which searches the features of that object's part.
// WELD_is_object_weld_or_datum puts weld features ahead of the datums kept here.
constexpr const char* kTypePrefix = "PROCESS_AID_SET_";

struct AidRow {
    int kind = 0;
    // Decides which fields count: source, links, section, point and titles are filled for a datum,
    // parent for a set, and the others keep their defaults.
    bool is_set = false;
    tag_t source = 0;
    std::vector<tag_t> links;
    tag_t section = 0;
    double point[3] = {0, 0, 0};
    std::vector<std::string> titles;
    // May name a feature that has died since the set was made, so PROCESS_AID_ask_parent_feature
    // checks it again before handing it out.
    tag_t parent = 0;
};
// Built on first use and never destroyed, so the table is still there while other static objects
// are torn down at exit.
host::TagTable<AidRow>& rows() {
    static auto* const t = new host::TagTable<AidRow>("process aids");
    return *t;
}
// Brings the table into being during static initialisation instead of at the first create or query
// call.
const bool registered = (rows(), true);

// Asks for the feature before the row, so a tag whose feature is gone gets null whatever the table
// holds for it.
const AidRow* row_of(tag_t object) { return hf::find(object) ? rows().find(object) : nullptr; }

bool is_kind(int kind) {
    // The sign is tested before the cast, so a negative kind cannot pass as a large unsigned
    // value. 0x100 passes, 0x3 fails for its two bits, and a single bit without a named constant,
    // such as 0x8, passes too.
    return kind > 0 && kind <= PROCESS_AID_KIND_ALL && std::has_single_bit(static_cast<unsigned>(kind));
}

std::string type_name(int kind) {
    // The longest name is 16 characters of prefix, 7 hex digits for 0x4000000 and the terminator,
    // 24 in all, so 32 holds any kind that is_kind accepts.
    char text[32];
    std::snprintf(text, sizeof text, "%s%X", kTypePrefix, static_cast<unsigned>(kind));
    return text;
}

bool live(tag_t object) { return ho::find(object) != nullptr; }

tag_t* tag_array(const std::vector<tag_t>& tags, bool terminated = false) {
    const std::size_t n = tags.size() + (terminated ? 1 : 0);
    // At least one element is requested, so an empty list does not ask the allocator for zero
    // bytes. With terminated set, {7, 9} comes out as 7, 9, 0.
    auto* out = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * (n ? n : 1)));
    for (std::size_t i = 0; i < tags.size(); ++i) out[i] = tags[i];
    if (terminated) out[tags.size()] = 0;
    return out;
}

char** text_array(const std::vector<std::string>& texts) {
    auto** out = static_cast<char**>(SM_alloc(sizeof(char*) * (texts.empty() ? 1 : texts.size())));
    // Every text is a block of its own beside the array, so the caller has to free the texts as
    // well as the array.
    for (std::size_t i = 0; i < texts.size(); ++i) out[i] = SM_string_copy(texts[i].c_str());
    return out;
}

// The datum row of an object, or null (a set is no datum).
const AidRow* datum_of(tag_t object) {
    const AidRow* r = row_of(object);
    return r && !r->is_set ? r : nullptr;
}

// The datum that an object is, links to or is the source of; 0 for none.
tag_t owning_datum(tag_t object, bool with_links) {
    // A datum answers for itself even when another datum links to it, because this test comes
    // before the search.
    if (datum_of(object)) return object;
    // Without with_links neither the links nor the source of a datum are searched; only the datum
    // itself counts.
    if (!with_links) return 0;
    const ho::Object* o = ho::find(object);
    if (!o) return 0;
    // Only the object's own part is searched. When several datums share a link or source, the
    // first in feature order wins.
    for (tag_t f : hf::features_of_part(o->part)) {
        const AidRow* r = datum_of(f);
        if (!r) continue;
        if (r->source == object) return f;
        for (tag_t l : r->links)
            if (l == object) return f;
    }
    return 0;
}

}  // namespace

extern "C" {

int PROCESS_AID_create_datum(unsigned int part, const PROCESS_AID_datum_t* data, unsigned int* datum) {
    auto call = HOST_ENTRY(part, data, datum);
    call.need(data, "the datum's data");
    call.need(datum, "the datum output");
    *datum = 0;
    // All tests run before hf::create, so a refused call leaves no feature behind. A section of 0
    // means none and skips the live test.
    if (!is_kind(data->kind) || !live(data->source) || data->n_links < 0 || (data->n_links > 0 && !data->links) ||
        (data->section && !live(data->section)) || data->n_titles < 0 || (data->n_titles > 0 && !data->titles))
        return FEAT_ERR_BAD_PARAMETERS;
    for (int i = 0; i < data->n_links; ++i)
        if (!live(data->links[i])) return FEAT_ERR_BAD_PARAMETERS;
    const tag_t made = hf::create(part, type_name(data->kind));
    AidRow& r = rows()[made];
    r.kind = data->kind;
    r.source = data->source;
    r.links.assign(data->links, data->links + data->n_links);
    r.section = data->section;
    std::memcpy(r.point, data->point, sizeof r.point);
    // A null title is stored as an empty text, which keeps the count at n_titles and every later
    // title at its position.
    for (int i = 0; i < data->n_titles; ++i) r.titles.emplace_back(data->titles[i] ? data->titles[i] : "");
    *datum = made;
    return 0;
}

int PROCESS_AID_create_set(unsigned int part, int kind, unsigned int parent, int n_children,
                           const unsigned int* children, unsigned int* set) {
    auto call = HOST_ENTRY(part, kind, parent, set);
    call.need(set, "the set output");
    *set = 0;
    if (!is_kind(kind) || (parent && !hf::find(parent)) || n_children < 0 || (n_children > 0 && !children))
        return FEAT_ERR_BAD_PARAMETERS;
    // Children have to be live features, not merely live objects as the links of a datum are.
    for (int i = 0; i < n_children; ++i)
        if (!hf::find(children[i])) return FEAT_ERR_BAD_PARAMETERS;
    // The children go to the host's feature set and not into the row, so
    // PROCESS_AID_ask_children_features has to ask for the members each time.
    const tag_t made =
        host::feature_sets::create(part, type_name(kind), "", std::vector<tag_t>(children, children + n_children), 0);
    AidRow& r = rows()[made];
    r.kind = kind;
    r.is_set = true;
    r.parent = parent;
    *set = made;
    return 0;
}

int PROCESS_AID_ask_link_objects(unsigned int object, int* n_links, unsigned int** links) {
    auto call = HOST_ENTRY(object, n_links, links);
    call.need(n_links, "the count output");
    call.need(links, "the links output");
    // A miss comes back from owning_datum as 0, for which datum_of finds no row, so one null test
    // covers both cases.
    const AidRow* r = datum_of(owning_datum(object, true));
    if (!r) return FEAT_ERR_BAD_PARAMETERS;
    *n_links = static_cast<int>(r->links.size());
    *links = tag_array(r->links);
    return 0;
}

int PROCESS_AID_ask_source_object(unsigned int object, unsigned int* datum, unsigned int* source, int* kind) {
    auto call = HOST_ENTRY(object, datum, source, kind);
    call.need(datum, "the datum output");
    call.need(source, "the source output");
    call.need(kind, "the kind output");
    const tag_t owner = owning_datum(object, true);
    const AidRow* r = datum_of(owner);
    if (!r) return FEAT_ERR_BAD_PARAMETERS;
    *datum = owner;
    *source = r->source;
    *kind = r->kind;
    return 0;
}

int PROCESS_AID_ask_datums_in_part(unsigned int part, int mask, unsigned int** datums) {
    auto call = HOST_ENTRY(part, mask, datums);
    call.need(datums, "the datums output");
    // A bad part has to be told apart from a part without matching datums, which succeeds with an
    // array holding just the closing 0.
    if (!ho::part_info(part)) return FEAT_ERR_BAD_PARAMETERS;
    std::vector<tag_t> found;
    // One shared bit is enough: a mask of 0x3 takes the spot datums (0x1) and the arc datums
    // (0x2).
    for (tag_t f : hf::features_of_part(part))
        if (const AidRow* r = datum_of(f); r && (r->kind & mask)) found.push_back(f);
    *datums = tag_array(found, true);
    return 0;
}

int PROCESS_AID_ask_datum_objects(unsigned int datum, unsigned int* source, int* n_links, unsigned int** links,
                                  unsigned int* section, int* kind, int* n_titles, char*** titles) {
    auto call = HOST_ENTRY(datum, source, n_links, links);
    // Every output is tested before the first is written.
    for (const void* p :
         {static_cast<const void*>(source), static_cast<const void*>(n_links), static_cast<const void*>(links),
          static_cast<const void*>(section), static_cast<const void*>(kind), static_cast<const void*>(n_titles),
          static_cast<const void*>(titles)})
        call.need(p, "an output");
    // Takes the datum itself only; a link or source object is refused here, unlike in
    // PROCESS_AID_ask_source_object.
    const AidRow* r = datum_of(datum);
    if (!r) return FEAT_ERR_BAD_PARAMETERS;
    *source = r->source;
    *n_links = static_cast<int>(r->links.size());
    *links = tag_array(r->links);
    *section = r->section;
    *kind = r->kind;
    *n_titles = static_cast<int>(r->titles.size());
    *titles = text_array(r->titles);
    return 0;
}

int PROCESS_AID_ask_section_of_datum(unsigned int datum, unsigned int* section, double point[3]) {
    auto call = HOST_ENTRY(datum, section, point);
    call.need(section, "the section output");
    call.need(point, "the point output");
    const AidRow* r = datum_of(datum);
    if (!r) return FEAT_ERR_BAD_PARAMETERS;
    *section = r->section;
    std::memcpy(point, r->point, sizeof r->point);
    return 0;
}

int PROCESS_AID_populate_attr_list(unsigned int datum, int* n_titles, char*** titles) {
    auto call = HOST_ENTRY(datum, n_titles, titles);
    call.need(n_titles, "the count output");
    call.need(titles, "the titles output");
    const AidRow* r = datum_of(datum);
    if (!r) return FEAT_ERR_BAD_PARAMETERS;
    *n_titles = static_cast<int>(r->titles.size());
    *titles = text_array(r->titles);
    return 0;
}

int PROCESS_AID_ask_parent_feature(unsigned int set, unsigned int* parent) {
    auto call = HOST_ENTRY(set, parent);
    call.need(parent, "the parent output");
    const AidRow* r = row_of(set);
    // Datums have rows too, so finding a row is not enough to call the object a set.
    if (!r || !r->is_set) return FEAT_ERR_BAD_PARAMETERS;
    *parent = hf::find(r->parent) ? r->parent : 0;
    return 0;
}

int PROCESS_AID_ask_children_features(unsigned int set, int* n_children, unsigned int** children) {
    auto call = HOST_ENTRY(set, n_children, children);
    call.need(n_children, "the count output");
    call.need(children, "the children output");
    const AidRow* r = row_of(set);
    if (!r || !r->is_set) return FEAT_ERR_BAD_PARAMETERS;
    const std::vector<tag_t> alive = host::feature_sets::members(set);
    *n_children = static_cast<int>(alive.size());
    *children = tag_array(alive);
    return 0;
}

int PROCESS_AID__ask_feat_type_of_set(unsigned int set) {
    HOST_ENTRY(set);
    const AidRow* r = row_of(set);
    // Uses row_of and not datum_of, so sets and datums both give their kind.
    return r ? r->kind : 0;
}

int PROCESS_AID__ask_feat_set_type(const char* type_name, int* kind) {
    auto call = HOST_ENTRY_TEXT(type_name, kind);
    call.need(type_name, "the type name");
    call.need(kind, "the kind output");
    const std::size_t n = std::strlen(kTypePrefix);
    if (std::strncmp(type_name, kTypePrefix, n) != 0 || type_name[n] == '\0') return FEAT_ERR_BAD_PARAMETERS;
    char* end = nullptr;
    // For "PROCESS_AID_SET_4000000" the rest is "4000000", which base 16 reads as
    // PROCESS_AID_KIND_GROUP. Any character left over at end refuses the name.
    const unsigned long value = std::strtoul(type_name + n, &end, 16);
    // The last test looks at the full value because the cast to int can drop high bits: with a
    // 64-bit unsigned long, 100000001 in hex narrows to 1, passes is_kind and is refused only by
    // this comparison.
    if (*end != '\0' || !is_kind(static_cast<int>(value)) || value > PROCESS_AID_KIND_ALL)
        return FEAT_ERR_BAD_PARAMETERS;
    *kind = static_cast<int>(value);
    return 0;
}

int WELD_is_object_weld_or_datum(int mode, unsigned int object, int search_links, unsigned int* feature) {
    auto call = HOST_ENTRY(mode, object, search_links, feature);
    call.need(feature, "the feature output");
    if (mode != 0 && mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no weld search of mode %d", mode);
    if (mode == 1) {
        // Weld features first, then the datums of the weld kinds.
        if (const tag_t weld = host::welding::weld_of(object, search_links != 0)) {
            *feature = weld;
            return 0;
        }
        const tag_t datum = owning_datum(object, search_links != 0);
        // A locator datum (0x100) shares no bit with the weld kinds (0x7 together), so mode 1
        // answers 0 where mode 0 gives the datum.
        const AidRow* r = datum_of(datum);
        *feature = r && (r->kind & (PROCESS_AID_KIND_SPOT | PROCESS_AID_KIND_ARC | PROCESS_AID_KIND_SEAM)) ? datum : 0;
        return 0;
    }
    *feature = owning_datum(object, search_links != 0);
    return 0;
}

}  // extern "C"
