// The kinematics service (host/apps/motion/kinematics.h); the numerical
// part is kinematics_solver.cpp.
//
// Solver settings (KMC_solver_parameters_t), each checked by
// KMC_set_solver_parameters (KMC_ERR_BAD_SETTING, nothing changed):
//   real_setting_1     0.1   (0, pi]: the largest rotation, in radians, of
//                      any link in one sub-step. A frame of a batch run, an
//                      articulation step and an iteration of static
//                      equilibrium are split into equal sub-steps so that no
//                      link turns further in one (judged from the rates at
//                      the start of the frame).
//   real_setting_2     0.001 (0, 1000]: the convergence tolerance in
//                      micrometres. Newton's method stops once no constraint
//                      residual exceeds it (a residual is a length: the miss
//                      of a point, or of a direction or angle times the
//                      mechanism's size); static equilibrium once its step
//                      is below it. The default meets 1e-6 mm.
//   integer_setting_1  10    0 to 30: the bisection limit, the number of
//                      times a sub-step that does not converge may be halved
//                      within one frame or step before the solve fails.
//   integer_setting_2  50    1 to 1000: Newton iterations of one solve.
//   integer_setting_3  50    1 to 1000: iterations of static equilibrium.
// The mechanism's size is the largest distance between two of its joint
// origins and link centres (at least 1 mm).
//
// Solver type word (0 to 2): held as given (es8570_'s settings[7] until set).
// Type 1 solves kinematics only: a batch run then keeps no driver loads, and
// force and torque results answer KMC_ERR_NO_RESULTS; types 0 and 2 also
// work out the driver loads.
//
// The mass-property switch (default 1) is the mechanism's; see kinematics.h.
// A link with no bodies and no mass point has its centre at the mean of the
// origins of its joints (its mass is 0 at switch 1).
//
// Joints are those of kinematics_solver.cpp. A screw's value is its lead in
// mm per turn; a gear's ratio couples the angles of its two smart objects
// (joints turning: revolute, cylindrical or screw): first = ratio x second;
// a rack's ratio is mm of its slider per radian of its pinion joint. Point
// on curve joints are not solved: a mechanism holding one is refused with
// KMC_ERR_BAD_OBJECT, as is a driver on a joint that neither turns nor
// slides, a gear or rack not coupling two joints of its mechanism, or a
// joint whose links are no links of its mechanism. A driver whose value is
// not a number (value kind other than 1) has speed 0. A link whose fixed
// word is 1 stays where it is placed.
//
// Articulation steps: every driver moves by its own step when its toggle is
// on, else by 1 (degree or mm); steps are degrees for joints that turn and
// mm for sliders. A joint's step starts at 1 with the toggle off; setting a
// step that is not finite or a toggle other than 0 or 1 answers
// KMC_ERR_BAD_SETTING and changes nothing. A link never moved is where it
// was modelled (the identity placement).
// kmp_ipc_step takes direction 0 (forward) or 1 (back) and mode 0; others
// raise KMC_ERR_BAD_SETTING. KMP_init_solver puts the mechanism together at
// its placement now (KMC_ERR_NOT_CONVERGED when it cannot; KMC_ERR_NO_DRIVER
// without a driver); KMP_terminate_solver and kmp_terminate_artic each end
// the run (either is enough; ending no run does nothing). A new batch run
// starts from the placement now, which a run leaves at its last frame.
//
// Results. Per frame and link: its placement, the velocity and acceleration
// of the link's point at its modelled origin, its angular velocity and
// acceleration; per driver its load. Asked of an object:
//   a link   its centre (displacement, velocity, acceleration; force and
//            torque are asked of joints: KMC_ERR_BAD_OBJECT) and its rotation
//            (rotation vector of its placement, angular velocity and
//            acceleration);
//   a joint  the point of its first link at the joint's origin and the
//            rotation of that link (the ground's: zero); force and torque of
//            a driver joint its driving load along the joint's axis (a
//            turning driver exerts a torque and no force, a slider a force
//            and no torque; not the joint's reaction); a joint without a
//            driver answers KMC_ERR_NOT_DRIVER.
// frame_flag 1: world axes, displacements from the world origin (rotations
// from the modelled placement). frame_flag 0, relative to the object's
// link: vectors in the axes of that link as placed at the frame, and
// displacements (and rotations) measured from the object's place at the
// first frame. Linear results are mm, mm/s, mm/s^2; angular ones degrees,
// degrees/s, degrees/s^2; loads mass x gravity units x mm (per radian for a
// torque). "MAG" and "AMAG" are the lengths of the vector.
#include "host/apps/motion/kinematics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/motion/kinematics_solver.h"
#include "host/apps/motion/mech.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_cycle.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

HOST_CODE_TEXTS(HOST_KMC_CODES);

