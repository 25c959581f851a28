// Library queries and result sets: queries on a class of a machining
// library database, counted or run into result sets; the attribute map and
// the records of a result set as texts; sort, merge, delete and record
// count; the library reference of an object of the part and the attribute
// values of its library entry; machines retrieved into the part.
//
// The host keeps the databases, queries and result sets
// (host/apps/machining/cam_library.h). This layer checks the classes of the
// handles it is given, finds the library class by name in the database's
// class tree, and copies what it hands out into blocks of the persistent
// allocator. Whatever it made for a call that fails goes back before the
// status does: the caller gets a complete answer or nothing.
#include <cstring>
#include <string>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_library.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "kx_lib.h"
#include "libkxapi/cam/cam_kx_utils.h"
#include "libkxapi/core/kx_util.h"

namespace kx::cam::lib {
namespace {

constexpr const char* kLibModule = "kx_lib";
constexpr int kUnknownValueType = KX_RSET_ERR_UNKNOWN_VALUE_TYPE;  // 1885002
constexpr ClassName kLibObject{"OM_object_c", "OM_object"};

void release_query(void* query) { QRY_trans_release(query); }
void delete_result_set(void* rset) { RSET_delete(rset); }
// A query held for the length of a call.
using HeldQuery = held<void, release_query>;
// A result set made for the caller: deleted unless it is handed out.
using HeldResultSet = held<void, delete_result_set>;

// ---- Class tests ---------------------------------------------------------------

// Raises 1345005 "Class is %s, desired to be subclass of %s" unless the
// object's class is `host_class` or beneath it. A pointer the host knows
// no live object at (a deleted result set, a freed or foreign block) has
// no class: the host looks it up among its objects without reading it,
// and the answer is 1345005 with the class shown as "?".
void require_class(const void* object, const char* host_class, const char* wanted, int line) {
    OM_class_t cls = 0;
    const int asked = kx::code_of([&] { cls = OM_ask_object_class(object); });
    if (asked == HOST_ERR_DEAD_TAG)
        ERROR_raise(kLibModule, line, kWrongKind, "Class is %s, desired to be subclass of %s", "?", wanted);
    if (asked != 0) ERROR_raise(kLibModule, line, asked, "Class of object 0x%p not found", object);
    if (OM_is_subclass(cls, OM_ask_class_of_name(host_class))) return;
    const char* name = OM_ask_class_name(cls);
    ERROR_raise(kLibModule, line, kWrongKind, "Class is %s, desired to be subclass of %s", name ? name : "?", wanted);
}
void require_database(const void* db, int line) { require_class(db, "DBC_c", "DBC", line); }
// A live result set is known by its pointer alone; anything else is asked
// its class for the message.
void require_result_set(const void* rset, int line) {
    if (RSET_is_result_set(rset)) return;
    require_class(rset, "RSET_c", "RSET", line);
}

// ---- Class lookup -----------------------------------------------------------------

int search_children(void* db, int parent, const char* name);

// The class `cls` when its name is `name`, else the first match among its
// descendants, depth first; 0 (the root, never a match) for none.
int search_class(void* db, int cls, const char* name) {
    if (std::strcmp(DBC_ask_class_name(db, cls), name) == 0) return cls;
    return search_children(db, cls, name);
}

// The first match among the children of `parent` and their descendants,
// each child searched whole before the next; 0 for none.
int search_children(void* db, int parent, const char* name) {
    int* children = nullptr;
    const int n = DBC_ask_child_classes(db, parent, &children);
    const host_ptr<int> held_children(children);
    for (int i = 0; i < n; ++i)
        if (const int found = search_class(db, children[i], name)) return found;
    return 0;
}

// The library class of the name, searched from the root; an unknown name
// raises 1345000 "Library Class Name %s is invalid".
int find_library_class(void* db, const char* name) {
    const int cls = search_children(db, 0, name);
    if (cls == 0) ERROR_raise(kLibModule, __LINE__, kBadInput, "Library Class Name %s is invalid", name);
    return cls;
}

// ---- Blocks handed out ---------------------------------------------------------------

// A copy of the text in a persistent block.
char* persistent_copy(const char* text) {
    const std::size_t bytes = std::strlen(text) + 1;
    auto* block = static_cast<char*>(SM_alloc_persistent(bytes));
    std::memcpy(block, text, bytes);
    return block;
}

// An array of texts (and, for a map, its type letters) being made for the
// caller: every block made so far goes back when the holder goes, unless
// hand_out() gave them away.
class LibTexts {
public:
    LibTexts() = default;
    LibTexts(const LibTexts&) = delete;
    LibTexts& operator=(const LibTexts&) = delete;
    ~LibTexts() {
        char** texts = std::exchange(texts_, nullptr);
        char* types = std::exchange(types_, nullptr);
        const int made = made_;
        if (texts || types) {
            kx::release([&] {
                for (int i = 0; i < made; ++i) SM_free(texts[i]);
                SM_free(texts);
                SM_free(types);
            });
        }
    }

