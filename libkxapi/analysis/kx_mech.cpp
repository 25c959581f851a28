// Mechanism entities through the old numbered entry points (uc60xx with C
// strings, kx60xx_ with every argument by address and the error word
// last), and the point-on-curve, gear and rack-and-pinion joints.
//
// The current-mechanism defaults are one block for the process: uc6001
// fills it, kx6002_ loads it from a mechanism, kx6007_ rewrites it; every
// creator here reads the mechanism, the colours and the sizes from it.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/apps/annotation/dimension_assoc.h" /* es0001_ */
#include "host/apps/motion/mech.h"
#include "host/kernel/engine/kernel.h" /* es7009_ */
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "kx_mech.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace {

// The current-mechanism defaults: the mechanism, eight default words (the
// first seven colours: links, joints, kx6051_ entities, kx6081_ entities,
// kx6071_ entities, type 90, type 99), the mechanism word, the default
// word joint records start with, and eighteen doubles (nine sizes, nine
// factors).
struct MechDefaults {
    // Creators put new entities into this mechanism without testing it, so uc6001 or kx6002_ has
    // to run first. Until then it is NULL_TAG and the default colours are 0.
    tag mechanism = NULL_TAG;
    int words[MECH_DEFAULT_WORDS] = {};
    int mechanism_word = 0;
    int default_word = 0;
    double doubles[MECH_DEFAULT_DOUBLES] = {};
};
// Meant to equal what the host holds for the current mechanism: kx6007_ and kx6008_ write to the
// host first and repeat the change here only when they were given this very mechanism.
MechDefaults g_mech_defaults;

// Indexes into MechDefaults::words, so the order must stay that of the array in uc6001, where
// links get 2 and joints 7. The eighth word has no name here.
enum DefaultColour { kLinkColour = 0, kJointColour = 1, kMarkerColour = 2, kConnectorColour = 3, kLinkItemColour = 4,
                     kCouplerColour = 5, kDriverColour = 6 };

// Buffers that receive a text from the host are one longer than this, for the terminator, as in
// uc6015 and read_valued.
constexpr int kMechTextChars = MECH_MAX_TEXT_CHARS;  // texts kept
constexpr int kUcTextChars = 259;                    // uc6025's text taken
constexpr int kMechNameChars = 131;                  // names of mechanisms and links
// An absolute distance in the units of the coordinates; it does not scale with the size of the
// gear.
constexpr double kGearTolerance = 1e-4;
constexpr double kUnitTolerance = 1e-10;
// gear_ratio answers this when the second radius is about zero, where the division would give
// infinity or a meaningless huge number.
constexpr double kNoRatio = 999999999.9;

// The types kx6005_ and kx6008_ accept. kx6010_ keeps a switch of its own, which takes all of
// these but HOST_TYPE_MECH_RECORD, so a type added here cannot be cycled until it is added there
// as well.
bool mech_entity_type(int type) {
    switch (type) {
        case HOST_TYPE_MECHANISM: case HOST_TYPE_MECH_JOINT: case HOST_TYPE_MECH_LINK: case HOST_TYPE_MECH_MARKER:
        case HOST_TYPE_MECH_RECORD: case HOST_TYPE_MECH_COUPLER: case HOST_TYPE_MECH_LINK_ITEM:
        case HOST_TYPE_MECH_CONNECTOR: case HOST_TYPE_MECH_DRIVER: return true;
        default: return false;
    }
}

// The answer is 0 for a tag of no live object, so comparing it with a wanted type refuses dead
// tags in the same test.
int mech_type_of(tag entity) { return es0001_(&entity); }

// The subtype of a live object, 0 for a tag of none.
int mech_subtype_of(tag entity) {
    // The type is asked first so that the type and subtype query is reached only with a live
    // object. The 0 is a usable answer: check_coupled, for one, refuses it like any other
    // unsuitable subtype.
    if (mech_type_of(entity) == 0) return 0;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(entity, &type, &subtype);
    return subtype;
}

std::string mech_cut(const char* text, std::size_t chars) {
    if (!text) return std::string();
    // strnlen stops at the limit, so the text needs a terminator only when it is shorter than
    // `chars`: "ABCDE" cut to 3 gives "ABC". A null text has become an empty string above, which
    // is why uc6011 and uc6031 can take a missing name.
    return std::string(text, strnlen(text, chars));
}

void mech_regenerate(tag object) {
    // Mode 1 serves new entities and changed values. kx6022_, kx6023_ and move_entity call
    // regenerate_after_edit themselves with mode 2.
    int mode = 1;
    regenerate_after_edit(&mode, &object);
}

// Runs a kx member: clears the error word, runs the body and answers what
// it answers; host errors pass to the caller's frame.
//
// Every argument comes by address: a missing one (a null address) is a
// value out of range, error 2, with nothing done.
template <class F>
int kx_member(int* error, std::initializer_list<const void*> arguments, F&& body) {
    // The body dereferences its arguments without testing them, which holds only because their
    // addresses are in the list. A pointer argument added to a member must be added to its list
    // too. A null `error` also keeps the body from running; the answer is then 0 and no error word
    // is written.
    return kx::guarded([&] {
        int word = 0;
        int answer = 0;
        bool all = error != nullptr;
        for (const void* a : arguments) all = all && a != nullptr;
        if (all) answer = body(word);
        else word = 2;
        // Written once, after the body, so a body may set `word` and return at any point.
        if (error) *error = word;
        return answer;
    });
}

// A kx member's type check: error 1 and the type found when the entity is
// not of the type.
bool mech_wrong_type(tag entity, int type, int& word, int& found) {
    // `found` is set on success as well. On failure the members return it, so under error 1 their
    // answer is a type number, or 0 for a dead tag, and not the value they normally give.
    found = mech_type_of(entity);
    if (found == type) return false;
    word = 1;
    return true;
}

void load_defaults(tag mechanism) {
    // Filled in a copy and assigned at the end: a host error in one of the reads leaves the
    // previous defaults whole instead of mixing two mechanisms.
    MechDefaults d = g_mech_defaults;
    int flag = 0, count = 0;
    d.mechanism = mechanism;
    d.mechanism_word = es8562_(&mechanism);
    es8525_(&mechanism, &flag, &count, &d.default_word, d.words, d.doubles);
    g_mech_defaults = d;
}

// ---- Joint records ---------------------------------------------------------------

MECH_joint_record_t joint_record(int subtype, int table_entry) {
    // Zeroes the whole record first, so fields a creator does not set, such as links, value and
    // ratio, start as 0. The creators then overwrite what their kind of joint needs.
    MECH_joint_record_t r{};
    r.type = HOST_TYPE_MECH_JOINT;
    r.subtype = subtype;
    r.mechanism = g_mech_defaults.mechanism;
    r.color = g_mech_defaults.words[kJointColour];
    r.default_word = g_mech_defaults.default_word;
    r.words[0] = r.words[1] = 10000;
    // Ones at 0, 4 and 8 of nine make an identity matrix for each side of the joint.
    for (auto& o : r.orientation) o[0] = o[4] = o[8] = 1.0;
    // An entry outside the table leaves the size at 0 and reads nothing beyond the array.
    if (table_entry >= 0 && table_entry < MECH_DEFAULT_DOUBLES) r.size = g_mech_defaults.doubles[table_entry];
    return r;
}

