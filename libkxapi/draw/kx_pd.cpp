// Product definitions and their instances.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/drawing/product_defs.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_pd.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace {

void free_text(TEXT_s* text) { TEXT_free(text); }
using held_text = kx::held<TEXT_s, free_text>;
void free_attribute(SMSP_ATT_t* attribute) { SMSP_ATT_free(attribute); }
using held_attribute = kx::held<SMSP_ATT_t, free_attribute>;
void free_tags(unsigned int* tags) { SM_free(tags); }
using held_tags = kx::held<unsigned int, free_tags>;

constexpr int kAllDefinitions = 50;

// The host's record with its blocks, freed on every way out.
struct HostData {
    SMSP_PD_data_t data{};
    HostData() { SMSP_PD_init_pd_data(&data); }
    // A copy would share the blocks, and both destructors would free them.
    HostData(const HostData&) = delete;
    HostData& operator=(const HostData&) = delete;
    ~HostData() {
        kx::release([d = &data] { SMSP_PD_free_pd_data(d); });
    }
};

// Liveness is tested first, so a dead tag is not asked for its class. A class name the host does
// not know gives 0 and the answer is no; objects of derived classes are accepted.
bool is_pd(tag object) {
    if (object == NULL_TAG || !host::objects::is_alive(object)) return false;
    const OM_class_t cls = OM_ask_class_of_name(SMSP_PD_CLASS_NAME);
    return cls != 0 && OM_is_subclass(OM_ask_class(object), cls);
}
bool is_instance(tag object) {
    if (object == NULL_TAG || !host::objects::is_alive(object)) return false;
    const OM_class_t cls = OM_ask_class_of_name(SMSP_INST_CLASS_NAME);
    return cls != 0 && OM_is_subclass(OM_ask_class(object), cls);
}

