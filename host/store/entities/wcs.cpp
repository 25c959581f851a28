// Coordinate systems, matrices and the work coordinate system.
#include "host/store/entities/wcs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"

namespace host::wcs {
namespace {

// The matrix is held as the tag of a separate object, so several coordinate systems can share one.
// A tag of 0 means none, and map12_ and WCS_ask_matrix then keep identity axes.
struct Csys {
    std::array<double, 3> origin{};
    unsigned int matrix = 0;
};
struct Matrix {
    std::array<double, 9> values{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// Both tables are built on first call, so a static initialiser elsewhere can reach them whatever
// the order of initialisation.
TagTable<Csys>& csys_table() {
    static auto* t = new TagTable<Csys>("csys");  // lives as long as the process
    return *t;
}
TagTable<Matrix>& matrix_table() {
    static auto* t = new TagTable<Matrix>("matrices");  // lives as long as the process
    return *t;
}

// The wcs tag can outlive its object until WCS_ask_tag clears it. The temporary flag means
// something only while wcs is not 0, and home_part counts only when the wcs tag finds no object.
struct State {
    unsigned int wcs = 0;
    bool temporary = false;
    unsigned int home_part = 0;
};
State& st() { return model_state<State>("wcs"); }
// Runs at static initialisation for its side effects: the tables and the state exist before a host
// call needs them.
const bool registered = (csys_table(), matrix_table(), st(), true);

// Stores nine values as given, without normalising them. The object is created first because its
// tag is the key of the table row.
unsigned int new_matrix(unsigned int part, const double* values) {
    unsigned int m = objects::create({OM_CLASS_RM_ENTITY, HOST_TYPE_MATRIX, 0, part});
    for (int i = 0; i < 9; ++i) matrix_table()[m].values[static_cast<std::size_t>(i)] = values[i];
    return m;
}
// Keeps the matrix by tag and does not check its type; ES_create_csys_0 does that before it calls
// here.
unsigned int new_csys(unsigned int part, const double* origin, unsigned int matrix) {
    unsigned int c = objects::create({OM_CLASS_RM_ENTITY, HOST_TYPE_CSYS, 0, part});
    Csys& r = csys_table()[c];
    for (int i = 0; i < 3; ++i) r.origin[static_cast<std::size_t>(i)] = origin[i];
    r.matrix = matrix;
    return c;
}

// ---- Part-file section "CSYS" ---------------------------------------------
//
// The values of the matrices and coordinate systems of a part, so that the
// curves and coordinate systems of a reopened part lie where they were.
// Payload: u32 matrix count, per matrix u32 object number and nine f64;
// u32 coordinate-system count, per one u32 object number, three f64 origin
// and u32 object number of its matrix (kNoMatrix when it was not written).
// Matrices and coordinate systems without a row are left out: they show the
// defaults on first use, as in the session that saved them.

constexpr std::uint32_t kNoMatrix = 0xFFFFFFFFu;

// The rows go into two side buffers because each count stands before its rows and is known only
// after the walk over the objects. One matrix and one coordinate system give 4 + 76 + 4 + 32 = 116
// bytes.
void write_section(part_file::Writer& out, const part_file::SaveContext& ctx) {
    part_file::Writer matrices, systems;
    std::uint32_t n_matrices = 0, n_systems = 0;
    for (unsigned int t : ctx.objects) {
        if (const Matrix* m = matrix_table().find(t)) {
            matrices.u32(ctx.index(t));
            for (double v : m->values) matrices.f64(v);
            ++n_matrices;
        }
        if (const Csys* c = csys_table().find(t)) {
            systems.u32(ctx.index(t));
            for (double v : c->origin) systems.f64(v);
            // A matrix deleted since the system was made has no object number to write, so it is
            // saved like a missing one.
            systems.u32(c->matrix != 0 && objects::is_alive(c->matrix) ? ctx.index(c->matrix) : kNoMatrix);
            ++n_systems;
        }
    }
    if (n_matrices + n_systems == 0) return;
    out.u32(n_matrices);
    out.raw(matrices.bytes());
    out.u32(n_systems);
    out.raw(systems.bytes());
}

// The tag of an object number that must name an object of the type.
unsigned int typed(const part_file::LoadContext& ctx, std::uint32_t index, int type) {
    const unsigned int t = ctx.tag_of(index);
    if (objects::require(t).type != type) throw part_file::FormatError("object of the wrong type in CSYS");
    return t;
}

// Everything is parsed into local lists and reaches the tables only in the last two loops, so a
// FormatError on the way leaves both tables as they were.
void read_section(part_file::Reader& in, part_file::LoadContext& ctx) {
    std::vector<std::pair<unsigned int, Matrix>> matrices;
    const std::uint32_t n_matrices = in.u32();
    // A matrix row takes 4 + 9 * 8 = 76 bytes. With 152 bytes left a count of 2 passes and 3 is
    // refused. Dividing the rest, instead of multiplying the count, cannot overflow.
    if (n_matrices > in.left() / 76) throw part_file::FormatError("matrix count beyond the section");
    for (std::uint32_t i = 0; i < n_matrices; ++i) {
        const unsigned int t = typed(ctx, in.u32(), HOST_TYPE_MATRIX);
        Matrix m;
        for (double& v : m.values) v = in.f64();
        matrices.emplace_back(t, m);
    }
    std::vector<std::pair<unsigned int, Csys>> systems;
    const std::uint32_t n_systems = in.u32();
    // A row here takes 4 + 3 * 8 + 4 = 32 bytes.
    if (n_systems > in.left() / 32) throw part_file::FormatError("coordinate-system count beyond the section");
    for (std::uint32_t i = 0; i < n_systems; ++i) {
        const unsigned int t = typed(ctx, in.u32(), HOST_TYPE_CSYS);
        Csys c;
        for (double& v : c.origin) v = in.f64();
        const std::uint32_t matrix = in.u32();
        // The marker is tested first because it is no object number and typed would look it up as
        // one.
        c.matrix = matrix == kNoMatrix ? 0 : typed(ctx, matrix, HOST_TYPE_MATRIX);
        systems.emplace_back(t, c);
    }
    for (const auto& [t, m] : matrices) matrix_table()[t] = m;
    for (const auto& [t, c] : systems) csys_table()[t] = c;
}

const bool section_registered =
    (part_file::register_section({{'C', 'S', 'Y', 'S'}, write_section, read_section}), true);

}  // namespace

// The matrix must exist before the coordinate system that refers to it. Making the result the work
// system leaves the temporary flag alone, so a re-oriented temporary system stays temporary,
// unlike after WCS_set.
unsigned int make_csys(unsigned int part, const double origin[3], const double matrix[9], bool make_work) {
    unsigned int c = new_csys(part, origin, new_matrix(part, matrix));
    if (make_work) st().wcs = c;
    return c;
}

// Makes a new pair of objects at each call and replaces the present work system, even when there
// is one already.
unsigned int make_wcs(unsigned int part) {
    static const double origin[3] = {0, 0, 0};
    static const double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    return make_csys(part, origin, axes, true);
}

void set_home_part(unsigned int part) { st().home_part = part; }
void set_temporary(bool temporary) { st().temporary = temporary; }

void set_origin(unsigned int csys, const double origin[3]) {
    Csys& r = csys_table()[csys];
    for (int i = 0; i < 3; ++i) r.origin[static_cast<std::size_t>(i)] = origin[i];
    parts::note_change(csys);
}

// Swaps the reference only: the former matrix object stays, and other systems that share it do not
// move.
void set_matrix(unsigned int csys, unsigned int matrix) {
    csys_table()[csys].matrix = matrix;
    parts::note_change(csys);
}

unsigned int make_matrix(unsigned int part, const double values[9]) { return new_matrix(part, values); }

namespace {
// A local static, so services can register from their own static initialisers. The list is process
// data, not part of the model state.
std::vector<unsigned int (*)(unsigned int)>& matrix_answers() {
    static std::vector<unsigned int (*)(unsigned int)> answers;
    return answers;
}
}  // namespace

void register_matrix_of(unsigned int (*matrix_of)(unsigned int object)) { matrix_answers().push_back(matrix_of); }

}  // namespace host::wcs

namespace hw = host::wcs;

extern "C" {

unsigned int WCS_ask_tag(void) {
    auto call = HOST_ENTRY();
    unsigned int t = hw::st().wcs;
    // Deleting the coordinate system does not reset the state here, so a dead tag is noticed when
    // asked for. Clearing the stored tag as well makes WCS_is_permanent and WCS_is_temporary
    // answer 0 from then on.
    if (t != 0 && !host::objects::is_alive(t)) t = hw::st().wcs = 0;
    return static_cast<unsigned int>(call.int_out(0, t));
}

unsigned int WCS_set(unsigned int csys) {
    auto call = HOST_ENTRY(csys);
    // The check comes before the state is touched, so a refused tag leaves the work system as it
    // was.
    call.live_of_type(csys, HOST_TYPE_CSYS);
    unsigned int before = hw::st().wcs;
    hw::st().wcs = csys;
    // A system set by tag counts as permanent, even if the one before was temporary.
    hw::st().temporary = false;
    return before;
}

// With no work system this and WCS_is_temporary both answer 0, so one is not the negation of the
// other.
int WCS_is_permanent(void) {
    HOST_ENTRY();
    return hw::st().wcs != 0 && !hw::st().temporary;
}

int WCS_is_temporary(void) {
    HOST_ENTRY();
    return hw::st().wcs != 0 && hw::st().temporary;
}

unsigned int WCS_ask_skeleton(void) {
    HOST_ENTRY();
    // Uses find, so a system without a row answers 0.
    const auto* r = hw::st().wcs ? hw::csys_table().find(hw::st().wcs) : nullptr;
    return r ? r->matrix : 0;
}

void base_WCS_Orient(const double origin[3], const double matrix[9]) {
    auto call = HOST_ENTRY(origin, matrix);
    int status;
    if (call.status(status)) return;  // a test scripted a re-orientation that keeps the old one
    call.need(origin);
    call.need(matrix);
    // The home part is the fallback. When the present work system is found, its own part wins, so
    // re-orienting does not move the system to another part.
    unsigned int part = hw::st().home_part;
    if (const auto* old = host::objects::find(hw::st().wcs)) part = old->part;
    hw::make_csys(part, origin, matrix, true);
}

void ES_ask_csys_origin(unsigned int csys, double origin[3]) {
    auto call = HOST_ENTRY(csys, origin);
    call.need(origin);
    call.live_of_type(csys, HOST_TYPE_CSYS);
    // A coordinate system whose row was never written reads as origin (0, 0, 0).
    const auto& r = hw::csys_table()[csys];
    for (int i = 0; i < 3; ++i) origin[i] = r.origin[static_cast<std::size_t>(i)];
}

void ES_ask_matrix_tag_of_entity(unsigned int object, unsigned int* matrix) {
    auto call = HOST_ENTRY(object, matrix);
    call.need(matrix);
    const host::objects::Object& o = call.live(object);
    *matrix = 0;
    // The first case that fits decides: the matrix itself, a coordinate-system row, an arc or
    // conic, then the registered routines until one answers other than 0. Curves of other kinds
    // fall through to those routines.
    if (o.type == HOST_TYPE_MATRIX) *matrix = object;
    else if (const auto* r = hw::csys_table().find(object)) *matrix = r->matrix;
    else if (const auto* e = host::curves::find(object);
             e && (e->kind == host::curves::Kind::arc || e->kind == host::curves::Kind::conic))
        *matrix = e->matrix;
    else
        for (auto* answer : hw::matrix_answers())
            if (const unsigned int m = answer(object); m != 0) {
                *matrix = m;
                break;
            }
}

void ES_ask_elements_of_matrix(unsigned int matrix, double values[9]) {
    auto call = HOST_ENTRY(matrix, values);
    call.need(values);
    call.live_of_type(matrix, HOST_TYPE_MATRIX);
    const auto& r = hw::matrix_table()[matrix];
    for (int i = 0; i < 9; ++i) values[i] = r.values[static_cast<std::size_t>(i)];
}

void ES_create_matrix_in_part(unsigned int part, const double* values, int count, unsigned int* matrix) {
    auto call = HOST_ENTRY(part, values, count, matrix);
    call.need(values);
    call.need(matrix);
    // The count is in rows, so 3 stands for nine values.
    if (count != 3) call.fail(HOST_ERR_BAD_ARGUMENT, "%d rows instead of 3", count);
    *matrix = hw::new_matrix(part, values);
}

void ES_create_csys_0(const double origin[3], unsigned int matrix, unsigned int* csys) {
    auto call = HOST_ENTRY(origin, matrix, csys);
    call.need(origin);
    call.need(csys);
    // The checked matrix object also supplies the part for the new system.
    const auto& m = call.live_of_type(matrix, HOST_TYPE_MATRIX);
    *csys = hw::new_csys(m.part, origin, matrix);
}

// Adds the origin, projected on each axis row, to the point. With origin (10, 0, 0), X axis (0, 1,
// 0) and Y axis (-1, 0, 0), the projection is (0, -10, 0), so (1, 2, 0) gives (1, -8, 0); times
// the matrix that is the absolute point (8, 1, 0). Each component reads only its own input
// component, so in and out may be one array.
void map12_(const double in[3], double out[3]) {
    auto call = HOST_ENTRY(in, out);
    call.need(in, "the point"), call.need(out, "the output");
    const unsigned int csys = WCS_ask_tag();
    // These defaults cover the missing pieces: no work system adds zero, and a system without a
    // matrix adds its origin unrotated.
    double o[3] = {0, 0, 0}, m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (csys != 0) {
        ES_ask_csys_origin(csys, o);
        unsigned int matrix = 0;
        ES_ask_matrix_tag_of_entity(csys, &matrix);
        if (matrix != 0) ES_ask_elements_of_matrix(matrix, m);
    }
    // The origin in the system's own axes.
    for (int i = 0; i < 3; ++i) out[i] = in[i] + m[3 * i] * o[0] + m[3 * i + 1] * o[1] + m[3 * i + 2] * o[2];
}

void WCS_ask_matrix(double rows[9]) {
    auto call = HOST_ENTRY(rows);
    call.need(rows, "the rows output");
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Written first, so the output is complete on both paths that find no matrix.
    std::copy(identity, identity + 9, rows);
    const unsigned int csys = WCS_ask_tag();
    if (csys == 0) return;
    unsigned int matrix = 0;
    ES_ask_matrix_tag_of_entity(csys, &matrix);
    if (matrix != 0) ES_ask_elements_of_matrix(matrix, rows);
}

}  // extern "C"
