// The generation of an operation's tool path (cam.h, "Operations"): the
// driver (CAM_OPER_generate_path) that runs a user-defined operation's
// routine, a milling or drilling type's generator (cam_mill.cpp,
// cam_drill.cpp) or a drive-path user exit; the user-exit parameter that
// carries the routine's record, and the table of drive positions.
//
// How positions become motions (motion blocks in cam_path.h's form; the
// clearance plane is the plane normal to the operation's tool axis t at
// distance clearance_plane c from the origin along it, so the point above
// p is p + (c - p.t) t):
//   first cut   a rapid to the point above it, then an engage down to it
//               (a tool still down retracts first);
//   cut         a feed move to it, after purpose-6 fills when it lies
//               further than drive_step from the position before; a tool
//               up (at the start, after a local lift) goes there by a rapid
//               above it and an engage instead;
//   stepover    a stepover move to it (a tool up as for a cut);
//   local lift  a retract to the point above the last point;
//   final lift  the last retract; the driver asks no more.
// A filled position (purpose 6) is a cut move to its point. Feeds: cut and
// stepover moves feed_cut (a position's custom feed when it has one: per
// minute as given, per revolution times spindle_rpm),
// engages feed_engage, retracts feed_rapid, rapids 0. The tool axis of a
// motion is the position's own when it has one (not zero), else the
// operation's.
//
// Projection: when the operation has part geometry (its own or its
// geometry group's, geometry::part_bodies), each cut, first cut,
// stepover and filled position is projected along the projection vector
// onto the part's faces (Generation::projected tells how); a position
// whose line meets no face is lifted: the tool retracts and goes by a
// rapid to the clearance plane above it, and the next position that lands
// is approached from above. Without part geometry positions are taken as
// they are.
//
// The routine ends the positions by answering 1 at purpose 5 (that call's
// position is not taken; a tool still down retracts as for a final lift)
// or with a final lift; 1 at purpose 4 means no positions at all. Positions of another type (a purpose-6 fill of no cut
// type), coordinates that are not finite, and more than
// kMaxDrivePositions positions fail the generation with
// CAM_ERR_BAD_DRIVE_POSITION.
#include "host/apps/machining/cam_generate.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_motion.h"
#include "host/apps/machining/cam_param_table.h"
#include "host/apps/machining/cam_geometry.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/interference.h"
#include "host/platform/system/user_exit.h"

namespace host::cam {
namespace {

// ---- The table of positions and the parameters ----------------------------

constexpr std::uint32_t kParamMagic = 0x44505550;  // "DPUP"

struct ExitParam {
    std::uint32_t magic;
    std::int32_t kind;  // CAM_EXIT_*
    void* record;
    unsigned int operation;  // the run's operation, 0 for none
};

struct DriveTable {
    unsigned int next = 1;
    // Storage of doubles keeps the records' doubles aligned.
    std::map<unsigned int, std::vector<double>> positions;
    std::set<const void*> params;
    std::vector<std::unique_ptr<ExitParam>> param_blocks;
};
DriveTable& table() { return host::service_state<DriveTable>("drive positions"); }
const bool table_registered = (table(), true);

constexpr std::size_t kRecordBytes = sizeof(CAM_drpos_t);
static_assert(kRecordBytes == 200, "the user data follows the record at 200");

// ---- Motions ------------------------------------------------------------------

using Vec = MotionVec;

constexpr int kMotionSize = 328;
constexpr std::size_t kVectorA = 56, kVectorB = 80, kFeed = 168, kNumber1 = 176, kTaken = 201;

double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
bool finite(const double* v, int n = 3) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}
Vec vec(const double* v) { return {v[0], v[1], v[2]}; }

// ---- The run of the routine ---------------------------------------------------

struct RunContext {
    void* param;
    int retcode;
};

void adapter(void* entry_point, void* context) {
    auto* c = static_cast<RunContext*>(context);
    using Entry = void (*)(char*, int*, int);
    reinterpret_cast<Entry>(entry_point)(static_cast<char*>(c->param), &c->retcode, exit_param_size());
}

// Positions and the parameter of one generation, given back however it
// ends.
struct Held {
    std::vector<unsigned int> ids;
    void* param = nullptr;
    ~Held() {
        for (unsigned int id : ids) drop_drive_position(id);
        if (param) drop_exit_param(param);
    }
    unsigned int make(int capacity) {
        ids.push_back(new_drive_position(capacity));
        return ids.back();
    }
    void drop(unsigned int id) {
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id) {
                ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
                drop_drive_position(id);
                return;
            }
    }
};