void set_name(MECH_joint_record_t& r, const char* name, std::size_t chars) {
    // The copy below includes the terminator and does not look at the size of r.name, so `chars`
    // plus one must fit in that field.
    const std::string n = mech_cut(name, chars);
    std::memcpy(r.name, n.c_str(), n.size() + 1);
}

void copy_position(MECH_joint_record_t& r, const double p1[3], const double p2[3]) {
    // The record keeps one point for each side. Joints with a single contact point pass the same
    // position twice.
    for (int k = 0; k < 3; ++k) r.position[0][k] = p1[k], r.position[1][k] = p2[k];
}

// Creates the joint of the record, colours it and attaches it to its links.
tag make_joint(const MECH_joint_record_t& r) {
    tag joint = NULL_TAG;
    // The host creates the joint first because each later call needs its tag. A caller has to
    // complete the record, links, serial and positions included, before coming here.
    es8670_(&r, &joint);
    ES_write_color(joint, r.color);
    es8565_(&joint);
    double position[6];
    // The host takes both points as one run of six numbers: (1,2,3) and (4,5,6) become
    // 1,2,3,4,5,6.
    for (int k = 0; k < 3; ++k) position[k] = r.position[0][k], position[3 + k] = r.position[1][k];
    es8671_(&joint, r.links, &r.serial[0], position);
    return joint;
}

// ---- Gear ratios -------------------------------------------------------------------

double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The ratio of a gear: the contact point's distances from the two axes,
// negative for an internal gear (the radii add up to more than the
// distance of the axes). Axes that meet take r1/r2 as it is.
double gear_ratio(const MECH_joint_record_t& r, const double contact[3]) {
    // Example: axes 30 apart with the contact 10 from the first and 20 from the second give r1 +
    // r2 - apart = 0, an external gear of ratio 0.5. Axes 10 apart with radii 30 and 20 give 40,
    // an internal gear of ratio -1.5.
    const double r1 = MECH_point_line_distance(contact, r.origin[0], r.axis[0]);
    const double r2 = MECH_point_line_distance(contact, r.origin[1], r.axis[1]);
    // Must come before the division: a contact point on the second axis has no finite ratio.
    if (r2 < kGearTolerance) return kNoRatio;
    const double ratio = r1 / r2;
    // Measured from the second origin to the first axis. It is the distance between the axes only
    // when they are parallel; otherwise it depends on where the second origin lies.
    const double apart = MECH_point_line_distance(r.origin[1], r.origin[0], r.axis[0]);
    if (apart < kGearTolerance) return ratio;
    // The tolerance keeps rounding in an external gear, where the radii add up to just about the
    // distance, from turning the sign.
    return r1 + r2 - apart > kGearTolerance ? -ratio : ratio;
}

// The ratio of a rack and pinion: the distance of the pinion's origin from
// the contact point projected onto the line from the origin through the
// rack's point nearest the pinion's axis, negative on the far side; 0 when
// the rack is parallel to the axis or meets it.
double rack_ratio(const MECH_joint_record_t& r, const double contact[3]) {
    double pinion[3], rack[3];
    // Neither axis needs to be of unit length. Both are normalised here, and one too short to give
    // a direction ends in ratio 0 before the division.
    const double n1 = std::sqrt(dot3(r.axis[0], r.axis[0])), n2 = std::sqrt(dot3(r.axis[1], r.axis[1]));
    if (n1 < kUnitTolerance || n2 < kUnitTolerance) return 0.0;
    for (int k = 0; k < 3; ++k) pinion[k] = r.axis[0][k] / n1, rack[k] = r.axis[1][k] / n2;
    double nearest[3];
    if (!MECH_line_nearest_point(r.origin[1], rack, r.origin[0], pinion, nearest)) return 0.0;
    double to_rack[3], to_contact[3];
    // Example: a pinion at the origin turning about z, and a rack along x through (5,10,0). The
    // nearest point is (0,10,0), so to_rack is (0,10,0) and reach is 10. A contact at (2,10,0)
    // gives 100 / 10 = 10; one at (2,-4,0) gives -40 / 10 = -4.
    for (int k = 0; k < 3; ++k) to_rack[k] = nearest[k] - r.origin[0][k], to_contact[k] = contact[k] - r.origin[0][k];
    const double reach = std::sqrt(dot3(to_rack, to_rack));
    // A rack that meets the pinion's axis gives no direction to project on, and `reach` is the
    // divisor below.
    if (reach < kUnitTolerance) return 0.0;
    return dot3(to_contact, to_rack) / reach;
}

// The check of a coupled joint: 0 passes, else `count_fail` (coupled five
// times or more) or `kind_fail` (an unsuitable subtype or another
// mechanism).
int check_coupled(tag joint, int subtype, bool second, int count_fail, int kind_fail, tag mechanism) {
    // Only the second joint may have subtype 5 or 6, which is what makes the pair a rack and
    // pinion. A caller passes subtype 0 for a tag that is no joint, so it fails here before the
    // host is asked about it.
    const bool suits = subtype == 3 || subtype == 4 || (second && (subtype == 5 || subtype == 6));
    if (!suits) return kind_fail;
    const int couplers = 8;
    // Item 8 is the number of couplers already on the joint: four still pass, five do not. The
    // count is tested before the mechanism, so a joint failing both reports `count_fail`.
    if (es8608_(&joint, &couplers) >= 5) return count_fail;
    if (es8516_(&joint) != mechanism) return kind_fail;
    return 0;
}

// ---- The shared body of 6025 --------------------------------------------------------

int item_text_body(tag joint, int item, const std::string& text, int extra, double value) {
    // The numbers returned here are the status of uc6025 and the error word of kx6025_ alike, so
    // changing one changes both interfaces.
    if (mech_type_of(joint) != HOST_TYPE_MECH_JOINT) return 1;
    if (item < 1 || item > 4) return 2;
    es8641_(&joint, &item, text.c_str(), &extra);
    // Only item 2 carries a number next to its text; for items 1, 3 and 4 `value` is ignored.
    if (item == 2) es8536_(&joint, &value);
    return 0;
}

// ---- Valued entities -----------------------------------------------------------------

void store_value(tag entity, int value_kind, double number, const char* text, double further) {
    // Just one of the three values is stored, the one the kind names. The default branch stands
    // for kind 3, so callers check for 1 to 3 first; any other number would be stored as
    // `further`.
    switch (value_kind) {
        case 1: es9032_(&entity, &number); break;
        case 2: es9031_(&entity, mech_cut(text, kMechTextChars).c_str()); break;
        default: es9033_(&entity, &further); break;
    }
}

// A new valued entity completed: its colour, its place in the mechanism,
// its value by kind and its last value, then the display.
void finish_valued(tag made, int colour, int value_kind, double number, const char* text, double further,
                   double value) {
    // The regeneration comes last so that the display is built from the finished entity, with its
    // colour and values in place.
    ES_write_color(made, colour);
    es8565_(&made);
    store_value(made, value_kind, number, text, further);
    es8536_(&made, &value);
    mech_regenerate(made);
}

