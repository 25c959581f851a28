// What tolerancing annotations hang on and refer to (tolerance_leaders.h):
// their rows and the part file's section "TOLA".
//
// "TOLA": one row per instance that keeps anything: u32 attached object
// number (0: none), u8 profile-leader flag, u8 associativity, u32
// associative dimension number (0: none), u32 count and the numbers of the
// associated objects. Objects not written with the part are written as 0
// (associated objects left out). The reader refuses a row of another
// object, a flag or associativity out of range, an associativity or
// dimension on an instance that is no identifier instance, a dimension of
// another type, the part or the instance itself as an object, and an
// object named twice.
#include "host/apps/tolerancing/tolerance_leaders.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"

namespace host::tolerancing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;

// Records what tolerancing instances are attached to and associated with, and answers questions
// about their related instances, frames and orientation. Reads go through row_of, which gives a
// shared empty row to an instance that keeps nothing, and the setters write to the table just when
// a value changes. Stored tags can outlive their objects, so readers filter out dead ones. The
// section functions turn tags into file numbers and back, and the reader holds stored rows to the
// same limits as the setters.
struct AnnotationRow {
    tag_t attached = 0;
    bool profile_leader = false;
    int associativity = 0;
    tag_t dimension = 0;
    std::vector<tag_t> associated;

    // write_section skips rows for which this is true. A new field must be tested here too, or a
    // row that holds nothing else would not be saved.
    bool empty() const {
        return attached == 0 && !profile_leader && associativity == 0 && dimension == 0 && associated.empty();
    }
};

host::TagTable<AnnotationRow> rows("tolerance annotations");

// Answers false for a tag that finds no object, where the need_ functions raise an error.
bool of_class(tag_t t, OM_class_t cls) {
    const objects::Object* o = objects::find(t);
    return o && objects::is_subclass(o->cls, cls);
}

// The row of a live instance (an empty one when it keeps nothing).
const AnnotationRow& row_of(tag_t instance) {
    // The reference points either into the table or at this shared empty row. The setters finish
    // with it before they write through rows.
    static const AnnotationRow none;
    // The class is tested before the lookup, so a tag that is not a tolerancing instance reads as
    // an empty row.
    const AnnotationRow* r = of_class(instance, instance_class()) ? rows.find(instance) : nullptr;
    return r ? *r : none;
}

// Turns a stored tag whose object has died into 0, so callers see no reference where the row still
// holds the old tag.
tag_t alive_or_0(tag_t t) { return t != 0 && objects::is_alive(t) ? t : 0; }

void need_instance(const host::Call& call, tag_t instance) {
    call.live_of_class(instance, static_cast<int>(instance_class()), "a tolerancing instance");
}
// Stricter than need_instance: associativity and the associated dimension belong to identifier
// instances, and read_section enforces the same.
void need_ident(const host::Call& call, tag_t instance) {
    call.live_of_class(instance, static_cast<int>(ident_instance_class()), "a datum identifier instance");
}

unsigned int* tag_block(const std::vector<tag_t>& tags) {
    unsigned int* block = transient_array<unsigned int>(tags.size());
    std::copy(tags.begin(), tags.end(), block);
    return block;
}

// Both outputs are checked before the block is made, so a null pointer cannot leave a block that
// nobody owns.
void hand_out(const host::Call& call, const std::vector<tag_t>& tags, int* count, unsigned int** out) {
    call.need(count, "the count output");
    call.need(out, "the list output");
    unsigned int* block = tag_block(tags);
    *count = static_cast<int>(tags.size());
    *out = block;
}

// ---- the part file ---------------------------------------------------------------

