// The geometric judgement of one pair of bodies for the clearance run:
// where a body of the model stands (its kernel body and its place in the
// displayed part), its box there, and what kind of interference two
// placed bodies make within a clearance zone.
#ifndef HOST_APPS_CLEARANCE_INTERFERENCE_H
#define HOST_APPS_CLEARANCE_INTERFERENCE_H

#include <array>
#include <vector>

namespace host::clearance {

// Kinds of interference, as the run answers them.
enum Kind {
    kNone = 0,
    kSoft = 1,         // closer than the zone, apart
    kTouching = 2,     // at distance 0 without common volume
    kHard = 3,         // a common volume above the modelling tolerance
    kContainment = 4,  // one body wholly inside the other
};

// The common volumes below this (mm^3) count as none: the bodies touch.
inline constexpr double kVolumeTolerance = 1e-6;
// Distances up to this (mm) count as 0.
inline constexpr double kDistanceTolerance = 1e-6;

// A body of the model where it stands: its kernel body and the rigid map
// (3 rows of 4) from the kernel body's space to the displayed part's.
struct Located {
    unsigned int object = 0;
    int kernel = 0;
    std::array<double, 12> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    std::array<double, 6> box{};  // at its place: minimum x, y, z, maximum x, y, z
    double volume = 0;
};
// Where the body object (a body or an occurrence of one) stands; false
// when it has no kernel body.
bool locate(unsigned int object, Located& out);

// Whether the boxes, each grown by the zone, meet.
bool boxes_meet(const Located& a, const Located& b, double zone);

struct Verdict {
    Kind kind = kNone;
    int count = 0;                // the common solids (1 for the other kinds)
    std::array<double, 3> point_1{}, point_2{};
    double volume = 0;            // the common volume
    double distance = 0;
    std::vector<int> kept;        // kernel bodies of the common solids (keep)
    int failure = 0;              // the kernel's code when its boolean failed (kind kNone)
};
// The kind the pair makes within the zone, among the kinds of the mask
// (bit 1 << kind): a kind not sought gives kNone. With keep the common
// solids of a hard interference (the inner body's copy for containment)
// are kept as kernel bodies for the caller to adopt or delete.
Verdict judge(const Located& a, const Located& b, double zone, unsigned kinds, bool keep);

}  // namespace host::clearance

#endif
