// Inherited feature data for tests: a template part written to a file and
// named by the template variable, and the hole of the holed block inherited
// into a view as a diameter dimension.
#ifndef TESTS_LIBKXAPI_ANNOTATION_INHERITED_TEMPLATE_H
#define TESTS_LIBKXAPI_ANNOTATION_INHERITED_TEMPLATE_H

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/annotation/inherited.h"
#include "host/control/control.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kx_drf.h"
#include "kx_modl.h"
#include "tests/host/apps/annotation/template_parts.h"

namespace kxtest {

// Writes the template part `file` (in the working directory) whose string
// attributes are the entries (title: a feature kind, value: the annotation
// names), and names it by the template variable. The work and displayed
// parts stay. Answers 0 or the save's code.
inline int write_inherit_template(const std::string& file,
                                  const std::vector<std::pair<std::string, std::string>>& entries) {
    const int st = write_template_part(file, entries);
    host::control::set_env(ANN_INH_TEMPLATE_VARIABLE, std::filesystem::absolute(file).string());
    return st;
}

// The body's feature of the kind (the first in the body's order), or
// NULL_TAG.
inline tag feature_of_kind(tag body, const char* kind) {
    tag_list* feats = nullptr;
    if (KX_MODL_ask_body_feats(body, &feats) != 0) return NULL_TAG;
    tag found = NULL_TAG;
    for (tag_list* f = feats; f && found == NULL_TAG; f = f->next) {
        char* type = nullptr;
        if (KX_MODL_ask_feat_type(f->item, &type) == 0 && type && std::strcmp(type, kind) == 0) found = f->item;
        KX_free(type);
    }
    KX_MODL_delete_list(&feats);
    return found;
}

struct InheritedHole {
    int status = -1;
    tag feature = NULL_TAG;    // the hole (a subtracted cylinder)
    tag dimension = NULL_TAG;  // the dimension inheritance made
};

// The holed block's hole inherited into the view: a template
// "inherit_template.prt" giving cylinders a diameter dimension written in
// the working directory (make one with kxtest::ScratchCwd), the variable
// set, KX_DRF_inherit_feature_data called with the hole and the value
// `value`; the new dimension found among the objects made.
inline InheritedHole inherit_hole_dimension(tag body, tag view, int value = 7) {
    InheritedHole out;
    if (write_inherit_template("inherit_template.prt", {{"CYLINDER", "DIAMETER"}}) != 0) return out;
    out.feature = feature_of_kind(body, "CYLINDER");
    if (out.feature == NULL_TAG) return out;
    const std::vector<unsigned int> before = host::objects::objects_of_type(HOST_TYPE_DIMENSION);
    out.status = KX_DRF_inherit_feature_data(1, &out.feature, &value, 1, &view);
    for (unsigned int t : host::objects::objects_of_type(HOST_TYPE_DIMENSION))
        if (std::find(before.begin(), before.end(), t) == before.end()) out.dimension = t;
    return out;
}

}  // namespace kxtest

#endif