namespace host::motion {
namespace {

using tag_t = unsigned int;
namespace objects = host::objects;
namespace pf = host::part_file;
using host::kine::Pose;
using host::kine::Vec3;

constexpr double kDegree = std::numbers::pi / 180;
constexpr int kFrameStride = 24;  // per link and frame: rotation 9, translation 3, v, w, a, alpha

struct DriverStep {
    tag_t joint = 0;
    double step = 1;
    int toggle = 0;
};

// Per mechanism: settings, placement now, articulation steps, last results.
struct KineRow {
    int has_type = 0;
    int solver_type = 0;
    KMC_solver_parameters_t params{0.1, 0.001, 10, 50, 50};
    int mass_switch = 1;
    std::vector<std::pair<tag_t, Pose>> placements;
    std::vector<DriverStep> steps;
    // results
    std::vector<tag_t> links;       // in the order of the frames' records
    std::vector<Vec3> centres;      // modelled centre per link
    std::vector<tag_t> drivers;     // driver joints, in the order of the loads
    std::vector<int> turning;       // per driver: 1 turns, 0 slides
    std::vector<double> times;      // per frame
    std::vector<double> frames;     // per frame, per link kFrameStride
    int has_loads = 0;
    std::vector<double> loads;      // per frame, per driver
};

host::TagTable<KineRow>& kine_rows() {
    static auto* const t = new host::TagTable<KineRow>("kinematics");
    return *t;
}
const bool kine_table_made = (kine_rows(), true);

struct CurrentMechanism {
    tag_t tag = 0;
};
host::ModelValue<CurrentMechanism>& current_value() {
    return host::model_value<CurrentMechanism>("kinematics current mechanism");
}
const bool current_made = (current_value(), true);

// Process state: the module's start count and the articulation run.
struct KineProcess {
    int started = 0;
    bool active = false;
    tag_t run_mechanism = 0;
};
KineProcess& process() {
    static KineProcess p;
    return p;
}
const bool kine_reset_registered =
    (host::register_service_reset("kinematics", [] { process() = KineProcess{}; }), true);

const KineRow& kine_of(tag_t mechanism) {
    static const KineRow none;
    const KineRow* r = kine_rows().find(mechanism);
    return r ? *r : none;
}

bool is_alive_type(tag_t t, int type) {
    const objects::Object* o = objects::find(t);
    return o && objects::is_alive(t) && o->type == type;
}

tag_t current_mechanism() {
    const tag_t part = host::parts::work_part();
    if (part == 0) return 0;
    const tag_t kept = current_value().read().tag;
    if (is_alive_type(kept, HOST_TYPE_MECHANISM) && objects::find(kept)->part == part) return kept;
    unsigned int e = 0;
    ES_cycle_entities_by_type(part, HOST_TYPE_MECHANISM, &e);
    return e;
}

tag_t need_current(const host::Call& call) {
    const tag_t m = current_mechanism();
    if (m == 0) call.fail(KMC_ERR_NO_MECHANISM, "the work part has no mechanism");
    return m;
}

void need_mechanism(const host::Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    if (o.type != HOST_TYPE_MECHANISM) call.fail(KMC_ERR_BAD_OBJECT, "object %u is no mechanism", t);
}

std::vector<tag_t> of_mechanism(tag_t mechanism, int type) {
    std::vector<tag_t> out;
    const tag_t part = host::parts::work_part();
    if (part == 0) return out;
    unsigned int e = 0;
    for (ES_cycle_entities_by_type(part, type, &e); e != 0; ES_cycle_entities_by_type(part, type, &e))
        if (es8516_(&e) == mechanism) out.push_back(e);
    return out;
}

// The first driver entity on the joint, or 0.
tag_t driver_entity_of(tag_t joint) {
    if (!is_alive_type(joint, HOST_TYPE_MECH_JOINT)) return 0;
    const tag_t mechanism = es8516_(&joint);
    for (tag_t d : of_mechanism(mechanism, HOST_TYPE_MECH_DRIVER))
        if (MECH_ask_driver_joint(d) == joint) return d;
    return 0;
}

bool turns(int subtype) { return subtype >= 3 && subtype <= 4 ? true : subtype >= 7 && subtype <= 10; }
bool slides(int subtype) { return subtype == 5 || subtype == 6; }

Pose placement_of(const KineRow& r, tag_t link) {
    for (const auto& [l, p] : r.placements)
        if (l == link) return p;
    return Pose{};
}

// ---- The model of a mechanism ----

struct Built {
    host::kine::Model model;
    std::vector<tag_t> links;
    std::vector<tag_t> joints;
    std::vector<tag_t> drivers;  // driver joints
    std::vector<Pose> poses;
};

double distance(const Vec3& a, const Vec3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

Built build(const host::Call& call, tag_t mechanism) {
    Built b;
    const KineRow& row = kine_of(mechanism);
    b.links = of_mechanism(mechanism, HOST_TYPE_MECH_LINK);
    const auto body_of = [&](tag_t link) {
        if (link == 0) return -1;
        const auto it = std::find(b.links.begin(), b.links.end(), link);
        if (it == b.links.end()) call.fail(KMC_ERR_BAD_OBJECT, "link %u is no link of mechanism %u", link, mechanism);
        return static_cast<int>(it - b.links.begin());
    };
    // Joints.
    std::vector<MECH_joint_record_t> records;
    for (tag_t j : of_mechanism(mechanism, HOST_TYPE_MECH_JOINT)) {
        MECH_joint_record_t r;
        MECH_ask_joint(j, &r);
        b.joints.push_back(j);
        records.push_back(r);
    }
    const auto joint_index = [&](tag_t j) {
        const auto it = std::find(b.joints.begin(), b.joints.end(), j);
        return it == b.joints.end() ? -1 : static_cast<int>(it - b.joints.begin());
    };
    std::vector<std::vector<Vec3>> origins_on(b.links.size());
    for (std::size_t i = 0; i < b.joints.size(); ++i) {
        const MECH_joint_record_t& r = records[i];
        host::kine::JointModel jm;
        const int s = r.subtype;
        using host::kine::JointKind;
        if (s >= 21) call.fail(KMC_ERR_BAD_OBJECT, "joint %u is a point on a curve, which is not solved", b.joints[i]);
        static const JointKind kinds[] = {JointKind::revolute,  JointKind::slider,    JointKind::cylindrical,
                                          JointKind::screw,     JointKind::universal, JointKind::spherical,
                                          JointKind::planar};
        jm.kind = s == 17 ? JointKind::gear : s == 19 ? JointKind::rack : kinds[(s - 3) / 2];
        for (int k = 0; k < 3; ++k) jm.origin[k] = r.origin[0][k], jm.axis[k] = r.axis[0][k];
        if (jm.kind == JointKind::gear || jm.kind == JointKind::rack) {
            int count = 0;
            const unsigned int* smart = nullptr;
            MECH_ask_smart_objects(b.joints[i], &count, &smart);
            const int c0 = count == 2 ? joint_index(smart[0]) : -1, c1 = count == 2 ? joint_index(smart[1]) : -1;
            const bool ok = c0 >= 0 && c1 >= 0 && c0 != c1 &&
                            (jm.kind == JointKind::gear
                                 ? turns(records[c0].subtype) && turns(records[c1].subtype)
                                 : (slides(records[c0].subtype) && turns(records[c1].subtype)) ||
                                       (turns(records[c0].subtype) && slides(records[c1].subtype)));
            if (!ok) call.fail(KMC_ERR_BAD_OBJECT, "joint %u couples no two suitable joints", b.joints[i]);
            jm.coupled[0] = c0, jm.coupled[1] = c1, jm.value = r.ratio;
        } else {
            jm.body[0] = body_of(r.links[0]), jm.body[1] = body_of(r.links[1]);
            if (jm.body[0] == jm.body[1])
                call.fail(KMC_ERR_BAD_OBJECT, "joint %u joins a link to itself", b.joints[i]);
            if (jm.kind == JointKind::screw) jm.value = r.value;
            for (int e : jm.body)
                if (e >= 0) origins_on[e].push_back(jm.origin);
        }
        b.model.joints.push_back(jm);
    }
    // Drivers (one per joint).
    for (tag_t d : of_mechanism(mechanism, HOST_TYPE_MECH_DRIVER)) {
        const tag_t j = MECH_ask_driver_joint(d);
        const int ji = joint_index(j);
        if (ji < 0 || std::find(b.drivers.begin(), b.drivers.end(), j) != b.drivers.end()) continue;
        const int s = records[ji].subtype;
        if (!turns(s) && !slides(s)) call.fail(KMC_ERR_BAD_OBJECT, "driver %u is on joint %u, which neither turns nor slides", d, j);
        double value = 0, further = 0;
        char text[MECH_MAX_TEXT_CHARS + 1];
        const int kind = es9003_(&d, &value, text, &further);
        host::kine::DriverModel dm;
        dm.joint = ji, dm.rotational = turns(s);
        dm.speed = kind == 1 ? (dm.rotational ? value * kDegree : value) : 0.0;
        b.model.drivers.push_back(dm);
        b.drivers.push_back(j);
    }
    // Bodies: mass and centre.
    for (std::size_t i = 0; i < b.links.size(); ++i) {
        const tag_t link = b.links[i];
        host::kine::BodyModel bm;
        bm.fixed = es8706_(&link) == 1;
        double mass = 0;
        Vec3 moment{0, 0, 0};
        const int nb = es8765_(&link);
        for (int k = 1; k <= nb; ++k) {
            const tag_t body = es8760_(&link, &k);
            double props[ZQ_MP_COUNT] = {};
            ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), props);
            mass += props[ZQ_MP_MASS];
            for (int c = 0; c < 3; ++c) moment[c] += props[ZQ_MP_MASS] * props[ZQ_MP_CENTROID + c];
        }
        Vec3 centre{0, 0, 0};
        if (mass > 0) {
            for (int c = 0; c < 3; ++c) centre[c] = moment[c] / mass;
        } else if (!origins_on[i].empty()) {
            for (const Vec3& o : origins_on[i])
                for (int c = 0; c < 3; ++c) centre[c] += o[c] / static_cast<double>(origins_on[i].size());
        }
        if (row.mass_switch == 0) {
            mass = es8731_(&link);
            const tag_t point = es8704_(&link);
            if (point != 0) {
                double at[3];
                ES_ask_coordinates_of_point(point, at);
                centre = {at[0], at[1], at[2]};
            }
        }
        bm.mass = mass, bm.centre = centre;
        b.model.bodies.push_back(bm);
        b.poses.push_back(placement_of(row, link));
    }
    MECH_ask_gravity(mechanism, b.model.gravity.data());
    std::vector<Vec3> points;
    for (const auto& jm : b.model.joints) points.push_back(jm.origin);
    for (const auto& bm : b.model.bodies) points.push_back(bm.centre);
    double size = 1;
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t k = i + 1; k < points.size(); ++k) size = std::max(size, distance(points[i], points[k]));
    b.model.size = size;
    return b;
}