    // The array of n pointers (a block also for n = 0), all null.
    void make_array(int n) {
        const std::size_t size = static_cast<std::size_t>(n);
        texts_ = static_cast<char**>(SM_alloc_persistent(size * sizeof(char*)));
        for (std::size_t i = 0; i < size; ++i) texts_[i] = nullptr;
    }
    // The n type letters (a block also for n = 0).
    void make_types(int n) { types_ = static_cast<char*>(SM_alloc_persistent(static_cast<std::size_t>(n))); }
    // Text i, the next in order.
    void add(const char* text) {
        texts_[made_] = persistent_copy(text);
        ++made_;
    }
    void set_type(int i, char letter) { types_[i] = letter; }

    char** hand_out_texts() { return std::exchange(texts_, nullptr); }
    char* hand_out_types() { return std::exchange(types_, nullptr); }

private:
    char** texts_ = nullptr;
    char* types_ = nullptr;
    int made_ = 0;
};

// The letter of a value type; another type raises 1885002.
char type_letter(int type) {
    switch (type) {
        case RSET_TYPE_INT: return KX_LIB_TYPE_INT;
        case RSET_TYPE_DOUBLE: return KX_LIB_TYPE_DOUBLE;
        case RSET_TYPE_STRING: return KX_LIB_TYPE_STRING;
        default: break;
    }
    ERROR_raise(kLibModule, __LINE__, kUnknownValueType, "Unknown rset value type %d", type);
}

// ---- Library references ----------------------------------------------------------------

// The library reference of the object of a tag (a text the host keeps),
// null for an object that came from no library: the CAM tag check, the
// object (1345006) and its class (1345007). With `db`, also the database
// of the library the object came from (null with no reference).
const char* libref_of(tag object, int line, void** db = nullptr) {
    void* o = checked_object(object, kLibObject, kLibModule, line);
    void** libobjs = nullptr;
    const int n = LIB_ask_libobjs_of_jqobject(o, &libobjs);
    const host_ptr<void*> held_libobjs(libobjs);
    if (n <= 0) return nullptr;
    const char* reference = LIB_libobj_ask_libref(libobjs[0]);
    if (db) *db = LIB_libobj_ask_db(libobjs[0]);
    return reference;
}

// libref_of as its exported function answers it: a host error is the
// status (0 with *libref set, else the failure code).
int libref_status(tag object, const char** libref, void** db) {
    frame_scope scope;
    try {
        *libref = libref_of(object, __LINE__, db);
        return 0;
    } catch (const host::HostError& e) {
        if (!scope.caught(e)) throw;
        return ERROR_ask_failure_code();
    }
}

// ---- The query functions' frame -----------------------------------------------------

// A query of `query_text` on the class of `db` under the function's mark:
// run(query, db, class) does the work. Answers the bracket's status.
template <class Run>
int with_query(const char* name, KX_CAM_handle_t db, const char* class_name, const char* query_text, Run run) {
    return undo_bracket(mark(name), [&] {
        require_database(db, __LINE__);
        const HeldQuery query(QRY_trans_create(query_text));
        const int cls = find_library_class(db, class_name);
        run(query.get(), static_cast<void*>(db), cls);
    });
}

}  // namespace
}  // namespace kx::cam::lib

namespace kc = kx::cam;
namespace kl = kx::cam::lib;

KXAPI int KX_LIB_execute_query_for_count(KX_CAM_handle_t db, const char* class_name, const char* query, int* count) {
    constexpr const char* name = "KX_LIB_execute_query_for_count";
    return kx::frame(
        kc::full(name), kx::before_check([&] { return kc::required(db, class_name, query, count); }),
        [&] {
            kx::clear(count);
            return 0;
        },
        [&] {
            int n = 0;
            const int st = kl::with_query(name, db, class_name, query,
                                          [&](void* q, void* d, int cls) { n = QRY_trans_count(q, d, cls); });
            if (st == 0) *count = n;
            return st;
        });
}

