// Values of the knowledge language: makers, readers, kinds, conversions
// and lists, over the knowledge engine's value services.
#include <cstddef>
#include <cstring>

#include "kx_kf.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/kf/kf_text.h"

#include "host/store/parts/parts.h"
#include "host/model/rules/rules.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"

namespace {

using namespace kx::kf;
constexpr int kBadFirst = KX_ERR_BAD_PARAM_1;   // 1105004
constexpr int kBadSecond = KX_ERR_BAD_PARAM_2;  // 1105005
constexpr std::uint32_t kListWord = KBL_KIND_LIST;
// The two words are compared whole in the list count, without the mask that kind_of applies, so a
// list record is accepted there either bare or with KBL_KIND_FLAG, and with no other bit set.
constexpr std::uint32_t kFlaggedListWord = KBL_KIND_LIST | KBL_KIND_FLAG;

// The engine fills and reads the caller's records directly.
static_assert(sizeof(knowledge_value) == sizeof(KBL_value_t));
static_assert(offsetof(knowledge_value, kind) == offsetof(KBL_value_t, kind));
static_assert(offsetof(knowledge_value, engine) == offsetof(KBL_value_t, engine));
static_assert(offsetof(knowledge_value, payload) == offsetof(KBL_value_t, payload));

// These overloads change the pointer's type and nothing else: no record is copied and ownership
// does not move. For value records they rest on the size and offset assertions above; the list
// forms pass an opaque handle through unchanged.
const KBL_value_t* eng(const knowledge_value* v) { return reinterpret_cast<const KBL_value_t*>(v); }
knowledge_value* mine(KBL_value_t* v) { return reinterpret_cast<knowledge_value*>(v); }
KBL_list_t eng(KX_KF_list_p_t l) { return reinterpret_cast<KBL_list_t>(l); }
KX_KF_list_p_t mine(KBL_list_t l) { return reinterpret_cast<KX_KF_list_p_t>(l); }

// The table is looked up at each call and dereferenced without a test, so the engine must already
// have one to give.
const KBE_dfk_table_t& services() { return *KBE_ask_dfk_table(); }

// Bits outside the mask are dropped, so records that differ only in those bits count as the same
// kind. The value must not be null; callers test that first.
std::uint32_t kind_of(const knowledge_value* v) { return v->kind & KBL_KIND_MASK; }

// A list pointer the engine knows (NULL, the empty list, included).
bool known_list(const void* list) { return !list || KBE_ask_object_class(list) == KBE_CLASS_LIST; }

// ---- Makers --------------------------------------------------------------------

// The frame of every maker: the output cleared first, then the session
// check, then the engine's value of the kind from the input's address.
template <class Check, class Make>
int make(knowledge_value_p_t* out, Check check, Make input) {
    // A null out is refused in the step before the check, so it wins over a bad input:
    // KX_KF_make_name(nullptr, nullptr) gives kBadSecond, not kBadFirst. Because the output is
    // cleared this early, any later refusal or raise leaves the caller with null rather than an
    // old pointer.
    return kx::frame(kx::standard, kx::before_check([&] {
                         if (!out) return kBadSecond;
                         *out = nullptr;
                         return 0;
                     }),
                     check, [&] {
                         *out = input();
                         return 0;
                     });
}

// The input is the address of the data, not the data itself. For kinds held by pointer (name,
// string, instance, list, error, object) that means the address of the pointer variable, while a
// point or vector passes its array, which is already the address of its first double.
knowledge_value_p_t create(int kind, const void* input) { return mine(services().create_value(kind, input)); }

// For makers with no input test to make before the body runs; a refusal can still come from the
// body, as in KX_KF_make_tag.
auto no_check = [] { return 0; };

// ---- Readers --------------------------------------------------------------------

// The frame of every reader: the session check, then the value's kind
// (and the payload object, when it is read through); the output is written
// only when all holds.
template <class Read>
int read(const knowledge_value* value, const void* out, std::uint32_t kind, Read read_out,
         bool (*payload_ok)(const void*) = nullptr) {
    return kx::frame(
        [&] {
            // The value is judged before the output, the reverse of the makers: with both null the
            // answer is kBadFirst. The null test has to precede kind_of, which dereferences the
            // value.
            if (!value || kind_of(value) != kind) return kBadFirst;
            // The payload is looked at only once the kind is known to match, because the kind
            // decides whether it holds a word, a number or a pointer. Readers that pass no
            // predicate hand the payload on without a class check.
            if (payload_ok && !payload_ok(value->payload.pointer)) return kBadFirst;
            if (!out) return kBadSecond;
            return 0;
        },
        [&] {
            read_out();
            return 0;
        });
}

// Unlike known_list, these three have no shortcut for null; the engine's class answer alone
// decides.
bool known_data(const void* p) { return KBE_ask_object_class(p) == KBE_CLASS_DATA; }
bool known_error(const void* p) { return KBE_ask_object_class(p) == KBE_CLASS_ERROR; }
bool known_adopted(const void* p) { return KBE_ask_object_class(p) == KBE_CLASS_ADOPTED; }

// Copies 24 bytes, three doubles of 8, from the object the payload points to. The caller must have
// confirmed with known_data that the payload is a data object.
void copy3(const knowledge_value* value, double out[3]) {
    std::memcpy(out, static_cast<const double*>(value->payload.pointer), 3 * sizeof(double));
}

// The count of a list (KX_KF_ask_list_count, KX_KF_count_list_items).
int ask_list_count(const void* list, int* count) {
    // The output is tested before the list is looked at, so a call with both arguments bad returns
    // kBadSecond. A bad list is found only in the body, after the count has been cleared.
    return traced(
        "pre KX_KF_ask_list_count", "post KX_KF_ask_list_count",
        [&] {
            kx::clear(count);
            return count ? 0 : kBadSecond;
        },
        [&] {
            // A bare list is known to the engine by its first cell; any
            // other argument is a value record whose first word is its kind.
            if (known_list(list)) {
                // NULL takes this branch too, since known_list accepts it as the empty list.
                KBL__list_length(static_cast<KBL_list_t>(const_cast<void*>(list)), count);
                return 0;
            }
            // The argument is still untyped here, so its first word is copied out by bytes; it is
            // treated as a value record only after that word proves to be a list kind.
            std::uint32_t word = 0;
            std::memcpy(&word, list, sizeof word);
            if (word != kListWord && word != kFlaggedListWord) return kBadFirst;
            const auto* value = static_cast<const KBL_value_t*>(list);
            // The record's kind says list, but its payload must also be one the engine knows. A
            // null payload passes as the empty list.
            if (!known_list(value->payload.pointer)) return kBadFirst;
            *count = KBL_count_list_items(value);
            return 0;
        });
}

// Gives kx::held a function it can take as a template argument, so that a record still held when a
// copy raises goes back to the engine.
void free_record(KBL_value_t* value) { KBL_free_value(value); }

// What the engine hands out for an item of an instance, given back when
// the holder goes.
struct ItemOutputs {
    TEXT_s* name = nullptr;
    TEXT_s* type = nullptr;
    KBL_value_t* found = nullptr;
    ItemOutputs() = default;
    ItemOutputs(const ItemOutputs&) = delete;
    ItemOutputs& operator=(const ItemOutputs&) = delete;
    ~ItemOutputs() {
        // The pointer is captured by value, and each output has its own release call with its own
        // null test, so any subset of the three may be set.
        if (name) kx::release([t = name] { TEXT_free(t); });
        if (type) kx::release([t = type] { TEXT_free(t); });
        if (found) kx::release([v = found] { KBL_free_value(v); });
    }
};

}  // namespace

