// Tolerancing internals: enumeration tables, code conversions, pool-flagged
// allocation and the release of records by kind.
#include "libkxapi/annotation/kx_gdt_internal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "libkxapi/core/kx_util.h"

namespace kx::gdt {
namespace {

// Translates numbers between the caller's records and the host's tolerance numbering, and
// allocates and frees the blocks those records hold. to_host and from_host share one row per
// enumeration, picked by table(): the way in indexes an array and raises on a bad value, the way
// back searches pairs and passes unknown values through. The array allocators size their blocks
// through bytes(), which raises on overflow, and take the pool from a flag. release_record frees a
// record's inner blocks before the blocks that point to them, using release(), which nulls each
// pointer it frees. Nothing but the constant tables is kept between calls.
constexpr const char* kModule = "kx_gdt_internal";

// A caller value that the host does not take (it is refused).
constexpr int kRefused = std::numeric_limits<int>::min();

using Pair = std::pair<int, int>;  // host value, caller value

// One enumeration's translation. The position in `to` is the caller value, so reordering entries
// changes the mapping, and a kRefused entry leaves a hole. `back` is a list of pairs because
// several host values may lead to one caller value. The spans only point at their arrays, which
// must outlive the row.
struct Table {
    int code;
    const char* message;
    std::span<const int> to;     // host value by caller value
    std::span<const Pair> back;  // empty: the identity
    const char* assertion;       // of an identity table's way back, or null
};

// In the identity tables each entry equals its index. from_host relies on that when it checks a
// host value with in(), which is only a range test on the index, so an entry that breaks the
// pattern also needs a list of pairs for the way back.
constexpr std::array<int, 26> kFeatureTypes = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                               13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
constexpr std::array<int, 4> kPatternTypes = {0, 1, 2, 3};
constexpr std::array<int, 6> kStandards = {0, 1, 2, 3, 4, 5};
constexpr std::array<int, 6> kSizeValueTypes = {0, 1, 2, 3, 4, 5};
constexpr std::array<int, 4> kPrecedences = {0, 1, 2, 3};
// Each value is its index plus 2, except that entries 2 and 3 are crossed: caller 2 becomes host 5
// and caller 3 becomes host 4. A change here must be mirrored in kCharacteristicsBack.
constexpr std::array<int, 14> kCharacteristics = {2, 3, 5, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr std::array<Pair, 14> kCharacteristicsBack = {{{2, 0},
                                                        {3, 1},
                                                        {4, 3},
                                                        {5, 2},
                                                        {6, 4},
                                                        {7, 5},
                                                        {8, 6},
                                                        {9, 7},
                                                        {10, 8},
                                                        {11, 9},
                                                        {12, 10},
                                                        {13, 11},
                                                        {14, 12},
                                                        {15, 13}}};
// Caller 4 is the one sent as host 0, so a host field holding 0 reads back as 4, not as 0.
constexpr std::array<int, 5> kMaterialModifiers = {16, 17, 18, 22, 0};
constexpr std::array<Pair, 5> kMaterialModifiersBack = {{{16, 0}, {17, 1}, {18, 2}, {22, 3}, {0, 4}}};
constexpr std::array<int, 4> kShapeCodes = {8, 6, 9, 7};
// Hosts 8 and 5 both read as caller 0, but caller 0 is written as 8; a host 5 that is read and
// written again becomes 8.
constexpr std::array<Pair, 5> kShapeCodesBack = {{{8, 0}, {5, 0}, {6, 1}, {9, 2}, {7, 3}}};
// Zone shape 3 has no modifier code of its own: it reaches the host as 7,
// as its shape code does, rather than being refused by this table alone.
constexpr std::array<int, 4> kZoneModifiers = {0, 23, 24, 7};
// Each caller shape has two host codes here: this table's own 0, 23, 24 and 7, and the codes 16,
// 17, 18 and 22 that kMaterialModifiers gives for 0 to 3. Host 17 reads as 1, and 1 is written
// back as 23.
constexpr std::array<Pair, 8> kZoneModifiersBack = {
    {{0, 0}, {16, 0}, {17, 1}, {23, 1}, {18, 2}, {24, 2}, {22, 3}, {7, 3}}};
constexpr std::array<int, 7> kTolFormats = {6, 5, 4, 3, 2, 7, 1};
constexpr std::array<Pair, 7> kTolFormatsBack = {{{6, 0}, {5, 1}, {4, 2}, {3, 3}, {2, 4}, {7, 5}, {1, 6}}};
// Two different misses: kRefused (2 and 9) makes to_host raise, while -1 (5, 6, 11 and 12) is
// returned as a normal result, kNoHostToleranceType, which the caller has to test for before using
// it as a host type.
constexpr std::array<int, 13> kToleranceTypes = {0, 1, kRefused, 3, 4, -1, -1, 6, 5, kRefused, 7, -1, -1};
// Undoes the crossing of 7 and 8 (host 6 is 7, host 5 is 8). There is no pair for -1, so from_host
// hands -1 back unchanged.
constexpr std::array<Pair, 7> kToleranceTypesBack = {{{0, 0}, {1, 1}, {3, 3}, {4, 4}, {5, 8}, {6, 7}, {7, 10}}};

// The row of an enumeration, or null for a value that names none, such as a stray integer cast to
// the type. Rows are static, so the pointer stays valid after the call. The two users differ on
// null: to_host raises, from_host returns its input.
const Table* table(Enumeration which) {
    static const Table feature_type{TOL_ERR_BAD_FEATURE_TYPE,
                                    "Bad KX_GDT_feature_type specified!",
                                    kFeatureTypes,
                                    {},
                                    "TOL_FEAT_IS_VALID_FEATURE_TYPE( gdt_enum )"};
    static const Table pattern_type{TOL_ERR_BAD_PATTERN_TYPE,
                                    "Bad KX_GDT_pattern_type specified!",
                                    kPatternTypes,
                                    {},
                                    "TOL_FEAT_IS_VALID_PATTERN_TYPE( gdt_enum )"};
    static const Table standard{TOL_ERR_BAD_STANDARD,
                                "Bad KX_GDT_standard specified!",
                                kStandards,
                                {},
                                "TOL_FEAT_IS_VALID_STANDARD( gdt_enum )"};
    static const Table size_value_type{TOL_ERR_BAD_SIZE_VALUE_TYPE,
                                       "Bad KX_GDT_size_value_type specified!",
                                       kSizeValueTypes,
                                       {},
                                       "TOL_FEAT_IS_VALID_SIZE_VALUE_TYPE( gdt_enum )"};
    // An identity table without an assertion text: an out-of-range host precedence is handed back
    // without a report.
    static const Table precedence{
        TOL_ERR_BAD_PRECEDENCE, "Bad KX_GDT_precedence specified!", kPrecedences, {}, nullptr};
    static const Table characteristic{TOL_ERR_BAD_CHARACTERISTIC, "Bad KX_GDT_characteristic specified!",
                                      kCharacteristics, kCharacteristicsBack, nullptr};
    static const Table material_modifier{TOL_ERR_BAD_MATERIAL_MODIFIER, "Bad KX_GDT_material_modifierspecified!",
                                         kMaterialModifiers, kMaterialModifiersBack, nullptr};
    static const Table zone_shape{TOL_ERR_BAD_ZONE_SHAPE, "Bad KX_GDT_zone_shape specified!", kShapeCodes,
                                  kShapeCodesBack, nullptr};
    // Shares its code and message with zone_shape, because the caller's value is the same zone
    // shape in both; only the host field it is meant for differs.
    static const Table zone_modifier{TOL_ERR_BAD_ZONE_SHAPE, "Bad KX_GDT_zone_shape specified!", kZoneModifiers,
                                     kZoneModifiersBack, nullptr};
    static const Table tol_format{TOL_ERR_BAD_TOL_FORMAT, "Bad KX_GDT_tol_format specified !", kTolFormats,
                                  kTolFormatsBack, nullptr};
    static const Table tolerance_type{TOL_ERR_BAD_TOLERANCE_TYPE, "Bad KX_GDT_tolerance_type specified!",
                                      kToleranceTypes, kToleranceTypesBack, nullptr};
    switch (which) {
        case Enumeration::feature_type: return &feature_type;
        case Enumeration::pattern_type: return &pattern_type;
        case Enumeration::standard: return &standard;
        case Enumeration::size_value_type: return &size_value_type;
        case Enumeration::precedence: return &precedence;
        case Enumeration::characteristic: return &characteristic;
        case Enumeration::material_modifier: return &material_modifier;
        case Enumeration::zone_shape: return &zone_shape;
        case Enumeration::zone_modifier: return &zone_modifier;
        case Enumeration::tol_format: return &tol_format;
        case Enumeration::tolerance_type: return &tolerance_type;
    }
    return nullptr;
}

bool in(std::span<const int> values, int value) {
    return value >= 0 && static_cast<std::size_t>(value) < values.size();
}

// Keyword identifiers by caller identifier; 16 has no host keyword.
constexpr std::array<int, 21> kKeywords = {7, 4,  11, 12, 2,  0,        1,  3,  6,  5, 9,
                                           8, 10, 13, 14, 15, kRefused, 17, 18, 19, 20};

// The division finds an overflow before the product is formed; a wrapped product would give a
// small block that later copies run past. A zero size skips the division and gives 0 bytes.
std::size_t bytes(std::size_t count, std::size_t size) {
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size)
        ERROR_raise(kModule, __LINE__, HOST_ERR_NO_MEMORY, "%s", "The block asked for is too large.");
    return count * size;
}

void* allocate(int flag, std::size_t n) { return flag == 0 ? SM_alloc_persistent(n) : SM_alloc(n); }

// Frees *block when it is set and clears the pointer.
template <typename T>
void release(T*& block) {
    // The casts drop any const of the pointed-to type, so that one template serves const and plain
    // fields.
    if (block) SM_free(const_cast<void*>(static_cast<const void*>(block)));
    block = nullptr;
}

// The kinds say which data block to free, so they are read first and released last. A kind listed
// twice frees its block once, since the first pass nulls the pointer. The test of modifier_kinds
// in the loop covers a count without an array.
void release_modifiers(KX_GDT_modifiers& list) {
    for (int i = 0; list.modifier_kinds && i < list.num_modifiers; ++i) {
        switch (list.modifier_kinds[i]) {
            case 1: release(list.kind1_data); break;
            case 2: release(list.kind2_data); break;
            case 3: release(list.kind3_data); break;
            case 4: release(list.kind4_data); break;
            case 6: release(list.kind6_data); break;
            default: break;
        }
    }
    release(list.modifier_kinds);
    release(list.keywords);
}

// A datum reference, with or without its reference option.
template <typename Reference>
void release_reference_block(Reference*& reference) {
    // The material modifiers are reached through the reference, so they go first, and a null
    // reference must leave before that read.
    if (!reference) return;
    release(reference->material_modifiers);
    release(reference);
}

// Empties the frame but does not free the frame itself: in a KX_GDT_fcf the frames are elements of
// one array, which is released as a whole.
void release_frame(KX_GDT_frame& frame) {
    release(frame.zone);
    release_reference_block(frame.primary);
    release_reference_block(frame.secondary);
    release_reference_block(frame.tertiary);
    if (frame.modifiers) release_modifiers(*frame.modifiers);
    release(frame.modifiers);
}

// Takes the owner's pointer by reference so that the field is cleared with the block. The face-set
// record kind does not come here, as it frees only the faces and leaves the set to its caller.
void release_face_set_block(KX_GDT_face_set*& set) {
    if (!set) return;
    release(set->faces);
    release(set);
}

}  // namespace

int to_host(Enumeration which, int value) {
    const Table* t = table(which);
    if (!t) ERROR_raise(kModule, __LINE__, TOL_ERR_BAD_ENUMERATION, "%s", "Bad enumerated type specified!");
    // The second test catches the holes: tolerance type 2 is within the table but holds kRefused,
    // which must not reach the host as a number.
    if (!in(t->to, value) || t->to[static_cast<std::size_t>(value)] == kRefused)
        ERROR_raise(kModule, __LINE__, t->code, "%s", t->message);
    return t->to[static_cast<std::size_t>(value)];
}

int from_host(Enumeration which, int value) {
    const Table* t = table(which);
    if (!t) return value;
    // An empty way back marks an identity table. The check can only report; the value is returned
    // as it came.
    if (t->back.empty()) {
        if (t->assertion) check_assert(in(t->to, value), kModule, __LINE__, t->assertion);
        return value;
    }
    // An unlisted host value comes back as itself, for example material modifier 19 as 19, so the
    // result is not sure to lie in the caller's range.
    const auto found = std::find_if(t->back.begin(), t->back.end(), [&](const Pair& p) { return p.first == value; });
    return found == t->back.end() ? value : found->second;
}

// Only a range test, with no renumbering: characteristic 2 stays 2 here, where to_host gives 5.
// The two results are not interchangeable.
int characteristic_to_check(int characteristic) {
    if (characteristic < 0 || characteristic > 13)
        ERROR_raise(kModule, __LINE__, TOL_ERR_BAD_CHARACTERISTIC, "%s", "Bad KX_GDT_characteristic specified!");
    return characteristic;
}

int keyword_to_host(int keyword) {
    // Identifier 16 is in range but has no host keyword, so it falls through with the out-of-range
    // values and is returned unchanged.
    if (in(kKeywords, keyword) && kKeywords[static_cast<std::size_t>(keyword)] != kRefused)
        return kKeywords[static_cast<std::size_t>(keyword)];
    check_assert(keyword < KX_GDT__MIN_KEYWORD || keyword > KX_GDT__MAX_KEYWORD, kModule, __LINE__,
                 "kx_keyword_id < KX_GDT__MIN_KEYWORD || kx_keyword_id > KX_GDT__MAX_KEYWORD");
    return keyword;
}

int keyword_from_host(int keyword) {
    // Searches the table in reverse: the position found is the caller identifier, so host 11, at
    // index 2, becomes 2.
    const auto found = std::find(kKeywords.begin(), kKeywords.end(), keyword);
    // Without the first test, a value equal to kRefused would match the hole at index 16 and come
    // back as 16.
    if (keyword != kRefused && found != kKeywords.end()) return static_cast<int>(found - kKeywords.begin());
    check_assert(keyword < KX_GDT__MIN_KEYWORD || keyword > KX_GDT__MAX_KEYWORD, kModule, __LINE__,
                 "*kx_keyword_id < KX_GDT__MIN_KEYWORD || *kx_keyword_id > KX_GDT__MAX_KEYWORD");
    return keyword;
}

int leader_type_to_terminator(int type) { return type >= 1 && type <= 3 ? type : 0; }

int leader_type_from_terminator(int code) { return code >= 1 && code <= 3 ? code : 0; }

int leader_type_to_arrowhead(int type) {
    switch (type) {
        case KX_GDT_LEADER_NON_TERMINATED: return 6;
        case KX_GDT_LEADER_DATUM: return 7;
        case KX_GDT_LEADER_ARROWHEAD: return 1;
        case KX_GDT_LEADER_DOT: return 4;
        default:
            // An unknown type is reported, then returned as if it were an arrowhead code;
            // leader_type_to_terminator turns such a type into 0 instead.
            check_assert(false, kModule, __LINE__,
                         "type == KX_GDT_LEADER_NON_TERMINATED || type == KX_GDT_LEADER_DATUM || "
                         "type == KX_GDT_LEADER_ARROWHEAD || type == KX_GDT_LEADER_DOT");
            return type;
    }
}

// Each result maps to itself on a second pass, which is why one function serves both directions;
// fit_code works the same way.
int attachment_code(int code) { return code == 1 || code == 3 || code == 4 ? code : 2; }

int fit_code(int code) { return code >= 0 && code <= 3 ? code : 0; }

// Shifts by one, so 0 becomes 1 and 3 becomes 4. On false the output is not written, so the caller
// must test the answer before reading it.
bool appended_text_location_to_host(int location, int* host_location) {
    if (location < 0 || location > 3) return false;
    *host_location = location + 1;
    return true;
}

bool datum_keyword_to_host(int keyword, int* host_keyword) {
    // Agrees with kKeywords for the keywords it takes, but is narrower: 20 passes there and is
    // refused here.
    if (keyword == 1) *host_keyword = 4;
    else if (keyword >= 17 && keyword <= 19) *host_keyword = keyword;
    else return false;
    return true;
}

bool datum_keyword_from_host(int host_keyword, int* keyword) {
    // Host 1 is refused although caller 1 exists: in the host's numbering the match of caller 1 is
    // 4.
    if (host_keyword == 4) *keyword = 1;
    else if (host_keyword >= 17 && host_keyword <= 19) *keyword = host_keyword;
    else return false;
    return true;
}

void* gdt_calloc(int flag, std::size_t count, std::size_t size) {
    const std::size_t n = bytes(count, size);
    void* block = allocate(flag, n);
    std::memset(block, 0, n);
    return block;
}

// old_count must not exceed what the block really holds, as that many elements are copied on the
// transient path. Growing 2 elements of 4 bytes to 5 gives n = 20 and kept = 8, and the last 12
// bytes are zeroed.
void* gdt_realloc(int flag, void* block, std::size_t old_count, std::size_t count, std::size_t size) {
    if (!block) return gdt_calloc(flag, count, size);
    const std::size_t n = bytes(count, size);
    const std::size_t kept = bytes(std::min(old_count, count), size);
    void* result = nullptr;
    // The flag must name the pool the block came from, since it picks the routine that resizes or
    // frees it. After either path the caller must use only the returned pointer.
    if (flag == 0) {
        result = SM_realloc_persistent(block, n);
    } else {
        result = SM_alloc(n);
        std::memcpy(result, block, kept);
        SM_free(block);
    }
    // When the block shrinks, kept equals n and nothing is cleared.
    std::memset(static_cast<char*>(result) + kept, 0, n - kept);
    return result;
}

char* gdt_string_copy(int flag, const char* text) {
    if (!text) return nullptr;
    return flag == 0 ? SM_string_copy_persistent(text) : SM_string_copy(text);
}

void* gdt_copy_array(int flag, const void* source, std::size_t count, std::size_t size) {
    const std::size_t n = bytes(count, size);
    // Tested before the allocation, so a refused call leaves no block behind. A null source is
    // accepted when there are no bytes to copy.
    if (!source && n != 0) ERROR_raise(kModule, __LINE__, HOST_ERR_NULL_ARGUMENT, "%s", "The array to copy is null.");
    void* block = allocate(flag, n);
    // The test also keeps a null source away from memcpy, which does not allow one even for zero
    // bytes.
    if (n != 0) std::memcpy(block, source, n);
    return block;
}

// The kind alone decides how the untyped record is cast, so it must match the record's real type;
// a wrong kind in range would free unrelated fields.
bool release_record(int kind, void* record) {
    // Kinds 13 and 26 are cleared by KX_GDT_init but not released.
    if (kind < KX_GDT_FRAME_RECORD || kind > KX_GDT_DRF_RECORD || kind == 13) return false;
    if (kind == KX_GDT_ANNOTATION_TAGS_RECORD) check_assert(record != nullptr, kModule, __LINE__, "tags != NULL");
    if (!record) return true;
    switch (kind) {
        case KX_GDT_FRAME_RECORD: release_frame(*static_cast<KX_GDT_frame*>(record)); break;
        case KX_GDT_DATUM_IDENT_PARMS_RECORD: release(static_cast<KX_GDT_datum_ident_parms*>(record)->label); break;
        case KX_GDT_TAG_ARRAY_RECORD: release(static_cast<KX_GDT_tag_array*>(record)->tags); break;
        case KX_GDT_TARGET_UDEF_AREA_RECORD: {
            auto& t = *static_cast<KX_GDT_target_udef_area*>(record);
            release(t.curves);
            // The count goes to zero with the array, so that a later loop over the record does not
            // index a null pointer.
            t.num_curves = 0;
            break;
        }
        case KX_GDT_ANNOTATION_TAGS_RECORD: {
            auto& t = *static_cast<KX_GDT_annotation_tags*>(record);
            release(t.tags_1);
            release(t.tags_2);
            release(t.tags_3);
            t.num_tags_1 = t.num_tags_2 = t.num_tags_3 = t.num_leaders = 0;
            break;
        }
        case KX_GDT_CALLOUT_STRING_RECORD: release(static_cast<KX_GDT_callout_string*>(record)->string); break;
        case KX_GDT_LIMITS_AND_FITS_RECORD: {
            // This kind frees the record block as well. The final release clears only this local
            // pointer, so the caller's own pointer is dead afterwards and must not be freed again.
            auto* pair = static_cast<KX_GDT_limits_and_fits_pair*>(record);
            // Both strings are reached through the inner block, so they are freed before it.
            if (pair->limits_and_fits) {
                release(pair->limits_and_fits->metric_designation);
                release(pair->limits_and_fits->inch_class);
            }
            release(pair->limits_and_fits);
            release(pair->size_tolerance);
            release(pair);
            break;
        }
        case KX_GDT_DATUM_REFERENCE_RECORD:
            release(static_cast<KX_GDT_datum_reference*>(record)->material_modifiers);
            break;
        case KX_GDT_DESCRIPTION_RECORD: {
            auto& d = *static_cast<KX_GDT_description*>(record);
            release(d.first);
            release(d.second);
            break;
        }
        case KX_GDT_DIRECTED_DIMENSION_RECORD:
            release_face_set_block(static_cast<KX_GDT_directed_dimension*>(record)->faces);
            break;
        case KX_GDT_FCF_RECORD: {
            auto& f = *static_cast<KX_GDT_fcf*>(record);
            // The frames lie inside one array, so each is emptied in place and the array is then
            // freed once.
            for (int i = 0; f.frames && i < f.num_frames; ++i) release_frame(f.frames[i]);
            release(f.frames);
            break;
        }
        case KX_GDT_MODIFIERS_RECORD: release_modifiers(*static_cast<KX_GDT_modifiers*>(record)); break;
        case KX_GDT_FACE_SET_RECORD: release(static_cast<KX_GDT_face_set*>(record)->faces); break;
        case KX_GDT_FEATURE_PARMS_RECORD: {
            auto& p = *static_cast<KX_GDT_feature_parms*>(record);
            release(p.faces);
            if (p.description) {
                release(p.description->first);
                release(p.description->second);
            }
            if (p.keywords) release_modifiers(*p.keywords);
            // Unlike the frames of a KX_GDT_fcf, this is an array of pointers: each set is a block
            // of its own, freed before the array that lists them.
            for (int i = 0; p.face_sets && i < p.num_face_sets; ++i) release_face_set_block(p.face_sets[i]);
            release(p.face_sets);
            break;
        }
        case KX_GDT_DRF_RECORD: {
            // As with the limits-and-fits pair, the record block itself goes too, after its texts
            // and its three references; the caller's pointer is not cleared.
            auto* d = static_cast<KX_GDT_drf*>(record);
            release(d->first_text);
            release(d->second_text);
            release_reference_block(d->primary);
            release_reference_block(d->secondary);
            release_reference_block(d->tertiary);
            release(d);
            break;
        }
        // Kinds 8, 9, 11, 12, 14, 15, 17, 18, 19 and 23 hold nothing of
        // their own.
        default: break;
    }
    return true;
}

}  // namespace kx::gdt