KXAPI int KX_LIB_execute_query(KX_CAM_handle_t db, const char* class_name, const char* query, int* count,
                               KX_LIB_rset_t* rset) {
    constexpr const char* name = "KX_LIB_execute_query";
    return kx::frame(
        kc::full(name), kx::before_check([&] { return kc::required(db, class_name, query, count, rset); }),
        [&] {
            kx::clear(count, rset);
            return 0;
        },
        [&] {
            kl::HeldResultSet made;
            int n = 0;
            const int st = kl::with_query(name, db, class_name, query, [&](void* q, void* d, int cls) {
                made.reset(QRY_trans_execute(q, d, cls));
                n = RSET_ask_record_count(made.get());
            });
            if (st != 0) return st;
            *count = n;
            *rset = static_cast<KX_LIB_rset_t>(made.release());
            return 0;
        });
}

KXAPI int KX_LIB_ask_rset_map(KX_LIB_rset_t rset, int* count, char*** names, char** types) {
    constexpr const char* name = "KX_LIB_ask_rset_map";
    return kx::frame(
        kc::full(name), kx::before_check([&] { return kc::required(rset, count, names, types); }),
        [&] {
            kx::clear(count, names, types);
            return 0;
        },
        [&] {
            kl::LibTexts map;
            int n = 0;
            const int st = kx::undo_bracket(kc::mark(name), [&] {
                kl::require_result_set(rset, __LINE__);
                n = RSET_ask_attribute_count(rset);
                map.make_array(n);
                map.make_types(n);
                for (int i = 0; i < n; ++i) {
                    map.add(RSET_ask_attribute_name(rset, i));
                    map.set_type(i, kl::type_letter(RSET_ask_attribute_type(rset, i)));
                }
            });
            if (st != 0) return st;
            *count = n;
            *names = map.hand_out_texts();
            *types = map.hand_out_types();
            return 0;
        });
}

KXAPI int KX_LIB_ask_record_in_rset(KX_LIB_rset_t rset, int index, int* count, char*** values) {
    constexpr const char* name = "KX_LIB_ask_record_in_rset";
    return kx::frame(
        kc::full(name), kx::before_check([&] { return index < 0 ? kc::kBadInput : kc::required(rset, count, values); }),
        [&] {
            kx::clear(count, values);
            return 0;
        },
        [&] {
            kl::LibTexts record;
            int n = 0;
            const int st = kx::undo_bracket(kc::mark("KX_LIB_ask_record_in_record_rset"), [&] {
                kl::require_result_set(rset, __LINE__);
                n = RSET_ask_attribute_count(rset);
                if (n <= 0) return;
                record.make_array(n);
                for (int i = 0; i < n; ++i) {
                    // The attribute's name is copied first: the value's
                    // lookup must not depend on the host's text staying put.
                    const std::string attribute = RSET_ask_attribute_name(rset, i);
                    const char* value = RSET_ask_value_text(rset, index, attribute.c_str());
                    if (!value)
                        ERROR_internal(kl::kLibModule, __LINE__,
                                       "Internal RSET corruption; Record %d, attribute %s missing", index,
                                       attribute.c_str());
                    const std::string text = value;
                    record.add(text.c_str());
                }
            });
            if (st != 0) return st;
            *count = n > 0 ? n : 0;
            *values = record.hand_out_texts();
            return 0;
        });
}

KXAPI int KX_LIB_free_rset_map(int count, char** names, char* types) {
    return kx::frame(
        kx::no_check, kx::before_check([&] {
            if (count < 0) return kc::kBadInput;
            return count > 0 ? kc::required(names, types) : 0;
        }),
        [] { return 0; },
        [&] {
            if (names)
                for (int i = 0; i < count; ++i) SM_free(names[i]);
            SM_free(names);
            SM_free(types);
            return 0;
        });
}

KXAPI int KX_LIB_sort_rset(KX_LIB_rset_t rset, const char* spec, KX_LIB_rset_t* sorted) {
    return kx::frame(
        kx::no_check, kx::before_check([&] { return kc::required(rset, spec, sorted); }),
        [&] {
            kx::clear(sorted);
            return 0;
        },
        [&] {
            *sorted = static_cast<KX_LIB_rset_t>(RSET_sort(rset, spec));
            return 0;
        });
}

