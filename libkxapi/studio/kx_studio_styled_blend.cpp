// Styled blends: the caller's record made with the host's defaults,
// validated, turned into the host's styled-blend data and back, and the
// feature created, edited and read back through the host's service.
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <algorithm>

#include "kx_studio.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/modeling/redefine/redefine_refs.h"
#include "host/apps/modeling/stybld/stybld.h"
#include "host/apps/modeling/trimcurve/trim_curves.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/profiles.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace {

constexpr int kText = STYBLD_TEXT_CHARS;  // a law text's buffer
constexpr double kSmall = 1e-10;
constexpr int kFace = 70, kFaceSubtype = 2, kEdgeSubtype = 3, kDatumPlane = 197;

// ---- the host data, released on every way out ------------------------------

struct HostData {
    STYBLD_data_t d{};
    bool made = false;
    HostData() {
        STYBLD__init_data(&d, 1);
        made = true;
    }
    ~HostData() {
        if (made) kx::release([this] { STYBLD__clean_data(&d); });
    }
    HostData(const HostData&) = delete;
    HostData& operator=(const HostData&) = delete;
};

// A reference record of one position, released on every way out.
struct RefTable {
    int id = 0;
    RefTable() { CMP_RT_init(STYBLD_POSITIONS, &id); }
    ~RefTable() {
        if (id) kx::release([t = id] { CMP_RT_free(t); });
    }
    RefTable(const RefTable&) = delete;
    RefTable& operator=(const RefTable&) = delete;
};

const CMP_strings_t* host_strings(const string_list* s) { return reinterpret_cast<const CMP_strings_t*>(s); }

// ---- validation ----------------------------------------------------------------

// Refused when a feature is given and the object is newer than it.
bool depends_badly(tag object, tag feature) {
    return feature != NULL_TAG && MODL_check_eid_time_stamp(feature, object, 1) == 0;
}

struct StringCodes {
    int few, type, later;
};
constexpr StringCodes kStringCodes[4] = {
    {KX_STUDIO_ERR_STRING_0, KX_STUDIO_ERR_STRING_0_TYPE, KX_STUDIO_ERR_STRING_0_LATER},
    {KX_STUDIO_ERR_STRING_1, KX_STUDIO_ERR_STRING_1_TYPE, KX_STUDIO_ERR_STRING_1_LATER},
    {KX_STUDIO_ERR_STRING_2, KX_STUDIO_ERR_STRING_2_TYPE, KX_STUDIO_ERR_STRING_2_LATER},
    {KX_STUDIO_ERR_STRING_3, KX_STUDIO_ERR_STRING_3_TYPE, KX_STUDIO_ERR_STRING_3_LATER},
};

int check_string(const styled_blend_data& r, const string_list* s, int position, tag feature) {
    const StringCodes& codes = kStringCodes[position];
    RefTable table;
    const double tolerances[2] = {r.tolerance_1, r.tolerance_2};
    CMP_RT_from_string(host_strings(s), tolerances, 0, position, table.id);
    if (CMP_RT_ask_rm_entities(table.id, position) < 2) return codes.few;
    CMP_strings_t held{};
    CMP_RT_to_string(table.id, position, &held);
    kx::host_ptr<int> per(held.per_string), dir(held.dir);
    kx::host_ptr<unsigned int> objects(held.objects);
    int n = 0;
    for (int i = 0; i < held.count; ++i) n += held.per_string[i];
    for (int i = 0; i < n; ++i) {
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(held.objects[i], &type, &subtype);
        const bool edge = type == kFace && subtype == kEdgeSubtype;
        if (!edge && type != 3 && type != 5 && type != 6 && type != 9) return codes.type;
        if (depends_badly(held.objects[i], feature)) return codes.later;
    }
    return 0;
}

