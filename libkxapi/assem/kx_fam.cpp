// Part families: classes, attributes, families, members, intent and
// instances; every call passes the caller's records to the host's family
// service unchanged.
#include <cstddef>
#include <type_traits>

#include "host/apps/families/family_service.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_fam.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

namespace {

// The caller's records are the host's records.
template <class Kx, class Host>
constexpr bool same_layout = sizeof(Kx) == sizeof(Host) && alignof(Kx) == alignof(Host) &&
                             std::is_standard_layout_v<Kx> && std::is_standard_layout_v<Host>;
// These assertions are what the casts in host_of rest on: the host reads and writes the caller's
// memory through its own type. Equal size and alignment would not notice two fields of the same
// size changing places, so the offsets of some fields are pinned as well. A change to either
// side's record has to be matched on the other or the build stops here.
static_assert(same_layout<KX_FAM_class_data_t, FAM_class_data_t>);
static_assert(offsetof(KX_FAM_class_data_t, n_attribute_kinds) == offsetof(FAM_class_data_t, n_attribute_kinds));
static_assert(same_layout<KX_FAM_attribute_data_t, FAM_attr_data_t>);
static_assert(offsetof(KX_FAM_attribute_data_t, value) == offsetof(FAM_attr_data_t, value));
static_assert(same_layout<KX_FAM_family_data_t, FAM_family_data_t>);
static_assert(offsetof(KX_FAM_family_data_t, attributes) == offsetof(FAM_family_data_t, attributes));
static_assert(offsetof(KX_FAM_family_data_t, n_members) == offsetof(FAM_family_data_t, n_members));
static_assert(same_layout<KX_FAM_member_data_t, FAM_member_data_t>);
// This record has no host_of overload. It is checked for KX_FAM_evaluate_intent_data, where the
// host hands back an array of its own references under the caller's type, so the size also fixes
// the step from one element to the next.
static_assert(same_layout<KX_FAM_member_ref_t, FAM_member_ref_t>);

// One overload per record type lets init_first and free_record pick the host's type from the
// caller's. The result is the same address, not a copy: what the host writes lands directly in the
// caller's record, and a null pointer stays null.
FAM_class_data_t* host_of(KX_FAM_class_data_p_t d) { return reinterpret_cast<FAM_class_data_t*>(d); }
FAM_attr_data_t* host_of(KX_FAM_attribute_data_p_t d) { return reinterpret_cast<FAM_attr_data_t*>(d); }
FAM_family_data_t* host_of(KX_FAM_family_data_p_t d) { return reinterpret_cast<FAM_family_data_t*>(d); }
FAM_member_data_t* host_of(KX_FAM_member_data_p_t d) { return reinterpret_cast<FAM_member_data_t*>(d); }

// Initialised by the host before anything else (a null record: nothing),
// so that the caller may always free it.
template <class Record, class Init>
auto init_first(Record* data, Init init) {
    // The closure captures by value because it is returned and run later by the frame, when the
    // parameters data and init no longer exist. Capturing by reference would leave it with
    // dangling references.
    return kx::before_check([=] {
        if (data) init(host_of(data));
        return 0;
    });
}

// True when the tag resolves to a live object of the class or one of its
// subclasses.
bool is_of_class(tag object, const char* class_name) {
    // The class is looked up by name on each call, and an answer of 0 makes the whole test false,
    // whatever the object is.
    const OM_class_t cls = OM_ask_class_of_name(class_name);
    // The order matters: the null and liveness tests come first, so that OM_ask_class is only
    // asked about a live object. A null or dead tag therefore gives false, which the callers turn
    // into their own "not an attribute", "not a family" or "not an instance" code.
    return cls != 0 && object != NULL_TAG && host::objects::is_alive(object) && OM_is_subclass(OM_ask_class(object), cls);
}

// The host frees a record's insides when the record is given.
template <class Record, class Free>
int free_record(Record* data, Free free) {
    // A null record is accepted and gives 0. The record's own storage stays with the caller, and
    // whatever the host's free function returns is not used. The record has to be in a state the
    // host's init or ask function left it in, since the host reads its fields to find what to
    // free.
    return kx::frame([&] {
        if (data) free(host_of(data));
        return 0;
    });
}

}  // namespace