// Geometry a product definition can hold: points, lines, arcs, conics,
// splines and solid objects.
bool holdable(tag object) {
    if (object == NULL_TAG || !host::objects::is_alive(object)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    for (int t : {2, 3, 5, 6, 9, 10, 70})
        if (type == t) return true;
    return false;
}

// The caller's attributes into the host's: the first failure's code.
int convert_attributes(const KX_PD_attribute* attributes, int count, SMSP_PD_data_t& out) {
    int n_known = 0;
    TEXT_p_t* known = nullptr;
    SMSP_ATT_ask_product_attributes(&n_known, &known);
    // The known names belong to this call and are given back by the destructor on each return, so
    // a matched name may be used only inside this function.
    struct Names {
        int n;
        TEXT_p_t* names;
        ~Names() {
            kx::release([this] { SMSP_ATT_free_names(n, names); });
        }
    } names{n_known, known};
    // Attributes are first collected here with their owners. If the third of three has an unknown
    // name, the two already made are freed and `out` is still untouched.
    std::vector<held_attribute> made;
    for (int i = 0; i < count; ++i) {
        const KX_PD_attribute& a = attributes[i];
        if (a.type < 0 || a.type > 3) return KX_PD_ERR_BAD_ATTRIBUTE_TYPE;
        if (!a.name) return KX_PD_ERR_ATTRIBUTE_NO_NAME;
        held_text given(TEXT_init_string(a.name));
        TEXT_p_t match = nullptr;
        // The search ends at the first known name that TEXT_compare_i finds equal, and the
        // attribute is made from the host's name rather than the caller's text.
        for (int k = 0; k < n_known && !match; ++k)
            if (TEXT_compare_i(given.get(), known[k]) == 0) match = known[k];
        if (!match) return KX_PD_ERR_UNKNOWN_ATTRIBUTE;
        made.emplace_back(SMSP_ATT_create_attr_from_name(match));
    }
    out.attributes = static_cast<SMSP_ATT_p_t*>(SM_alloc(sizeof(SMSP_ATT_p_t) * made.size()));
    // The count goes up as each attribute changes owner, so it matches the filled slots that
    // SMSP_PD_free_pd_data will find. It has to start at 0, as in a fresh HostData.
    for (auto& m : made) out.attributes[out.n_attributes++] = m.release();
    return 0;
}

// The caller's record into the host's, checked in order (creation does not
// check geometry types, setting does).
int host_data(const KX_PD_product_definition_data& in, bool check_geometry, SMSP_PD_data_t& out) {
    if (!in.name) return kx::param(1);
    {
        // The text stays held until it has passed the name test; release then hands it to the
        // record, which frees it from there on.
        held_text name(TEXT_init_string(in.name));
        if (!SMSP_ROOT_is_valid_pd_name(name.get())) return KX_PD_ERR_BAD_NAME;
        out.name = name.release();
    }
    // Creation counts the attributes first; setting checks the geometry first.
    if (!check_geometry && in.attribute_count < 1) return KX_PD_ERR_NO_ATTRIBUTES;
    if (in.geometry_count < 0) return KX_PD_ERR_NEGATIVE_GEOMETRY;
    // The pointer matters only for a positive count; a definition without geometry may pass null.
    if (in.geometry_count > 0 && !in.geometry) return kx::param(1);
    if (check_geometry)
        for (int i = 0; i < in.geometry_count; ++i)
            if (!holdable(in.geometry[i])) return KX_PD_ERR_BAD_GEOMETRY;
    if (in.attribute_count < 1) return KX_PD_ERR_NO_ATTRIBUTES;
    // The array is copied because the host record frees its geometry; the caller's own array must
    // not end up there.
    out.geometry = kx::copy_array(in.geometry_count, in.geometry);
    out.n_geometry = in.geometry_count;
    if (!in.attributes) return kx::param(1);
    return convert_attributes(in.attributes, in.attribute_count, out);
}

// Caller's value types from the host's (-1: unknown).
int caller_value_type(int host) {
    switch (host) {
        case SMSP_ATT_VALUE_TEXT: return KX_PD_VALUE_TEXT;
        case SMSP_ATT_VALUE_CODE: return KX_PD_VALUE_CODE;
        case SMSP_ATT_VALUE_INTEGER: return KX_PD_VALUE_INTEGER;
        case SMSP_ATT_VALUE_REAL: return KX_PD_VALUE_REAL;
        default: return -1;
    }
}

char* utf8(TEXT_p_t text) {
    if (!text) return nullptr;
    // The host's string is freed when `host` goes out of scope; the result is a separate copy that
    // the caller's record owns.
    kx::host_ptr<char> host(TEXT_to_utf8(text));
    return kx::dup_string(host.get());
}

// Frees what is counted, then resets the count and the pointer, so a later call on the same
// attribute finds nothing to free. caller_record depends on this when it drops values and the
// record is freed afterwards.
void free_values(KX_PD_attribute& a) {
    for (int i = 0; i < a.value_count; ++i) {
        kx::free_and_clear(a.values[i].label);
        kx::free_and_clear(a.values[i].text_value);
    }
    kx::free_and_clear(a.values);
    a.value_count = 0;
}

// The strings and values of each attribute go before the array that holds the pointers to them.
void free_attributes(KX_PD_product_definition_data& d) {
    for (int i = 0; i < d.attribute_count; ++i) {
        free_values(d.attributes[i]);
        kx::free_and_clear(d.attributes[i].label);
        kx::free_and_clear(d.attributes[i].name);
    }
    kx::free_and_clear(d.attributes);
    d.attribute_count = 0;
}

// Serves both as the releasing function of the held record and as the body of the public free
// function. Null is accepted.
void free_record(KX_PD_product_definition_data* d) {
    if (!d) return;
    kx::free_and_clear(d->name);
    kx::free_and_clear(d->geometry);
    free_attributes(*d);
    SM_free(d);
}

// The caller's record of a host record; 3235008 when an attribute is of an
// unknown type (the record then keeps no attributes).
int caller_record(const SMSP_PD_data_t& host, KX_PD_product_definition_data& out) {
    // Texts and geometry are copied, since the host record is freed when the asking function ends,
    // while this one goes to the caller.
    out.name = utf8(host.name);
    out.geometry = kx::copy_array(host.n_geometry, host.geometry);
    out.geometry_count = host.n_geometry;
    // The attribute fields then keep the zeros the record was allocated with.
    if (host.n_attributes <= 0) return 0;
    out.attributes = kx::alloc_array<KX_PD_attribute>(static_cast<std::size_t>(host.n_attributes));
    // Zeroed so that free_attributes can run on an entry whose strings have not been filled in
    // yet.
    std::memset(out.attributes, 0, sizeof(KX_PD_attribute) * static_cast<std::size_t>(host.n_attributes));
    for (int i = 0; i < host.n_attributes; ++i) {
        const SMSP_ATT_t& h = *host.attributes[i];
        KX_PD_attribute& a = out.attributes[i];
        // Raised before the entry is filled, so that a clean-up in the middle of it includes this
        // entry. value_count is handled the same way below.
        out.attribute_count = i + 1;
        a.label = utf8(h.label);
        a.name = utf8(h.name);
        if (h.n_values > 0) {
            a.values = kx::alloc_array<KX_PD_attribute_value>(static_cast<std::size_t>(h.n_values));
            std::memset(a.values, 0, sizeof(KX_PD_attribute_value) * static_cast<std::size_t>(h.n_values));
        }
        for (int k = 0; k < h.n_values; ++k) {
            const SMSP_ATT_value_t& hv = h.values[k];
            const int type = caller_value_type(hv.type);
            // One value of unknown type costs the attribute its values but not its place: if the
            // third of five is unknown, the first two are freed, value_count returns to 0 and the
            // label and name remain.
            if (type < 0) {
                free_values(a);
                break;
            }
            KX_PD_attribute_value& v = a.values[k];
            a.value_count = k + 1;
            v.type = type;
            v.label = utf8(hv.label);
            if (type == KX_PD_VALUE_INTEGER) v.integer_value = hv.integer_value;
            else if (type == KX_PD_VALUE_REAL) v.real_value = hv.real_value;
            else v.text_value = utf8(hv.text_value);
        }
        // An unknown attribute type ends the conversion and drops the earlier attributes too; the
        // name and geometry stay in the record.
        if (h.type < 0 || h.type > 3) {
            free_attributes(out);
            return KX_PD_ERR_BAD_ATTRIBUTE_TYPE;
        }
        a.type = h.type;
    }
    return 0;
}

std::vector<tag> work_part_definitions() {
    int n = 0;
    unsigned int* pds = nullptr;
    SMSP_PD_ask_product_definitions(CONTEXT_ask_work_part(), kAllDefinitions, &n, &pds);
    // The host's list is copied into the vector and freed on return, so callers have nothing to
    // release.
    held_tags hold(pds);
    return std::vector<tag>(pds, pds + n);
}

// `list` is a host query that gives the tags an owner has, here its geometry or its instances. The
// list is fetched and freed on each call, so asking about many pairs repeats the query each time.
bool holds(void (*list)(unsigned int, int*, unsigned int**), tag owner, tag wanted) {
    int n = 0;
    unsigned int* tags = nullptr;
    list(owner, &n, &tags);
    held_tags hold(tags);
    for (int i = 0; i < n; ++i)
        if (tags[i] == wanted) return true;
    return false;
}

}  // namespace