host::kine::Settings settings_of(const KineRow& r) {
    host::kine::Settings s;
    s.max_turn = r.params.real_setting_1;
    s.tolerance = r.params.real_setting_2 * 1e-3;
    s.bisections = r.params.integer_setting_1;
    s.newton = r.params.integer_setting_2;
    s.statics = r.params.integer_setting_3;
    return s;
}

void keep_placements(tag_t mechanism, const Built& b, const std::vector<Pose>& poses) {
    KineRow& r = kine_rows()[mechanism];
    r.placements.clear();
    for (std::size_t i = 0; i < b.links.size(); ++i) r.placements.emplace_back(b.links[i], poses[i]);
}

void add_frame(KineRow& r, double t, const std::vector<Pose>& poses, const std::vector<host::kine::Motion>& motions,
               const std::vector<double>* loads) {
    r.times.push_back(t);
    for (std::size_t i = 0; i < poses.size(); ++i) {
        const Pose& p = poses[i];
        const host::kine::Motion& m = motions[i];
        r.frames.insert(r.frames.end(), p.r.begin(), p.r.end());
        r.frames.insert(r.frames.end(), p.p.begin(), p.p.end());
        for (const Vec3* v : {&m.v, &m.w, &m.a, &m.alpha}) r.frames.insert(r.frames.end(), v->begin(), v->end());
    }
    if (loads) r.loads.insert(r.loads.end(), loads->begin(), loads->end());
}

