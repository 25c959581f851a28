// Patch bodies (host/apps/modeling/bodybuild/patch.h).
#include "host/apps/modeling/bodybuild/patch.h"

#include <cmath>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/sheet_sides.h"
#include "host/model/feature/feature.h"
#include "host/apps/modeling/boolean/booleans.h"
#include "host/model/feature/records.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;

// Indices into a patch record's numbers. The mode is the single number stored, and build_patch
// refuses a record whose count differs from kNumbers, so a new number needs its index placed
// before kNumbers.
enum { kMode = 0, kNumbers = 1 };

// The sheet of a patch being made (its record has no parents yet).
tag_t g_making_tool = 0;

int step_count(int body) {
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    return n;
}

// A tag of 0, or one without a kernel entity, leaves type at 0 and so counts as no sheet.
bool is_sheet(tag_t body) {
    const int e = body ? host::kernel::entity_of(body) : 0;
    int type = 0;
    if (e != 0) ZQ_BODY_ask_type(e, &type);
    return type == ZQ_BODY_SHEET;
}

// The patch's sheet: the body of its parent that is a sheet (the feature
// that made the sheet builds the patch's tool).
tag_t tool_of(const hf::Record& r) {
    // The body being patched is skipped, because a parent may have made that body rather than the
    // sheet. The first parent that passes wins.
    for (tag_t p : r.parents)
        if (const tag_t b = FREC_ask_body(p); b != 0 && b != r.body && is_sheet(b)) return b;
    // Reached while create_built runs the build, before PATCH_create_frec has added the parent.
    // Outside that call the global is 0, so a patch whose sheet is lost yields 0 here.
    return g_making_tool;
}

// The outward normal of a planar face (kernel tag); false for another.
bool normal_of(int face, double n[3]) {
    int type = 0, sense = 0;
    double p[3], d[3], r1 = 0, r2 = 0;
    ZQ_FACE_ask_data(face, &type, p, d, &r1, &r2, &sense);
    if (type != ZQ_SURF_PLANE) return false;
    // The plane's own direction is turned by the face's sense: direction (0, 0, 1) with sense -1
    // gives (0, 0, -1).
    for (int i = 0; i < 3; ++i) n[i] = d[i] * sense;
    return true;
}

// The side a patch keeps: 0 behind the sheet, 1 in front; -1 when mode 2
// cannot tell.
int side_of(int mode, int sheet, int dir_face) {
    // Modes 0 and 1 are already the side. Only mode 2 compares normals, and it needs both the
    // sheet's first face and the direction face to be planar.
    if (mode != 2) return mode;
    const std::vector<int> faces = host::kernel::faces_of(sheet);
    double a[3], b[3];
    if (faces.empty() || dir_face == 0 || !normal_of(faces[0], a) || !normal_of(dir_face, b)) return -1;
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    // Perpendicular normals favour neither side. For example, (0, 0, 1) against (0, 0.6, 0.8)
    // gives 0.8 and side 1, while (0, 0, 1) against (1, 0, 0) gives 0 and is refused.
    if (std::fabs(dot) < 1e-9) return -1;
    return dot > 0 ? 1 : 0;
}

