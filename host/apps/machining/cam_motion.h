// Inside the generation of tool paths (the C routines are in cam_path.h
// and cam.h, "Operations"): how the generators write motions and read
// what they need from an operation. Shared by the drive-path driver
// (cam_generate.cpp), planar and face milling (cam_mill.cpp, which tells
// how those paths are laid out) and the drilling cycles (cam_drill.cpp).
//
// The clearance plane is the plane normal to the tool axis t at distance
// clearance_plane c from the origin along it: the point above p is
// p + (c - p.t) t. Feeds of the motions: cut and stepover moves
// feed_cut, engages feed_engage, retracts feed_rapid, rapids 0 (a
// generator may give its own, as tapping does).
#ifndef HOST_APPS_MACHINING_CAM_MOTION_H
#define HOST_APPS_MACHINING_CAM_MOTION_H

#include <array>
#include <string>

#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/hook.h"

namespace host::cam {

using MotionVec = std::array<double, 3>;

inline double motion_dot(const MotionVec& a, const MotionVec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// What a generation reads from the operation.
struct MotionSetting {
    std::string library, entry;  // the drive-path routine
    double step = 0, clearance = 0, feed_cut = 0, feed_engage = 0, feed_rapid = 0, spindle = 0;
    MotionVec axis{0, 0, 1}, proj{0, 0, -1};  // axis a unit vector
    int proj_option = 0;
};

// A value the row holds itself by name: a text ("" for none or another
// kind), a number (`fallback` for none or another kind).
std::string row_text_value(const Row& row, const char* name);
double row_real_value(const Row& row, const char* name, double fallback);

// A number of the operation as the milling and drilling generators take
// it: its own value, else the one it inherits from its groups
// (params::value_by_name), else the parameter table's default, else
// `fallback` (a name the table does not know). Raises
// HOST_ERR_BAD_ARGUMENT on behalf of `call` for a value that is not
// finite.
double oper_real(const Call& call, tag_t operation, const char* name, double fallback);

// The clearance plane, feeds, spindle speed and tool axis of an operation
// as the milling and drilling generators take them (oper_real; the tool
// axis "tool_axis_i/_j/_k" the operation's own, +Z by default). Raises
// HOST_ERR_BAD_ARGUMENT for a tool axis that is no direction.
MotionSetting read_cutting_setting(const Call& call, tag_t operation);

// Writes an operation's motions into its path (the path's output
// context is asked when it is made).
class MotionEmitter {
public:
    MotionEmitter(tag_t operation, const MotionSetting& s);

    bool down() const { return down_; }
    bool started() const { return started_; }
    const MotionVec& last() const { return last_; }

    MotionVec above(const MotionVec& p) const {
        const double lift = s_.clearance - motion_dot(p, s_.axis);
        return {p[0] + lift * s_.axis[0], p[1] + lift * s_.axis[1], p[2] + lift * s_.axis[2]};
    }
    // Down to p from wherever the tool is: a retract when it is down, a
    // rapid above p, an engage down to it.
    void approach(const MotionVec& p, const MotionVec& axis) {
        if (down_) retract();
        motion(above(p), axis, 0, CAM_MOTION_RAPID);
        motion(p, axis, s_.feed_engage, CAM_MOTION_ENGAGE);
    }
    // Up to the clearance plane above the last point (nothing when up).
    void retract() {
        if (!down_) return;
        motion(above(last_), last_axis_, s_.feed_rapid, CAM_MOTION_RETRACT);
        down_ = false;
    }
    // A motion of `type` to p (the tool is down after it unless it is a
    // retract or a rapid).
    void move(const MotionVec& p, const MotionVec& axis, double feed, int type) { motion(p, axis, feed, type); }
    // A dwell where the tool is: a post-processor command of kind 219
    // (the time at 0 as a double, its unit at 8: 0 seconds, 1 revolutions),
    // as the interface's dwell builder makes it.
    void dwell(double seconds);

private:
    void motion(const MotionVec& p, const MotionVec& axis, double feed, int type);

    const MotionSetting& s_;
    void* target_ = nullptr;
    MotionVec last_{}, last_axis_{};
    bool down_ = false, started_ = false;
};

// The generators of operation types (cam_mill.cpp, cam_drill.cpp). Each
// writes the operation's path (already emptied by its caller, which
// keeps the path as it was when they raise).
bool is_milling_type(int type);   // 110, 111, 120, 121
bool is_drilling_type(int type);  // 210 to 213
void generate_milling(const Call& call, tag_t operation);
void generate_drilling(const Call& call, tag_t operation);
// True for an operation that CAM_OPER_generate_path can generate: a
// milling or drilling type, or a user-defined or drive-path operation
// (machining mode 5).
bool has_generator(tag_t operation);

}  // namespace host::cam

#endif