extern "C" {

// The host record of an edit is released inside the undo bracket: a release
// that fails takes the edit back with it, and the blocks that the failed
// release still held are given back with the call's memory.
KXAPI int KX_PD_create_product_definition(const KX_PD_product_definition_data* data, tag* product_definition) {
    // Declared outside the frame because the error handler refers to it after the body has been
    // left.
    kx::FailureMemory memory;
    return kx::frame(
        kx::standard, kx::on_error([&] { memory.release(); }),
        [&] {
            kx::clear(product_definition);
            return kx::check({{data, 1}, {product_definition, 2}});
        },
        [&] {
            return memory.run([&] {
                return kx::create_bracketed(0, product_definition, [&] {
                    HostData host;
                    if (int st = host_data(*data, false, host.data)) return st;
                    *product_definition = SMSP_PD_create(&host.data, CONTEXT_ask_work_part());
                    return 0;
                });
            });
        });
}

KXAPI int KX_PD_ask_product_definition_data(tag product_definition, KX_PD_product_definition_data** data) {
    // A release of the host record that fails gives back every block of the
    // call, the caller's record with them, and clears the output.
    kx::FailureMemory memory;
    return kx::frame(kx::no_check,
                     kx::on_error([&] {
                         memory.release();
                         if (data) *data = nullptr;
                     }),
                     [&] {
                         kx::clear(data);
                         return 0;
                     },
                     [&] {
                         if (!is_pd(product_definition)) return static_cast<int>(KX_PD_ERR_NOT_PD);
                         if (!data) return kx::param(2);
                         memory.set();
                         HostData host;
                         SMSP_PD_ask_data(product_definition, &host.data);
                         kx::held<KX_PD_product_definition_data, free_record> record(
                             kx::alloc_zeroed<KX_PD_product_definition_data>());
                         // The record is passed to *data whatever this status is: after an unknown
                         // attribute type it still carries the name and geometry.
                         const int st = caller_record(host.data, *record.get());
                         *data = record.release();
                         return st;
                     });
}

KXAPI int KX_PD_free_product_definition_data(KX_PD_product_definition_data** data) {
    return kx::frame(kx::no_check, [&] {
        if (!data) return kx::param(1);
        // A null record is accepted. Clearing the caller's pointer afterwards turns a second call
        // into one with nothing to free.
        free_record(*data);
        *data = nullptr;
        return 0;
    });
}

KXAPI int KX_PD_set_product_definition_data(tag product_definition, const KX_PD_product_definition_data* data) {
    kx::FailureMemory memory;
    return kx::frame(kx::no_check, kx::on_error([&] { memory.release(); }), kx::detail::NoPrologue{}, [&]() -> int {
        if (!is_pd(product_definition)) return static_cast<int>(KX_PD_ERR_NOT_PD);
        if (!data) return kx::param(2);
        // As at creation.
        return memory.run([&] {
            return kx::edit_with_tail([&] {
                HostData host;
                if (int st = host_data(*data, true, host.data)) return st;
                SMSP_PD_set_data(product_definition, &host.data);
                return 0;
            });
        });
    });
}

KXAPI int KX_PD_ask_product_definitions_of_geometry(const tag* geometry, int count, tag** product_definitions,
                                                    int* pd_count) {
    // A host list whose release fails: every block of the call goes back
    // and the outputs are cleared.
    kx::FailureMemory memory;
    return kx::frame(kx::no_check,
                     kx::on_error([&] {
                         memory.release();
                         if (product_definitions) *product_definitions = nullptr;
                         if (pd_count) *pd_count = 0;
                     }),
                     [&] {
                         kx::clear(product_definitions, pd_count);
                         // The pointer is excused for a count of 0 or less, so that a negative
                         // count reaches its own error code on the next line.
                         if (int st = kx::check({{count <= 0 || geometry, 1}})) return st;
                         return count < 0 ? static_cast<int>(KX_PD_ERR_NEGATIVE_GEOMETRY) : 0;
                     },
                     [&] {
                         // The whole list is vetted before any host list is made, so one bad tag
                         // refuses the call with nothing built.
                         for (int i = 0; i < count; ++i)
                             if (!holdable(geometry[i])) return static_cast<int>(KX_PD_ERR_BAD_GEOMETRY);
                         // The outputs are looked at once the geometry has passed.
                         if (int st = kx::check({{product_definitions, 3}, {pd_count, 4}})) return st;
                         memory.set();
                         const std::vector<tag> pds = work_part_definitions();
                         // A set is used because one definition may hold several of the given
                         // entities and should be returned once. An id of 0 marks that nothing is
                         // left to delete.
                         struct Set {
                             unsigned int id = OM_create_tag_set();
                             ~Set() {
                                 if (id != 0) kx::release([s = id] { OM_delete_tag_set(s); });
                             }
                         } set;
                         // Each pair is a host query: 3 entities and 40 definitions make 120 calls
                         // of holds.
                         for (int i = 0; i < count; ++i)
                             for (tag pd : pds)
                                 if (holds(SMSP_PD_ask_geometry, pd, geometry[i])) OM_add_to_tag_set(set.id, pd);
                         unsigned int* flat = nullptr;
                         int n = 0;
                         OM_flatten_tag_set(set.id, &n, &flat);
                         held_tags hold(flat);
                         // The id is exchanged for 0 before the deletion runs, so the destructor
                         // does not delete the set a second time, even when this deletion fails.
                         OM_delete_tag_set(std::exchange(set.id, 0u));
                         *product_definitions = hold.release();
                         *pd_count = n;
                         return 0;
                     });
}

KXAPI int KX_PD_create_instance(tag product_definition, const KX_PD_instance_data* data, tag* instance) {
    return kx::frame(
        [&] {
            kx::clear(instance);
            return 0;
        },
        [&] {
            if (!is_pd(product_definition)) return static_cast<int>(KX_PD_ERR_NOT_PD);
            if (!data) return kx::param(2);
            SMSP_INST_creation_data_t creation{};
            SMSP_INST_init_creation_data(&creation, product_definition);
            if (data->type != 0 && data->type != 1) return static_cast<int>(KX_PD_ERR_BAD_INSTANCE_TYPE);
            // Leaders that cannot be read, or nowhere to put the instance:
            // refused before anything is made.
            if (data->leader_count > 0 && !data->leaders) return kx::param(2);
            if (!instance) return kx::param(3);
            creation.type = data->type;
            std::memcpy(creation.origin, data->origin, sizeof creation.origin);
            // The instance is made without leaders, because each leader needs the tag of the
            // finished instance; they are added one by one below.
            creation.n_leaders = 0;
            const tag made = SMSP_PD_create_instance(product_definition, &creation);
            // A leader that fails takes the half-made instance with it.
            struct Undo {
                tag t;
                ~Undo() {
                    if (t != NULL_TAG) kx::release([i = t] { SMSP_INST_delete(i); }, true);
                }
            } undo{made};
            for (int i = 0; i < data->leader_count; ++i) {
                const KX_PD_leader& l = data->leaders[i];
                LEADER_spec_t spec{};
                LEADER_init_default_spec(&spec);
                LEADER_segment_t segment{};
                LEADER_init_segment_data(&segment);
                // `end` and `segment` are locals whose addresses go into the spec, so
                // LEADER_create has to be called within the same pass of the loop.
                LEADER_point_t end{NULL_TAG, made, {l.end_point[0], l.end_point[1], l.end_point[2]}, 1, 0};
                segment.n_points = 1;
                segment.points = &end;
                segment.next = 2;
                spec.n_segments = 1;
                spec.segments = &segment;
                spec.setting = l.leader_setting;
                ES_ask_matrix_values_of_entity(made, spec.orientation);
                const LEADER_point_t origin{made, NULL_TAG, {l.origin_point[0], l.origin_point[1], l.origin_point[2]},
                                            1, 0};
                SMSP_INST_add_leader(made, LEADER_create(made, &spec, &origin));
            }
            // Clearing the tag disarms Undo once the last leader is attached; with no leaders this
            // is reached at once.
            undo.t = NULL_TAG;
            *instance = made;
            return 0;
        });
}

KXAPI int KX_PD_ask_product_definition_from_instance(tag instance, tag* product_definition) {
    return kx::frame(kx::no_check, [&] {
        if (!is_instance(instance)) return static_cast<int>(KX_PD_ERR_NOT_INSTANCE);
        if (!product_definition) return kx::param(2);
        // The instance is looked up through the instance lists of the definitions, one definition
        // of the work part after another, and the first match ends the search.
        for (tag pd : work_part_definitions())
            if (holds(SMSP_PD_ask_instances, pd, instance)) {
                *product_definition = pd;
                break;
            }
        return 0;
    });
}

KXAPI int KX_PD_ask_product_definitions_instances(tag product_definition, tag** instances, int* count) {
    return kx::frame(kx::no_check,
                     [&] {
                         kx::clear(instances, count);
                         return 0;
                     },
                     [&] {
                         if (!is_pd(product_definition)) return static_cast<int>(KX_PD_ERR_NOT_PD);
                         if (int st = kx::check({{instances, 2}, {count, 3}})) return st;
                         // The host's array is passed on without a copy and is not freed here: it
                         // belongs to the caller on return.
                         unsigned int* list = nullptr;
                         SMSP_PD_ask_instances(product_definition, count, &list);
                         *instances = list;
                         return 0;
                     });
}

// The output is cleared first, so a refused tag does not leave an old answer there, and a nonzero
// host answer is reduced to 1.
KXAPI int KX_PD_is_retained(tag product_definition, logical* retained) {
    return kx::frame(kx::no_check,
                     [&] {
                         kx::clear(retained);
                         return 0;
                     },
                     [&] {
                         if (!is_pd(product_definition)) return static_cast<int>(KX_PD_ERR_NOT_PD);
                         if (!retained) return kx::param(2);
                         *retained = SMSP_PD_ask_retained(product_definition) != 0;
                         return 0;
                     });
}

}  // extern "C"