int check_shape(const styled_blend_shape& s) {
    const double v1 = s.value_1, v2 = s.value_2, v3 = s.value_3;
    switch (s.type) {
        case 0: return v1 < kSmall ? KX_STUDIO_ERR_FIRST_VALUE : 0;
        case 1:
            if (v1 < 0) return KX_STUDIO_ERR_FIRST_VALUE;
            if (v2 < 0) return KX_STUDIO_ERR_SECOND_VALUE;
            return v1 < kSmall && v2 < kSmall ? KX_STUDIO_ERR_SHAPE : 0;
        case 2:
            if (v1 < 0) return KX_STUDIO_ERR_FIRST_VALUE;
            if (v2 < 0) return KX_STUDIO_ERR_SECOND_VALUE;
            if (v3 < 0) return KX_STUDIO_ERR_THIRD_VALUE;
            if (v1 < kSmall && v2 < kSmall && v3 < kSmall) return KX_STUDIO_ERR_SHAPE;
            return s.value_5 < 10 || s.value_5 > 90 ? KX_STUDIO_ERR_VALUE_5 : 0;
        case 3:
            if (v1 < 0) return KX_STUDIO_ERR_FIRST_VALUE;
            if (v2 < 0) return KX_STUDIO_ERR_SECOND_VALUE;
            if (v1 < kSmall && v2 < kSmall) return KX_STUDIO_ERR_SHAPE;
            if (s.value_4 < 0 || s.value_4 > 100) return KX_STUDIO_ERR_VALUE_4;
            return s.value_5 < 10 || s.value_5 > 90 ? KX_STUDIO_ERR_VALUE_5 : 0;
        default: return KX_STUDIO_ERR_SHAPE;
    }
}

// The law's texts that its type uses, evaluated as expressions of the work
// part, checked as a shape of those values.
int check_law(const styled_blend_law& l) {
    const int used = l.type == 0 ? 1 : l.type == 2 ? 3 : 2;
    const char* texts[3] = {l.text_1, l.text_2, l.text_3};
    double v[3] = {0, 0, 0};
    if (l.type >= 0 && l.type <= 3)
        for (int i = 0; i < used; ++i) {
            if (!texts[i] || !std::memchr(texts[i], '\0', kText)) return kx::param(1);
            if (int st = EXP_ask_value_of_exp_str(CONTEXT_ask_work_part(), texts[i], &v[i])) return st;
        }
    styled_blend_shape s{l.type, v[0], v[1], v[2], l.value_4, l.value_5};
    return check_shape(s);
}

int validate(const styled_blend_data* r, tag feature) {
    if (!r) return KX_STUDIO_ERR_NO_RECORD;
    if (r->tolerance_1 < kSmall || r->tolerance_2 < kSmall) return KX_STUDIO_ERR_TOLERANCE;
    if (r->num_faces_1 < 1 || !r->faces_1) return KX_STUDIO_ERR_FACES_1;
    for (int i = 0; i < r->num_faces_1; ++i) {
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(r->faces_1[i], &type, &subtype);
        if (type != kFace || subtype != kFaceSubtype) return KX_STUDIO_ERR_FACE_1_TYPE;
        if (depends_badly(r->faces_1[i], feature)) return KX_STUDIO_ERR_FACE_1_LATER;
    }
    if (r->num_faces_2 < 1 || !r->faces_2) return KX_STUDIO_ERR_FACES_2;
    for (int i = 0; i < r->num_faces_2; ++i) {
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(r->faces_2[i], &type, &subtype);
        const bool face = type == kFace && subtype == kFaceSubtype;
        if (!face && !(type == kDatumPlane && r->num_faces_2 == 1)) return KX_STUDIO_ERR_FACE_2_TYPE;
        if (depends_badly(r->faces_2[i], feature)) return KX_STUDIO_ERR_FACE_2_LATER;
    }
    if (!r->string_0) {
        if (r->option_3 < 0 || r->option_3 > 3 || r->option_4 < 0 || r->option_4 > 3) return KX_STUDIO_ERR_OPTION_3_4;
    } else if (int st = check_string(*r, r->string_0, 0, feature)) {
        return st;
    }
    if (r->type == 0) {
        if (!r->string_1) return KX_STUDIO_ERR_STRING_1;
        if (int st = check_string(*r, r->string_1, 1, feature)) return st;
        if (!r->string_2) return KX_STUDIO_ERR_STRING_2;
        if (int st = check_string(*r, r->string_2, 2, feature)) return st;
    } else if (r->type == 1) {
        if (int st = check_law(r->law_1)) return st;
        if (int st = check_law(r->law_2)) return st;
        if (r->string_3)
            if (int st = check_string(*r, r->string_3, 3, feature)) return st;
        if (r->value_a < -50 || r->value_a > 50 || r->value_b < -50 || r->value_b > 50) return KX_STUDIO_ERR_VALUE_A_B;
    } else {
        return KX_STUDIO_ERR_TYPE;
    }
    if ((r->option_1 != 0 && r->option_1 != 1) || (r->option_2 != 0 && r->option_2 != 1))
        return KX_STUDIO_ERR_OPTION_1_2;
    if (r->option_1 == 1 && r->option_2 == 1 && (r->option_5 < 0 || r->option_5 > 2)) return KX_STUDIO_ERR_OPTION_5;
    if (r->option_6 != 0 && r->option_6 != 1) return KX_STUDIO_ERR_OPTION_6;
    if (int st = check_shape(r->shape_1)) return st;
    return check_shape(r->shape_2);
}