class Generation {
public:
    Generation(const Call& call, unsigned int operation, const MotionSetting& s)
        : call_(call), s_(s), out_(operation, s) {
        record_.taxis_option = 0;
        std::memcpy(record_.tool_axis, s.axis.data(), sizeof(Vec));
        record_.proj_option = s.proj_option != 0 ? 1 : 0;
        std::memcpy(record_.proj_vec, s.proj.data(), sizeof(Vec));
        record_.operation = operation;
        held_.param = new_exit_param(&record_, CAM_EXIT_DRIVE_PATH, operation);
        for (tag_t b : geometry::part_bodies(operation))
            if (const int k = ES_solid_ask_fermalith_tag(b); k != 0) bodies_.push_back(k);
        for (int k : bodies_) {
            const std::array<double, 6> box = host::kernel::body_box(k);
            for (int i = 0; i < 3; ++i) {
                low_[i] = std::min(low_[i], box[static_cast<std::size_t>(i)]);
                high_[i] = std::max(high_[i], box[static_cast<std::size_t>(i) + 3]);
            }
        }
    }

    void run() {
        set_purpose(CAM_DPUD_START);
        if (call_routine() == 1) return;
        const int size = record_.user_data_size;
        if (size < 0 || size > kMaxDriveUserData)
            call_.fail(CAM_ERR_BAD_DRIVE_POSITION, "a user-data size of %d bytes", size);
        capacity_ = size;
        unsigned int before = 0;  // the position before (B), 0 for none
        while (true) {
            const unsigned int a = held_.make(capacity_);
            set_purpose(CAM_DPUD_NEXT);
            record_.drpos_a = a;
            if (call_routine() == 1) {
                out_.retract();  // a path does not end in the material
                return;
            }
            count();
            const CAM_drpos_t& p = checked(a);
            if (p.type == CAM_DRPOS_CUT && before != 0 && out_.down()) fill(before, a);
            const bool done = take(a);
            if (before != 0) held_.drop(before);
            before = a;
            if (done) return;
        }
    }

private:
    void set_purpose(int purpose) {
        record_.purpose = purpose;
        record_.drpos_a = record_.drpos_b = record_.drpos_c = 0;
        record_.ratio = 0;
    }

    int call_routine() {
        RunContext context{held_.param, 0};
        KXEXIT_run_options_t options{};
        options.kind = 1;
        const int code = KXEXIT_run_kestrix_extension_internal(s_.library.c_str(), &options, nullptr, s_.entry.c_str(),
                                                               nullptr, adapter, &context);
        if (code != 0)
            call_.fail(code, "the drive-path routine %s of %s did not run", s_.entry.c_str(), s_.library.c_str());
        if (context.retcode < 0)
            call_.fail(CAM_ERR_DRIVE_PATH_FAILED, "the routine answered %d at purpose %d", context.retcode,
                       record_.purpose);
        return context.retcode;
    }

    void count() {
        if (++positions_ > kMaxDrivePositions)
            call_.fail(CAM_ERR_BAD_DRIVE_POSITION, "more than %d drive positions", kMaxDrivePositions);
    }

