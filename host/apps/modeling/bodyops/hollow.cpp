// Hollow features (host/apps/modeling/bodyops/hollow.h): the kernel hollows the feature's
// body; the update makes it again when the thickness changes.
#include "host/apps/modeling/bodyops/hollow.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/store/parts/parts.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/codes.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"
#include "host/kernel/ops/face_edits.h"
#include "host/base/hook.h"
#include "host/kernel/ops/face_ops.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/base/model.h"

// Makes a body into a shell as a feature that the update can repeat. Callers first gather faces
// into lists, each checked against its body, then pass them to the create or edit routine, which
// copies the faces and thicknesses out, so a list stays the caller's to free. A new hollow goes
// through the feature service to a registered build function, while an edit redefines the kernel
// step in place. Both keep the faces to open ahead of the faces with thicknesses of their own.
struct HOLLOW_list_s {
    unsigned int body = 0;
    std::vector<unsigned int> faces;
    // Either empty or parallel to faces, entry for entry. HOLLOW_edit_frec tells the two sorts of
    // list apart by this.
    std::vector<double> thicknesses;  // faces of their own
};

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;

constexpr const char* kKind = "HOLLOW";

// Numbers of a hollow: its kind, the count of faces to open, then the
// thickness of each face of its own.
enum { kHollowKind = 0, kOpen = 1, kOwn = 2 };

int step_count(int body) {
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    return n;
}

// The references hold the faces to open first and the faces of their own after them, split by
// numbers[kOpen]. With 3 references and numbers {1, 2, 0.5}, the first two faces are opened and
// the third gets thickness 0.5.
void build_hollow(const Call& call, hf::Record& r, const std::vector<double>& v) {
    const int body = host::kernel::entity_of(r.body);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the hollow's body has no kernel body");
    const int n_open = static_cast<int>(r.numbers[kOpen]);
    const int n_own = static_cast<int>(r.refs.size()) - n_open;
    ZQ_BODY_hollow_faces(body, v[0], n_open, r.refs.data(), n_own, r.refs.data() + n_open, r.numbers.data() + kOwn);
    // The hollow is the last step of the body at this point, so its index is the count less one.
    // HOLLOW_edit_frec needs this index to redefine the step.
    r.step = step_count(body) - 1;
}

// Only the wall thickness follows an expression, as parameter 0 of the step. The thicknesses of
// single faces are plain values in the record.
std::vector<std::pair<int, double>> hollow_numbers(const hf::Record&, const std::vector<double>& v) {
    return {{0, v[0]}};
}

const bool kind_made = [] {
    // The count of numbers is left open because each face of its own adds one. No references at
    // all is valid too, as for a closed hollow.
    hf::register_kind({kKind, {"Thickness"}, hf::kAnyNumbers, 0, 1000000, true, build_hollow, hollow_numbers});
    return true;
}();

// The value of a thickness text in the body's part, or NaN.
double value_of(tag_t part, const char* text) {
    double v = NAN;
    if (!text || EXP_ask_value_of_exp_str(part, text, &v) != 0) return NAN;
    return v;
}

tag_t part_of(tag_t object) {
    const host::objects::Object* o = host::objects::find(object);
    return o ? o->part : 0;
}

}  // namespace