// What the blend does not take (a valid record may hold it): a datum plane
// as the second set, and values other than init's of the members that
// give the blend no shape here: string_0, the six options, flag_a (1),
// flag_b, the face sets' flags and, in form 1, string_3, flag_c, value_a
// and value_b. Refused before the host is asked for anything.
bool beyond_what_is_built(const styled_blend_data& r) {
    if (r.num_faces_2 == 1 && RM_ask_entity_type(r.faces_2[0]) == kDatumPlane) return true;
    if (r.string_0 || r.option_1 || r.option_2 || r.option_3 || r.option_4 || r.option_5 || r.option_6) return true;
    if (r.flag_a != 1 || r.flag_b || r.faces_1_flag || r.faces_2_flag) return true;
    return r.type == 1 && (r.string_3 || r.flag_c || r.value_a != 0 || r.value_b != 0);
}

// ---- caller to host ------------------------------------------------------------

unsigned int* copy_tags(int n, const tag* from) {
    if (n <= 0 || !from) return nullptr;
    auto* out = static_cast<unsigned int*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(unsigned int)));
    std::memcpy(out, from, static_cast<std::size_t>(n) * sizeof(unsigned int));
    return out;
}

void put_string(const styled_blend_data& r, const string_list* s, int position, STYBLD_data_t& d) {
    if (!s) return;
    const double tolerances[2] = {r.tolerance_1, r.tolerance_2};
    CMP_RT_from_string(host_strings(s), tolerances, 0, position, d.refs);
}

// False when a text is longer than its host slot.
bool copy_text(char* slot, const char* text) {
    if (!text) {
        slot[0] = '\0';
        return true;
    }
    if (!std::memchr(text, '\0', kText)) return false;
    std::strcpy(slot, text);
    return true;
}

void shape_to_host(const styled_blend_shape& s, STYBLD_shape_t& h) {
    h.type = s.type;
    h.value[0] = s.value_1;
    if (s.type != 0) h.value[1] = s.value_2;
    if (s.type == 2) h.value[2] = s.value_3, h.value[4] = s.value_5;
    if (s.type == 3) h.value[3] = s.value_4, h.value[4] = s.value_5;
}