KXAPI int KX_LIB_merge_rsets(KX_LIB_rset_t rset, KX_LIB_rset_t other, KX_LIB_rset_t* merged) {
    return kx::frame(
        kx::no_check, kx::before_check([&] { return kc::required(rset, other, merged); }),
        [&] {
            kx::clear(merged);
            return 0;
        },
        [&] {
            *merged = static_cast<KX_LIB_rset_t>(RSET_merge(rset, other));
            return 0;
        });
}

KXAPI int KX_LIB_delete_rset(KX_LIB_rset_t rset) {
    return kx::frame(
        kx::no_check, kx::before_check([&] { return kc::required(rset); }), [] { return 0; },
        [&] {
            RSET_delete(rset);
            return 0;
        });
}

KXAPI int KX_LIB_ask_rset_count(KX_LIB_rset_t rset, int* count) {
    return kx::frame(
        kx::no_check, kx::before_check([&] { return kc::required(rset, count); }),
        [&] {
            kx::clear(count);
            return 0;
        },
        [&] {
            *count = RSET_ask_record_count(rset);
            return 0;
        });
}

KXAPI int KX_LIB_ask_libref(tag object, char** libref) {
    return kx::frame(
        kc::full("KX_LIB_ask_libref"),
        kx::before_check([&] { return object == NULL_TAG ? kc::kBadInput : kc::required(libref); }),
        // The copy handed out goes back when the array's release failed
        // after it was made.
        kx::on_error([&] {
            if (*libref) kx::release([p = *libref] { SM_free(p); }, true);
            *libref = nullptr;
        }),
        [&] {
            kx::clear(libref);
            return 0;
        },
        [&] {
            const char* reference = kl::libref_of(object, __LINE__);
            *libref = reference ? kl::persistent_copy(reference) : nullptr;
            return 0;
        });
}

KXAPI int KX_LIB_ask_lib_attribute_values(KX_CAM_handle_t db, tag object, int count, char** names, char*** values) {
    constexpr const char* name = "KX_LIB_ask_lib_attribute_values";
    return kx::frame(
        kc::full(name), kx::before_check([&] { return count < 0 ? kc::kBadInput : kc::required(db, names, values); }),
        [&] {
            kx::clear(values);
            return 0;
        },
        [&] {
            kl::LibTexts answer;
            const int st = kx::undo_bracket(kc::mark(name), [&] {
                kc::check_tag(object, kl::kLibModule, __LINE__);
                kl::require_database(db, __LINE__);
                const char* reference = nullptr;
                void* own_db = nullptr;
                const int found = kl::libref_status(object, &reference, &own_db);
                if (found != 0)
                    ERROR_raise(kl::kLibModule, __LINE__, found, "Can not find libref of object tag %d",
                                static_cast<int>(object));
                // An object that came from no library has no entry to read.
                if (!reference)
                    ERROR_raise(kl::kLibModule, __LINE__, CAM_ERR_NO_LIBRARY_ENTRY,
                                "Can not find libref of object tag %d", static_cast<int>(object));
                // Another library may hold the same reference for an entry
                // that has nothing to do with the object.
                if (own_db != db)
                    ERROR_raise(kl::kLibModule, __LINE__, kc::kWrongKind,
                                "Database 0x%p is not the library of object tag %d", static_cast<void*>(db),
                                static_cast<int>(object));
                const std::string libref = reference;
                if (count == 0) return;
                answer.make_array(count);
                for (int i = 0; i < count; ++i) {
                    const kx::host_ptr<char> value(DBC_ask_attribute_value(db, libref.c_str(), names[i]));
                    answer.add(value.get());
                }
            });
            if (st != 0) return st;
            *values = answer.hand_out_texts();
            return 0;
        });
}

KXAPI int KX_MCT_retrieve(const char* libref, tag* machine) {
    constexpr const char* name = "KX_MCT_retrieve";
    return kx::frame(
        kc::full(name), kx::before_check([&] { return kc::required(libref, machine); }),
        [&] {
            kx::clear(machine);
            return 0;
        },
        [&] {
            tag made = NULL_TAG;
            const int st = kx::undo_bracket(kc::mark(name), [&] {
                void* entry = NCMCT_lib_crea_and_rtrv_in_part(libref);
                void* object = LIB_libobj_ask_object(entry);
                if (!object)
                    ERROR_raise(kl::kLibModule, __LINE__, kc::kNotTagged, "Object 0x%p is not a tagged object", object);
                made = kc::tag_of_answer(object, kl::kLibModule, __LINE__);
            });
            if (st == 0) *machine = made;
            return st;
        });
}