extern "C" {

// The text is evaluated in the work part, whereas the list and create routines evaluate in the
// body's part. A value equal to the tolerance answers 0.
int HOLLOW_is_valid_thickness(double tolerance, const char* thickness) {
    auto call = HOST_ENTRY_TEXT(thickness, tolerance);
    call.need(thickness, "the thickness");
    const double v = value_of(CONTEXT_ask_work_part(), thickness);
    return std::isfinite(v) && v > tolerance ? 1 : 0;
}

int HOLLOW_get_list(int mode, int own, double tolerance, unsigned int body, int count, const unsigned int faces[],
                    const char* const texts[], const char* thickness, HOLLOW_list_t** list) {
    auto call = HOST_ENTRY(mode, own, body, count);
    call.need(list, "the list output");
    *list = nullptr;
    if (mode != 0 || count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no hollow list of mode %d and %d faces", mode, count);
    if (count > 0) call.need(faces, "the faces");
    if (own && count > 0) call.need(texts, "the thickness texts");
    (void)thickness;
    // Owned here until release, so a refusal halfway through the faces frees the partial list and
    // leaves *list null.
    auto made = std::make_unique<HOLLOW_list_s>();
    made->body = body;
    for (int i = 0; i < count; ++i) {
        // A face of the body, or one that a later step of it took away (a
        // face a hollow opened, given again to edit the hollow).
        const unsigned int of = ES_solid_ask_body(faces[i]);
        // A face of another body is refused at once. A face that answers no body passes only if it
        // still has a kernel entity and lies in the body's part.
        if (of != body && (of != 0 || host::kernel::entity_of(faces[i]) == 0 || part_of(faces[i]) != part_of(body)))
            return FEAT_ERR_BAD_REFERENCE;
        made->faces.push_back(faces[i]);
        if (own) {
            const double v = value_of(part_of(body), texts[i]);
            // Written as a negated comparison so that a NaN tolerance is refused as well.
            if (!std::isfinite(v) || !(v > tolerance)) return FEAT_ERR_BAD_PARAMETERS;
            made->thicknesses.push_back(v);
        }
    }
    *list = made.release();
    return 0;
}

void HOLLOW_free_list(HOLLOW_list_t* list) {
    HOST_ENTRY(list);
    delete list;
}

int HOLLOW_create_frec(int kind, double tolerance, const char* thickness, unsigned int body, const HOLLOW_list_t* list1,
                       const HOLLOW_list_t* list2, const HOLLOW_list_t* list3, unsigned int* feature) {
    auto call = HOST_ENTRY_TEXT(thickness, kind, tolerance, body, feature);
    int status;
    if (call.status(status)) return status;
    call.need(thickness, "the thickness");
    call.need(feature, "the feature output");
    if (kind < 1 || kind > 3) call.fail(HOST_ERR_BAD_ARGUMENT, "no hollow of kind %d", kind);
    const tag_t part = part_of(body);
    // The thickness of the walls, unless every face has its own.
    const double wall = value_of(part, thickness);
    if (!std::isfinite(wall) || !(wall > tolerance)) return FEAT_ERR_BAD_PARAMETERS;
    std::vector<tag_t> refs;
    std::vector<double> numbers{static_cast<double>(kind), 0.0};
    for (const HOLLOW_list_t* l : {list1, list2})
        if (l) refs.insert(refs.end(), l->faces.begin(), l->faces.end());
    // Counted before list 3 is added, since this number marks where the opened faces end. Two
    // faces in list 1, one in list 2 and one in list 3 give 3 here and 4 references in all.
    numbers[kOpen] = static_cast<double>(refs.size());
    if (list3) {
        refs.insert(refs.end(), list3->faces.begin(), list3->faces.end());
        numbers.insert(numbers.end(), list3->thicknesses.begin(), list3->thicknesses.end());
    }
    return hf::create_built(part, kKind, {thickness}, numbers, refs, body, FEAT_SIGN_NEW, feature);
}

int HOLLOW_edit_frec(int kind, int mode, double tolerance, const char* thickness, const HOLLOW_list_t* list1,
                     const HOLLOW_list_t* list2, const HOLLOW_list_t* list3, unsigned int feature) {
    auto call = HOST_ENTRY_TEXT(thickness, kind, mode, tolerance, feature);
    int status;
    if (call.status(status)) return status;
    call.need(thickness, "the thickness");
    const hf::Record* r = hf::find(feature);
    if (!r || r->kind != kKind || r->exps.size() != 1) return FEAT_ERR_NOT_A_FEATURE;
    if (kind < 1 || kind > 3 || mode != 0 || (kind <= 2 && !list1) || (kind == 2 && !list2))
        return FEAT_ERR_BAD_PARAMETERS;
    // A hollow read from a file is made again as saved first, so that its
    // step lies on the body the kernel holds.
    if (r->detached) {
        if (int code = hf::caught([&] { hf::attach(host::objects::require(feature).part); })) return code;
        // The record is looked up again rather than trusting the pointer from before the attach.
        r = hf::find(feature);
    }
    const tag_t part = part_of(r->body);
    const double wall = value_of(part, thickness);
    if (!std::isfinite(wall) || !(wall > tolerance)) return FEAT_ERR_BAD_PARAMETERS;
    std::vector<int> refs;
    std::vector<double> numbers{static_cast<double>(kind), 0.0};
    // The step's numbers differ from the record's only in the first place: the wall stands where
    // the record has the kind. For kind 1, wall 2, two opened faces and one of its own at 0.5,
    // numbers is {1, 2, 0.5} and step is {2, 2, 0.5}.
    std::vector<double> step{wall, 0.0};
    // The kind decides which lists count: 1 reads list 1, 2 reads both and 3 reads neither, even
    // if they are given.
    const HOLLOW_list_t* open[] = {kind == 3 ? nullptr : list1, kind == 2 ? list2 : nullptr};
    for (const HOLLOW_list_t* l : open) {
        if (!l) continue;
        if (l->body != r->body || !l->thicknesses.empty()) return FEAT_ERR_BAD_REFERENCE;
        for (tag_t f : l->faces) refs.push_back(host::kernel::entity_of(f));
    }
    numbers[kOpen] = step[1] = static_cast<double>(refs.size());
    if (list3) {
        if (list3->body != r->body || list3->thicknesses.size() != list3->faces.size()) return FEAT_ERR_BAD_REFERENCE;
        for (tag_t f : list3->faces) refs.push_back(host::kernel::entity_of(f));
        numbers.insert(numbers.end(), list3->thicknesses.begin(), list3->thicknesses.end());
        step.insert(step.end(), list3->thicknesses.begin(), list3->thicknesses.end());
    }
    // An entity of 0 means the kernel does not hold the face. This is tested before the snapshot
    // and the expression edit, so the refusal changes nothing.
    for (int k : refs)
        if (k == 0) return FEAT_ERR_BAD_REFERENCE;
    // Taken before the expression changes, so that a step the kernel refuses also takes back the
    // new formula.
    const host::ModelSnapshot before = host::snapshot_model();
    const int body = hf::detail::body_entity(*r);
    const unsigned int exp = r->exps[0];
    if (int code = EXP_edit_exp(part, exp, thickness)) return code;
    if (int code = hf::caught([&] {
            ZQ_BODY_redefine_step(body, r->step, static_cast<int>(refs.size()), refs.data(),
                                  static_cast<int>(step.size()), step.data());
        })) {
        host::restore_model(before);
        return code;
    }
    // The record changes only once the kernel has accepted the step, so the two describe the same
    // faces and thicknesses. Its step index stays, as the step was redefined where it was.
    hf::Record& w = *hf::detail::edit(feature);
    w.numbers = std::move(numbers);
    w.refs = std::move(refs);
    w.out_of_date = true;
    return 0;
}

}  // extern "C"