int to_host(const styled_blend_data& r, STYBLD_data_t& d) {
    d.tolerance[0] = r.tolerance_1;
    d.tolerance[1] = r.tolerance_2;
    d.type = r.type;
    d.option[0] = r.option_1;
    d.option[1] = r.option_2;
    d.option[2] = r.option_3;
    d.option[3] = r.option_4;
    d.option[4] = r.option_5;
    d.option[5] = r.option_6;
    d.flag_a = r.flag_a;
    d.flag_b = r.flag_b;
    d.faces_flag[0] = r.faces_1_flag;
    d.faces_flag[1] = r.faces_2_flag;
    d.faces[0] = copy_tags(r.num_faces_1, r.faces_1);
    d.n_faces[0] = d.faces[0] ? r.num_faces_1 : 0;
    d.faces[1] = copy_tags(r.num_faces_2, r.faces_2);
    d.n_faces[1] = d.faces[1] ? r.num_faces_2 : 0;
    d.datum_second = d.faces[1] && RM_ask_entity_type(d.faces[1][0]) == kDatumPlane ? 1 : 0;
    put_string(r, r.string_0, 0, d);
    if (r.type == 0) {
        put_string(r, r.string_1, 1, d);
        put_string(r, r.string_2, 2, d);
    } else {
        if (r.string_3) {
            put_string(r, r.string_3, 3, d);
            d.no_fourth_string = 0;
        } else {
            d.no_fourth_string = 1;
            d.flag_c = r.flag_c;
        }
        d.value_a = r.value_a;
        d.value_b = r.value_b;
        const styled_blend_law* laws[2] = {&r.law_1, &r.law_2};
        for (int s = 0; s < 2; ++s) {
            const styled_blend_law& l = *laws[s];
            STYBLD_law_t& h = d.law[s];
            h.type = l.type;
            if (!copy_text(h.text[0], l.text_1)) return kx::param(1);
            if (!copy_text(h.text[1], l.type != 0 ? l.text_2 : nullptr)) return kx::param(1);
            if (!copy_text(h.text[2], l.type == 2 ? l.text_3 : nullptr)) return kx::param(1);
            if (l.type == 2) h.value_5 = l.value_5;
            if (l.type == 3) h.value_4 = l.value_4, h.value_5 = l.value_5;
        }
    }
    shape_to_host(r.shape_1, d.shape[0]);
    shape_to_host(r.shape_2, d.shape[1]);
    return 0;
}

// ---- host to caller ------------------------------------------------------------
//
// What the host holds is read first (nothing of the record changes when a
// host call fails), the record's new blocks are made next (given back when
// one cannot be made), and only then do they take the place of the old ones.

// Each block is released on its own: one that cannot be freed leaves the
// others freed (its failure is the call's, by kx::release).
void free_string(string_list*& s) {
    if (!s) return;
    string_list* p = std::exchange(s, nullptr);
    kx::release([p] { SM_free(p->per_string); });
    kx::release([p] { SM_free(p->dir); });
    kx::release([p] { SM_free(p->objects); });
    kx::release([p] { SM_free(p); });
}

struct HeldString {
    std::vector<int> per_string, dir;
    std::vector<tag> objects;
};

// The string at the position, or none.
bool read_string(const STYBLD_data_t& d, int position, HeldString& out) {
    if (CMP_RT_ask_rm_entities(d.refs, position) <= 0) return false;
    CMP_strings_t s{};
    CMP_RT_to_string(d.refs, position, &s);
    kx::host_ptr<int> per(s.per_string), dir(s.dir);
    kx::host_ptr<unsigned int> objects(s.objects);
    int n = 0;
    for (int i = 0; i < s.count; ++i) {
        out.per_string.push_back(s.per_string[i]);
        out.dir.push_back(s.dir ? s.dir[i] : 1);
        n += s.per_string[i];
    }
    out.objects.assign(s.objects, s.objects + n);
    return true;
}

// A new string block of the held string (its arrays from the host
// allocator), given back whole when a block cannot be made.
string_list* new_string(const HeldString& h) {
    auto* s = static_cast<string_list*>(SM_alloc(sizeof(string_list)));
    std::memset(s, 0, sizeof *s);
    struct Undo {
        string_list* s;
        ~Undo() {
            if (s) kx::release([p = s]() mutable { free_string(p); });
        }
    } undo{s};
    const std::size_t n = h.per_string.size();
    s->count = static_cast<int>(n);
    s->per_string = static_cast<int*>(SM_alloc(std::max<std::size_t>(n, 1) * sizeof(int)));
    s->dir = static_cast<int*>(SM_alloc(std::max<std::size_t>(n, 1) * sizeof(int)));
    s->objects = static_cast<tag*>(SM_alloc(std::max<std::size_t>(h.objects.size(), 1) * sizeof(tag)));
    std::copy(h.per_string.begin(), h.per_string.end(), s->per_string);
    std::copy(h.dir.begin(), h.dir.end(), s->dir);
    std::copy(h.objects.begin(), h.objects.end(), s->objects);
    undo.s = nullptr;
    return s;
}