void check_settings(const host::Call& call, const KMC_solver_parameters_t& p) {
    const auto bad = [&](const char* what, double v) {
        call.fail(KMC_ERR_BAD_SETTING, "the %s %g is out of its range", what, v);
    };
    if (!(p.real_setting_1 > 0 && p.real_setting_1 <= std::numbers::pi)) bad("largest sub-step rotation", p.real_setting_1);
    if (!(p.real_setting_2 > 0 && p.real_setting_2 <= 1000)) bad("tolerance", p.real_setting_2);
    if (p.integer_setting_1 < 0 || p.integer_setting_1 > 30) bad("bisection limit", p.integer_setting_1);
    if (p.integer_setting_2 < 1 || p.integer_setting_2 > 1000) bad("Newton iteration limit", p.integer_setting_2);
    if (p.integer_setting_3 < 1 || p.integer_setting_3 > 1000) bad("static iteration limit", p.integer_setting_3);
}

const DriverStep* step_of(const KineRow& r, tag_t joint) {
    for (const DriverStep& s : r.steps)
        if (s.joint == joint) return &s;
    return nullptr;
}

// ---- Results ----

Vec3 times_t(const double* r, const Vec3& v) {  // r^T v
    return {r[0] * v[0] + r[3] * v[1] + r[6] * v[2], r[1] * v[0] + r[4] * v[1] + r[7] * v[2],
            r[2] * v[0] + r[5] * v[1] + r[8] * v[2]};
}
Vec3 times(const double* r, const Vec3& v) {
    return {r[0] * v[0] + r[1] * v[1] + r[2] * v[2], r[3] * v[0] + r[4] * v[1] + r[5] * v[2],
            r[6] * v[0] + r[7] * v[1] + r[8] * v[2]};
}
Vec3 cross3(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 plus(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// The vector of one result at one frame: the point `s` (modelled) of link
// record `li` (-1: the ground), linear or angular.
Vec3 result_vector(const KineRow& r, int li, const Vec3& s, int kind, bool angular, bool relative, std::size_t f) {
    if (li < 0) return {0, 0, 0};
    const std::size_t nl = r.links.size();
    const double* rec = r.frames.data() + (f * nl + static_cast<std::size_t>(li)) * kFrameStride;
    const double* rot = rec;
    const Vec3 p{rec[9], rec[10], rec[11]}, v{rec[12], rec[13], rec[14]}, w{rec[15], rec[16], rec[17]};
    const Vec3 a{rec[18], rec[19], rec[20]}, alpha{rec[21], rec[22], rec[23]};
    const Vec3 arm = times(rot, s);
    Vec3 out{0, 0, 0};
    if (kind == KMC_RESULT_DISPLACEMENT) {
        const double* first = r.frames.data() + static_cast<std::size_t>(li) * kFrameStride;
        if (angular) {
            std::array<double, 9> m{};
            if (relative) {  // rot first^T: the turn since the first frame
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        m[i * 3 + j] = rot[i * 3] * first[j * 3] + rot[i * 3 + 1] * first[j * 3 + 1] +
                                       rot[i * 3 + 2] * first[j * 3 + 2];
            } else {
                std::copy(rot, rot + 9, m.begin());
            }
            out = host::kine::rotation_vector_of(m);
            for (double& x : out) x /= kDegree;
        } else {
            out = plus(arm, p);
            if (relative) {
                const Vec3 at0 = plus(times(first, s), {first[9], first[10], first[11]});
                for (int k = 0; k < 3; ++k) out[k] -= at0[k];
            }
        }
    } else if (kind == KMC_RESULT_VELOCITY) {
        out = angular ? w : plus(v, cross3(w, arm));
        if (angular) for (double& x : out) x /= kDegree;
    } else {
        out = angular ? alpha : plus(plus(a, cross3(alpha, arm)), cross3(w, cross3(w, arm)));
        if (angular) for (double& x : out) x /= kDegree;
    }
    return relative ? times_t(rot, out) : out;
}

}  // namespace
}  // namespace host::motion

using namespace host::motion;

