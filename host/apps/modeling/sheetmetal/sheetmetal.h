/* Sheet-metal features of the routing and modelling libraries: flanges,
 * general flanges, bridges and bends as feature records of the part, each
 * with a bend-allowance formula and a forming state. A feature made by
 * SMD_create_feature is a record: forming changes its factor or state and
 * reshapes no body.
 *
 * A bent plate (SMBEND_create_bent_plate) is a bend with a body: a sheet of
 * thickness T bent through the angle A (degrees, 0 < A <= 180) with the
 * inner radius R between two flat legs L1 and L2, W wide. Its sizes are
 * the feature's expressions, in the order Thickness, Radius, Angle, Leg 1,
 * Leg 2, Width, Allowance; the allowance is the value of the bend's
 * bend-allowance formula, in which the names Thickness, Radius and Angle
 * stand for the bend's own sizes (the formula
 * "(Radius+0.37*Thickness)*Angle*pi/180" is the length of the arc of the
 * fibre 0.37 T inside the sheet). A formula must give a length above 0
 * (else FEAT_ERR_BAD_PARAMETERS, nothing changed). Forming reshapes the
 * body at once (undo takes it back):
 *   - formed (factor 1): the legs meet the bend's arcs of radii R and R + T;
 *   - unformed (factor 0): a flat plate L1 + allowance + L2 long, the
 *     first leg where it was;
 *   - a factor f between: the bend turned through f A, the fibre at the
 *     depth the formula gives (allowance / A - R inside the sheet, A in
 *     radians) keeping the allowance's length.
 * The body: the first leg runs along X from -L1 to 0, its outer face in
 * z = 0 and its inner face in z = T; the bend turns up about the axis along
 * Y through (0, T + R); the plate spans y from -W to 0. Expression edits
 * reach the body at the next update, as for every built feature.
 *
 * Kinds (SMDUTL_ask_smd_feature_type): SMD_FLANGE (0) and SMD_FLANGE_ALT
 * (1) flanges, SMD_GENERAL_FLANGE (2), SMD_BRIDGE (12), SMD_BEND (13);
 * -1 for a feature that is none of them.
 *
 * Flanges with a body (host/apps/modeling/flange/flange.h) register
 * themselves (host::sheetmetal::register_bodies): a new factor is logged
 * for the update, which makes the flange again at it, and a new formula
 * becomes the flange's allowance at once (one that gives no length above 0
 * is refused with FEAT_ERR_BAD_PARAMETERS, nothing changed).
 *
 * Flanges and bends have a forming factor: 1.0 formed, 0.0 unformed,
 * between them partly formed. General flanges and bridges have a state:
 * 1 formed, 0 unformed.
 *
 * PIPNAV_set_state (feature, factor, state, mode) forms (mode 2: factor
 * 1.0, state 1) or unforms (mode 1: factor 0.0, state 0) a feature, or
 * (mode 3, flanges and bends) sets its factor: state 0 gives 0.0, state 1
 * gives 1.0, state 2 the factor given (a flange's as the angle of its
 * 90-degree form: factor / 90); a factor outside 0 to 1 raises
 * HOST_ERR_BAD_ARGUMENT. It answers 1 when the feature's factor or state
 * changed, else 0. A feature of no sheet-metal kind raises
 * FEAT_ERR_BAD_PARAMETERS in every routine but SMDUTL_ask_smd_feature_type.
 *
 * Formulas: the ask routines answer the host's own text (valid until the
 * feature's formula changes); the set routines answer 0, or
 * FEAT_ERR_BAD_PARAMETERS for an empty formula. A bend keeps its formula in
 * its bend record (SMBEND_FORMULA_CHARS with the terminator); SMBEND_set_baf
 * takes the record's text.
 */
#ifndef HOST_SHEETMETAL_SHEETMETAL_H
#define HOST_SHEETMETAL_SHEETMETAL_H

#define SMD_FLANGE         0
#define SMD_FLANGE_ALT     1
#define SMD_GENERAL_FLANGE 2
#define SMD_BRIDGE         12
#define SMD_BEND           13

#define SMBEND_FORMULA_CHARS 133

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct SMBEND_record_s {
    double angle;
    double radius;
    double p_factor;
    char formula[SMBEND_FORMULA_CHARS];
} SMBEND_record_t;