void shape_from_host(const STYBLD_shape_t& h, styled_blend_shape& s) {
    s = styled_blend_shape{h.type, h.value[0], 0, 0, 50.0, 50.0};
    if (h.type != 0) s.value_2 = h.value[1];
    if (h.type == 2) s.value_3 = h.value[2], s.value_5 = h.value[4];
    if (h.type == 3) s.value_4 = h.value[3], s.value_5 = h.value[4];
}

// The record's blocks that the conversion makes, each given back unless
// the conversion hands it to the record.
struct NewBlocks {
    tag* faces[2] = {nullptr, nullptr};
    string_list* strings[4] = {nullptr, nullptr, nullptr, nullptr};
    char* texts[6] = {};
    ~NewBlocks() {
        for (tag*& f : faces)
            if (f) kx::release([b = f] { SM_free(b); });
        for (string_list*& s : strings)
            if (s) kx::release([b = s]() mutable { free_string(b); });
        for (char*& t : texts)
            if (t) kx::release([b = t] { SM_free(b); });
    }
};

void from_host(const STYBLD_data_t& d, styled_blend_data& r) {
    // What the host holds.
    HeldString held[4];
    bool has[4] = {};
    for (int i = 0; i < 4; ++i) has[i] = read_string(d, i, held[i]);
    // A form-1 record holds no strings 1 and 2 (a form-0 one keeps them, so
    // that it validates again).
    if (d.type != 0) has[1] = has[2] = false;
    // The new blocks.
    NewBlocks made;
    const int counts[2] = {d.n_faces[0], d.n_faces[1]};
    for (int s = 0; s < 2; ++s)
        if (counts[s] > 0 && d.faces[s]) made.faces[s] = copy_tags(counts[s], d.faces[s]);
    for (int i = 0; i < 4; ++i)
        if (has[i]) made.strings[i] = new_string(held[i]);
    styled_blend_law* laws[2] = {&r.law_1, &r.law_2};
    for (int s = 0; s < 2; ++s) {
        char** texts[3] = {&laws[s]->text_1, &laws[s]->text_2, &laws[s]->text_3};
        for (int i = 0; i < 3; ++i)
            if (!*texts[i]) made.texts[3 * s + i] = static_cast<char*>(SM_alloc(kText));
    }
    // Nothing below fails: the record takes them.
    tag** faces[2] = {&r.faces_1, &r.faces_2};
    int* nums[2] = {&r.num_faces_1, &r.num_faces_2};
    for (int s = 0; s < 2; ++s) {
        kx::release([old = *faces[s]] { SM_free(old); });
        *faces[s] = std::exchange(made.faces[s], nullptr);
        *nums[s] = *faces[s] ? counts[s] : 0;
    }
    string_list** strings[4] = {&r.string_0, &r.string_1, &r.string_2, &r.string_3};
    for (int i = 0; i < 4; ++i) {
        string_list* old = *strings[i];
        kx::release([&old] { free_string(old); });
        *strings[i] = std::exchange(made.strings[i], nullptr);
    }
    r.type = d.type;
    r.tolerance_1 = d.tolerance[0];
    r.tolerance_2 = d.tolerance[1];
    r.option_1 = d.option[0];
    r.option_2 = d.option[1];
    r.option_3 = d.option[2];
    r.option_4 = d.option[3];
    r.option_5 = d.option[4];
    r.option_6 = d.option[5];
    r.flag_a = d.flag_a;
    r.flag_b = d.flag_b;
    r.faces_1_flag = d.faces_flag[0];
    r.faces_2_flag = d.faces_flag[1];
    if (d.type == 1) {
        if (!r.string_3) r.flag_c = d.flag_c;
        r.value_a = d.value_a;
        r.value_b = d.value_b;
    } else {
        r.value_a = r.value_b = 0;
    }
    for (int s = 0; s < 2; ++s) {
        const STYBLD_law_t& h = d.law[s];
        styled_blend_law& l = *laws[s];
        char** texts[3] = {&l.text_1, &l.text_2, &l.text_3};
        for (int i = 0; i < 3; ++i)
            if (!*texts[i]) *texts[i] = std::exchange(made.texts[3 * s + i], nullptr);
        l.type = h.type;
        std::strcpy(l.text_1, h.text[0]);
        std::strcpy(l.text_2, h.type != 0 ? h.text[1] : "");
        std::strcpy(l.text_3, h.type == 2 ? h.text[2] : "");
        l.value_4 = h.type == 3 ? h.value_4 : 50.0;
        l.value_5 = h.type == 2 || h.type == 3 ? h.value_5 : 50.0;
    }
    shape_from_host(d.shape[0], r.shape_1);
    shape_from_host(d.shape[1], r.shape_2);
}

