// Placeholder definitions: replaced as the service is built.
#include "host/apps/tolerancing/tolerance_features.h"

#include "host/base/services/error.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

extern "C" {

TEXT_p_t TEXT_copy(TEXT_p_t text) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TEXT_copy is not built yet"); return nullptr;
}

void TOL_FEAT_free_size_tolerance(TOL_FEAT_size_tolerance_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_free_size_tolerance is not built yet");
}

void FCF_free_zone(FCF_zone_t* zone) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "FCF_free_zone is not built yet");
}

void FCF_free_data(FCF_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "FCF_free_data is not built yet");
}

void FCF_ask_data(unsigned int fcf, FCF_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "FCF_ask_data is not built yet");
}

void FCF_set_data(unsigned int fcf, const FCF_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "FCF_set_data is not built yet");
}

unsigned int FCF_ask_feature(unsigned int fcf) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "FCF_ask_feature is not built yet"); return 0;
}

void TOL_FEAT_free_data(TOL_FEAT_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_free_data is not built yet");
}

TOL_FEAT_output_data_t* TOL_FEAT_ask_output_data(unsigned int feature) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_output_data is not built yet"); return nullptr;
}

void TOL_FEAT_free_output_data(TOL_FEAT_output_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_free_output_data is not built yet");
}

void TOL_FEAT_ensure_initialized(unsigned int part) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ensure_initialized is not built yet");
}

unsigned int TOL_FEAT_create_feature(unsigned int part, const TOL_FEAT_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_create_feature is not built yet"); return 0;
}

int TOL_FEAT_is_tolerance_feature(unsigned int object) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_is_tolerance_feature is not built yet"); return 0;
}

int TOL_FEAT_ask_feature_type(unsigned int feature) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_feature_type is not built yet"); return 0;
}

int TOL_FEAT_ask_pattern_type(unsigned int feature) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_pattern_type is not built yet"); return 0;
}

void TOL_FEAT_ask_faces(unsigned int feature, int* count, unsigned int** faces) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_faces is not built yet");
}

unsigned int TOL_FEAT_add_fcf(unsigned int feature, const FCF_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_add_fcf is not built yet"); return 0;
}

void TOL_FEAT_ask_fcfs(unsigned int feature, int* count, unsigned int** fcfs) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_fcfs is not built yet");
}

void TOL_FEAT_ask_referencing_features(unsigned int object, int* count, unsigned int** features) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_referencing_features is not built yet");
}

void TOL_FEAT_delete_feature(unsigned int feature) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_delete_feature is not built yet");
}

void TOL_FEAT_set_size_tolerance(unsigned int feature, const TOL_FEAT_size_tolerance_t* data, int fit) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_set_size_tolerance is not built yet");
}

int TOL_FEAT_ask_size_tolerance(unsigned int feature, TOL_FEAT_size_tolerance_t* data, int* fit) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_size_tolerance is not built yet"); return 0;
}

void TOL_FEAT_set_depth_tolerance(unsigned int feature, const TOL_FEAT_size_tolerance_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_set_depth_tolerance is not built yet");
}

int TOL_FEAT_ask_depth_tolerance(unsigned int feature, TOL_FEAT_size_tolerance_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_depth_tolerance is not built yet"); return 0;
}

int TOL_FEAT_has_size_tolerance(unsigned int feature) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_has_size_tolerance is not built yet"); return 0;
}

int TOL_FEAT_has_depth_tolerance(unsigned int feature) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_has_depth_tolerance is not built yet"); return 0;
}

int TOL_FEAT_has_directed_dimension(unsigned int feature) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_has_directed_dimension is not built yet"); return 0;
}

void TOL_FEAT_init_dimension_spec(TOL_FEAT_dimension_spec_t* spec) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_init_dimension_spec is not built yet");
}

void TOL_FEAT_free_dimension_spec(TOL_FEAT_dimension_spec_t* spec) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_free_dimension_spec is not built yet");
}

void TOL_FEAT_set_dimension_spec(unsigned int feature, const TOL_FEAT_dimension_spec_t* spec) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_set_dimension_spec is not built yet");
}

int TOL_FEAT_ask_dimension_spec(unsigned int feature, TOL_FEAT_dimension_spec_t* spec) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_dimension_spec is not built yet"); return 0;
}