    // The position, refused when its type is unknown or its coordinates
    // are not finite.
    const CAM_drpos_t& checked(unsigned int id) const {
        const CAM_drpos_t& p = *CAM_DRPOS_ask_record(id);
        switch (p.type) {
            case CAM_DRPOS_CUT:
            case CAM_DRPOS_FIRST_CUT:
            case CAM_DRPOS_STEPOVER:
                if (!finite(p.position) || !finite(p.tool_axis))
                    call_.fail(CAM_ERR_BAD_DRIVE_POSITION, "a position that is not finite");
                break;
            case CAM_DRPOS_LOCAL_LIFT:
            case CAM_DRPOS_FINAL_LIFT: break;
            default: call_.fail(CAM_ERR_BAD_DRIVE_POSITION, "a position of type %d", p.type);
        }
        return p;
    }

    Vec axis_of(const CAM_drpos_t& p) const {
        const Vec a = vec(p.tool_axis);
        const double n = std::sqrt(dot(a, a));
        if (n == 0) return s_.axis;
        return {a[0] / n, a[1] / n, a[2] / n};
    }
    // A position's custom feed in the operation's unit (per minute): unit
    // 0 (the operation's) and 1 (per minute) as given, 2 (per revolution)
    // times the operation's spindle speed.
    double feed_of(const CAM_drpos_t& p) const {
        if (!p.custom_feed) return s_.feed_cut;
        if (!std::isfinite(p.feed_value) || p.feed_value < 0)
            call_.fail(CAM_ERR_BAD_DRIVE_POSITION, "a custom feed of %g", p.feed_value);
        if (p.feed_unit != 2) return p.feed_value;
        if (!(s_.spindle > 0))
            call_.fail(CAM_ERR_BAD_DRIVE_POSITION, "a feed per revolution with no spindle speed (spindle_rpm)");
        return p.feed_value * s_.spindle;
    }

    // Purpose 6 between B and A at ratios k/n, n = ceil(distance / step).
    void fill(unsigned int b, unsigned int a) {
        if (!(s_.step > 0)) return;
        const CAM_drpos_t& pb = *CAM_DRPOS_ask_record(b);
        const CAM_drpos_t& pa = *CAM_DRPOS_ask_record(a);
        const Vec d{pa.position[0] - pb.position[0], pa.position[1] - pb.position[1], pa.position[2] - pb.position[2]};
        const double distance = std::sqrt(dot(d, d));
        if (!(distance > s_.step)) return;
        const double steps = std::ceil(distance / s_.step);
        if (!(steps <= kMaxDrivePositions))
            call_.fail(CAM_ERR_BAD_DRIVE_POSITION, "more than %d drive positions", kMaxDrivePositions);
        const int n = static_cast<int>(steps);
        for (int k = 1; k < n; ++k) {
            count();
            const unsigned int c = held_.make(capacity_);
            set_purpose(CAM_DPUD_FILL);
            record_.drpos_a = a;
            record_.drpos_b = b;
            record_.drpos_c = c;
            record_.ratio = static_cast<double>(k) / n;
            call_routine();
            const CAM_drpos_t& pc = checked(c);
            if (pc.type != CAM_DRPOS_CUT && pc.type != CAM_DRPOS_FIRST_CUT && pc.type != CAM_DRPOS_STEPOVER)
                call_.fail(CAM_ERR_BAD_DRIVE_POSITION, "a fill of type %d", pc.type);
            cut_to(pc, CAM_MOTION_CUT);
            held_.drop(c);
        }
    }