void write_section(pf::Writer& w, const pf::SaveContext& ctx) {
    auto ref = [&](tag_t t) -> std::uint32_t {
        // Liveness is tested before the save context is asked, so a dead tag never reaches
        // ctx.index.
        return t != 0 && objects::is_alive(t) && ctx.written(t) ? ctx.index(t) : 0;
    };
    pf::write_object_rows(w, ctx, false, [&](pf::Writer&, tag_t t) {
        if (!of_class(t, instance_class())) return;
        const AnnotationRow* r = rows.find(t);
        // Emptiness is judged by the stored tags, not by live objects: a row whose attached object
        // has died is still written, with 0 in that field.
        if (!r || r->empty()) return;
        w.u32(ref(r->attached));
        w.u8(r->profile_leader ? 1 : 0);
        w.u8(static_cast<std::uint8_t>(r->associativity));
        w.u32(ref(r->dimension));
        // The count precedes the numbers in the file, so the writable objects are gathered first.
        // Three associated objects of which one is dead give a count of 2 and two numbers.
        std::vector<std::uint32_t> named;
        for (tag_t a : r->associated)
            if (ref(a) != 0) named.push_back(ref(a));
        w.u32(static_cast<std::uint32_t>(named.size()));
        for (std::uint32_t n : named) w.u32(n);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    auto bad = [](const char* what) { throw pf::FormatError(what); };
    // Rows wait here until the whole section has been read, so a format error part way through
    // leaves the table unchanged.
    std::vector<std::pair<tag_t, AnnotationRow>> read;
    // The fields parsed in this function take 14 of the 22 bytes summed here: the attached object
    // 4, the two single bytes 2, the dimension 4 and the count 4, with an empty list.
    pf::read_rows(in, ctx, {"tolerance annotations", 4 + 4 + 4 + 1 + 1 + 4 + 4, false}, [&](tag_t t, pf::Reader& r) {
        const objects::Object& o = objects::require(t);
        if (!objects::is_subclass(o.cls, instance_class())) bad("an annotation row of another object");
        const bool ident = objects::is_subclass(o.cls, ident_instance_class());
        // Each call consumes one number from the row, so the calls must keep the order in which
        // write_section wrote them. 0 means no object and is passed on for the caller to judge.
        auto object = [&](const char* what) -> tag_t {
            const std::uint32_t n = r.u32();
            if (n == 0) return 0;
            const tag_t u = ctx.tag_of(n);
            if (u == ctx.part || u == t) bad(what);
            return u;
        };
        AnnotationRow a;
        a.attached = object("an annotation's attached object");
        const std::uint8_t profile = r.u8();
        if (profile > 1) bad("an annotation's profile-leader flag");
        a.profile_leader = profile != 0;
        a.associativity = r.u8();
        // Zero is the default and is accepted on every instance; another value needs an identifier
        // instance.
        if (a.associativity > TOL_FEAT_MAX_ASSOCIATIVITY || (a.associativity != 0 && !ident))
            bad("an annotation's associativity");
        a.dimension = object("an annotation's dimension");
        // The kind of instance is tested before the object is looked up, and a dimension of 0
        // skips both tests.
        if (a.dimension != 0 && (!ident || objects::require(a.dimension).type != HOST_TYPE_DIMENSION))
            bad("an annotation's dimension");
        const std::uint32_t n = r.u32();
        // Dividing the bytes left avoids a product that could wrap in 32 bits. With 40 bytes left,
        // a count of 10 passes and 11 is refused.
        if (n > r.left() / 4) bad("an annotation's associated objects");
        for (std::uint32_t k = 0; k < n; ++k) {
            const tag_t u = object("an annotation's associated object");
            // 0 is an error here, unlike in the two single fields, because the writer leaves such
            // objects out of the list and out of its count.
            if (u == 0 || std::find(a.associated.begin(), a.associated.end(), u) != a.associated.end())
                bad("an annotation's associated object");
            a.associated.push_back(u);
        }
        read.emplace_back(t, std::move(a));
    });
    for (auto& [t, a] : read) rows[t] = std::move(a);
}

// The comma expression runs the registration while this constant is initialized, so no other code
// has to call it.
const bool section_registered = (pf::register_section({{'T', 'O', 'L', 'A'}, write_section, read_section}), true);

}  // namespace

// Takes no call context and raises nothing for a wrong tag: a tag that is not a tolerancing
// instance, or whose attached object has died, gives false.
bool instance_is_attached(unsigned int instance) { return alive_or_0(row_of(instance).attached) != 0; }

}  // namespace host::tolerancing

namespace ht = host::tolerancing;
namespace hobj = host::objects;

