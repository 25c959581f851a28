// Leaders of tolerancing annotations under fault simulation, on the holed
// block with an instance of the hole's feature: leaders added and removed,
// counted and read, the instance's tags, its associated datums and an
// identifier instance's association type, with a host error at each host
// call they make. Every run must end clean: no leader, line or matrix left
// by a failed addition, no leader lost by a failed removal, no undo mark
// left, the scratch mark released, both pools back to their counts.
#include <gtest/gtest.h>

#include "host/apps/annotation/annotations.h"
#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/apps/tolerancing/tolerance_leaders.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_types.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/support/faultsim.h"

namespace {

tag instance = NULL_TAG, attached = NULL_TAG, ident = NULL_TAG, edge = NULL_TAG;

void fresh() {
    unsigned int block = 0;
    const tag part = gdt_story::block_part("gdt_leader_story.prt", true, &block);
    const int body = gdt_story::body_of(block);
    const tag feature = gdt_story::feature(part, {gdt_story::cylinder(body, 10)}, 1);
    TOL_FEAT_instance_data_t data;
    TOL_FEAT_init_instance_data(&data);
    data.placement.origin[0] = -20, data.placement.origin[1] = 60;
    instance = TOL_FEAT_create_instance(feature, &data);
    edge = host::kernel::object_of(host::kernel::edges_of(body).front());
    ident = host::objects::create({TOL_FEAT_ask_ident_instance_class(), HOST_TYPE_TOL_INSTANCE, 1, part});
    TOL_FEAT_set_ident_associativity(ident, 1);
    TOL_FEAT_add_associated_object(instance, ident);
    // An instance attached to the edge, and an identifier instance on a
    // dimension of that edge.
    attached = TOL_FEAT_create_instance(feature, &data);
    TOL_FEAT_attach_instance(attached, edge);
    host::annotation::AnnotationSpec dimension;
    dimension.type = HOST_TYPE_DIMENSION;
    dimension.subtype = 1;
    dimension.part = part;
    host::annotation::AssocSpec on;
    on.object = edge;
    on.type = 6;
    dimension.assocs = {on};
    const tag on_dimension = host::objects::create({TOL_FEAT_ask_ident_instance_class(), HOST_TYPE_TOL_INSTANCE, 1, part});
    ANN_DATUM_set_assoc_dim(on_dimension, host::annotation::build(dimension));
}

KX_GDT_leader leader_through(double (*points)[3], int n) {
    KX_GDT_leader r{};
    r.attached_object = edge;
    r.attach_point[0] = 40, r.attach_point[2] = 20;
    r.num_points = n;
    r.points = points;
    r.leader_type = KX_GDT_LEADER_ARROWHEAD;
    r.arrow_length = 3.5;
    r.arrow_angle = 30;
    r.attachment = 1;
    return r;
}

int leaders() {
    double first[1][3] = {{10, 6, 0}}, second[2][3] = {{70, 8, 0}, {55, 30, 0}};
    KX_GDT_leader a = leader_through(first, 1), b = leader_through(second, 2), c = leader_through(first, 1);
    FAULTSIM_STEP(KX_GDT_add_leader(instance, &a));
    FAULTSIM_STEP(KX_GDT_add_leader(instance, &b));
    FAULTSIM_STEP(KX_GDT_add_leader(ident, &c));
    int n = 0;
    FAULTSIM_STEP(KX_GDT_ask_num_leaders(instance, &n));
    KX_GDT_leader out{};
    FAULTSIM_STEP(KX_GDT_ask_leader(instance, 1, &out));
    KX_free(out.points);
    FAULTSIM_STEP(KX_GDT_remove_leader(instance, 0));
    return 0;
}

int tags() {
    double first[1][3] = {{10, 6, 0}};
    KX_GDT_leader a = leader_through(first, 1);
    FAULTSIM_STEP(KX_GDT_add_leader(instance, &a));
    KX_GDT_annotation_tags t{};
    FAULTSIM_STEP(KX_GDT_ask_annotation_tags(instance, &t));
    KX_GDT_free(KX_GDT_ANNOTATION_TAGS_RECORD, &t);
    tag* datums = nullptr;
    int n = 0;
    FAULTSIM_STEP(KX_GDT_ask_associated_datums(instance, &datums, &n));
    KX_free(datums);
    FAULTSIM_STEP(KX_GDT_ask_associated_datums(attached, &datums, &n));
    KX_free(datums);
    KX_GDT_annotation_tags on_edge{};
    FAULTSIM_STEP(KX_GDT_ask_annotation_tags(attached, &on_edge));
    KX_GDT_free(KX_GDT_ANNOTATION_TAGS_RECORD, &on_edge);
    int type = 0;
    FAULTSIM_STEP(KX_GDT_ask_association_type(ident, &type));
    return 0;
}

TEST(GdtLeaderFaultSimulation, AddedAndRemovedLeadersEndClean) {
    const faultsim::Report r = faultsim::simulate({"gdt_leaders", leaders, fresh});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

TEST(GdtLeaderFaultSimulation, TagsAndAssociationsEndClean) {
    const faultsim::Report r = faultsim::simulate({"gdt_leader_tags", tags, fresh});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