// The record's blocks, each released on its own (the record itself stays).
void free_blocks(styled_blend_data& r) {
    for (tag** f : {&r.faces_1, &r.faces_2})
        if (*f) kx::release([b = std::exchange(*f, nullptr)] { SM_free(b); });
    for (string_list** s : {&r.string_0, &r.string_1, &r.string_2, &r.string_3}) free_string(*s);
    for (styled_blend_law* l : {&r.law_1, &r.law_2})
        for (char** t : {&l->text_1, &l->text_2, &l->text_3})
            if (*t) kx::release([b = std::exchange(*t, nullptr)] { SM_free(b); });
}

// Forgets the record's blocks (another holder has them).
void drop_blocks(styled_blend_data& r) {
    r.faces_1 = r.faces_2 = nullptr;
    r.string_0 = r.string_1 = r.string_2 = r.string_3 = nullptr;
    for (styled_blend_law* l : {&r.law_1, &r.law_2}) l->text_1 = l->text_2 = l->text_3 = nullptr;
}

void free_record(styled_blend_data* r) {
    free_blocks(*r);
    kx::release([r] { SM_free(r); });
}

// A record that an ask fills before the caller's takes its place: the
// caller's values with none of its blocks, its own blocks given back unless
// handed over.
struct Converted {
    styled_blend_data r;
    explicit Converted(const styled_blend_data& from) : r(from) { drop_blocks(r); }
    ~Converted() { free_blocks(r); }
    Converted(const Converted&) = delete;
    Converted& operator=(const Converted&) = delete;
};

// The caller's record takes the converted values and blocks; a law text
// goes into the caller's own buffer where it has one. Its old blocks go
// after: a release of one that fails fails the call, the record whole.
void hand_over(Converted& got, styled_blend_data& r) {
    styled_blend_data old = r;
    r = got.r;
    styled_blend_law* now[2] = {&r.law_1, &r.law_2};
    styled_blend_law* was[2] = {&old.law_1, &old.law_2};
    for (int s = 0; s < 2; ++s) {
        char** t_now[3] = {&now[s]->text_1, &now[s]->text_2, &now[s]->text_3};
        char** t_was[3] = {&was[s]->text_1, &was[s]->text_2, &was[s]->text_3};
        for (int i = 0; i < 3; ++i)
            if (*t_was[i]) {
                std::strcpy(*t_was[i], *t_now[i]);
                std::swap(*t_now[i], *t_was[i]);  // the converted buffer goes
            }
    }
    // The converted record holds nothing now; the old blocks go.
    drop_blocks(got.r);
    free_blocks(old);
}

int part_check() { return CONTEXT_ask_work_part() == NULL_TAG ? kx::kPartNotLoaded : 0; }