extern "C" {

int KMC_is_mech_initialized(void) {
    auto call = HOST_ENTRY();
    return process().started > 0 ? 1 : 0;
}

int KMC_init_mech(void) {
    auto call = HOST_ENTRY();
    int scripted = 0;
    if (call.status(scripted) && scripted != 0) return scripted;
    ++process().started;
    return 0;
}

unsigned int KMC_get_current_mech_tag(void) {
    auto call = HOST_ENTRY();
    return current_mechanism();
}

void KMC_set_current_mech_tag(unsigned int mechanism) {
    auto call = HOST_ENTRY(mechanism);
    if (mechanism != 0) need_mechanism(call, mechanism);
    current_value().write().tag = mechanism;
}

int KMC_ask_solver_type(unsigned int mechanism) {
    auto call = HOST_ENTRY(mechanism);
    need_mechanism(call, mechanism);
    const KineRow& r = kine_of(mechanism);
    if (r.has_type) return r.solver_type;
    int settings[11];
    double scale = 0;
    int angle_mode = 0;
    MECH_ask_settings(mechanism, settings, &scale, &angle_mode);
    return settings[7];
}

void KMC_set_solver_type(unsigned int mechanism, int type) {
    auto call = HOST_ENTRY(mechanism, type);
    need_mechanism(call, mechanism);
    if (type < 0 || type > 2) call.fail(KMC_ERR_BAD_SETTING, "solver type %d is not 0 to 2", type);
    KineRow& r = kine_rows()[mechanism];
    r.has_type = 1, r.solver_type = type;
}

void KMC_get_solver_parameters(unsigned int mechanism, KMC_solver_parameters_t* block) {
    auto call = HOST_ENTRY(mechanism, block);
    call.need(block, "the parameter block");
    need_mechanism(call, mechanism);
    *block = kine_of(mechanism).params;
}

void KMC_set_solver_parameters(unsigned int mechanism, const KMC_solver_parameters_t* block) {
    auto call = HOST_ENTRY(mechanism, block);
    call.need(block, "the parameter block");
    need_mechanism(call, mechanism);
    check_settings(call, *block);
    kine_rows()[mechanism].params = *block;
}

int KMM_read_mass_props(unsigned int mechanism) {
    auto call = HOST_ENTRY(mechanism);
    need_mechanism(call, mechanism);
    return kine_of(mechanism).mass_switch;
}

void KMM_set_mass_props(int mass_switch) {
    auto call = HOST_ENTRY(mass_switch);
    if (mass_switch != 0 && mass_switch != 1)
        call.fail(KMC_ERR_BAD_SETTING, "the mass-property switch %d is not 0 or 1", mass_switch);
    const tag_t m = need_current(call);
    kine_rows()[m].mass_switch = mass_switch;
}

int KMC_is_joint_driver(unsigned int joint) {
    auto call = HOST_ENTRY(joint);
    return driver_entity_of(joint) != 0 ? 1 : 0;
}

int KMC_ask_driver_step_size_toggle_state(unsigned int joint, double* step, int* toggle) {
    auto call = HOST_ENTRY(joint, step, toggle);
    call.need(step, "the step"), call.need(toggle, "the toggle");
    if (driver_entity_of(joint) == 0) return KMC_ERR_NOT_DRIVER;
    const DriverStep* s = step_of(kine_of(es8516_(&joint)), joint);
    *step = s ? s->step : 1.0;
    *toggle = s ? s->toggle : 0;
    return 0;
}

int KMC_set_driver_step_size_toggle_state(unsigned int joint, double step, int toggle) {
    auto call = HOST_ENTRY(joint, step, toggle);
    if (driver_entity_of(joint) == 0) return KMC_ERR_NOT_DRIVER;
    if (!std::isfinite(step) || (toggle != 0 && toggle != 1)) return KMC_ERR_BAD_SETTING;
    KineRow& r = kine_rows()[es8516_(&joint)];
    for (DriverStep& s : r.steps)
        if (s.joint == joint) {
            s.step = step, s.toggle = toggle;
            return 0;
        }
    r.steps.push_back({joint, step, toggle});
    return 0;
}

void KMP_batch_analysis(int steps, double time, int mode) {
    auto call = HOST_ENTRY(steps, time, mode);
    if (steps < 1) call.fail(KMC_ERR_BAD_SETTING, "%d steps, not at least 1", steps);
    if (!std::isfinite(time) || time <= 0) call.fail(KMC_ERR_BAD_SETTING, "the time %g is not above 0", time);
    if (mode != 0) call.fail(KMC_ERR_BAD_SETTING, "mode %d is not 0", mode);
    const tag_t m = need_current(call);
    const Built b = build(call, m);
    const KineRow& before = kine_of(m);
    const bool with_loads = (before.has_type ? before.solver_type : KMC_ask_solver_type(m)) != 1;
    host::kine::Solver solver(b.model, settings_of(before), b.poses);
    {
        KineRow& r = kine_rows()[m];
        r.links = b.links, r.drivers = b.drivers, r.has_loads = with_loads ? 1 : 0;
        r.centres.clear(), r.turning.clear(), r.times.clear(), r.frames.clear(), r.loads.clear();
        for (const auto& bm : b.model.bodies) r.centres.push_back(bm.centre);
        for (const auto& dm : b.model.drivers) r.turning.push_back(dm.rotational ? 1 : 0);
    }
    const auto frame = [&](double t) {
        const std::vector<host::kine::Motion> motions = solver.motions();
        std::vector<double> loads;
        if (with_loads) loads = solver.driver_loads();
        add_frame(kine_rows()[m], t, solver.poses(), motions, with_loads ? &loads : nullptr);
        keep_placements(m, b, solver.poses());
    };
    if (!solver.assemble()) call.fail(KMC_ERR_NOT_CONVERGED, "the mechanism cannot be put together at time 0");
    solver.set_start_values();
    frame(0);
    for (int k = 1; k <= steps; ++k) {
        const double t = time * k / steps;
        if (!solver.move_to(solver.targets_at(t)))
            call.fail(KMC_ERR_NOT_CONVERGED, "step %d of %d (time %g) does not converge; %d frames kept", k, steps, t,
                      k);
        frame(t);
    }
}

int KMP_ask_num_anim_frames(void) {
    auto call = HOST_ENTRY();
    const tag_t m = current_mechanism();
    return m == 0 ? 0 : static_cast<int>(kine_of(m).times.size());
}

void KMP_ask_anim_frame(unsigned int link, int frame, double pose[7]) {
    auto call = HOST_ENTRY(link, frame, pose);
    call.need(pose, "the pose");
    const tag_t m = need_current(call);
    const KineRow& r = kine_of(m);
    if (r.times.empty()) call.fail(KMC_ERR_NO_RESULTS, "mechanism %u holds no results", m);
    if (frame < 0 || static_cast<std::size_t>(frame) >= r.times.size())
        call.fail(KMC_ERR_BAD_SETTING, "frame %d is not 0 to %zu", frame, r.times.size() - 1);
    const auto it = std::find(r.links.begin(), r.links.end(), link);
    if (it == r.links.end()) call.fail(KMC_ERR_BAD_OBJECT, "object %u is no link of the results", link);
    const double* rec =
        r.frames.data() + (static_cast<std::size_t>(frame) * r.links.size() + (it - r.links.begin())) * kFrameStride;
    std::array<double, 9> rot{};
    std::copy(rec, rec + 9, rot.begin());
    const std::array<double, 4> q = host::kine::quaternion_of(rot);
    pose[0] = rec[9], pose[1] = rec[10], pose[2] = rec[11];
    std::copy(q.begin(), q.end(), pose + 3);
}

double KMP_ask_frame_time(int frame) {
    auto call = HOST_ENTRY(frame);
    const tag_t m = need_current(call);
    const KineRow& r = kine_of(m);
    if (frame < 0 || static_cast<std::size_t>(frame) >= r.times.size())
        call.fail(KMC_ERR_NO_RESULTS, "frame %d is not one of the %zu frames", frame, r.times.size());
    return r.times[static_cast<std::size_t>(frame)];
}

void KMP_init_solver(void) {
    auto call = HOST_ENTRY();
    const tag_t m = need_current(call);
    Built b = build(call, m);
    if (b.drivers.empty()) call.fail(KMC_ERR_NO_DRIVER, "mechanism %u has no driver", m);
    host::kine::Solver solver(b.model, settings_of(kine_of(m)), b.poses);
    if (!solver.assemble()) call.fail(KMC_ERR_NOT_CONVERGED, "the mechanism cannot be put together");
    keep_placements(m, b, solver.poses());
    process().active = true;
    process().run_mechanism = m;
}

void kmp_ipc_step(int direction, int mode, int* error) {
    auto call = HOST_ENTRY(direction, mode, error);
    call.need(error, "the error");
    if (!process().active) call.fail(KMC_ERR_NO_RUN, "no articulation run is active");
    if (direction != 0 && direction != 1) call.fail(KMC_ERR_BAD_SETTING, "direction %d is not 0 or 1", direction);
    if (mode != 0) call.fail(KMC_ERR_BAD_SETTING, "mode %d is not 0", mode);
    const tag_t m = process().run_mechanism;
    if (!is_alive_type(m, HOST_TYPE_MECHANISM)) call.fail(KMC_ERR_NO_MECHANISM, "the run's mechanism is gone");
    const Built b = build(call, m);
    if (b.drivers.empty()) call.fail(KMC_ERR_NO_DRIVER, "mechanism %u has no driver", m);
    host::kine::Solver solver(b.model, settings_of(kine_of(m)), b.poses);
    std::vector<double> targets;
    for (std::size_t d = 0; d < b.drivers.size(); ++d) {
        const DriverStep* s = step_of(kine_of(m), b.drivers[d]);
        double step = s && s->toggle ? s->step : 1.0;
        if (b.model.drivers[d].rotational) step *= kDegree;
        targets.push_back(solver.driver_value(static_cast<int>(d)) + (direction == 0 ? step : -step));
    }
    *error = 0;
    if (!solver.assemble() || !solver.move_to(targets)) {
        *error = KMC_ERR_NOT_CONVERGED;
        return;
    }
    keep_placements(m, b, solver.poses());
}

void KMP_terminate_solver(void) {
    auto call = HOST_ENTRY();
    process().active = false;
}

void kmp_terminate_artic(void) {
    auto call = HOST_ENTRY();
    process().active = false;
    process().run_mechanism = 0;
}

int KMP_articulation_active(void) {
    auto call = HOST_ENTRY();
    return process().active ? 1 : 0;
}

void KMP_static_analysis(void) {
    auto call = HOST_ENTRY();
    const tag_t m = need_current(call);
    const Built b = build(call, m);
    host::kine::Solver solver(b.model, settings_of(kine_of(m)), b.poses);
    if (!solver.equilibrium()) call.fail(KMC_ERR_NOT_CONVERGED, "no equilibrium of mechanism %u was found", m);
    keep_placements(m, b, solver.poses());
}

void KMP_write_res_file(const char* name) {
    auto call = HOST_ENTRY(name);
    call.need(name, "the file name");
    const tag_t m = need_current(call);
    const KineRow& r = kine_of(m);
    if (r.times.empty()) call.fail(KMC_ERR_NO_RESULTS, "mechanism %u holds no results", m);
    std::FILE* f = std::fopen(name, "w");
    if (!f) call.fail(KMC_ERR_FILE, "cannot write \"%s\"", name);
    char mech_name[MECH_MAX_NAME_CHARS + 1];
    MECH_ask_name(m, mech_name);
    std::fprintf(f, "MECHANISM RESULTS %s\nLINKS %zu\n", mech_name, r.links.size());
    for (std::size_t i = 0; i < r.links.size(); ++i) {
        char link_name[MECH_MAX_NAME_CHARS + 1] = "";
        if (is_alive_type(r.links[i], HOST_TYPE_MECH_LINK)) MECH_ask_name(r.links[i], link_name);
        std::fprintf(f, "LINK %zu %s\n", i + 1, link_name);
    }
    std::fprintf(f, "FRAMES %zu\n", r.times.size());
    for (std::size_t k = 0; k < r.times.size(); ++k) {
        std::fprintf(f, "FRAME %zu TIME %.17g\n", k, r.times[k]);
        for (std::size_t i = 0; i < r.links.size(); ++i) {
            const double* rec = r.frames.data() + (k * r.links.size() + i) * kFrameStride;
            std::array<double, 9> rot{};
            std::copy(rec, rec + 9, rot.begin());
            const std::array<double, 4> q = host::kine::quaternion_of(rot);
            std::fprintf(f, "%zu %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", i + 1, rec[9], rec[10], rec[11], q[0],
                         q[1], q[2], q[3]);
        }
    }
    const bool ok = std::ferror(f) == 0;
    if (std::fclose(f) != 0 || !ok) call.fail(KMC_ERR_FILE, "cannot write \"%s\"", name);
}

void KMC_ask_link_placement(unsigned int link, double matrix[12]) {
    auto call = HOST_ENTRY(link, matrix);
    call.need(matrix, "the matrix");
    const objects::Object& o = call.live(link);
    if (o.type != HOST_TYPE_MECH_LINK) call.fail(KMC_ERR_BAD_OBJECT, "object %u is no link", link);
    const Pose p = placement_of(kine_of(es8516_(&link)), link);
    std::copy(p.r.begin(), p.r.end(), matrix);
    std::copy(p.p.begin(), p.p.end(), matrix + 9);
}

void KMC_amd_get_motion_results_for_object(unsigned int object, const char* component, int kind, int* count,
                                           double** values, int frame_flag) {
    auto call = HOST_ENTRY(object, component, kind, count);
    call.need(component, "the component"), call.need(count, "the count"), call.need(values, "the values");
    if (frame_flag != 0 && frame_flag != 1) call.fail(KMC_ERR_BAD_SETTING, "frame flag %d is not 0 or 1", frame_flag);
    static const char* const names[] = {"MAG", "X", "Y", "Z", "AMAG", "R1", "R2", "R3"};
    int c = -1;
    for (int i = 0; i < 8; ++i)
        if (std::strcmp(component, names[i]) == 0) c = i;
    if (c < 0 || kind < KMC_RESULT_DISPLACEMENT || kind > KMC_RESULT_FORCE)
        call.fail(KMC_ERR_BAD_COMPONENT, "component \"%s\" of kind %d", component, kind);
    const bool angular = c >= 4;
    const int axis = c % 4;  // 0 the length, else 1 + the axis
    const tag_t m = need_current(call);
    const KineRow& r = kine_of(m);
    if (r.times.empty()) call.fail(KMC_ERR_NO_RESULTS, "mechanism %u holds no results", m);
    const objects::Object* o = objects::find(object);
    const bool alive = o && objects::is_alive(object);
    int li = -1;
    Vec3 s{0, 0, 0};
    int driver = -1;
    const bool relative = frame_flag == 0;
    if (alive && o->type == HOST_TYPE_MECH_LINK) {
        const auto it = std::find(r.links.begin(), r.links.end(), object);
        if (it == r.links.end()) call.fail(KMC_ERR_BAD_OBJECT, "link %u is no link of the results", object);
        if (kind == KMC_RESULT_FORCE) call.fail(KMC_ERR_BAD_OBJECT, "forces are asked of joints, not link %u", object);
        li = static_cast<int>(it - r.links.begin());
        s = r.centres[static_cast<std::size_t>(li)];
    } else if (alive && o->type == HOST_TYPE_MECH_JOINT && es8516_(&object) == m) {
        MECH_joint_record_t rec;
        MECH_ask_joint(object, &rec);
        s = {rec.origin[0][0], rec.origin[0][1], rec.origin[0][2]};
        if (rec.links[0] != 0) {
            const auto it = std::find(r.links.begin(), r.links.end(), rec.links[0]);
            if (it == r.links.end()) call.fail(KMC_ERR_BAD_OBJECT, "joint %u's link is no link of the results", object);
            li = static_cast<int>(it - r.links.begin());
        }
        if (kind == KMC_RESULT_FORCE) {
            const auto it = std::find(r.drivers.begin(), r.drivers.end(), object);
            if (it == r.drivers.end()) call.fail(KMC_ERR_NOT_DRIVER, "joint %u carries no driver", object);
            if (!r.has_loads) call.fail(KMC_ERR_NO_RESULTS, "the results hold no driver loads");
            driver = static_cast<int>(it - r.drivers.begin());
        }
    } else {
        call.fail(KMC_ERR_BAD_OBJECT, "object %u is no link or joint of mechanism %u", object, m);
    }
    const std::size_t n = r.times.size();
    std::vector<double> out(n);
    for (std::size_t f = 0; f < n; ++f) {
        Vec3 v{0, 0, 0};
        if (kind == KMC_RESULT_FORCE) {
            const double load = r.loads[f * r.drivers.size() + static_cast<std::size_t>(driver)];
            const bool turning = r.turning[static_cast<std::size_t>(driver)] != 0;
            if (turning == angular) {
                MECH_joint_record_t rec;
                MECH_ask_joint(object, &rec);
                Vec3 ax{rec.axis[0][0], rec.axis[0][1], rec.axis[0][2]};
                if (li >= 0) ax = times(r.frames.data() + (f * r.links.size() + static_cast<std::size_t>(li)) * kFrameStride, ax);
                v = {load * ax[0], load * ax[1], load * ax[2]};
                if (relative && li >= 0)
                    v = times_t(r.frames.data() + (f * r.links.size() + static_cast<std::size_t>(li)) * kFrameStride, v);
            }
        } else {
            v = result_vector(r, li, s, kind, angular, relative, f);
        }
        out[f] = axis == 0 ? std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) : v[static_cast<std::size_t>(axis - 1)];
    }
    *count = static_cast<int>(n);
    *values = static_cast<double*>(SM_alloc(n * sizeof(double)));
    std::copy(out.begin(), out.end(), *values);
}

}  // extern "C"