void build_patch(const Call& call, hf::Record& r, const std::vector<double>&) {
    const int body = host::kernel::entity_of(r.body);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the patch's body has no kernel body");
    if (r.numbers.size() != kNumbers) call.fail(FEAT_ERR_BAD_PARAMETERS, "a patch of %zu numbers", r.numbers.size());
    const int sheet = host::kernel::entity_of(tool_of(r));
    if (sheet == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the patch's sheet is gone");
    const int side = side_of(static_cast<int>(r.numbers[kMode]), sheet, r.refs.empty() ? 0 : r.refs[0]);
    if (side < 0) call.fail(FEAT_ERR_BAD_PARAMETERS, "the direction face tells no side of the sheet");
    ZQ_BODY_trim_by_sheet_side(body, sheet, side);
    // The cut just made is the body's last step, counted from 0: with three steps after the trim,
    // r.step is 2. PATCH_edit_frec uses this index to swap the sheet.
    r.step = step_count(body) - 1;
}

// The side as the step's number: an edit of the mode or of the direction
// face turns the cut at the update.
std::vector<std::pair<int, double>> side_number(const hf::Record& r, const std::vector<double>&) {
    // An update passes in no Call, so one is made here for reporting failures.
    const Call call("PATCH_update", nullptr);
    const int sheet = host::kernel::entity_of(tool_of(r));
    if (sheet == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the patch's sheet is gone");
    const int side = side_of(static_cast<int>(r.numbers[kMode]), sheet, r.refs.empty() ? 0 : r.refs[0]);
    if (side < 0) call.fail(FEAT_ERR_BAD_PARAMETERS, "the direction face tells no side of the sheet");
    return {{0, static_cast<double>(side)}};
}

// Registration runs as this constant is initialised, when the file's statics are set up.
const bool kind_made = [] {
    hf::register_kind({PATCH_KIND, {}, kNumbers, 0, 1, true, build_patch, side_number});
    // Its sheet is the body of a parent feature, which a copy does not
    // take with it: it is not copied.
    hf::register_data_beside(PATCH_KIND, nullptr);
    return true;
}();

bool is_solid(tag_t body) {
    const int e = body ? host::kernel::entity_of(body) : 0;
    int type = 0;
    // The tag must also be the object the kernel body maps back to, so another tag that resolves
    // to the same entity is refused.
    if (e != 0 && host::kernel::object_of(e) == body) ZQ_BODY_ask_type(e, &type);
    return type == ZQ_BODY_SOLID;
}

// The entity must belong to the body, map back to the given tag and not be the body itself.
bool is_face_of(tag_t face, tag_t body) {
    const int e = face ? host::kernel::entity_of(face) : 0;
    return e != 0 && host::kernel::body_of(e) == host::kernel::entity_of(body) && host::kernel::object_of(e) == face &&
           e != host::kernel::entity_of(body);
}

// The first status of the values (patch.h), 0 when they can be used.
int check(tag_t target, tag_t tool, int mode, tag_t dir_face) {
    // Status 1 stands for an unusable body and is tested first; status 2 stands for a bad mode or
    // direction face. A given face must lie on the target even in modes 0 and 1, which do not use
    // it.
    if (!is_solid(target) || !is_sheet(tool) || host::kernel::object_of(host::kernel::entity_of(tool)) != tool) return 1;
    if (mode < 0 || mode > 2) return 2;
    if (dir_face != 0 && !is_face_of(dir_face, target)) return 2;
    if (mode == 2 && dir_face == 0) return 2;
    return 0;
}

const hf::Record* patch(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    return r && r->kind == PATCH_KIND ? r : nullptr;
}

}  // namespace

extern "C" {

void PATCH_create_frec(unsigned int target, unsigned int tool, int mode, unsigned int dir_face, unsigned int* feature,
                       int* status) {
    auto call = HOST_ENTRY(target, tool, mode, dir_face);
    call.need(feature, "the feature output");
    call.need(status, "the status output");
    *feature = 0;
    if ((*status = check(target, tool, mode, dir_face)) != 0) return;
    const tag_t part = host::objects::find(target)->part;
    std::vector<tag_t> refs;
    if (dir_face) refs.push_back(dir_face);
    // tool_of finds the sheet through this global during the build, so it must be set before
    // create_built and cleared after it.
    g_making_tool = tool;
    tag_t made = 0;
    const int code = hf::create_built(part, PATCH_KIND, {}, {static_cast<double>(mode)}, refs, target, FEAT_SIGN_NEW,
                                      &made);
    g_making_tool = 0;
    if ((*status = code) != 0) return;
    // From here on tool_of finds the sheet through this parent, which is why it is added as soon
    // as the feature exists.
    if (const tag_t root = FREC_ask_root_frec_of_body(tool)) hf::detail::edit(made)->parents.push_back(root);
    *feature = made;
}

// Returns 1 only when the patch was changed. A result of 0 with status 0 means that the values
// given were those already held.
int PATCH_edit_frec(unsigned int target, unsigned int tool, int mode, unsigned int dir_face, unsigned int feature,
                    int* status) {
    auto call = HOST_ENTRY(target, tool, mode, dir_face);
    call.need(status, "the status output");
    const hf::Record* r = patch(feature);
    if (!r) {
        *status = 1;
        return 0;
    }
    // A feature read from a file is made again first, as it was saved.
    if (int code = hf::caught([&] { hf::attach(host::objects::find(feature)->part); })) {
        *status = code;
        return 0;
    }
    // Looked up again, since attaching may have remade the records behind the earlier pointer.
    r = patch(feature);
    if ((*status = check(target, tool, mode, dir_face)) != 0) return 0;
    if (target != r->body) {
        *status = 1;
        return 0;
    }
    const tag_t old_tool = tool_of(*r);
    const int old_face = r->refs.empty() ? 0 : r->refs[0];
    const int new_face = dir_face ? host::kernel::entity_of(dir_face) : 0;
    // Faces are compared as kernel tags, the form in which refs holds them, hence the conversion
    // of dir_face above.
    const bool changed = old_tool != tool || old_face != new_face || static_cast<int>(r->numbers[kMode]) != mode;
    if (!changed) return 0;
    const tag_t new_root = FREC_ask_root_frec_of_body(tool);
    if (old_tool != tool) {
        const int body = host::kernel::entity_of(r->body);
        // The kernel step is swapped before the record is touched, so a failure here leaves the
        // record's parents, face and mode as they were.
        if (int code = hf::caught([&] { ZQ_BODY_replace_step_sheet(body, r->step, host::kernel::entity_of(tool)); })) {
            *status = code;
            return 0;
        }
    }
    hf::Record& w = *hf::detail::edit(feature);
    if (old_tool != tool) {
        // Only the parent that owns the old sheet goes; other parents stay.
        std::erase_if(w.parents, [&](tag_t p) { return FREC_ask_body(p) == old_tool; });
        if (new_root) w.parents.push_back(new_root);
    }
    w.refs.clear();
    if (new_face) w.refs.push_back(new_face);
    w.numbers[kMode] = mode;
    // The side is not worked out here. The next update calls side_number, which fails if mode 2
    // cannot tell a side.
    w.out_of_date = true;
    return 1;
}

void PATCH_get_tool_bref_and_pstag(unsigned int feature, unsigned int* bref, int* pstag) {
    auto call = HOST_ENTRY(feature, bref, pstag);
    call.need(bref, "the body reference output");
    call.need(pstag, "the kernel tag output");
    const hf::Record* r = patch(feature);
    *bref = r ? tool_of(*r) : 0;
    *pstag = *bref ? host::kernel::entity_of(*bref) : 0;
}

// The result is 0 both for a feature that is no patch and for a patch without a direction face.
unsigned int PATCH_get_dir_face(unsigned int feature) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature);
    const hf::Record* r = patch(feature);
    return r && !r->refs.empty() ? static_cast<unsigned int>(r->refs[0]) : 0;
}

int PATCH_ask_parms(unsigned int feature, PATCH_parms_t* parms) {
    auto call = HOST_ENTRY(feature, parms);
    call.need(parms, "the parameters output");
    const hf::Record* r = patch(feature);
    // For a feature that is no patch, parms is left untouched.
    if (!r) return 0;
    parms->brefs[0] = r->body;
    parms->brefs[1] = tool_of(*r);
    parms->mode = static_cast<int>(r->numbers[kMode]);
    parms->dir_fref = r->refs.empty() ? 0 : static_cast<unsigned int>(r->refs[0]);
    return 1;
}

}  // extern "C"