    // Projection onto the part geometry (when the operation has some):
    // the line through the position along the projection vector (the
    // position's own when it is not zero, else the operation's when its
    // projection option gives one, else against the tool axis) is cast
    // from beyond the part's box, so the position lands where that line
    // first meets the part's faces coming along the vector, whether the
    // position was above the part or inside it. A line that meets no face
    // answers none: the position is lifted.
    std::optional<Vec> projected(const CAM_drpos_t& p) const {
        const Vec at = vec(p.position);
        if (bodies_.empty()) return at;
        Vec d = vec(p.proj_vec);
        if (!finite(p.proj_vec) || dot(d, d) == 0) d = s_.proj_option == 0 ? s_.proj : Vec{0, 0, 0};
        if (dot(d, d) == 0) d = {-s_.axis[0], -s_.axis[1], -s_.axis[2]};
        const double n = std::sqrt(dot(d, d));
        for (double& v : d) v /= n;
        // Far enough back along the line to stand outside the box.
        double reach = 1;
        for (int i = 0; i < 3; ++i)
            reach += std::max(std::abs(low_[i] - at[static_cast<std::size_t>(i)]),
                              std::abs(high_[i] - at[static_cast<std::size_t>(i)]));
        host::kernel::Ray ray;
        for (std::size_t i = 0; i < 3; ++i) {
            ray.from[i] = at[i] - reach * d[i];
            ray.along[i] = d[i];
        }
        const std::vector<host::kernel::RayHit> hits = host::kernel::ray_hits(bodies_, ray);
        if (hits.empty()) return std::nullopt;
        return hits.front().point;
    }

    // A cut or stepover to the position (projected): a move when the tool
    // is down, an approach from above when it is up; a position whose
    // projection misses the part lifts the tool: a retract when it is
    // down, then a rapid to the clearance plane above the position.
    void cut_to(const CAM_drpos_t& p, int type) {
        const std::optional<Vec> at = projected(p);
        if (!at) {
            out_.retract();
            out_.move(out_.above(vec(p.position)), axis_of(p), 0, CAM_MOTION_RAPID);
            return;
        }
        if (!out_.down()) out_.approach(*at, axis_of(p));
        else out_.move(*at, axis_of(p), feed_of(p), type);
    }

    // The motions of position a; true when it ends the positions.
    bool take(unsigned int a) {
        const CAM_drpos_t& p = *CAM_DRPOS_ask_record(a);
        switch (p.type) {
            case CAM_DRPOS_FIRST_CUT:
                if (out_.down()) out_.retract();
                cut_to(p, CAM_MOTION_CUT);
                return false;
            case CAM_DRPOS_CUT:
            case CAM_DRPOS_STEPOVER:
                cut_to(p, p.type == CAM_DRPOS_CUT ? CAM_MOTION_CUT : CAM_MOTION_STEPOVER);
                return false;
            case CAM_DRPOS_LOCAL_LIFT: out_.retract(); return false;
            default:  // the final lift
                out_.retract();
                return true;
        }
    }

    const Call& call_;
    const MotionSetting& s_;
    MotionEmitter out_;
    CAM_dpud_t record_{};
    Held held_;
    std::vector<int> bodies_;  // kernel bodies of the part geometry
    Vec low_{1e300, 1e300, 1e300}, high_{-1e300, -1e300, -1e300};
    int capacity_ = 0;
    int positions_ = 0;
};

// ---- User-defined operations ---------------------------------------------------

// The run of a user-defined operation's routine (cam.h, "Operations"): one
// call with a parameter that carries the run's UDOP_t; the routine outputs
// the path's events itself.
void run_user_defined(const Call& call, unsigned int operation, const std::string& library, const std::string& entry) {
    struct HeldRun {
        void* udop = nullptr;
        void* param = nullptr;
        ~HeldRun() {
            if (param) drop_exit_param(param);
            if (udop) drop_udop(udop);
        }
    } held;
    held.udop = new_udop(operation, UDOP_PURPOSE_GENERATE);
    held.param = new_exit_param(held.udop, CAM_EXIT_USER_OPERATION, operation);
    RunContext context{held.param, 0};
    KXEXIT_run_options_t options{};
    options.kind = 1;
    const int code = KXEXIT_run_kestrix_extension_internal(library.c_str(), &options, nullptr, entry.c_str(), nullptr,
                                                           adapter, &context);
    if (code != 0) call.fail(code, "the user-defined operation's routine %s of %s did not run", entry.c_str(), library.c_str());
    if (context.retcode < 0)
        call.fail(CAM_ERR_USER_OPERATION_FAILED, "the user-defined operation's routine answered %d", context.retcode);
}

