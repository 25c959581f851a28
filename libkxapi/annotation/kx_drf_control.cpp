// Controlling expressions of annotations and inherited feature data.
//
// An annotation's controlling object is kept by the host; the interface
// asks, sets and clears it and lists what an expression controls, taking
// only expressions and scalars as controlling objects. Inheritance runs
// under an undo mark without a name: a refusal or host error goes back to
// it (1175060 when that fails), the template part is unloaded first when it
// was loaded, and the mark is deleted on every path.
#include <string>
#include <vector>

#include "kx_codes.h"
#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/annotation/controlling.h"
#include "host/apps/annotation/inherited.h"
#include "host/apps/annotation/origins.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/platform/support/support.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"

namespace kx::drf {
namespace {

constexpr int kBadFirst = KX_ERR_BAD_PARAM_1, kBadSecond = KX_ERR_BAD_PARAM_2;
constexpr const char* kModule = "kx_drf_control";

// Refusals of inheritance, raised with texts of their own.
constexpr int kNoFeatures = 1175157;
constexpr int kNoViews = 1175158;
constexpr int kNoTemplateVariable = 1175159;
constexpr int kTemplateNotOpened = 1175160;
constexpr int kNeitherFeatureNorSketch = 1175165;

[[noreturn]] void refuse(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

bool is_live(tag object) { return object != NULL_TAG && TAG_ask_pointer_of_tag(object) != nullptr; }

bool is_annotation(tag object) {
    if (!is_live(object)) return false;
    const OM_class_t annotation = OM_ask_class_of_name(ANNOT_ANNOTATION_CLASS_NAME);
    return annotation != 0 && OM_is_subclass(OM_ask_class(object), annotation) != 0;
}

// The controlling-object test: a null tag, or a live expression or scalar.
bool may_control(tag object) {
    if (object == NULL_TAG) return true;
    if (!is_live(object)) return false;
    const OM_class_t cls = OM_ask_class(object);
    if (OM_is_subclass(cls, OM_CLASS_EXPRESSION)) return true;
    const OM_class_t scalar = OM_ask_class_of_name("SCALAR_c");
    return scalar != 0 && OM_is_subclass(cls, scalar) != 0;
}

// The annotation's checks for the three functions on one annotation: a null
// tag before the frame (the prologue), no annotation under it.
int null_annotation(tag annotation) { return annotation == NULL_TAG ? kBadFirst : 0; }

bool is_feature(tag object) { return is_live(object) && OM_is_subclass(OM_ask_class(object), OM_CLASS_FEATURE); }

bool is_old_sketch(tag object) {
    if (!is_live(object)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    return type == HOST_TYPE_SKETCH && subtype == 0;
}

// The inputs split, in order, into features and old sketches with their
// values.
struct Split {
    std::vector<tag> features, sketches;
    std::vector<int> feature_values, sketch_values;
};

// The checks in their order, then the template, the inheritance and the
// unload; *loaded holds the template part while it is loaded.
void inherit(int count, const tag* features, const int* values, int num_views, const tag* views, tag* loaded) {
    if (count < 1) refuse(kNoFeatures, "The number of features and pre-v13 sketches is less than 1.");
    for (int i = 0; i < count; ++i)
        if (features[i] == NULL_TAG) refuse(KX_DRF_ERR_INPUT_TAG_NULL, "An input feature or pre-v13 sketch tag is null.");
    for (int i = 0; i < count; ++i)
        if (!is_feature(features[i]) && !is_old_sketch(features[i]))
            refuse(kNeitherFeatureNorSketch, "An input tag is neither a feature tag nor a pre-v13 sketch tag.");
    if (num_views < 1) refuse(kNoViews, "The number of views is less than 1.");
    for (int i = 0; i < num_views; ++i)
        if (views[i] == NULL_TAG) refuse(KX_DRF_ERR_INPUT_TAG_NULL, "An input view tag is null.");
    const char* file = ENV_translate_variable(ANN_INH_TEMPLATE_VARIABLE);
    if (!file) refuse(kNoTemplateVariable, "JQII_INHERIT_FEATURE_DATA_TEMPLATE is not defined.");
    const std::string name(file);
    unsigned int part = 0;
    int status = 0;
    ANN_INH_load_template_part(name.c_str(), &part, &status);
    *loaded = part;
    if (status != 0 || part == NULL_TAG)
        refuse(kTemplateNotOpened, "The part given by JQII_INHERIT_FEATURE_DATA_TEMPLATE did not open.");
    Split s;
    for (int i = 0; i < count; ++i) {
        if (is_feature(features[i])) {
            s.features.push_back(features[i]);
            s.feature_values.push_back(values[i]);
        } else {
            s.sketches.push_back(features[i]);
            s.sketch_values.push_back(values[i]);
        }
    }
    ANN_INH_inherit_feature_data(part, num_views, views, static_cast<int>(s.features.size()), s.features.data(),
                                 s.feature_values.data(), static_cast<int>(s.sketches.size()), s.sketches.data(),
                                 s.sketch_values.data());
    // An unload that fails is tried once more on the way out.
    ANN_INH_unload_template_part(part);
    *loaded = NULL_TAG;
}

}  // namespace
}  // namespace kx::drf

namespace kd = kx::drf;

extern "C" {

KXAPI int KX_DRF_ask_controlling_exp(tag annotation, tag* expression) {
    return kx::frame(
        [&] {
            kx::clear(expression);
            if (const int st = kd::null_annotation(annotation)) return st;
            return kx::check({{expression, 2}});
        },
        [&] {
            if (!kd::is_annotation(annotation)) return kd::kBadFirst;
            const tag object = ANNOT_ask_controlling_object(annotation);
            if (object != NULL_TAG && kd::may_control(object)) *expression = object;
            return 0;
        });
}

KXAPI int KX_DRF_add_controlling_exp(tag annotation, tag expression) {
    return kx::frame([&] { return kd::null_annotation(annotation); },
                     [&] {
                         if (!kd::is_annotation(annotation)) return kd::kBadFirst;
                         if (!kd::may_control(expression)) return kd::kBadSecond;
                         if (!kd::may_control(ANNOT_ask_controlling_object(annotation))) return kd::kBadFirst;
                         ANNOT_set_controlling_object(annotation, expression);
                         return 0;
                     });
}

KXAPI int KX_DRF_remove_controlling_exp(tag annotation) {
    return kx::frame([&] { return kd::null_annotation(annotation); },
                     [&] {
                         if (!kd::is_annotation(annotation)) return kd::kBadFirst;
                         ANNOT_set_controlling_object(annotation, NULL_TAG);
                         return 0;
                     });
}

KXAPI int KX_DRF_ask_objects_controlled_by_exp(tag expression, int* count, tag** objects) {
    return kx::frame(
        [&] {
            kx::clear(count, objects);
            if (expression == NULL_TAG) return kd::kBadFirst;
            return kx::check({{count, 2}, {objects, 3}});
        },
        [&] {
            if (!kd::may_control(expression)) return kd::kBadFirst;
            int n = 0;
            unsigned int* found = nullptr;
            ANNOT_ask_conditional_objects(expression, &n, &found);
            // The host's block is the caller's array (KX_free).
            *count = n;
            *objects = found;
            return 0;
        });
}

KXAPI int KX_DRF_inherit_feature_data(int count, const tag* features, const int* values, int num_views,
                                      const tag* views) {
    return kx::frame(
        [&] {
            // Arrays the counts say hold elements must be there.
            return kx::check({{count < 1 || features, 2}, {count < 1 || values, 3}, {num_views < 1 || views, 5}});
        },
        [&] {
            return kd::under_mark(nullptr, [&] {
                tag loaded = NULL_TAG;
                int st = kx::frame(kx::no_check, [&] {
                    kd::inherit(count, features, values, num_views, views, &loaded);
                    return 0;
                });
                if (st != 0 && loaded != NULL_TAG)
                    (void)kx::frame(kx::no_check, [&] {
                        ANN_INH_unload_template_part(loaded);
                        return 0;
                    });
                return st;
            });
        });
}

}  // extern "C"
