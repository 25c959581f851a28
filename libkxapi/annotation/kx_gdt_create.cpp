// Placeholder definitions: replaced as the converters are built.
#include "libkxapi/annotation/kx_gdt_internal.h"

#include "host/base/services/error.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace kx::gdt {

void create_tolerance_feature(const KX_GDT_feature_parms& parms, const KX_GDT_fcf& fcf, tag* feature, tag* fcf_tag) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "create_tolerance_feature is not built yet");
}

tag create_drf(const KX_GDT_drf& drf) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "create_drf is not built yet"); return 0;
}

tag create_drf_converted(const KX_GDT_drf& drf) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "create_drf_converted is not built yet"); return 0;
}

tag set_composite_drf(tag drf, int precedence) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "set_composite_drf is not built yet"); return 0;
}

KX_GDT_drf* ask_drf(tag drf) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "ask_drf is not built yet"); return nullptr;
}

void set_drf(tag drf, const KX_GDT_drf& record) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "set_drf is not built yet");
}

tag find_or_create_drf(bool converted, int count, const KX_GDT_datum_reference* const references[3]) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "find_or_create_drf is not built yet"); return 0;
}

tag resolve_datum(tag object) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "resolve_datum is not built yet"); return 0;
}

bool is_feature_or_datum(tag object) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "is_feature_or_datum is not built yet"); return false;
}

int narrow_pattern(int pattern) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "narrow_pattern is not built yet"); return 0;
}

int validate_tolerance(tag feature, int tolerance_type, const void* record) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "validate_tolerance is not built yet"); return 0;
}

int check_tolerance_index_object(bool pulled, tag object) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "check_tolerance_index_object is not built yet"); return 0;
}

int ask_tol_feat_tag(tag object, tag* feature) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "ask_tol_feat_tag is not built yet"); return 0;
}

int check_part_release(tag object) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "check_part_release is not built yet"); return 0;
}

bool is_instance(tag object) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "is_instance is not built yet"); return false;
}

bool is_ident_instance(tag object) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "is_ident_instance is not built yet"); return false;
}

bool is_target_instance(tag object) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "is_target_instance is not built yet"); return false;
}

bool is_single_ident_instance(tag object) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "is_single_ident_instance is not built yet"); return false;
}

bool is_plain_instance(tag object) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "is_plain_instance is not built yet"); return false;
}

bool is_fcf(tag object) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "is_fcf is not built yet"); return false;
}

void start_frames(tag feature, tag changed, const FCF_data_t* changed_data, FrameIterator* it) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "start_frames is not built yet");
}

bool next_frame_of_feature(FrameIterator* it, tag* frame, FCF_data_t* data, bool* own_data) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "next_frame_of_feature is not built yet"); return false;
}

void finish_frames(FrameIterator* it) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "finish_frames is not built yet");
}

}  // namespace kx::gdt