MotionSetting read_setting(const Call& call, const Row& row) {
    if (row_text_value(row, "drive_method") != "user_defined")
        call.fail(CAM_ERR_NOT_USER_DEFINED, "the operation's drive method is not user_defined");
    MotionSetting s;
    s.library = row_text_value(row, "drive_library");
    s.entry = row_text_value(row, "drive_entry");
    s.step = row_real_value(row, "drive_step", 0);
    s.clearance = row_real_value(row, "clearance_plane", 0);
    s.feed_cut = row_real_value(row, "feed_cut", 0);
    s.feed_engage = row_real_value(row, "feed_engage", 0);
    s.feed_rapid = row_real_value(row, "feed_rapid", 0);
    s.spindle = row_real_value(row, "spindle_rpm", 0);
    s.axis = {row_real_value(row, "tool_axis_i", 0), row_real_value(row, "tool_axis_j", 0),
              row_real_value(row, "tool_axis_k", 1)};
    s.proj = {row_real_value(row, "proj_vec_i", 0), row_real_value(row, "proj_vec_j", 0),
              row_real_value(row, "proj_vec_k", -1)};
    s.proj_option = static_cast<int>(row_real_value(row, "proj_option", 0));
    const double n = std::sqrt(dot(s.axis, s.axis));
    if (!std::isfinite(n) || n == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the operation's tool axis is no direction");
    for (double& v : s.axis) v /= n;
    for (double v :
         {s.step, s.clearance, s.feed_cut, s.feed_engage, s.feed_rapid, s.spindle, s.proj[0], s.proj[1], s.proj[2]})
        if (!std::isfinite(v)) call.fail(HOST_ERR_BAD_ARGUMENT, "a drive parameter that is not finite");
    return s;
}

}  // namespace

// ---- Motions and settings (cam_motion.h) ---------------------------------------

std::string row_text_value(const Row& row, const char* name) {
    const Param* p = find_param(row, name);
    return p && p->kind == Param::Text ? p->s : std::string();
}

double row_real_value(const Row& row, const char* name, double fallback) {
    const Param* p = find_param(row, name);
    if (!p) return fallback;
    if (p->kind == Param::Real) return p->r;
    if (p->kind == Param::Int) return static_cast<double>(p->i);
    return fallback;
}

double oper_real(const Call& call, tag_t operation, const char* name, double fallback) {
    double v = fallback;
    const Param* p = params::value_by_name(operation, name);
    if (p && (p->kind == Param::Real || p->kind == Param::Int || p->kind == Param::Logical)) v = params::real_value(*p);
    else if (const params::Entry* e = params::entry_named(name)) v = e->att.default_value;
    if (!std::isfinite(v)) call.fail(HOST_ERR_BAD_ARGUMENT, "a value of %s that is not finite", name);
    return v;
}