int read_valued(tag entity, int type, int* value_kind, double* number, char* text, double* further, int* word) {
    if (mech_type_of(entity) != type) return 1;
    // Filled by the host and handed on only for kind 2, the one kind for which it is read.
    char kept[kMechTextChars + 1];
    double n = 0, f = 0;
    const int kind = es9003_(&entity, &n, kept, &f);
    // The further word: es9004_ for type 90, es9914_ for type 99.
    const int w = type == HOST_TYPE_MECH_DRIVER ? es9914_(&entity) : es9004_(&entity);
    // The numeric outputs may each be null, which lets a caller ask for just some of them. They
    // are written after all host reads, so a host error leaves them as they were.
    if (value_kind) *value_kind = kind;
    if (number) *number = n;
    if (kind == 2) kx::uc_copy_out(text, kept, kMechTextChars + 1);
    else kx::uc_empty(text);
    // Forced to 0 for kinds 1 and 2, so the caller never sees a figure that does not belong to the
    // kind.
    if (further) *further = kind == 3 ? f : 0.0;
    if (word) *word = w;
    return 0;
}

}  // namespace

// ---- Mechanisms -------------------------------------------------------------------------

KXAPI int uc6001(const char* name, tag* mechanism) {
    return kx::frame(kx::standard, [&] {
        if (!name) return kx::param(1);
        if (!mechanism) return kx::param(2);
        const std::string n = mech_cut(name, kMechNameChars);
        // The block as the new mechanism leaves it; taken once the whole
        // creation went through.
        MechDefaults d = g_mech_defaults;
        // The first seven are colours in the order of DefaultColour; the eighth is stored with
        // them but is no colour index used here.
        const int defaults[MECH_DEFAULT_WORDS] = {2, 7, 7, 7, 2, 7, 7, 6};
        std::memcpy(d.words, defaults, sizeof defaults);
        d.default_word = 0;
        d.mechanism_word = 1;
        for (int i = 0; i < 13; ++i) d.doubles[i] = 1.0;
        // Everything from the creation to the angle mode runs as one edit. A status other than 0
        // returns before `g_mech_defaults` or the output is touched, so the previous mechanism
        // stays current.
        const int st = kx::edit_with_tail([&] {
            const int settings[11] = {1, 1, 1, 10, 7, 6, 1, 2, 2, 1, 0};
            tag m = NULL_TAG;
            es8570_(n.c_str(), settings, 5.0, &m);
            d.mechanism = m;
            const double metric[3] = {0.0, -9814.56, 0.0}, inch[3] = {0.0, -386.088, 0.0};
            // The units of the work part choose the vector, which goes through the same call
            // kx6006_ uses for gravity.
            es8534_(&m, PART_ask_units(CONTEXT_ask_work_part()) == PART_UNITS_MM ? metric : inch);
            const int zero = 0;
            es8552_(&m, &zero, &zero);
            // The mechanism word and the defaults go to the host as well as into `d`, so a later
            // kx6002_ on this mechanism loads the same block again.
            es8561_(&m, &d.mechanism_word);
            const int flag = 1, count = 4;
            es8535_(&m, &flag, &count, &d.default_word, d.words, d.doubles);
            MECH_set_icon_scale(m, 1.0);
            MECH_update_objects(m);
            MECH_set_angle_mode(m, 1);
            return 0;
        });
        if (st != 0) return st;
        // From here on the new mechanism is the current one, and the creators put their entities
        // into it.
        g_mech_defaults = d;
        *mechanism = d.mechanism;
        return 0;
    });
}

KXAPI int kx6002_(tag* mechanism, int* error) {
    return kx_member(error, {mechanism}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*mechanism, HOST_TYPE_MECHANISM, word, found)) return found;
        // Makes the given mechanism the current one, so this call changes what all later creators
        // do. The answer is its mechanism word, taken from the block just loaded.
        load_defaults(*mechanism);
        return g_mech_defaults.mechanism_word;
    });
}

KXAPI int kx6003_(tag* mechanism, int* error) {
    return kx_member(error, {mechanism}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*mechanism, HOST_TYPE_MECHANISM, word, found)) return found;
        const int value = es8513_(mechanism);
        // A stored 0 counts as no value and is reported as error 2, with the same 0 as the answer.
        if (value == 0) word = 2;
        return value;
    });
}

KXAPI int kx6004_(tag* mechanism, int* flag, int* count, int* default_word, int colours[8], double sizes[9],
                  int* error) {
    return kx_member(error, {mechanism, flag, count, default_word, colours, sizes}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*mechanism, HOST_TYPE_MECHANISM, word, found)) return found;
        int words[MECH_DEFAULT_WORDS];
        double doubles[MECH_DEFAULT_DOUBLES];
        // Reads from the mechanism given and leaves the current defaults alone. Local arrays take
        // the full eight words and eighteen doubles, since the caller's are shorter or are filled
        // only in part.
        es8525_(mechanism, flag, count, default_word, words, doubles);
        for (int i = 0; i < 7; ++i) colours[i] = words[i];
        // The caller's array has eight places but there are seven colours, so the last is set to 0
        // and the mechanism's eighth word is not shown.
        colours[7] = 0;
        for (int i = 0; i < 9; ++i) sizes[i] = doubles[i];
        return 0;
    });
}

KXAPI int kx6005_(tag* entity, int* value, int* error) {
    return kx_member(error, {entity, value}, [&](int& word) {
        // Any mechanism type will do here, so there is no single type to compare with. Error 1
        // answers the type found, which is 0 for a dead tag.
        const int type = mech_type_of(*entity);
        if (!mech_entity_type(type)) {
            word = 1;
            return type;
        }
        *value = es8562_(entity);
        // The output and the answer are the same word; a 0 in it is reported as error 2 after the
        // output has been written.
        if (*value == 0) word = 2;
        return *value;
    });
}

KXAPI int kx6006_(tag* mechanism, double gravity[3], int* error) {
    return kx_member(error, {mechanism, gravity}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*mechanism, HOST_TYPE_MECHANISM, word, found)) return found;
        // All three components are checked before the store, so a NaN or an infinity in the last
        // one does not leave half a vector behind.
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(gravity[k])) {
                word = 2;
                return 0;
            }
        es8534_(mechanism, gravity);
        return 0;
    });
}

