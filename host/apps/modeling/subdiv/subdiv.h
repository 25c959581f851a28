/* Subdivision features of the modelling library: faces of a body divided
 * where their normal makes an angle with a direction (the isocline
 * subdivision, feature "SUBDIV_ISOCLINE"), one step of the body that the
 * update makes again.
 *
 * The feature keeps its parameters (SUBDIV_ISOCLINE_parms_c, a subclass of
 * SUBDIV_parms_c, the class every subdivision's parameters belong to): its
 * body, the faces it divides (none: every face of the body as it is when
 * the step runs), its angle (an expression, degrees, above 0 and below
 * 180), its direction and a second direction (direction objects of the
 * smart-object service, host/model/smart/smart.h; second 0: none). A face
 * is divided along the isoclines of the direction, and of the second
 * direction when there is one; the direction objects are read when the
 * feature is made, and again at every update: a feature whose objects
 * point elsewhere now is made again along them (an object gone leaves the
 * directions it was made along).
 * Part files keep the direction objects in section "SDIS"; the feature is
 * not copied (its directions are objects of its own).
 *
 * SUBDIV_ISOCLINE_create_feature (body, faces, num_faces, angle,
 * direction, second_direction, feature): answers 0 and the feature, or
 * FEAT_ERR_BAD_REFERENCE for a body that is no body or a face of another
 * body, FEAT_ERR_BAD_PARAMETERS for a count below 0 (or faces without a
 * count), no angle, no direction object or a direction of no length, the
 * angle's expression code or the kernel's (KERNEL_ERR_NOT_DONE when no
 * face's normal makes the angle); nothing is left on failure.
 *
 * SUBDIV_is_subdiv_frec: 1 when the object is a feature with subdivision
 * parameters, else 0. SUBDIV_ISOCLINE_is_isocline_frec: 1 for an isocline
 * subdivision. The queries below take an isocline subdivision and raise
 * FEAT_ERR_NOT_A_FEATURE for any other object:
 *   ask_body       the body object;
 *   ask_faces      the faces it divides that are alive and awake (SM_alloc,
 *                  *count of them; null and 0 for none);
 *   ask_direction  role 0 the direction, 1 the second (0 for none);
 *   ask_angle      the angle's formula (SM_alloc).
 * SUBDIV_ISOCLINE_set_direction (feature, role, object): the feature takes
 * the direction object for the role (0 or 1; the second may be 0: none)
 * from its next edit on (HOST_ERR_BAD_ARGUMENT for another role, a first
 * direction of 0 or an object that is no direction).
 * SUBDIV_ISOCLINE_edit_feature (feature, angle, num_faces, faces): reads
 * the direction objects again, gives the feature the angle (a formula; null
 * keeps the one it has) and the faces (count 0: every face of the body),
 * and logs it for the next update. Answers 0, FEAT_ERR_NOT_A_FEATURE,
 * FEAT_ERR_BAD_REFERENCE for a face of another body, FEAT_ERR_BAD_PARAMETERS
 * for a negative count, or the angle's expression code; nothing is changed
 * on failure.
 */
#ifndef HOST_APPS_MODELING_SUBDIV_SUBDIV_H
#define HOST_APPS_MODELING_SUBDIV_SUBDIV_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int SUBDIV_ISOCLINE_create_feature(unsigned int body, const unsigned int* faces, int num_faces, const char* angle,
                                   unsigned int direction, unsigned int second_direction, unsigned int* feature);
int SUBDIV_is_subdiv_frec(unsigned int object);
int SUBDIV_ISOCLINE_is_isocline_frec(unsigned int object);
unsigned int SUBDIV_ISOCLINE_ask_body(unsigned int feature);
void SUBDIV_ISOCLINE_ask_faces(unsigned int feature, int* count, unsigned int** faces);
unsigned int SUBDIV_ISOCLINE_ask_direction(unsigned int feature, int role);
char* SUBDIV_ISOCLINE_ask_angle(unsigned int feature);
void SUBDIV_ISOCLINE_set_direction(unsigned int feature, int role, unsigned int object);
int SUBDIV_ISOCLINE_edit_feature(unsigned int feature, const char* angle, int num_faces, const unsigned int* faces);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

// The parameters of a subdivision feature, as the host's classes see them.
class SUBDIV_parms_c {
public:
    explicit SUBDIV_parms_c(unsigned int feature) : feature_(feature) {}
    virtual ~SUBDIV_parms_c() = default;
    unsigned int feature() const { return feature_; }

private:
    unsigned int feature_;
};

class SUBDIV_ISOCLINE_parms_c : public SUBDIV_parms_c {
public:
    using SUBDIV_parms_c::SUBDIV_parms_c;
    enum Role { direction_role = 0, second_direction_role = 1 };
    unsigned int body() const;
    std::vector<unsigned int> faces() const;
    unsigned int direction(Role role) const;
};

#endif

#endif