// ---- The part file --------------------------------------------------------------
//
// Section "KINE": a row per mechanism with kinematics state. One table of
// fields, read and written in the same order.
namespace host::motion {
namespace {

struct KineField {
    void (*write)(pf::Writer&, const KineRow&, const pf::SaveContext&);
    void (*read)(pf::Reader&, KineRow&, const pf::LoadContext&);
};

std::uint32_t kine_number(const pf::SaveContext& ctx, tag_t t) {
    return t == 0 || !ctx.written(t) ? 0 : ctx.index(t) + 1;
}
tag_t kine_tag(const pf::LoadContext& ctx, std::uint32_t n) { return n == 0 ? 0 : ctx.tag_of(n - 1); }
double kine_real(pf::Reader& r) {
    const double x = r.f64();
    if (!std::isfinite(x)) throw pf::FormatError("a kinematics value that is not finite");
    return x;
}
std::uint32_t kine_count(pf::Reader& r, std::uint32_t limit) {
    const std::uint32_t n = r.u32();
    if (n > limit) throw pf::FormatError("a kinematics list too long");
    return n;
}
void write_pose(pf::Writer& w, const Pose& p) {
    for (double x : p.r) w.f64(x);
    for (double x : p.p) w.f64(x);
}
Pose read_pose(pf::Reader& r) {
    Pose p;
    for (double& x : p.r) x = kine_real(r);
    for (double& x : p.p) x = kine_real(r);
    return p;
}

const KineField kKineFields[] = {
    {[](pf::Writer& w, const KineRow& k, const pf::SaveContext&) {
         w.i32(k.has_type), w.i32(k.solver_type), w.f64(k.params.real_setting_1), w.f64(k.params.real_setting_2);
         w.i32(k.params.integer_setting_1), w.i32(k.params.integer_setting_2), w.i32(k.params.integer_setting_3);
         w.i32(k.mass_switch);
     },
     [](pf::Reader& r, KineRow& k, const pf::LoadContext&) {
         k.has_type = r.i32(), k.solver_type = r.i32();
         k.params.real_setting_1 = kine_real(r), k.params.real_setting_2 = kine_real(r);
         k.params.integer_setting_1 = r.i32(), k.params.integer_setting_2 = r.i32(), k.params.integer_setting_3 = r.i32();
         k.mass_switch = r.i32();
         const auto& p = k.params;
         if (k.has_type < 0 || k.has_type > 1 || k.mass_switch < 0 || k.mass_switch > 1 ||
             !(p.real_setting_1 > 0 && p.real_setting_1 <= std::numbers::pi) ||
             !(p.real_setting_2 > 0 && p.real_setting_2 <= 1000) || p.integer_setting_1 < 0 ||
             p.integer_setting_1 > 30 || p.integer_setting_2 < 1 || p.integer_setting_2 > 1000 ||
             p.integer_setting_3 < 1 || p.integer_setting_3 > 1000)
             throw pf::FormatError("kinematics settings out of their range");
     }},
    {[](pf::Writer& w, const KineRow& k, const pf::SaveContext& c) {
         w.u32(static_cast<std::uint32_t>(k.placements.size()));
         for (const auto& [l, p] : k.placements) w.u32(kine_number(c, l)), write_pose(w, p);
         w.u32(static_cast<std::uint32_t>(k.steps.size()));
         for (const DriverStep& s : k.steps) w.u32(kine_number(c, s.joint)), w.f64(s.step), w.i32(s.toggle);
     },
     [](pf::Reader& r, KineRow& k, const pf::LoadContext& c) {
         for (std::uint32_t i = 0, n = kine_count(r, 1u << 20); i < n; ++i) {
             const tag_t l = kine_tag(c, r.u32());
             k.placements.emplace_back(l, read_pose(r));
         }
         for (std::uint32_t i = 0, n = kine_count(r, 1u << 20); i < n; ++i) {
             DriverStep s;
             s.joint = kine_tag(c, r.u32()), s.step = kine_real(r), s.toggle = r.i32();
             if (s.toggle < 0 || s.toggle > 1) throw pf::FormatError("a driver step toggle neither on nor off");
             k.steps.push_back(s);
         }
     }},
    {[](pf::Writer& w, const KineRow& k, const pf::SaveContext& c) {
         w.u32(static_cast<std::uint32_t>(k.links.size()));
         for (std::size_t i = 0; i < k.links.size(); ++i) {
             w.u32(kine_number(c, k.links[i]));
             for (double x : k.centres[i]) w.f64(x);
         }
         w.u32(static_cast<std::uint32_t>(k.drivers.size()));
         for (std::size_t i = 0; i < k.drivers.size(); ++i) w.u32(kine_number(c, k.drivers[i])), w.i32(k.turning[i]);
         w.i32(k.has_loads);
         w.u32(static_cast<std::uint32_t>(k.times.size()));
         for (double t : k.times) w.f64(t);
         for (double x : k.frames) w.f64(x);
         for (double x : k.loads) w.f64(x);
     },
     [](pf::Reader& r, KineRow& k, const pf::LoadContext& c) {
         const std::uint32_t nl = kine_count(r, 1u << 16);
         for (std::uint32_t i = 0; i < nl; ++i) {
             k.links.push_back(kine_tag(c, r.u32()));
             Vec3 v;
             for (double& x : v) x = kine_real(r);
             k.centres.push_back(v);
         }
         const std::uint32_t nd = kine_count(r, 1u << 16);
         for (std::uint32_t i = 0; i < nd; ++i) {
             k.drivers.push_back(kine_tag(c, r.u32()));
             k.turning.push_back(r.i32() != 0 ? 1 : 0);
         }
         k.has_loads = r.i32();
         if (k.has_loads < 0 || k.has_loads > 1) throw pf::FormatError("a kinematics load word neither on nor off");
         const std::uint32_t nf = kine_count(r, 1u << 24);
         // Every frame holds its time, its links' records and its loads: a
         // count the payload cannot hold is refused before anything is made.
         const std::size_t per = 1 + nl * std::size_t{kFrameStride} + (k.has_loads ? nd : 0);
         if (static_cast<std::size_t>(nf) * per * 8 > r.left()) throw pf::FormatError("kinematics frames cut short");
         for (std::uint32_t i = 0; i < nf; ++i) k.times.push_back(kine_real(r));
         k.frames.resize(static_cast<std::size_t>(nf) * nl * kFrameStride);
         for (double& x : k.frames) x = kine_real(r);
         k.loads.resize(k.has_loads ? static_cast<std::size_t>(nf) * nd : 0);
         for (double& x : k.loads) x = kine_real(r);
     }},
};

void write_kine_section(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const KineRow* k = kine_rows().find(t);
        if (!k || !is_alive_type(t, HOST_TYPE_MECHANISM)) return;
        row.u8(1);
        for (const KineField& f : kKineFields) f.write(row, *k, ctx);
    });
}

void read_kine_section(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, KineRow>> read;
    pf::read_rows(in, ctx, {"kinematics row", 8 + 1, false}, [&](tag_t t, pf::Reader& row) {
        if (row.u8() != 1) throw pf::FormatError("a kinematics row of an unknown form");
        if (objects::require(t).type != HOST_TYPE_MECHANISM) throw pf::FormatError("a kinematics row of no mechanism");
        KineRow k;
        for (const KineField& f : kKineFields) f.read(row, k, ctx);
        read.emplace_back(t, std::move(k));
    });
    for (auto& [t, k] : read) kine_rows()[t] = std::move(k);
}

const bool kine_section_registered =
    (pf::register_section({{'K', 'I', 'N', 'E'}, write_kine_section, read_kine_section}), true);

}  // namespace
}  // namespace host::motion