KXAPI int kx6007_(tag* mechanism, int* flag, int* count, int* default_word, int colours[7], double sizes[9],
                  int* error) {
    return kx_member(error, {mechanism, flag, count, default_word, colours, sizes}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*mechanism, HOST_TYPE_MECHANISM, word, found)) return found;
        // Each check has an error number of its own, from 2 for the flag to 6 for the sizes, and
        // the first failure wins. Nothing has been stored by then. The comma form sets the word
        // and returns 0.
        if (*flag != 0 && *flag != 1) return word = 2, 0;
        if (*count < 0) return word = 3, 0;
        if (*default_word != 0 && *default_word != 1) return word = 4, 0;
        for (int i = 0; i < 7; ++i)
            if (colours[i] < 1 || colours[i] > 15) return word = 5, 0;
        for (int i = 0; i < 9; ++i)
            if (!(sizes[i] >= 0) || !std::isfinite(sizes[i])) return word = 6, 0;
        int words[MECH_DEFAULT_WORDS] = {};
        double doubles[MECH_DEFAULT_DOUBLES];
        {
            int f = 0, c = 0, d = 0;
            es8525_(mechanism, &f, &c, &d, words, doubles);  // the eighth word stays the mechanism's
        }
        for (int i = 0; i < 7; ++i) words[i] = colours[i];
        // New sizes set the nine factors back to 1, whatever the mechanism had: sizes[2] goes to
        // doubles[2] and doubles[11] becomes 1.0.
        for (int i = 0; i < 9; ++i) doubles[i] = sizes[i], doubles[9 + i] = 1.0;
        es8535_(mechanism, flag, count, default_word, words, doubles);
        // Another mechanism can be edited without becoming current. When it is the current one,
        // the block must follow, or the next creator would still use the old colours and sizes.
        if (g_mech_defaults.mechanism == *mechanism) {
            std::memcpy(g_mech_defaults.words, words, sizeof words);
            std::memcpy(g_mech_defaults.doubles, doubles, sizeof doubles);
            g_mech_defaults.default_word = *default_word;
        }
        return 0;
    });
}

KXAPI int kx6008_(tag* entity, int* value, int* error) {
    return kx_member(error, {entity, value}, [&](int& word) {
        const int type = mech_type_of(*entity);
        if (!mech_entity_type(type)) {
            word = 1;
            return type;
        }
        es8561_(entity, value);
        // Keeps the block in step when the entity is the current mechanism itself; words of
        // joints, links and other entities are not kept here.
        if (*entity == g_mech_defaults.mechanism) g_mech_defaults.mechanism_word = *value;
        return *value;
    });
}

// The one member without an error word: a null address and a dead tag both end quietly, and the
// caller is not told.
KXAPI void kx6009_(tag* entity) {
    // A tag of no live object has nothing to delete.
    kx::guarded([&] {
        if (entity && mech_type_of(*entity) != 0) UPDATE_log_entity_to_delete(*entity);
    });
}

KXAPI int kx6010_(tag* entity, int* type, int* error) {
    return kx_member(error, {entity, type}, [&](int& word) {
        const int t = *type;
        // Each type has its own host call for the mechanism it belongs to. The small lambdas give
        // the two calls that also take an item number the same signature, with item 1 for the
        // mechanism. For mechanisms it stays null and nothing is filtered.
        unsigned int (*mechanism_of)(const unsigned int*) = nullptr;
        switch (t) {
            case HOST_TYPE_MECHANISM: break;
            case HOST_TYPE_MECH_JOINT:
                mechanism_of = [](const unsigned int* e) {
                    const int item = 1;
                    return es8608_(e, &item);
                };
                break;
            case HOST_TYPE_MECH_LINK:
                mechanism_of = [](const unsigned int* e) {
                    const int item = 1;
                    return es8714_(e, &item);
                };
                break;
            case HOST_TYPE_MECH_MARKER: mechanism_of = es8803_; break;
            case HOST_TYPE_MECH_COUPLER: mechanism_of = es9001_; break;
            case HOST_TYPE_MECH_LINK_ITEM: mechanism_of = es9720_; break;
            case HOST_TYPE_MECH_CONNECTOR: mechanism_of = es9813_; break;
            case HOST_TYPE_MECH_DRIVER: mechanism_of = es9902_; break;
            default: word = 1; return 0;
        }
        const tag part = CONTEXT_ask_work_part();
        // The search goes on from the entity passed in, so feeding each result back walks through
        // the entities of the type in the work part.
        tag next = *entity;
        for (;;) {
            es0064_(&part, &t, &next);
            if (next == NULL_TAG) break;
            // Entities of other mechanisms are stepped over. With the current mechanism 50, a
            // joint of mechanism 40 is skipped and the loop asks for the one after it.
            if (!mechanism_of || mechanism_of(&next) == g_mech_defaults.mechanism) break;
        }
        // The end of the list differs by type: for mechanisms it is error 1 and *entity keeps its
        // value, for the other types it is error 0 with *entity set to NULL_TAG.
        if (t == HOST_TYPE_MECHANISM && next == NULL_TAG) {
            word = 1;
            return 0;
        }
        *entity = next;
        return 0;
    });
}

// ---- Joints -------------------------------------------------------------------------------

KXAPI int uc6011(int subtype, const char* name, double value, tag link1, tag link2, tag point1, tag point2,
                 const double position1[3], const double position2[3], tag* joint) {
    return kx::guarded([&] {
        // Cleared before any check, so a refused call leaves NULL_TAG and not an old tag.
        if (joint) *joint = NULL_TAG;
        int result = 0;
        // Keeps the first number noted: a bad subtype together with a bad link answers 1. The
        // checks go on regardless, and a tag that is no point returns 4 at once.
        const auto note = [&](int n) {
            if (result == 0) result = n;
        };
        if (subtype < 3 || subtype > 16) note(1);
        if (link1 == NULL_TAG || mech_type_of(link1) != HOST_TYPE_MECH_LINK ||
            (link2 != NULL_TAG && mech_type_of(link2) != HOST_TYPE_MECH_LINK))
            note(2);
        // Odd subtypes need a second link; even ones may leave it out.
        if (link2 == NULL_TAG && subtype % 2 == 1) note(3);
        if (point1 == NULL_TAG || point2 == NULL_TAG) note(4);
        for (tag p : {point1, point2})
            if (p != NULL_TAG && mech_type_of(p) != HOST_TYPE_POINT) return 4;
        if (!position1 || !position2 || !joint) note(4);
        if (result != 0) return result;
        // Subtypes come in pairs that share a size: 3 and 4 give entry 0, 9 and 10 give entry 3,
        // 15 and 16 give entry 6.
        MECH_joint_record_t r = joint_record(subtype, (subtype - 1) / 2 - 1);
        // For the other subtypes `value` is ignored and the record keeps 0.
        if (subtype == 9 || subtype == 10) r.value = value;
        r.links[0] = link1, r.links[1] = link2;
        copy_position(r, position1, position2);
        set_name(r, name, MECH_MAX_NAME_CHARS);
        tag made = make_joint(r);
        es8635_(&made, &point1, &point2);
        // New points at the two positions, separate from point1 and point2, are tied to the joint
        // as its smart objects. The joint has to exist before this can be done.
        tag smart[2] = {NULL_TAG, NULL_TAG};
        ES_create_point(position1, &smart[0]);
        ES_create_point(position2, &smart[1]);
        KMC_set_smart_objects(made, 2, smart);
        // Subtypes 3 to 6 start with item 1 set to no text; later ones get no such call.
        if (subtype < 7) {
            const int item = 1, extra = 0;
            es8641_(&made, &item, nullptr, &extra);
        }
        *joint = made;
        mech_regenerate(made);
        return 0;
    });
}