/* A sheet-metal feature of the kind in the part, formed, with the formula;
 * answers 0 or a code (FEAT_ERR_BAD_PARAMETERS for a kind or formula the
 * host does not take). */
int SMD_create_feature(unsigned int part, int kind, const char* formula, unsigned int* feature);
/* A bent plate in the part, formed: its sizes as formulas (Thickness,
 * Radius, Angle, Leg 1, Leg 2, Width) and its bend-allowance formula;
 * answers 0 or a code (FEAT_ERR_BAD_PARAMETERS for sizes out of range, an
 * empty formula, one longer than the bend record's field or one that gives
 * no length above 0; an expression's code for a size or formula that does
 * not evaluate); nothing is left on failure. */
int SMBEND_create_bent_plate(unsigned int part, const char* const sizes[6], const char* formula,
                             unsigned int* feature);

int SMDUTL_ask_smd_feature_type(unsigned int feature);
/* The sheet-metal default: 1 while the bend-allowance table is in use. */
int SMDUTL_ask_def_use_bat(void);
void SMDUTL_set_def_use_bat(int on);
int PIPNAV_set_state(unsigned int feature, double factor, int state, int mode);

const char* FLANGE_ask_baf(unsigned int feature);
int FLANGE_set_baf(unsigned int feature, const char* formula);
double FLANGE_ask_proc_factor(unsigned int feature);
/* Sets a flange's forming factor (0 to 1): answers 0, or
 * FEAT_ERR_BAD_PARAMETERS for a factor outside 0 to 1 (nothing changed). */
int FLANGE_set_proc_factor(unsigned int feature, double factor);
const char* GENFLG_ask_baf(unsigned int feature);
int GENFLG_set_baf(unsigned int feature, const char* formula);
int GENFLG_ask_state(unsigned int feature);
const char* SMBRIDGE_ask_baf(unsigned int feature);
int SMBRIDGE_set_baf(unsigned int feature, const char* formula);
int SMBRIDGE_ask_state(unsigned int feature);
const char* SMBEND_ask_baf(unsigned int feature);
void SMBEND_ask_smbend(unsigned int feature, SMBEND_record_t* record);
int SMBEND_set_baf(unsigned int feature, const SMBEND_record_t* record);
double SMBEND_ask_p_factor(unsigned int feature);

/* The memory check of the sheet-metal debug traces: compares the
 * allocator's statistics now with those taken on a routine's entry
 * (SM_ask_statistics) and notes on the host log, under the routine's name,
 * the blocks and bytes that are in use now and were not then (nothing when
 * none are). */
void SMDF_debug_check_memory(const char* routine, const int words[14]);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>

namespace host::sheetmetal {
// Sheet-metal features with a body of another family: whether the
// feature has one, its new forming factor, its new formula (answers 0 or
// a code, nothing changed on a code).
struct Bodies {
    bool (*has_body)(unsigned int feature);
    void (*reform)(unsigned int feature, double factor);
    int (*formula)(unsigned int feature, const char* formula);
};
void register_bodies(const Bodies& bodies);
// Makes the feature a formed flange record with the formula.
void adopt_flange(unsigned int feature, const std::string& formula);
// Makes the feature a formed bend record with the formula.
void adopt_bend(unsigned int feature, const std::string& formula);
// The bend record's angle and radius (the values the bend is built with).
void note_bend(unsigned int feature, double angle, double radius);
// Makes the feature a formed general-flange record (state 1) with the formula.
void adopt_general_flange(unsigned int feature, const std::string& formula);
// Gives a copy of a feature the feature's sheet-metal record (none: none).
void copy_record(unsigned int from, unsigned int to);
// A bend-allowance formula with each of the names Thickness, Radius and
// Angle replaced by the text given for it (in that order) and rad(x) read
// as x degrees in radians; other names stay. Every sheet-metal feature
// evaluates its allowance by this text.
std::string allowance_text(const std::string& formula, const std::string (&texts)[3]);
// Gives the allowance expression the text (the feature's formula with its
// own names, allowance_text); a formula that does not evaluate, or whose
// value is not above 0, leaves the expression as it was. Answers 0 or a
// code (FEAT_ERR_BAD_PARAMETERS for a value not above 0).
int set_allowance(unsigned int exp, const std::string& text);
}  // namespace host::sheetmetal
#endif

#endif