MotionSetting read_cutting_setting(const Call& call, tag_t operation) {
    MotionSetting s;
    s.clearance = oper_real(call, operation, "clearance_plane", 50);
    s.feed_cut = oper_real(call, operation, "feed_cut", 250);
    s.feed_engage = oper_real(call, operation, "feed_engage", 100);
    s.feed_rapid = oper_real(call, operation, "feed_rapid", 5000);
    s.spindle = oper_real(call, operation, "spindle_rpm", 0);
    const Row& row = *find_row(operation);
    s.axis = {row_real_value(row, "tool_axis_i", 0), row_real_value(row, "tool_axis_j", 0),
              row_real_value(row, "tool_axis_k", 1)};
    const double n = std::sqrt(motion_dot(s.axis, s.axis));
    if (!std::isfinite(n) || n == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the operation's tool axis is no direction");
    for (double& v : s.axis) v /= n;
    for (double v : {s.feed_cut, s.feed_engage, s.feed_rapid})
        if (v < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a feed of %g", v);
    return s;
}

MotionEmitter::MotionEmitter(tag_t operation, const MotionSetting& s) : s_(s) {
    MF_output_context_t context{};
    OPR_ask_output_context(TAG_ask_pointer_of_tag(operation), &context);
    target_ = context.target;
}

void MotionEmitter::motion(const MotionVec& p, const MotionVec& axis, double feed, int type) {
    void* block = nullptr;
    CEVENT_t event = CEVENT_create_event();
    try {
        block = CMEM_private_alloc_persistent(1, kMotionSize, __LINE__, "cam_generate");
        auto* bytes = static_cast<unsigned char*>(block);
        std::memset(bytes, 0, kMotionSize);
        std::memcpy(bytes + kVectorA, p.data(), sizeof(MotionVec));
        std::memcpy(bytes + kVectorB, axis.data(), sizeof(MotionVec));
        std::memcpy(bytes + kFeed, &feed, sizeof feed);
        std::memcpy(bytes + kNumber1, &type, sizeof type);
        bytes[kTaken] = 1;
        CEVENT_set_event(event, CEVENT_KIND_MOTION, block);
        MF_output_event(event, target_);
    } catch (...) {
        // Not output: the blocks are still ours.
        CMEM_private_delete_object(block, __LINE__, "cam_generate");
        CMEM_private_delete_object(event, __LINE__, "cam_generate");
        throw;
    }
    last_ = p;
    last_axis_ = axis;
    started_ = true;
    down_ = type != CAM_MOTION_RETRACT && type != CAM_MOTION_RAPID;
}

void MotionEmitter::dwell(double seconds) {
    constexpr int kDwellKind = 219;
    void* block = nullptr;
    CEVENT_t event = CEVENT_create_event();
    try {
        block = CMEM_private_alloc_persistent(1, static_cast<std::size_t>(CEVENT_kind_size(kDwellKind)), __LINE__,
                                              "cam_generate");
        CEVENT_set_event(event, kDwellKind, block);
        MCE_init_event(event);
        auto* bytes = static_cast<unsigned char*>(CEVENT_ask_data(event, kDwellKind));
        const int seconds_unit = 0;
        std::memcpy(bytes, &seconds, sizeof seconds);
        std::memcpy(bytes + 8, &seconds_unit, sizeof seconds_unit);
        MF_output_event(event, target_);
    } catch (...) {
        CMEM_private_delete_object(block, __LINE__, "cam_generate");
        CMEM_private_delete_object(event, __LINE__, "cam_generate");
        throw;
    }
}

bool is_milling_type(int type) { return type == 110 || type == 111 || type == 120 || type == 121; }
bool is_drilling_type(int type) { return type >= 210 && type <= 213; }

bool has_generator(tag_t operation) {
    const void* o = TAG_ask_pointer_of_tag(operation);
    const int type = OPR_ask_type(o);
    return is_milling_type(type) || is_drilling_type(type) || OPR_ask_machining_mode(o) == 5;
}

unsigned int new_drive_position(int data_capacity) {
    DriveTable& t = table();
    const std::size_t bytes = kRecordBytes + static_cast<std::size_t>(data_capacity > 0 ? data_capacity : 0);
    const unsigned int id = t.next++;
    if (t.next == 0) t.next = 1;
    std::vector<double>& storage = t.positions[id];
    storage.assign((bytes + sizeof(double) - 1) / sizeof(double), 0.0);
    auto* record = reinterpret_cast<CAM_drpos_t*>(storage.data());
    record->data_capacity = data_capacity > 0 ? data_capacity : 0;
    record->user_data_size = record->data_capacity;
    return id;
}

void drop_drive_position(unsigned int id) { table().positions.erase(id); }

int live_drive_positions() { return static_cast<int>(table().positions.size()); }

void* new_exit_param(void* record, int kind, unsigned int operation) {
    DriveTable& t = table();
    t.param_blocks.push_back(std::make_unique<ExitParam>(ExitParam{kParamMagic, kind, record, operation}));
    void* p = t.param_blocks.back().get();
    t.params.insert(p);
    return p;
}

void drop_exit_param(void* param) {
    DriveTable& t = table();
    t.params.erase(param);
    for (std::size_t i = 0; i < t.param_blocks.size(); ++i)
        if (t.param_blocks[i].get() == param) {
            t.param_blocks.erase(t.param_blocks.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

int exit_param_size() { return static_cast<int>(sizeof(ExitParam)); }

namespace {
// The host's parameter behind a pointer, null for one it did not make.
const ExitParam* exit_param_of(void* param) {
    if (!param || table().params.count(param) == 0) return nullptr;
    const auto* p = static_cast<const ExitParam*>(param);
    return p->magic == kParamMagic ? p : nullptr;
}
}  // namespace

}  // namespace host::cam

namespace hc = host::cam;

extern "C" {

void* CAM_EXIT_ask_ptr_from_param(void* param) {
    HOST_ENTRY(param);
    const hc::ExitParam* p = hc::exit_param_of(param);
    return p ? p->record : nullptr;
}

int CAM_EXIT_ask_kind_of_param(void* param) {
    HOST_ENTRY(param);
    const hc::ExitParam* p = hc::exit_param_of(param);
    return p ? p->kind : 0;
}

void* CAM_EXIT_ask_oper_of_param(void* param) {
    HOST_ENTRY(param);
    const hc::ExitParam* p = hc::exit_param_of(param);
    if (!p || p->operation == 0 || !host::objects::is_alive(p->operation)) return nullptr;
    return TAG_ask_pointer_of_tag(p->operation);
}

CAM_drpos_t* CAM_DRPOS_ask_record(unsigned int id) {
    HOST_ENTRY(id);
    auto& positions = hc::table().positions;
    const auto it = positions.find(id);
    return it == positions.end() ? nullptr : reinterpret_cast<CAM_drpos_t*>(it->second.data());
}

void CAM_OPER_generate_path(unsigned int operation) {
    auto call = HOST_ENTRY(operation);
    call.live_of_class(operation, static_cast<int>(hc::classes().opr), "an operation");
    const hc::Row* row = hc::find_row(operation);
    if (!row) call.fail(HOST_ERR_WRONG_CLASS, "tag %u has no manufacturing row", operation);
    // A user-defined operation runs its routine; a milling or drilling
    // operation its type's generator; any other operation is generated
    // from its drive path.
    const std::string user_exit = hc::row_text_value(*row, "user_exit");
    std::string user_entry = hc::row_text_value(*row, "user_entry");
    if (user_entry.empty()) user_entry = "udop_exit";
    const int type = OPR_ask_type(TAG_ask_pointer_of_tag(operation));
    const bool milling = user_exit.empty() && hc::is_milling_type(type);
    const bool drilling = user_exit.empty() && hc::is_drilling_type(type);
    hc::MotionSetting setting;
    if (user_exit.empty() && !milling && !drilling) setting = hc::read_setting(call, *row);
    // The path is replaced as a whole or stays as it was.
    const host::ModelSnapshot before = host::snapshot_model();
    std::string text;
    const int code = host::caught(
        [&] {
            CAM_PATH_delete(operation);
            if (!user_exit.empty()) hc::run_user_defined(call, operation, user_exit, user_entry);
            else if (milling) hc::generate_milling(call, operation);
            else if (drilling) hc::generate_drilling(call, operation);
            else hc::Generation(call, operation, setting).run();
            hc::note_operation_generated(operation);
        },
        &text);
    if (code != 0) {
        host::restore_model(before);
        // The driver's own refusals name it already.
        const std::string own = std::string(call.name()) + ": ";
        if (text.compare(0, own.size(), own) == 0) text.erase(0, own.size());
        call.fail(code, "%s", text.c_str());
    }
}

}  // extern "C"