KXAPI int kx6014_(tag* joint, int* item, int* error) {
    return kx_member(error, {joint, item}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*joint, HOST_TYPE_MECH_JOINT, word, found)) return found;
        if (*item < 1 || *item > 7) return word = 2, 0;
        const unsigned int answer = es8608_(joint, item);
        // Capped at 2, so an answer of 57 comes back as 2. Items that hold a tag or a larger count
        // cannot be read in full this way.
        return answer > 2 ? 2 : static_cast<int>(answer);
    });
}

KXAPI int uc6015(tag joint, int item, int* kind, char text[201], double* value) {
    return kx::frame(kx::standard, [&] {
        if (mech_type_of(joint) != HOST_TYPE_MECH_JOINT) return 1;
        if (item < 1 || item > 4) return 2;
        char kept[kMechTextChars + 1];
        const int k = es8611_(&joint, &item, kept);
        if (kind) *kind = k;
        // Kinds 1 and 2 both have a text, but only kind 2 has a number. For the others the text is
        // emptied and *value is left as it was.
        if (k == 1 || k == 2) kx::uc_copy_out(text, kept, kMechTextChars + 1);
        else kx::uc_empty(text);
        if (k == 2 && value) *value = es8518_(&joint);
        return 0;
    });
}

KXAPI int uc6025(tag joint, int item, const char* text, int extra, double value) {
    return kx::frame(kx::standard, [&] {
        // Cut twice: at most kUcTextChars are read from the caller, and at most kMechTextChars of
        // those are kept.
        const std::string t = mech_cut(text, kUcTextChars).substr(0, kMechTextChars);
        // Two stores for item 2: both or neither.
        return kx::edit_with_tail([&] { return item_text_body(joint, item, t, extra, value); });
    });
}

KXAPI int kx6025_(tag* joint, int* item, const char* text, int* extra, double* value, int* error, int text_len) {
    // `text` is not in the list of addresses, so a null one does not give error 2 but goes on to
    // from_fortran with its length.
    return kx_member(error, {joint, item, extra, value}, [&](int& word) {
        const std::string t = kx::from_fortran(text, text_len).substr(0, kMechTextChars);
        word = item_text_body(*joint, *item, t, *extra, *value);
        // Only error 1 has a type to report; a bad item is error 2 with answer 0.
        return word == 1 ? mech_type_of(*joint) : 0;
    });
}

// ---- Links ----------------------------------------------------------------------------------

KXAPI int uc6031(const char* name, int count, const tag* objects, tag* link) {
    return kx::frame(kx::standard, [&] {
        if (count < 1) return 1;
        if (!objects) return 2;
        // Tests for NULL_TAG alone, before anything is created; the types of the objects are not
        // looked at here.
        for (int i = 0; i < count; ++i)
            if (objects[i] == NULL_TAG) return 2;
        tag made = NULL_TAG;
        // The link, its colour and all its objects are one edit. If that fails, *link is not
        // written and the caller keeps what it had.
        const int st = kx::edit_with_tail([&] {
            es8770_(mech_cut(name, kMechNameChars).c_str(), g_mech_defaults.mechanism, &made);
            ES_write_color(made, g_mech_defaults.words[kLinkColour]);
            es8565_(&made);
            for (int i = 0; i < count; ++i) es8772_(&made, &objects[i]);
            mech_regenerate(made);
            return 0;
        });
        if (st == 0 && link) *link = made;
        return st;
    });
}

KXAPI int kx6022_(tag* joint, tag* point1, tag* point2, int* error) {
    return kx_member(error, {joint, point1, point2}, [&](int& word) {
        int found = 0;
        // All three types are checked before the joint is changed. Each failure gives error 1, and
        // the answer is the type found, so it does not say which of the three tags was wrong.
        if (mech_wrong_type(*joint, HOST_TYPE_MECH_JOINT, word, found)) return found;
        if (mech_wrong_type(*point1, HOST_TYPE_POINT, word, found)) return found;
        if (mech_wrong_type(*point2, HOST_TYPE_POINT, word, found)) return found;
        es8635_(joint, point1, point2);
        int mode = 2;
        regenerate_after_edit(&mode, joint);
        return 0;
    });
}

// ---- Link objects ------------------------------------------------------------------------------------

KXAPI int kx6035_(tag* link, int* bodies, int* curves, int* error) {
    return kx_member(error, {link, bodies, curves}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*link, HOST_TYPE_MECH_LINK, word, found)) return found;
        *bodies = es8765_(link);
        *curves = es8766_(link);
        return 0;
    });
}

KXAPI int kx6036_(tag* link, int* kind, int* index, tag* object, int* error) {
    return kx_member(error, {link, kind, index, object}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*link, HOST_TYPE_MECH_LINK, word, found)) return found;
        if (*kind != 1 && *kind != 2) return word = 2, 0;
        // The kind picks the count, and the index starts at 1: a link with 3 bodies and no curves
        // takes kind 1 with index 1 to 3, and kind 2 with no index at all.
        const int count = *kind == 1 ? es8765_(link) : es8766_(link);
        if (*index < 1 || *index > count) return word = 2, 0;
        *object = *kind == 1 ? es8760_(link, index) : es8761_(link, index);
        return 0;
    });
}

// ---- The mechanism queries of types 90, 97 and 99 ---------------------------------------------------------

KXAPI int kx6062_(tag* entity, int* value, int* error) {
    return kx_member(error, {entity, value}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*entity, HOST_TYPE_MECH_COUPLER, word, found)) return found;
        *value = 2;
        // es9001_ gives the mechanism of the entity, as in kx6010_. Under error 1 the answer is a
        // type number instead, so read the error word before using it as a tag.
        return static_cast<int>(es9001_(entity));
    });
}

KXAPI int kx6072_(tag* entity, int* error) {
    return kx_member(error, {entity}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*entity, HOST_TYPE_MECH_LINK_ITEM, word, found)) return found;
        return static_cast<int>(es9720_(entity));
    });
}

KXAPI int kx6092_(tag* entity, int* error) {
    return kx_member(error, {entity}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*entity, HOST_TYPE_MECH_DRIVER, word, found)) return found;
        return static_cast<int>(es9902_(entity));
    });
}

// ---- Entities on joints and links --------------------------------------------------------------

namespace {

// kx6051_ and kx6081_: the kind in its range (else error 1), the mode 1 or 2
// (else 2) and the one the kind takes (else 3), the joint or links the
// mode names of their type (else 4); then the entity, in the current
// mechanism with the default colour of its number.
template <class Create>
int joint_or_link_entity(int kind, int mode, tag joint, tag link1, tag link2, int first_kind, int last_kind,
                         int colour, tag* entity, int& word, Create&& create) {
    if (kind < first_kind || kind > last_kind) return word = 1, 0;
    if (mode != 1 && mode != 2) return word = 2, 0;
    // The kind alone settles the mode, yet the caller must pass the matching one; a mismatch is
    // refused, not corrected.
    if (MECH_mode_of_kind(kind) != mode) return word = 3, 0;
    // Only the tags the mode uses are checked. In mode 1 the links may hold anything, although
    // kx_member still wants their addresses.
    if (mode == 1 ? mech_type_of(joint) != HOST_TYPE_MECH_JOINT
                  : mech_type_of(link1) != HOST_TYPE_MECH_LINK || mech_type_of(link2) != HOST_TYPE_MECH_LINK)
        return word = 4, 0;
    // A joint fills the first place and leaves the second empty; two links fill both. move_entity
    // builds the same pair.
    const unsigned int refs[2] = {mode == 1 ? joint : link1, mode == 1 ? NULL_TAG : link2};
    tag made = NULL_TAG;
    create(refs, &made);
    ES_write_color(made, g_mech_defaults.words[colour]);
    es0034_(&made);
    es8565_(&made);
    *entity = made;
    mech_regenerate(made);
    return 0;
}

}  // namespace