// Create and edit: validated, converted, the host step inside an unnamed
// undo mark that a failure rolls back to.
int create_or_edit(styled_blend_data* record, tag feature, tag* made, kx::FailureMemory& memory) {
    // The validation's reference records are the host's state too: a
    // release of one that fails is rolled back with the rest, and the
    // blocks made since the memory's mark (also those a host routine kept
    // when it raised) go back with it.
    return memory.run([&] { return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = nullptr, .need_mark = true}, [&]() -> int {
        if (int st = validate(record, feature)) return st;
        // The caller's own arguments, once the record is known to be sound:
        // an output to create into, a styled blend to edit.
        if (feature == NULL_TAG && !made) return kx::param(2);
        if (feature != NULL_TAG && !STYBLD_is_a(feature)) return kx::param(2);
        if (beyond_what_is_built(*record)) return KX_ERR_NOT_SUPPORTED;
        HostData data;
        if (int st = to_host(*record, data.d)) return st;
        if (feature == NULL_TAG) {
            data.d.action = STYBLD_CREATE;
            if (int st = STYBLD_create_frec(&data.d)) return st;
            *made = data.d.frec;
            return 0;
        }
        data.d.action = STYBLD_EDIT;
        data.d.frec = feature;
        return STYBLD_edit_frec(&data.d);
    }); });
}

}  // namespace

KXAPI int KX_STUDIO_init_styled_blend(styled_blend_data** record) {
    return kx::frame(
        kx::standard, [&]() -> int { return record ? 0 : kx::param(1); },
        [&]() -> int {
            // The record's six pointers and the law texts start as none: the
            // conversion makes the texts.
            auto* r = static_cast<styled_blend_data*>(SM_alloc(sizeof(styled_blend_data)));
            std::memset(r, 0, sizeof *r);
            // The whole record goes again unless it is handed out.
            struct Guard {
                styled_blend_data* r;
                ~Guard() {
                    if (r) kx::release([p = r] { free_record(p); });
                }
            } guard{r};
            {
                HostData data;
                from_host(data.d, *r);
            }
            // A release that failed fails the call: the record goes.
            if (kx::detail::g_release_failure != 0) return 0;
            *record = std::exchange(guard.r, nullptr);
            return 0;
        });
}

KXAPI int KX_STUDIO_free_styled_blend(styled_blend_data** record) {
    return kx::frame(kx::standard, [&]() -> int {
        if (record && *record) {
            free_record(*record);
            *record = nullptr;
        }
        return 0;
    });
}

KXAPI int KX_STUDIO_create_styled_blend(styled_blend_data* record, tag* feature) {
    kx::FailureMemory memory;
    return kx::frame(
        kx::standard, kx::on_error([&] { memory.release(); }),
        [&]() -> int {
            kx::clear(feature);
            return 0;
        },
        [&]() -> int {
            if (int st = part_check()) return st;
            return create_or_edit(record, NULL_TAG, feature, memory);
        });
}

KXAPI int KX_STUDIO_edit_styled_blend(styled_blend_data* record, tag feature) {
    kx::FailureMemory memory;
    return kx::frame(kx::standard, kx::on_error([&] { memory.release(); }), kx::detail::NoPrologue{}, [&]() -> int {
        if (int st = part_check()) return st;
        return create_or_edit(record, feature, nullptr, memory);
    });
}

KXAPI int KX_STUDIO_ask_styled_blend(tag feature, styled_blend_data* record) {
    // Everything the call makes comes after the memory's mark: a failed call
    // gives it all back, the caller's record as it was.
    kx::FailureMemory memory;
    return kx::frame(kx::standard, kx::on_error([&] { memory.release(); }), kx::detail::NoPrologue{}, [&]() -> int {
        if (int st = part_check()) return st;
        return memory.run([&]() -> int {
            std::optional<Converted> converted;
            {
                HostData data;
                if (int st = STYBLD_read_parms(&data.d, feature)) return st;
                // The record to fill is looked at once the feature is read.
                if (!record) return kx::param(2);
                converted.emplace(*record);
                from_host(data.d, converted->r);
            }
            Converted& got = *converted;
            // The host data not released: the call fails, the record
            // untouched.
            if (kx::detail::g_release_failure != 0) return 0;
            const int valid = validate(&got.r, NULL_TAG);
            if (kx::detail::g_release_failure != 0) return 0;
            // The blocks are the caller's from here on, also when a
            // release of the record's old ones fails.
            memory.mark = 0;
            hand_over(got, *record);
            return valid;
        });
    });
}