void TOL_FEAT_free_datum_data(TOL_FEAT_datum_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_free_datum_data is not built yet");
}

unsigned int TOL_FEAT_create_datum(unsigned int feature, const TOL_FEAT_datum_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_create_datum is not built yet"); return 0;
}

int TOL_FEAT_is_datum(unsigned int object) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_is_datum is not built yet"); return 0;
}

void TOL_FEAT_ask_datum_data(unsigned int datum, TOL_FEAT_datum_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_datum_data is not built yet");
}

int TOL_FEAT_is_datum_feature(unsigned int feature) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_is_datum_feature is not built yet"); return 0;
}

unsigned int TOL_FEAT_ask_datum_of_feature(unsigned int feature) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_datum_of_feature is not built yet"); return 0;
}

unsigned int TOL_FEAT_ask_feature_of_datum(unsigned int datum) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_feature_of_datum is not built yet"); return 0;
}

void TOL_FEAT_free_frame_data(TOL_FEAT_frame_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_free_frame_data is not built yet");
}

int TOL_FEAT_is_datum_reference_frame(unsigned int object) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_is_datum_reference_frame is not built yet"); return 0;
}

void TOL_FEAT_ask_frame_data(unsigned int drf, TOL_FEAT_frame_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_frame_data is not built yet");
}

void TOL_FEAT_set_frame_data(unsigned int drf, const TOL_FEAT_frame_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_set_frame_data is not built yet");
}

int TOL_FEAT_validate_frame_create(unsigned int part, const TOL_FEAT_frame_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_validate_frame_create is not built yet"); return 0;
}

int TOL_FEAT_validate_frame_quick_create(unsigned int part, const TOL_FEAT_frame_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_validate_frame_quick_create is not built yet"); return 0;
}

unsigned int TOL_FEAT_create_drf_single(unsigned int part, const TOL_FEAT_frame_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_create_drf_single is not built yet"); return 0;
}

unsigned int TOL_FEAT_quick_create_drf_single(unsigned int part, const TOL_FEAT_frame_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_quick_create_drf_single is not built yet"); return 0;
}

unsigned int TOL_FEAT_convert_create_drf_single(unsigned int part, const TOL_FEAT_frame_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_convert_create_drf_single is not built yet"); return 0;
}

unsigned int TOL_FEAT_create_drf_composite(unsigned int owner, unsigned int drf, int count) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_create_drf_composite is not built yet"); return 0;
}

unsigned int TOL_FEAT_ask_matching_frame(const TOL_FEAT_frame_data_t* data, int compare_modifiers, int compare_texts) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_matching_frame is not built yet"); return 0;
}

int TOL_FEAT_ask_gdt_standard(unsigned int part) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_gdt_standard is not built yet"); return 0;
}

void TOL_FEAT_set_gdt_standard(unsigned int part, int standard) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_set_gdt_standard is not built yet");
}

int TOL_FEAT_is_valid_fcf_keyword(unsigned int part, int keyword) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_is_valid_fcf_keyword is not built yet"); return 0;
}

int TOL_FEAT_is_valid_tos_keyword(unsigned int part, int keyword) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_is_valid_tos_keyword is not built yet"); return 0;
}

int TOL_FEAT_is_valid_tf_keyword(unsigned int part, int keyword) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_is_valid_tf_keyword is not built yet"); return 0;
}

int TOL_FEAT_has_v18_qrm_proj_release(unsigned int object) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_has_v18_qrm_proj_release is not built yet"); return 0;
}

OM_class_t TOL_FEAT_ask_feature_class(void) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_feature_class is not built yet"); return 0;
}

OM_class_t TOL_FEAT_ask_datum_class(void) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_datum_class is not built yet"); return 0;
}

OM_class_t TOL_FEAT_ask_instance_class(void) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_instance_class is not built yet"); return 0;
}

OM_class_t TOL_FEAT_ask_ident_instance_class(void) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_ident_instance_class is not built yet"); return 0;
}

OM_class_t TOL_FEAT_ask_target_instance_class(void) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_target_instance_class is not built yet"); return 0;
}

}  // extern "C"

namespace host::tolerancing {
void set_restricting_release(unsigned int, bool) {}
int live_objects(unsigned int) { return 0; }
}  // namespace host::tolerancing