KXAPI int kx6051_(int* kind, int* mode, tag* joint, tag* link1, tag* link2, tag* entity, int* error) {
    return kx_member(error, {kind, mode, joint, link1, link2, entity}, [&](int& word) {
        // Kinds 1 to 5 are taken here and 6 to 8 by kx6081_. The host call in the lambda and the
        // default colour are the other differences between the two.
        return joint_or_link_entity(*kind, *mode, *joint, *link1, *link2, 1, 5, kMarkerColour, entity, word,
                                    [&](const unsigned int refs[2], tag* made) {
                                        es8870_(g_mech_defaults.mechanism, *kind, *mode, refs, made);
                                    });
    });
}

KXAPI int kx6081_(int* kind, int* mode, tag* joint, tag* link1, tag* link2, tag* entity, int* error) {
    return kx_member(error, {kind, mode, joint, link1, link2, entity}, [&](int& word) {
        return joint_or_link_entity(*kind, *mode, *joint, *link1, *link2, 6, 8, kConnectorColour, entity, word,
                                    [&](const unsigned int refs[2], tag* made) {
                                        es9875_(g_mech_defaults.mechanism, *kind, *mode, refs, made);
                                    });
    });
}

KXAPI int kx6071_(tag* link, int* kind, tag* entity, int* error) {
    return kx_member(error, {link, kind, entity}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*link, HOST_TYPE_MECH_LINK, word, found)) return found;
        // Unlike kx6051_ and kx6081_, this takes kinds from 0 and always sits on one link, so
        // there is no mode to check.
        if (*kind < 0 || *kind > 2) return word = 2, 0;
        tag made = NULL_TAG;
        es9775_(g_mech_defaults.mechanism, *kind, *link, &made);
        ES_write_color(made, g_mech_defaults.words[kLinkItemColour]);
        es0034_(&made);
        es8565_(&made);
        *entity = made;
        mech_regenerate(made);
        return 0;
    });
}

// ---- Valued entities ---------------------------------------------------------------------------

KXAPI int uc6061(tag link1, tag link2, int kind, int value_kind, double number, const char* text, double further,
                 double value, tag* entity) {
    return kx::frame(kx::standard, [&] {
        if (mech_type_of(link1) != HOST_TYPE_MECH_LINK || mech_type_of(link2) != HOST_TYPE_MECH_LINK) return 1;
        // The only kind taken here, as 2 is the only one in uc6091; both pass it on to the host
        // call that creates the entity.
        if (kind != 1) return 2;
        if (value_kind < 1 || value_kind > 3) return 3;
        tag made = NULL_TAG;
        // Creation and completion are one edit, so a failure half-way gives the caller a status
        // and no tag of an unfinished entity.
        const int st = kx::edit_with_tail([&] {
            es9070_(g_mech_defaults.mechanism, kind, link1, link2, &made);
            finish_valued(made, g_mech_defaults.words[kCouplerColour], value_kind, number, text, further, value);
            return 0;
        });
        if (st == 0 && entity) *entity = made;
        return st;
    });
}

KXAPI int uc6063(tag entity, int* value_kind, double* number, char text[201], double* further, int* word) {
    return kx::frame(kx::standard, [&] {
        return read_valued(entity, HOST_TYPE_MECH_COUPLER, value_kind, number, text, further, word);
    });
}

KXAPI int uc6066(tag entity, int value_kind, double number, const char* text, double further, int word,
                 double value) {
    return kx::frame(kx::standard, [&] {
        if (mech_type_of(entity) != HOST_TYPE_MECH_COUPLER) return 1;
        // Answers 3, not 2, so that a wrong value kind has the same number here as in uc6061,
        // where 2 means a wrong kind.
        if (value_kind < 1 || value_kind > 3) return 3;
        // Three stores in one edit: the value by its kind, the further word and the last value.
        // Only the value named by value_kind is replaced.
        return kx::edit_with_tail([&] {
            store_value(entity, value_kind, number, text, further);
            es9034_(&entity, &word);
            es8536_(&entity, &value);
            return 0;
        });
    });
}

KXAPI int uc6091(int kind, tag joint, int value_kind, double number, const char* text, double further,
                 double value, tag* entity) {
    return kx::frame(kx::standard, [&] {
        if (kind != 2) return 1;
        // Checked before creation, so a dead tag or a link ends in 2 with nothing made.
        if (mech_type_of(joint) != HOST_TYPE_MECH_JOINT) return 2;
        if (value_kind < 1 || value_kind > 3) return 3;
        tag made = NULL_TAG;
        const int st = kx::edit_with_tail([&] {
            es9975_(g_mech_defaults.mechanism, kind, joint, &made);
            finish_valued(made, g_mech_defaults.words[kDriverColour], value_kind, number, text, further, value);
            return 0;
        });
        if (st == 0 && entity) *entity = made;
        return st;
    });
}

KXAPI int uc6093(tag entity, int* value_kind, double* number, char text[201], double* further, int* word) {
    return kx::frame(kx::standard, [&] {
        // The type passed here also decides which host call read_valued uses for the further word.
        return read_valued(entity, HOST_TYPE_MECH_DRIVER, value_kind, number, text, further, word);
    });
}

KXAPI int uc6096(tag entity, int value_kind, double number, const char* text, double further, double value) {
    return kx::frame(kx::standard, [&] {
        if (mech_type_of(entity) != HOST_TYPE_MECH_DRIVER) return 1;
        if (value_kind < 1 || value_kind > 3) return 3;
        return kx::edit_with_tail([&] {
            store_value(entity, value_kind, number, text, further);
            es8536_(&entity, &value);
            mech_regenerate(entity);
            return 0;
        });
    });
}

// ---- Point-on-curve and gear joints ---------------------------------------------------------------