extern "C" {

void TOL_FEAT_attach_instance(unsigned int instance, unsigned int object) {
    auto call = HOST_ENTRY(instance, object);
    ht::need_instance(call, instance);
    // Object 0 detaches the instance and needs none of the checks below.
    if (object != 0) {
        call.live(object);
        if (object == instance) call.fail(HOST_ERR_BAD_ARGUMENT, "instance %u cannot be attached to itself", instance);
        int n = 0;
        unsigned int* leaders = nullptr;
        // Just the number of leaders matters here. The array that comes with it is freed before
        // the refusal below, so a failing call leaves nothing behind.
        TOL_FEAT_ask_instance_leaders(instance, &n, &leaders);
        if (leaders) SM_free(leaders);
        if (n > 0) call.fail(HOST_ERR_BAD_ARGUMENT, "instance %u has %d leaders: it cannot be attached", instance, n);
    }
    // Compares the stored tag, not the live one. Detaching from an object that has since died
    // therefore still writes the 0.
    if (ht::row_of(instance).attached == object) return;
    ht::rows[instance].attached = object;
}

unsigned int TOL_FEAT_ask_attached_object(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    ht::need_instance(call, instance);
    return ht::alive_or_0(ht::row_of(instance).attached);
}

void TOL_FEAT_set_profile_leader(unsigned int instance, int flag) {
    auto call = HOST_ENTRY(instance, flag);
    ht::need_instance(call, instance);
    if (flag != 0 && flag != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "profile-leader flag %d is not 0 or 1", flag);
    // Setting the value already held writes nothing, so clearing the flag on an instance without a
    // row does not create one.
    if (ht::row_of(instance).profile_leader == (flag == 1)) return;
    ht::rows[instance].profile_leader = flag == 1;
}

int TOL_FEAT_has_profile_leader(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    ht::need_instance(call, instance);
    return ht::row_of(instance).profile_leader ? 1 : 0;
}

void TOL_FEAT_set_ident_associativity(unsigned int instance, int associativity) {
    auto call = HOST_ENTRY(instance, associativity);
    ht::need_ident(call, instance);
    if (associativity < 0 || associativity > TOL_FEAT_MAX_ASSOCIATIVITY)
        call.fail(HOST_ERR_BAD_ARGUMENT, "associativity %d is not 0 to %d", associativity, TOL_FEAT_MAX_ASSOCIATIVITY);
    if (ht::row_of(instance).associativity == associativity) return;
    ht::rows[instance].associativity = associativity;
}

int TOL_FEAT_ask_ident_associativity(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    ht::need_ident(call, instance);
    return static_cast<int>(call.int_out(0, ht::row_of(instance).associativity));
}

void ANN_DATUM_set_assoc_dim(unsigned int instance, unsigned int dimension) {
    auto call = HOST_ENTRY(instance, dimension);
    ht::need_ident(call, instance);
    // 0 clears the association and skips the type check.
    if (dimension != 0) call.live_of_type(dimension, HOST_TYPE_DIMENSION);
    if (ht::row_of(instance).dimension == dimension) return;
    ht::rows[instance].dimension = dimension;
}

int ANN_DATUM_is_assoc_dim(unsigned int instance, unsigned int* dimension) {
    auto call = HOST_ENTRY(instance, dimension);
    ht::need_ident(call, instance);
    call.need(dimension, "the dimension output");
    *dimension = ht::alive_or_0(ht::row_of(instance).dimension);
    // Judged after dead tags are turned into 0: an instance whose dimension was deleted answers 0
    // and hands out 0.
    return *dimension != 0 ? 1 : 0;
}

void TOL_FEAT_add_associated_object(unsigned int instance, unsigned int object) {
    auto call = HOST_ENTRY(instance, object);
    ht::need_instance(call, instance);
    call.live(object);
    if (object == instance) call.fail(HOST_ERR_BAD_ARGUMENT, "instance %u cannot be associated with itself", instance);
    const std::vector<unsigned int>& named = ht::row_of(instance).associated;
    // Naming an object again is accepted and changes nothing. read_section refuses an object named
    // twice, so this test also keeps saved rows readable.
    if (std::find(named.begin(), named.end(), object) != named.end()) return;
    ht::rows[instance].associated.push_back(object);
}

void TOL_FEAT_ask_associated_objects(unsigned int instance, int* count, unsigned int** objects) {
    auto call = HOST_ENTRY(instance, count, objects);
    ht::need_instance(call, instance);
    std::vector<unsigned int> live;
    // Dead objects are left out of the answer while the row stays as it is; the others keep the
    // order in which they were added.
    for (unsigned int a : ht::row_of(instance).associated)
        if (hobj::is_alive(a)) live.push_back(a);
    ht::hand_out(call, live, count, objects);
}

void TOL_FEAT_ask_related_objects(unsigned int instance, int* count, unsigned int** objects) {
    auto call = HOST_ENTRY(instance, count, objects);
    ht::need_instance(call, instance);
    const unsigned int part = hobj::require(instance).part;
    std::vector<unsigned int> related;
    // Every other tolerancing instance of the same part counts as related, whether or not the two
    // share a feature.
    for (unsigned int t : hobj::objects_of_type(HOST_TYPE_TOL_INSTANCE))
        if (t != instance && hobj::require(t).part == part && ht::of_class(t, ht::instance_class()))
            related.push_back(t);
    ht::hand_out(call, related, count, objects);
}

void TOL_FEAT_ask_instance_list(unsigned int instance, int list, int* count, unsigned int** members) {
    auto call = HOST_ENTRY(instance, list, count, members);
    ht::need_instance(call, instance);
    if (list != 1 && list != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "list %d is not 1 or 2", list);
    // hand_out checks these again; testing them here refuses a null output before the lists are
    // gathered.
    call.need(count, "the count output");
    call.need(members, "the list output");
    std::vector<unsigned int> out;
    if (list == 1) {
        // List 1 holds one member at most, and none when the attached object has died.
        if (const unsigned int a = ht::alive_or_0(ht::row_of(instance).attached)) out.push_back(a);
    } else {
        const unsigned int feature = TOL_FEAT_ask_feature_of_instance(instance);
        // List 2 holds the frames of the instance's feature. Without a feature row it stays empty,
        // and frames that no longer have a row are passed over.
        if (const ht::Feature* f = ht::feature_row(feature))
            for (unsigned int fcf : f->fcfs)
                if (ht::fcf_row(fcf)) out.push_back(fcf);
    }
    ht::hand_out(call, out, count, members);
}

void TOL_FEAT_ask_list_member_refs(unsigned int member, unsigned char flags[TOL_FEAT_LIST_REFERENCES],
                                   unsigned int objects[TOL_FEAT_LIST_REFERENCES]) {
    auto call = HOST_ENTRY(member, flags, objects);
    call.live(member);
    call.need(flags, "the flags output");
    call.need(objects, "the objects output");
    // Starts at zero, so a live member that is no frame answers with zeros and cleared flags
    // instead of an error.
    unsigned int refs[TOL_FEAT_LIST_REFERENCES] = {};
    if (const ht::Fcf* f = ht::fcf_row(member)) {
        // Slots 0 to 2 take the datums of the first drf, each 0 when missing or dead.
        if (const ht::Drf* d = ht::drf_row(f->first.drf))
            for (int k = 0; k < 3; ++k) refs[k] = ht::alive_or_0(d->references[static_cast<std::size_t>(k)].datum);
        // Slot 3 takes the tag of the second drf itself, not the datums it refers to.
        if (f->second && ht::drf_row(f->second->drf)) refs[3] = f->second->drf;
    }
    // A flag is 1 exactly where its object is not 0: references 12, 0, 15, 0 give flags 1, 0, 1,
    // 0.
    for (int k = 0; k < TOL_FEAT_LIST_REFERENCES; ++k) {
        objects[k] = refs[k];
        flags[k] = refs[k] != 0 ? 1 : 0;
    }
}

void TOL_FEAT_ask_instance_matrix(unsigned int instance, double matrix[9]) {
    auto call = HOST_ENTRY(instance, matrix);
    ht::need_instance(call, instance);
    call.need(matrix, "the matrix output");
    TOL_FEAT_instance_data_t data;
    TOL_FEAT_ask_instance_data(instance, &data);
    const double* m = data.placement.orientation;
    // Needs both a view and an orientation with some non-zero value, so nine zeros are never
    // handed out as a matrix.
    const bool placed = data.placement.view != 0 && std::any_of(m, m + 9, [](double v) { return v != 0; });
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Both ends of the copied range must come from the same array, so the choice is made on the
    // same condition twice.
    std::copy(placed ? m : identity, (placed ? m : identity) + 9, matrix);
}

}  // extern "C"
