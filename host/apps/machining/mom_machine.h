/* A post-processor's machine file: the machine tool's turrets, their
 * pockets and the holding systems that take tools, read from a text of
 * the host's own format; and the queries a post asks of them. Pure
 * reader and queries: text in, a model out, or a refusal with a code and
 * the line in the reason; nothing here raises.
 *
 * Machine text: lines, read as the post's definition file reads them
 * (mom_post_def.h: '#' comments, blank lines, blank-separated words,
 * quoted texts with escapes).
 *
 *     HOLDING <id> GENERIC|SPECIFIC  a holding system (how a tool is held:
 *                                    a generic one takes any tool of its
 *                                    kind, a specific one named tools)
 *     TURRET <id> HOLDING <id>       a turret and its holding system
 *     POCKET <turret> <id> [clause ...]
 *                                    a pocket of a turret; clauses, each
 *                                    at most once:
 *         HOLDING <id>               its own holding system (else the
 *                                    turret's)
 *         PRELOAD "<tool>"           the tool loaded in it before the run
 *                                    (1 to 63 characters; else none)
 *         ANGLES <a> <b> <c>         the tool's angles in it, degrees
 *         XFORM <12 or 16 numbers>   the tool's transform in it, by rows:
 *                                    a 4x3 matrix (X, Y and Z axis rows,
 *                                    then the origin row) takes the
 *                                    column (0, 0, 0, 1); a 4x4 matrix is
 *                                    taken whole
 *         DRIVEN                     the pocket drives its tool (a live
 *                                    tool)
 *         ROTATABLE                  the pocket turns its tool
 *
 * Ids are whole numbers 0 to 2147483647: a holding system's and a
 * turret's unique in the file, a pocket's unique in its turret; a turret,
 * pocket or holding system names only what is defined above it. Numbers
 * are finite. A text holds at most 262,144 bytes, 64 holding systems, 16
 * turrets and 512 pockets per turret. Anything else does not parse:
 * POST_ERR_BAD_MACHINE with the line and why.
 *
 * Without ANGLES a pocket's angles are (0, 0, 0); without XFORM its
 * transform is the identity.
 */
#ifndef HOST_APPS_MACHINING_MOM_MACHINE_H
#define HOST_APPS_MACHINING_MOM_MACHINE_H

#include "host/apps/machining/mom_post_def.h"

#ifdef __cplusplus

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace host::cam::mom {

inline constexpr std::size_t kMaxHoldingSystems = 64;
inline constexpr std::size_t kMaxTurrets = 16;
inline constexpr std::size_t kMaxPockets = 512;
inline constexpr std::size_t kMaxPreload = 63;
// The sample milling machine's file, in the template directory.
inline constexpr const char* kSampleMachineFile = "mill_3_axis.mch";

using Matrix4 = std::array<std::array<double, 4>, 4>;
inline constexpr Matrix4 kIdentity4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

struct HoldingSystem {
    int id = 0;
    bool generic = false;
    bool operator==(const HoldingSystem&) const = default;
};

struct Pocket {
    int id = 0;
    int holding_system = 0;
    std::string preload;  // "" for none
    std::array<double, 3> angles{};
    Matrix4 transform = kIdentity4;
    bool driven = false;
    bool rotatable = false;
    bool operator==(const Pocket&) const = default;
};

struct Turret {
    int id = 0;
    int holding_system = 0;
    std::vector<Pocket> pockets;
    bool operator==(const Turret&) const = default;
};

struct Machine {
    std::vector<HoldingSystem> holding_systems;
    std::vector<Turret> turrets;
    bool operator==(const Machine&) const = default;
};

// Reads machine text: 0 and the machine, or POST_ERR_BAD_MACHINE with the
// reason ("line N: ...") in *why; `out` is left empty then.
int read_machine(std::string_view text, Machine& out, std::string* why = nullptr);

// The queries. Each answers 0 and its result, or the code of the id it
// does not know (POST_ERR_NO_TURRET, POST_ERR_NO_POCKET,
// POST_ERR_NO_HOLDING_SYSTEM) and leaves its result as it was.
// The turrets' ids, in file order.
std::vector<int> turret_ids(const Machine& m);
bool turret_valid(const Machine& m, int turret);
bool pocket_valid(const Machine& m, int turret, int pocket);
int turret_holding_system(const Machine& m, int turret, int& holding_system);
// A turret's pockets' ids, in file order.
int turret_pocket_ids(const Machine& m, int turret, std::vector<int>& ids);
int find_pocket(const Machine& m, int turret, int pocket, const Pocket*& out);
int holding_system_generic(const Machine& m, int holding_system, bool& generic);
// The sample machine file's path.
std::string sample_machine_file();

}  // namespace host::cam::mom

#endif
#endif