extern "C" {

// The frame takes its steps in order: the output is reset, the pointers are checked, then the work
// runs. The number beside each pointer in kx::check is that argument's position in the export's
// own signature, so it must follow any change to the parameters. The reset precedes the check, so
// kx::clear is also handed a null pointer when the caller passes one.
KXAPI int KX_FAM_ask_class_count(int* count) {
    return kx::frame(kx::standard, kx::before_check([&] {
                         kx::clear(count);
                         return 0;
                     }),
                     [&] { return kx::check({{count, 1}}); },
                     [&] {
                         *count = FAM_ask_n_classes();
                         // The host call yields the count, not a status, so 0 is returned here and
                         // a host error shows only through the frame.
                         return 0;
                     });
}

// The caller receives a copy of the host's name, not the host's own string. Only the output
// pointer is checked; the index goes to the host as given.
KXAPI int KX_FAM_ask_class_name(int index, char** name) {
    return kx::frame(kx::standard, kx::before_check([&] {
                         kx::clear(name);
                         return 0;
                     }),
                     [&] { return kx::check({{name, 2}}); },
                     [&] {
                         *name = SM_string_copy_persistent(FAM_ask_class_name(index));
                         return 0;
                     });
}

// The record is initialised before the pointer check and before the index is used, so an index the
// host rejects still leaves an initialised record. The work answers 0 once the host call returns,
// so a failure is reported only if the host raises it.
KXAPI int KX_FAM_ask_class_data(int index, KX_FAM_class_data_p_t data) {
    return kx::frame(kx::standard, init_first(data, FAM_init_class_data), [&] { return kx::check({{data, 2}}); },
                     [&] {
                         FAM_ask_convrtd_data_of_class(index, host_of(data));
                         return 0;
                     });
}

KXAPI int KX_FAM_free_class_data(KX_FAM_class_data_p_t data) { return free_record(data, FAM_free_class_data); }

// The attribute is established in the current work part. The host returns the tag itself, so it is
// stored only after the call has come back; if the host raises an error, the output keeps its
// cleared value.
KXAPI int KX_FAM_create_attribute(KX_FAM_attribute_data_p_t data, tag* attribute) {
    return kx::frame(kx::standard, kx::before_check([&] {
                         kx::clear(attribute);
                         return 0;
                     }),
                     [&] { return kx::check({{data, 1}, {attribute, 2}}); },
                     [&] {
                         *attribute = FAM_establish_attr(CONTEXT_ask_work_part(), host_of(data));
                         return 0;
                     });
}

// The host's status for the attribute is the export's return value, with no separate output. The
// tag is not tested against the attribute class first, unlike in KX_FAM_ask_attribute_data.
KXAPI int KX_FAM_check_attribute_status(tag attribute) {
    return kx::frame([&] { return FAM_ask_status_of_attr(attribute); });
}

// The check step is left empty on purpose of order: the pointer is tested inside the work, after
// the tag. With a null tag and a null record together, the answer is KX_FAM_ERR_NOT_ATTRIBUTE and
// not the code for argument 2. Moving the check into the frame's own step would change which code
// callers see.
KXAPI int KX_FAM_ask_attribute_data(tag attribute, KX_FAM_attribute_data_p_t data) {
    return kx::frame(
        kx::standard, init_first(data, FAM_init_attr_data), [] { return 0; },
        [&] {
            // The cast gives this return the type int like the others; a lambda with a deduced
            // return type needs them to agree.
            if (!is_of_class(attribute, FAM_ATTR_CLASS_NAME)) return static_cast<int>(KX_FAM_ERR_NOT_ATTRIBUTE);
            if (int st = kx::check({{data, 2}})) return st;
            return FAM_ask_convrtd_data_of_attr(attribute, host_of(data));
        });
}

KXAPI int KX_FAM_free_attribute_data(KX_FAM_attribute_data_p_t data) { return free_record(data, FAM_free_attr_data); }

// The record is input here, so it must not go through init_first, which would overwrite the
// caller's values before the host reads them.
KXAPI int KX_FAM_edit_attribute(tag attribute, KX_FAM_attribute_data_p_t data) {
    return kx::frame([&] { return kx::check({{data, 2}}); },
                     [&] {
                         // The host raises when the edit fails; its answer is not the status.
                         (void)FAM_edit_attr(attribute, host_of(data));
                         return 0;
                     });
}

// Unlike FAM_establish_attr, this host call returns a status and writes the tag through the
// pointer, so its result is passed straight back. The family is made in the current work part.
KXAPI int KX_FAM_create_family(KX_FAM_family_data_p_t data, tag* family) {
    return kx::frame(kx::standard, kx::before_check([&] {
                         kx::clear(family);
                         return 0;
                     }),
                     [&] { return kx::check({{data, 1}, {family, 2}}); },
                     [&] { return FAM_create_family(CONTEXT_ask_work_part(), host_of(data), family); });
}

KXAPI int KX_FAM_edit_family(tag family, KX_FAM_family_data_p_t data) {
    return kx::frame([&] { return kx::check({{data, 2}}); },
                     [&] { return FAM_edit_family(family, host_of(data)); });
}

KXAPI int KX_FAM_check_family_status(tag family) {
    return kx::frame([&] { return FAM_ask_status_of_family(family); });
}

// Works in the order of KX_FAM_ask_attribute_data: initialise the record, test the tag's class,
// then test the pointer. A wrong tag thus outranks a null record, and the record is already
// initialised when KX_FAM_ERR_NOT_FAMILY comes back.
KXAPI int KX_FAM_ask_family_data(tag family, KX_FAM_family_data_p_t data) {
    return kx::frame(
        kx::standard, init_first(data, FAM_init_family_data), [] { return 0; },
        [&] {
            if (!is_of_class(family, FAM_FAMILY_CLASS_NAME)) return static_cast<int>(KX_FAM_ERR_NOT_FAMILY);
            if (int st = kx::check({{data, 2}})) return st;
            return FAM_ask_data_of_family(family, host_of(data));
        });
}

KXAPI int KX_FAM_free_family_data(KX_FAM_family_data_p_t data) { return free_record(data, FAM_free_family_data); }

// The member output is set to -1 before anything is checked, so a refused call does not leave an
// old index behind.
KXAPI int KX_FAM_add_member(tag family, KX_FAM_member_data_p_t data, int* member) {
    return kx::frame(kx::standard, kx::before_check([&] {
                         // Tested here because this step runs ahead of the check that refuses a
                         // null member pointer.
                         if (member) *member = -1;
                         return 0;
                     }),
                     [&] { return kx::check({{data, 2}, {member, 3}}); },
                     [&] { return FAM_convert_and_add_member(family, host_of(data), FAM_CONVERT_TEXTS, -1, member); });
}

// Only the record pointer is checked here; the family tag and member index reach the host as
// given, and its status is returned.
KXAPI int KX_FAM_edit_member(tag family, int member, KX_FAM_member_data_p_t data) {
    return kx::frame([&] { return kx::check({{data, 3}}); },
                     [&] { return FAM_convert_and_edit_member(family, member, host_of(data)); });
}

KXAPI int KX_FAM_check_member_status(tag family, int member) {
    return kx::frame([&] { return FAM_ask_status_of_member(family, member); });
}

// The family's class is not tested first, so a wrong tag or index is answered by the host's status
// and not by KX_FAM_ERR_NOT_FAMILY. The record is initialised by then in either case.
KXAPI int KX_FAM_ask_member_row_data(tag family, int member, KX_FAM_member_data_p_t data) {
    return kx::frame(kx::standard, init_first(data, FAM_init_member_data), [&] { return kx::check({{data, 3}}); },
                     [&] { return FAM_ask_convrtd_data_of_member(family, member, host_of(data)); });
}

// A column comes back in the same record type as a row and is initialised by the same host
// function, so KX_FAM_free_member_data serves both.
KXAPI int KX_FAM_ask_member_column_data(tag family, int column, KX_FAM_member_data_p_t data) {
    return kx::frame(kx::standard, init_first(data, FAM_init_member_data), [&] { return kx::check({{data, 3}}); },
                     [&] { return FAM_ask_convrtd_data_of_column(family, column, host_of(data)); });
}

KXAPI int KX_FAM_free_member_data(KX_FAM_member_data_p_t data) { return free_record(data, FAM_free_member_data); }

KXAPI int KX_FAM_delete_member(tag family, int member) {
    return kx::frame([&] { return FAM_delete_member(family, member); });
}

// Count and matches are cleared together before the checks, so a call refused for a null input
// does not leave a count beside a stale array pointer.
KXAPI int KX_FAM_evaluate_intent_data(const char* input, int* count, KX_FAM_member_ref_t** matches) {
    return kx::frame(kx::standard, kx::before_check([&] {
                         kx::clear(count, matches);
                         return 0;
                     }),
                     [&] { return kx::check({{input, 1}, {count, 2}, {matches, 3}}); },
                     [&] {
                         // The cast passes the address of the caller's own pointer variable, so
                         // the host stores its array there directly and nothing is converted
                         // element by element.
                         return FAM_evaluate_intent(0, input, count,
                                                    reinterpret_cast<FAM_member_ref_t**>(matches));
                     });
}

// The instance is created in the current work part. Family and member are not checked here; only
// the output pointer is, as argument 3.
KXAPI int KX_FAM_create_instance(tag family, int member, tag* instance) {
    return kx::frame(kx::standard, kx::before_check([&] {
                         kx::clear(instance);
                         return 0;
                     }),
                     [&] { return kx::check({{instance, 3}}); },
                     [&] { return FAM_create_instance(CONTEXT_ask_work_part(), family, member, 1, instance); });
}

KXAPI int KX_FAM_ask_instance_data(tag instance, tag* family, int* member) {
    return kx::frame(
        kx::standard, kx::before_check([&] {
            // Each output is reset on its own, because either may still be null at this point. A
            // tag that is no instance then leaves NULL_TAG and -1 in whichever outputs were given.
            if (family) *family = NULL_TAG;
            if (member) *member = -1;
            return 0;
        }),
        [] { return 0; },
        [&] {
            if (!is_of_class(instance, FAM_INSTANCE_CLASS_NAME)) return static_cast<int>(KX_FAM_ERR_NOT_INSTANCE);
            // Both outputs are required, though this is tested only once the tag has proved to be
            // an instance. Passing a null family with a valid member pointer is refused, and
            // member then holds the -1 set above.
            if (int st = kx::check({{family, 2}, {member, 3}})) return st;
            FAM_ask_data_of_instance(instance, family, member);
            return 0;
        });
}

// The tag goes to the host without the class test made in KX_FAM_ask_instance_data, so a wrong tag
// gets the host's own status.
KXAPI int KX_FAM_delete_instance(tag instance) {
    return kx::frame([&] { return FAM_delete_instance(instance); });
}

}  // extern "C"