// The C++ entry to the same reader that the exported KX_KF_ask_instance forwards to. The result is
// the value's own payload pointer, with no copy made.
int kx::kf::ask_instance(const knowledge_value* value, KX_KF_instance_p_t* out) {
    return read(value, out, KBL_KIND_INSTANCE, [&] { *out = static_cast<KX_KF_instance_p_t>(value->payload.pointer); });
}

extern "C" {

KXAPI int KX_KF_make_boolean(logical value, knowledge_value_p_t* out) {
    return make(out, no_check, [&] {
        // Any nonzero input is stored as 1, so a value of 5 becomes the word 1. The int also gives
        // create an addressable word of a fixed type, whatever logical is.
        const int word = value ? 1 : 0;
        return create(KBL_KIND_BOOLEAN, &word);
    });
}

KXAPI int KX_KF_make_name(KX_KF_name_t name, knowledge_value_p_t* out) {
    return make(
        out, [&] { return name ? 0 : kBadFirst; }, [&] { return create(KBL_KIND_NAME, &name); });
}

KXAPI int KX_KF_make_integer(int value, knowledge_value_p_t* out) {
    return make(out, no_check, [&] { return create(KBL_KIND_INTEGER, &value); });
}

KXAPI int KX_KF_make_number(double value, knowledge_value_p_t* out) {
    return make(out, no_check, [&] { return create(KBL_KIND_NUMBER, &value); });
}

KXAPI int KX_KF_make_point(const double point[3], knowledge_value_p_t* out) {
    return make(
        out, [&] { return point ? 0 : kBadFirst; },
        [&] {
            const double copy[3] = {point[0], point[1], point[2]};
            return create(KBL_KIND_POINT, copy);
        });
}

KXAPI int KX_KF_make_vector(const double vector[3], knowledge_value_p_t* out) {
    return make(
        out, [&] { return vector ? 0 : kBadFirst; },
        [&] {
            const double copy[3] = {vector[0], vector[1], vector[2]};
            return create(KBL_KIND_VECTOR, copy);
        });
}

KXAPI int KX_KF_make_frame(const double frame[16], knowledge_value_p_t* out) {
    return make(
        out, [&] { return frame ? 0 : kBadFirst; },
        [&] {
            // A frame value is not made through create: a temporary frame object is built in the
            // work part, converted to a value, and deleted once the value is taken.
            KBE_object_t object = KBE_create_frame_object(CONTEXT_ask_work_part(), frame);
            KBL_value_t converted{};
            DFK_convert_value(object, &converted);
            kx::host_ptr<knowledge_value> record(static_cast<knowledge_value*>(SM_alloc(sizeof(knowledge_value))));
            // The bytes of the converted value, with any pointer in them, pass to the allocated
            // record. The local one must therefore not be freed as well, or both would release the
            // same payload.
            std::memcpy(record.get(), &converted, sizeof converted);
            KBE_delete_object(object);
            // The holder gives up the record only after the temporary object has been deleted, so
            // a raise from that deletion does not lose it.
            return record.release();
        });
}

KXAPI int KX_KF_make_tag(tag object, knowledge_value_p_t* out) {
    return make(out, no_check, [&]() -> knowledge_value_p_t {
        KBE_object_t adopted = KLINK_ask_object_to_adopt(object, nullptr, nullptr);
        // An object that cannot be adopted is an error here, whereas KX_KF_ask_morvain_object
        // reports success with a null instance in the same case.
        if (!adopted) ERROR_raise(kModule, 0, kBadFirst, "Cannot adopt object %u", object);
        return create(KBL_KIND_OBJECT, &adopted);
    });
}

KXAPI int KX_KF_make_user(int word, knowledge_value_p_t* out) {
    return make(out, no_check, [&] { return create(KBL_KIND_USER, &word); });
}

KXAPI int KX_KF_make_string(const char* text, knowledge_value_p_t* out) {
    return make(
        out, [&] { return text ? 0 : kBadFirst; },
        [&] {
            // The result of this call is not used, so a refusal has to arrive as a raise; out is
            // already null by then. It needs a non-null text, which the check ensures.
            require_ascii(text);
            return create(KBL_KIND_STRING, &text);  // the engine keeps a copy
        });
}

KXAPI int KX_KF_make_instance(KX_KF_instance_p_t instance, knowledge_value_p_t* out) {
    return make(
        out, [&] { return KBE_ask_object_class(instance) == KBE_CLASS_INSTANCE ? 0 : kBadFirst; },
        [&] { return create(KBL_KIND_INSTANCE, &instance); });
}

KXAPI int KX_KF_make_error(int number, knowledge_value_p_t* out) {
    return make(out, no_check, [&] {
        // The engine builds the error object from the number, and the value then holds that object
        // rather than the bare number. KX_KF_ask_error reads the number back from the object's
        // first int.
        KBL_error_t* error = services().make_error(number);
        return create(KBL_KIND_ERROR, &error);
    });
}

// A NULL list is accepted and makes a value holding the empty list.
KXAPI int KX_KF_make_list(KX_KF_list_p_t list, knowledge_value_p_t* out) {
    return make(
        out, [&] { return known_list(list) ? 0 : kBadFirst; }, [&] { return create(KBL_KIND_LIST, &list); });
}

KXAPI int KX_KF_ask_boolean(const knowledge_value* value, logical* out) {
    return read(value, out, KBL_KIND_BOOLEAN, [&] { *out = value->payload.word != 0; });
}

KXAPI int KX_KF_ask_name(const knowledge_value* value, KX_KF_name_t* out) {
    return read(value, out, KBL_KIND_NAME, [&] { *out = static_cast<KX_KF_name_t>(value->payload.pointer); });
}

KXAPI int KX_KF_ask_integer(const knowledge_value* value, int* out) {
    return read(value, out, KBL_KIND_INTEGER, [&] { *out = value->payload.word; });
}

KXAPI int KX_KF_ask_number(const knowledge_value* value, double* out) {
    return read(value, out, KBL_KIND_NUMBER, [&] { *out = value->payload.number; });
}

KXAPI int KX_KF_ask_point(const knowledge_value* value, double out[3]) {
    return read(
        value, out, KBL_KIND_POINT, [&] { copy3(value, out); }, known_data);
}

KXAPI int KX_KF_ask_vector(const knowledge_value* value, double out[3]) {
    return read(
        value, out, KBL_KIND_VECTOR, [&] { copy3(value, out); }, known_data);
}

KXAPI int KX_KF_ask_frame(const knowledge_value* value, double out[16]) {
    return read(
        value, out, KBL_KIND_FRAME,
        [&] {
            // The way back from KX_KF_make_frame: the value is turned into a temporary object in
            // the work part, the matrix is read from it, and the object is deleted.
            KBE_object_t object = DFK_create_value(CONTEXT_ask_work_part(), eng(value));
            double frame[16];
            KBE_ask_frame_of_object(object, frame);
            KBE_delete_object(object);
            // The matrix goes through a local array so that the caller's 16 doubles are written
            // only after the temporary object has been read and deleted; a raise before this
            // leaves them untouched.
            std::memcpy(out, frame, sizeof frame);
        },
        known_data);
}

KXAPI int KX_KF_ask_tag(const knowledge_value* value, tag* out) {
    return read(
        value, out, KBL_KIND_OBJECT, [&] { *out = KLINK_ask_external_jq_object(value->payload.pointer); },
        known_adopted);
}

KXAPI int KX_KF_ask_user(const knowledge_value* value, int* out) {
    return read(value, out, KBL_KIND_USER, [&] { *out = value->payload.word; });
}

// The pointer handed out is the value's own text, not a copy, so the caller must not free it or
// use it after the value is gone. KX_KF_ask_string_of_name differs: it returns a fresh copy.
KXAPI int KX_KF_ask_string(const knowledge_value* value, char** out) {
    return read(value, out, KBL_KIND_STRING, [&] { *out = static_cast<char*>(value->payload.pointer); });
}

KXAPI int KX_KF_ask_error(const knowledge_value* value, int* out) {
    return read(
        value, out, KBL_KIND_ERROR, [&] { std::memcpy(out, value->payload.pointer, sizeof(int)); }, known_error);
}

KXAPI int KX_KF_ask_instance(const knowledge_value* value, KX_KF_instance_p_t* out) {
    return kx::kf::ask_instance(value, out);
}

KXAPI int KX_KF_ask_list(const knowledge_value* value, KX_KF_list_p_t* out) {
    return read(
        value, out, KBL_KIND_LIST,
        [&] {
            // The list handed out comes from an engine copy of the value, not from the caller's
            // record. The local copy is deliberately left unfreed, since its payload goes to the
            // caller.
            KBL_value_t copy{};
            services().copy_value(eng(value), &copy);
            *out = mine(static_cast<KBL_list_t>(copy.payload.pointer));
        },
        known_list);
}

KXAPI int KX_KF_ask_type(const knowledge_value* value, int* kind) {
    return kx::frame(
        [&] {
            return kx::check({{value, 1}, {kind, 2}});
        },
        [&] {
            // Kinds 0 and 2 to 17 are reported as they are; anything else reads as KBL_KIND_ERROR.
            // So a masked kind of 5 returns 5, while 1 and 18 both return the error kind.
            const std::uint32_t k = kind_of(value);
            *kind = k == 0 || (k >= 2 && k <= 17) ? static_cast<int>(k) : KBL_KIND_ERROR;
            return 0;
        });
}

KXAPI int KX_KF_ask_jq_object(KX_KF_instance_p_t instance, tag* object) {
    return kx::frame(
        [&] {
            // The clear comes before the null test of the output, so kx::clear has to accept a
            // null pointer. With both arguments bad, the instance is the one reported.
            kx::clear(object);
            if (KBE_ask_object_class(instance) != KBE_CLASS_INSTANCE) return kBadFirst;
            return object ? 0 : kBadSecond;
        },
        [&] {
            *object = KLINK_ask_external_jq_object(instance);
            return 0;
        });
}

KXAPI int KX_KF_ask_morvain_object(tag object, KX_KF_instance_p_t* instance) {
    return kx::frame(
        [&] {
            kx::clear(instance);
            return instance ? 0 : kBadSecond;
        },
        [&] {
            // The tag must name an object: one that is gone (or never was)
            // is refused as the host's tag service refuses it.
            if (!host::objects::is_alive(object)) return int{HOST_ERR_DEAD_TAG};
            // A live object that the engine does not adopt is not an error: the call returns 0 and
            // the instance stays null from the clear, so callers must test the output as well as
            // the status.
            if (KBE_object_t adopted = KLINK_ask_object_to_adopt(object, nullptr, nullptr))
                *instance = reinterpret_cast<KX_KF_instance_p_t>(KLINK_ask_object_instance(adopted));
            return 0;
        });
}

KXAPI int KX_KF_ask_name_of_string(const char* text, KX_KF_name_t* name) {
    return kx::frame(
        [&] {
            kx::clear(name);
            if (!text) return kBadFirst;
            return name ? 0 : kBadSecond;
        },
        [&] {
            *name = reinterpret_cast<KX_KF_name_t>(DFK_ask_token(text));
            return 0;
        });
}

KXAPI int KX_KF_ask_string_of_name(KX_KF_name_t name, char** text) {
    return kx::frame(
        [&] {
            kx::clear(text);
            if (!name) return kBadFirst;
            return text ? 0 : kBadSecond;
        },
        [&] {
            const char* s = DFK_ask_string(reinterpret_cast<KBL_name_t>(name));
            // A name without text is raised as an error instead of being returned as a null
            // string, so a zero status means there is text. The copy below then always has a
            // source string.
            if (!s) ERROR_raise(kModule, 0, KX_KF_ERR_NAME_WITHOUT_TEXT, "The name has no text");
            *text = SM_string_copy(s);
            return 0;
        });
}

KXAPI int KX_KF_list_pop(KX_KF_list_p_t list, knowledge_value_p_t* first, KX_KF_list_p_t* rest) {
    return kx::frame(
        [&] {
            // The numbers paired with the pointers are argument positions, so a null first is
            // reported as parameter 2 and a null rest as parameter 3. The list is tested ahead of
            // both.
            return !known_list(list) ? kBadFirst : kx::check({{first, 2}, {rest, 3}});
        },
        [&] {
            const KBE_dfk_table_t& s = services();
            // The record is allocated before the pop because the engine writes the first item into
            // it. Until it is handed out it belongs to this function, which is why the handler
            // frees it before passing the raise on.
            KBL_value_t* record = s.allocate_value();
            try {
                // Both outputs are assigned only after the pop has returned, so a raise leaves the
                // two of them as the caller had them; they are not cleared beforehand.
                KBL_list_t left = s.list_pop(eng(list), record);
                *first = mine(record);
                *rest = mine(left);
            } catch (...) {
                kx::release([record] { KBL_free_value(record); });
                throw;
            }
            return 0;
        });
}

KXAPI int KX_KF_list_push(KX_KF_list_p_t list, const knowledge_value* value, KX_KF_list_p_t* new_list) {
    return kx::frame(
        [&] {
            return !known_list(list) ? kBadFirst : kx::check({{value, 2}, {new_list, 3}});
        },
        [&] {
            const KBE_dfk_table_t& s = services();
            KBL_value_t copy{};
            // The list receives an engine copy, so the caller's own record is not the one pushed
            // and stays with the caller.
            s.copy_value(eng(value), &copy);
            *new_list = mine(s.list_push(eng(list), &copy, 0));
            return 0;
        });
}

KXAPI int KX_KF_ask_list_count(const void* list, int* count) { return ask_list_count(list, count); }

// Shares the whole implementation with KX_KF_ask_list_count, including its trace texts, so a trace
// shows calls to either function under that one name.
KXAPI int KX_KF_count_list_items(const void* list, int* count) { return ask_list_count(list, count); }

KXAPI int KX_KF_ask_list_item(KX_KF_list_p_t list, int index, knowledge_value_p_t* item) {
    return traced(
        "pre KX_KF_ask_list_item", "pre KX_KF_ask_list_item",
        [&] {
            kx::clear(item);
            if (!known_list(list)) return kBadFirst;
            return item ? 0 : kx::param(3);
        },
        [&] {
            int length = 0;
            KBL__list_length(eng(list), &length);
            // Indexes start at 1: a list of three accepts 1 to 3 and refuses 0 and 4 with
            // kBadSecond. An empty list refuses every index. The test must precede the lookup,
            // whose result is copied without a null test.
            if (index < 1 || index > length) return kBadSecond;
            const KBL_value_t* found = KBL__list_nth(index, eng(list));
            const KBE_dfk_table_t& s = services();
            // The item found still belongs to the list, so it is copied into a record of its own,
            // which the caller receives.
            KBL_value_t* record = s.allocate_value();
            s.copy_value(found, record);
            *item = mine(record);
            return 0;
        });
}

KXAPI int KX_KF_ask_value_of_list_item(KX_KF_instance_p_t list_object, int index, char** name, char** type,
                                       knowledge_value_p_t* item) {
    return traced(
        "pre KX_KF_ask_value_of_list_item", "KX_KF_ask_value_of_list_item",
        [&] {
            // The three outputs are optional: a null one is not refused here and is skipped below.
            // Those given are cleared first, so a failure leaves them null.
            kx::clear(name, type, item);
            return 0;
        },
        [&] {
            // The engine's outputs are held from before its call: it may
            // have written some of them when it raises, and they go back on
            // every way out.
            ItemOutputs got;
            const int st = KBL_ask_value_of_list_item(list_object, index, &got.name, &got.type, &got.found);
            // The engine judges the instance and the index; its status goes back unchanged, and
            // anything it had already filled in is released with the holder.
            if (st != 0) return st;
            // The text is copied only when the caller asked for it and the engine supplied it;
            // otherwise the output stays null. The holder keeps the copy from being lost if a
            // later step raises.
            kx::host_ptr<char> name_copy(name && got.name ? locale_copy(got.name) : nullptr);
            kx::host_ptr<char> type_copy(type && got.type ? locale_copy(got.type) : nullptr);
            if (got.found && item) {
                const KBE_dfk_table_t& s = services();
                // Held while it is being filled, because copy_value may raise before the record
                // has reached the caller.
                kx::held<KBL_value_t, free_record> record(s.allocate_value());
                s.copy_value(got.found, record.get());
                *item = mine(record.release());
            }
            // The texts are handed over last, once every copy has succeeded, so the caller does
            // not get some outputs from a call that then fails.
            if (name) *name = name_copy.release();
            if (type) *type = type_copy.release();
            return 0;
        });
}

}  // extern "C"