KXAPI int KX_MECH_create_pt_curve_joint(tag curve, tag link, int flag, const double position[3], tag* joint) {
    return kx::guarded([&] {
        // Subtype 21 is provisional: the links found below settle it, and the size with it.
        MECH_joint_record_t r = joint_record(21, (21 - 1) / 2);
        r.mode = flag != 0 ? 2 : 0;
        // No curve (nor a tag of a live object), no position or no output:
        // nothing to make.
        if (curve == NULL_TAG || mech_type_of(curve) == 0 || !position || !joint) return 1;
        tag found = NULL_TAG;
        const int type = mech_type_of(curve);
        // Finds the link that carries the curve. A link passed as the curve is its own answer; a
        // solid with a subtype other than 0 is first traced to its body, because the lookup is
        // made with the body; anything else is looked up as it is.
        if (type == HOST_TYPE_MECH_LINK) {
            found = curve;
        } else if (type == HOST_TYPE_SOLID && mech_subtype_of(curve) != 0) {
            tag body = NULL_TAG;
            es7009_(&curve, &body);
            found = es8708_(&body);
        } else {
            found = es8708_(&curve);
        }
        // Curve on a link and a second link given: 21. Curve on a link alone: 23. Curve on no link
        // but a link given: 22. Neither: status 2, since the joint would have nothing to hold on
        // to.
        if (found != NULL_TAG) {
            r.subtype = link == NULL_TAG ? 23 : 21;
        } else {
            if (link == NULL_TAG) return 2;
            r.subtype = 22;
        }
        // Read again because the subtype may have changed: 21 and 22 take entry 10, 23 takes entry
        // 11.
        r.size = g_mech_defaults.doubles[(r.subtype - 1) / 2];
        // For subtype 22 the first place stays NULL_TAG, and for 23 the second does.
        r.links[0] = found, r.links[1] = link;
        MECH_joint_record_t scratch{};
        const int code = 3;
        r.serial[0] = r.serial[1] = v1100_(&code, &scratch);
        copy_position(r, position, position);
        set_name(r, "POINT CURVE", 33);
        const tag made = make_joint(r);
        *joint = made;
        // The curve is tied on after creation because this needs the joint's tag.
        KMC_joint_set_motion_curve(made, curve);
        return 0;
    });
}

KXAPI int KX_MECH_create_gear_joint(tag joint1, tag joint2, const double position[3], void* scratch, tag* gear) {
    return kx::guarded([&] {
        // No contact point or no output: nothing to make (the first check's number).
        if (!position || !gear) return 6;
        // Both subtypes are 0 for dead tags, so bad input can be classified here without harm and
        // is refused by the checks further down.
        const int second = mech_subtype_of(joint2);
        const int first = mech_subtype_of(joint1);
        const bool is_gear = second == 3 || second == 4, is_rack = second == 5 || second == 6;
        const int subtype = is_rack ? 19 : 17;
        MECH_joint_record_t r = joint_record(subtype, (subtype - 1) / 2);
        const int code = 3;
        r.serial[0] = r.serial[1] = v1100_(&code, scratch);
        copy_position(r, position, position);
        const unsigned int joints[2] = {joint1, joint2};
        // Errors 1 and 2 mean that the first or second joint has too many couplers; 6 and 7 mean
        // an unsuitable joint or one outside the current mechanism. The second joint is looked at
        // only if the first passes.
        int result = check_coupled(joint1, mech_type_of(joint1) == HOST_TYPE_MECH_JOINT ? first : 0, false, 1, 6,
                                   r.mechanism);
        if (result == 0)
            result = check_coupled(joint2, mech_type_of(joint2) == HOST_TYPE_MECH_JOINT ? second : 0, true, 2, 7,
                                   r.mechanism);
        if (result != 0 || !(is_gear || is_rack)) return result != 0 ? result : 7;
        // Fills in the origins and axes of the two joints, which both ratio functions read, so it
        // has to come before the ratio is worked out.
        es8602_(joints, &r);
        // Item 2 of a joint is a link; the gear connects one link from each of its joints.
        const int item = 2;
        r.links[0] = es8608_(&joint1, &item);
        r.links[1] = es8608_(&joint2, &item);
        r.ratio = is_rack ? rack_ratio(r, position) : gear_ratio(r, position);
        set_name(r, is_rack ? "RACKPIN" : "GEAR", 33);
        const tag made = make_joint(r);
        *gear = made;
        // Ties the gear to the two joints it was made from, in the order given.
        KMC_set_smart_objects(made, 2, joints);
        if (made != NULL_TAG) DSS_REGEN_regen_object(made);
        return 0;
    });
}

// ---- Joint data ---------------------------------------------------------------------------

KXAPI int kx6012_(tag* joint, double origin[3], double axis[3], int* smart_count, double* ratio, int* error) {
    return kx_member(error, {joint, origin, axis, smart_count, ratio}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*joint, HOST_TYPE_MECH_JOINT, word, found)) return found;
        MECH_joint_record_t r{};
        // The host call takes a pair of joints, so the same one is passed twice and only side 0 of
        // the record is read.
        const unsigned int joints[2] = {*joint, *joint};
        es8602_(joints, &r);
        const int item = 6;
        const unsigned int count = es8608_(joint, &item);
        const double value = es8606_(joint);
        // Written after all reads, so a host error on the way leaves every output as it was.
        for (int k = 0; k < 3; ++k) origin[k] = r.origin[0][k], axis[k] = r.axis[0][k];
        *smart_count = static_cast<int>(count);
        *ratio = value;
        return 0;
    });
}

KXAPI int kx6013_(tag* joint, double data[9], int* error) {
    return kx_member(error, {joint, data}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*joint, HOST_TYPE_MECH_JOINT, word, found)) return found;
        es8604_(joint, data);
        return 0;
    });
}

KXAPI int kx6018_(tag* joint, int* error) {
    return kx_member(error, {joint}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*joint, HOST_TYPE_MECH_JOINT, word, found)) return found;
        return es8691_(joint);
    });
}

KXAPI int kx6023_(tag* joint, int* word1, int* word2, int* error) {
    return kx_member(error, {joint, word1, word2}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*joint, HOST_TYPE_MECH_JOINT, word, found)) return found;
        // Both words are checked before either is stored; 0 is allowed.
        if (*word1 < 0 || *word2 < 0) return word = 2, 0;
        const int words[2] = {*word1, *word2};
        es8634_(joint, words);
        int mode = 2;
        regenerate_after_edit(&mode, joint);
        return 0;
    });
}

// ---- Link data ----------------------------------------------------------------------------

KXAPI int kx6032_(tag* link, tag* mechanism, int* objects, int* fixed, double* mass, tag* point, int* error) {
    return kx_member(error, {link, mechanism, objects, fixed, mass, point}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*link, HOST_TYPE_MECH_LINK, word, found)) return found;
        // Items 1 and 2 of a link are its mechanism and the number of its objects. All five values
        // are read into locals first, so the outputs change together or not at all.
        const int first = 1, second = 2;
        const tag m = es8714_(link, &first);
        const int n = static_cast<int>(es8714_(link, &second));
        const int f = es8706_(link);
        const double w = es8731_(link);
        const tag p = es8704_(link);
        *mechanism = m, *objects = n, *fixed = f, *mass = w, *point = p;
        return 0;
    });
}

KXAPI int kx6034_(tag* link, int* item, int* error) {
    return kx_member(error, {link, item}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*link, HOST_TYPE_MECH_LINK, word, found)) return found;
        if (*item < 1 || *item > 6) return word = 2, 0;
        // The item comes back whole, without the cap kx6014_ applies, so a tag such as the
        // mechanism in item 1 can be used as it is.
        return static_cast<int>(es8714_(link, item));
    });
}

KXAPI int kx6044_(tag* link, double* mass, int* error) {
    return kx_member(error, {link, mass}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*link, HOST_TYPE_MECH_LINK, word, found)) return found;
        *mass = es8731_(link);
        return 0;
    });
}

namespace {
// Shared by members whose whole result is one host answer for a link: the query runs only after
// the type check, and its value is returned unchanged.
template <class Query>
int link_query(tag* link, int* error, Query&& query) {
    return kx_member(error, {link}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*link, HOST_TYPE_MECH_LINK, word, found)) return found;
        return query(link);
    });
}
}  // namespace

KXAPI int kx6045_(tag* link, int* error) { return link_query(link, error, es8794_); }
// The same host query kx6032_ uses for its `fixed` output.
KXAPI int kx6047_(tag* link, int* error) { return link_query(link, error, es8706_); }
KXAPI int kx6049_(tag* link, int* error) { return link_query(link, error, es8795_); }

KXAPI int kx6046_(tag* link, double* mass, tag* point, int* error) {
    return kx_member(error, {link, mass, point}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*link, HOST_TYPE_MECH_LINK, word, found)) return found;
        // NULL_TAG is let through and handed to the host as the point; any other tag must be a
        // live point, or error 1 gives the type found.
        if (*point != NULL_TAG && mech_wrong_type(*point, HOST_TYPE_POINT, word, found)) return found;
        // A mass of 0 is allowed. Mass and point are both checked before the first store, so a
        // refused call changes neither.
        if (!std::isfinite(*mass) || *mass < 0) return word = 2, 0;
        es8733_(link, mass);
        es8734_(link, point);
        return 0;
    });
}

KXAPI int kx6048_(tag* link, int* fixed, int* error) {
    return kx_member(error, {link, fixed}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*link, HOST_TYPE_MECH_LINK, word, found)) return found;
        if (*fixed != 0 && *fixed != 1) return word = 2, 0;
        es8622_(link, fixed);
        // Unlike the mass and point in kx6046_, this change is followed by a regeneration of the
        // link.
        mech_regenerate(*link);
        return 0;
    });
}

// ---- Entities on joints and links: values and references ---------------------------------------

namespace {

// Six finite values (else error 2) into an entity of the type.
int set_six_values(tag* entity, const double values[6], int type, void (*store)(const unsigned int*, const double*),
                   int& word) {
    int found = 0;
    if (mech_wrong_type(*entity, type, word, found)) return found;
    for (int k = 0; k < 6; ++k)
        if (!std::isfinite(values[k])) return word = 2, 0;
    // Reached only when all six are finite, so the entity gets the whole set or keeps its old one.
    store(entity, values);
    return 0;
}

// The joint or links an entity of the type is on, as its mode names them:
// each of its type (else error 1 and the type found); regenerates.
int move_entity(tag* entity, tag joint, tag link1, tag link2, int type,
                void (*store)(const unsigned int*, const unsigned int*), int& word) {
    int found = 0;
    if (mech_wrong_type(*entity, type, word, found)) return found;
    int kind = 0, mode = 0;
    // The mode comes from the entity, not the caller, so a move cannot turn an entity on a joint
    // into one on links. The tags that the mode does not use are not checked.
    MECH_ask_kind(*entity, &kind, &mode);
    if (mode == 1) {
        if (mech_wrong_type(joint, HOST_TYPE_MECH_JOINT, word, found)) return found;
    } else {
        if (mech_wrong_type(link1, HOST_TYPE_MECH_LINK, word, found)) return found;
        if (mech_wrong_type(link2, HOST_TYPE_MECH_LINK, word, found)) return found;
    }
    const unsigned int refs[2] = {mode == 1 ? joint : link1, mode == 1 ? NULL_TAG : link2};
    // Stored only after each tag in use has passed its check; the regeneration that follows works
    // on the new references.
    store(entity, refs);
    int regen = 2;
    regenerate_after_edit(&regen, entity);
    return 0;
}

}  // namespace

KXAPI int kx6052_(tag* entity, double values[6], int* error) {
    return kx_member(error, {entity, values}, [&](int& word) {
        return set_six_values(entity, values, HOST_TYPE_MECH_MARKER, es8801_, word);
    });
}

KXAPI int kx6053_(tag* entity, double values[6], int* error) {
    return kx_member(error, {entity, values}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*entity, HOST_TYPE_MECH_MARKER, word, found)) return found;
        es8802_(entity, values);
        // The values go to the caller's array and the answer is the entity's mechanism, as in
        // kx6083_. Under error 1 the array is not touched and the answer is a type.
        return static_cast<int>(es8803_(entity));
    });
}

KXAPI int kx6055_(tag* entity, tag* joint, tag* link1, tag* link2, int* error) {
    return kx_member(error, {entity, joint, link1, link2}, [&](int& word) {
        return move_entity(entity, *joint, *link1, *link2, HOST_TYPE_MECH_MARKER, es8831_, word);
    });
}

KXAPI int kx6073_(tag* entity, double* value, int* error) {
    return kx_member(error, {entity, value}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*entity, HOST_TYPE_MECH_LINK_ITEM, word, found)) return found;
        // Only subtype 1 has this value; the others give error 2 and leave *value alone.
        if (mech_subtype_of(*entity) != 1) return word = 2, 0;
        *value = es9724_(entity);
        return 0;
    });
}

KXAPI int kx6074_(tag* entity, double* value, int* error) {
    return kx_member(error, {entity, value}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*entity, HOST_TYPE_MECH_LINK_ITEM, word, found)) return found;
        // Error 2 covers both a subtype without a value and a number that is not finite; the
        // caller cannot tell them apart.
        if (mech_subtype_of(*entity) != 1 || !std::isfinite(*value)) return word = 2, 0;
        es9744_(entity, value);
        return 0;
    });
}

KXAPI int kx6082_(tag* entity, int* subtype, int* mode, tag refs[2], int* error) {
    return kx_member(error, {entity, subtype, mode, refs}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*entity, HOST_TYPE_MECH_CONNECTOR, word, found)) return found;
        es9811_(entity, subtype, mode, refs);
        return 0;
    });
}

KXAPI int kx6083_(tag* entity, double values[6], int* error) {
    return kx_member(error, {entity, values}, [&](int& word) {
        int found = 0;
        if (mech_wrong_type(*entity, HOST_TYPE_MECH_CONNECTOR, word, found)) return found;
        es9812_(entity, values);
        return static_cast<int>(es9813_(entity));
    });
}

KXAPI int kx6084_(tag* entity, double values[6], int* error) {
    return kx_member(error, {entity, values}, [&](int& word) {
        return set_six_values(entity, values, HOST_TYPE_MECH_CONNECTOR, es9821_, word);
    });
}

KXAPI int kx6086_(tag* entity, tag* joint, tag* link1, tag* link2, int* error) {
    return kx_member(error, {entity, joint, link1, link2}, [&](int& word) {
        // Differs from kx6055_ only in the entity type and the host store.
        return move_entity(entity, *joint, *link1, *link2, HOST_TYPE_MECH_CONNECTOR, es9841_, word);
    });
}
