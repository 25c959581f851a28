// The STL importer and the model building shared with the VRML importer
// (host/apps/exchange/mesh_import.h).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "host/apps/exchange/mesh_import.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/kernel/mesh/facet.h"
#include "host/store/parts/parts.h"

// Reads binary and text STL files into a plain list of triangles and turns such a list into a
// facet model in the work part. An import checks its arguments, loads the whole file into memory,
// parses it with read_stl_binary or read_stl_text, and hands the triangles to make_model with the
// limits and error codes held in a Build. make_model welds corners, drops facets without area,
// settles normals and orientation, and creates the model only after its checks have passed.
// Failures are raised as errors, so the caller's outputs are set only on success.
HOST_CODE_TEXTS(HOST_MESH_IMPORT_CODES);

namespace host::mesh_import {
namespace {

constexpr std::size_t kStlHeader = 80, kStlFacet = 50;

// The value is put together low byte first, so the result does not depend on the machine's byte
// order, and memcpy moves the bits without breaking the aliasing rules. The bytes 00 00 80 3F give
// 0x3F800000, which is 1.0.
float stl_float(const unsigned char* b) {
    const std::uint32_t u = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                            std::uint32_t(b[3]) << 24;
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Needs at least 84 bytes; both callers test the size before they ask.
std::uint32_t stl_count(const std::string& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + kStlHeader;
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

// True only for an exact fit: a count of 2 needs 80 + 4 + 2 * 50 = 184 bytes. The product is taken
// in 64 bits because a large count times 50 does not fit in 32.
bool stl_binary_fits(const std::string& bytes) {
    if (bytes.size() < kStlHeader + 4) return false;
    return (bytes.size() - kStlHeader - 4) == std::uint64_t(stl_count(bytes)) * kStlFacet;
}

// Only 2 means inches here; make_model deals with units 0 before it calls this.
double mm_per_unit(int units) { return units == 2 ? 25.4 : 1.0; }

// Vertices merged within a distance: points fall into cells of the
// distance's size and are matched against the cells around them.
class Welder {
public:
    explicit Welder(double tolerance) : tol_(tolerance) {}
    // Returns the place of p in points, adding it when no earlier point is near enough. The first
    // point seen stays where it is, so the result depends on the order: with a tolerance of 0.1, x
    // values of 0, 0.08 and 0.16 give two points, as 0.08 joins 0 but 0.16 is too far from 0.
    int index(const std::array<double, 3>& p) {
        // Without a tolerance only equal coordinates merge; the grid cannot serve here because the
        // cell size is a divisor.
        if (tol_ <= 0) {
            auto [it, added] = exact_.try_emplace(p, int(points.size()));
            if (added) points.push_back(p);
            return it->second;
        }
        long c[3];
        // floor keeps the cells equally wide on both sides of zero, where a plain cast would put
        // everything between -1 and 1 cell widths into cell 0.
        for (int k = 0; k < 3; ++k) c[k] = long(std::floor(p[k] / tol_));
        // Points within the tolerance may lie on two sides of a cell border: at 0.1, 0.19 falls in
        // cell 1 and 0.21 in cell 2. The neighbours on each axis are therefore searched too, 27
        // cells in all.
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy)
                for (long dz = -1; dz <= 1; ++dz) {
                    auto it = cells_.find(Key{c[0] + dx, c[1] + dy, c[2] + dz});
                    if (it == cells_.end()) continue;
                    for (int i : it->second) {
                        const auto& q = points[i];
                        // The distance is tested axis by axis, so points merge within a cube and
                        // not within a ball.
                        if (std::fabs(q[0] - p[0]) <= tol_ && std::fabs(q[1] - p[1]) <= tol_ &&
                            std::fabs(q[2] - p[2]) <= tol_)
                            return i;
                    }
                }
        // The point is filed in its own cell only, as later searches look around themselves. The
        // size before the push is the new point's index.
        cells_[Key{c[0], c[1], c[2]}].push_back(int(points.size()));
        points.push_back(p);
        return int(points.size()) - 1;
    }
    // Kept in order of first appearance and in the file's units; nothing is removed, so an index
    // once returned stays valid.
    std::vector<std::array<double, 3>> points;

private:
    using Key = std::tuple<long, long, long>;
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            const auto [x, y, z] = k;
            // Cells with the same hash are still told apart by the full key, so a collision costs
            // time but merges nothing.
            return std::hash<long>()(x * 73856093L ^ y * 19349663L ^ z * 83492791L);
        }
    };
    double tol_;
    std::unordered_map<Key, std::vector<int>, KeyHash> cells_;
    std::map<std::array<double, 3>, int> exact_;
};

// The direction follows the right-hand rule for the order a, b, c, and the length is twice the
// triangle's area, so corners in one line give zero.
std::array<double, 3> cross_of(const std::array<double, 3>& a, const std::array<double, 3>& b,
                               const std::array<double, 3>& c) {
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// Returns false and leaves n as it was when the length is zero, infinite or not a number; writing
// the test as !(l > 0) is what catches the last case.
bool unit(std::array<double, 3>& n) {
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(l > 0) || !std::isfinite(l)) return false;
    for (double& x : n) x /= l;
    return true;
}

// A text STL read token by token.
class StlText {
public:
    // Only a reference is kept, so the string must outlive the reader.
    explicit StlText(const std::string& t) : t_(t) {}
    bool next(std::string& w) {
        while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_]))) ++i_;
        if (i_ >= t_.size()) return false;
        const std::size_t s = i_;
        while (i_ < t_.size() && !std::isspace(static_cast<unsigned char>(t_[i_]))) ++i_;
        w.assign(t_, s, i_ - s);
        return true;
    }
    // The match is exact and case-sensitive. At the end of the text w stays empty, and the message
    // then shows "" as the word found.
    void expect(const char* keyword) {
        std::string w;
        if (!next(w) || w != keyword)
            ERROR_raise("stl_import", __LINE__, STL_ERR_SYNTAX, "\"%s\" expected, \"%s\" found", keyword,
                        w.c_str());
    }
    double number() {
        std::string w;
        if (!next(w)) ERROR_raise("stl_import", __LINE__, STL_ERR_SYNTAX, "the file ends inside a facet");
        char* end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        // strtod must use up the whole word: "1.5x" is refused because end stops at the x.
        if (end == w.c_str() || *end != '\0')
            ERROR_raise("stl_import", __LINE__, STL_ERR_SYNTAX, "\"%s\" is not a number", w.c_str());
        // strtod also accepts "nan" and "inf", and turns 1e999 into infinity, so a well-formed
        // word still needs this test.
        if (!std::isfinite(v)) ERROR_raise("stl_import", __LINE__, STL_ERR_BAD_NUMBER, "\"%s\"", w.c_str());
        return v;
    }

private:
    const std::string& t_;
    std::size_t i_ = 0;
};

// STL_validate_params only returns a code; here it becomes a raised error that names the calling
// routine.
STL_params_t stl_checked(const char* routine, const char* file, const STL_params_t* params) {
    if (!file) ERROR_raise("stl_import", __LINE__, HOST_ERR_NULL_ARGUMENT, "%s: the file name is null", routine);
    if (!params) ERROR_raise("stl_import", __LINE__, HOST_ERR_NULL_ARGUMENT, "%s: the parameters are null", routine);
    if (STL_validate_params(params) != 0)
        ERROR_raise("stl_import", __LINE__, STL_ERR_BAD_PARAMS, "%s: parameters refused", routine);
    return *params;
}

Build stl_build(const STL_params_t& p) {
    Build b;
    b.units = p.units;
    b.tolerance = p.tolerance;
    b.max_facets = p.max_facets;
    b.recompute_normals = p.recompute_normals != 0;
    b.require_closed = p.require_closed != 0;
    // These codes travel with the limits so that make_model, which other importers share, raises
    // the errors of the format being read.
    b.too_many = STL_ERR_TOO_MANY;
    b.empty = STL_ERR_EMPTY;
    b.open = STL_ERR_OPEN_MODEL;
    return b;
}

void stl_import(const char* routine, const char* file, const STL_params_t* params, unsigned int* model, int* facets,
                bool binary) {
    if (!model || !facets)
        ERROR_raise("stl_import", __LINE__, HOST_ERR_NULL_ARGUMENT, "%s: an output is null", routine);
    const STL_params_t p = stl_checked(routine, file, params);
    const std::string bytes = read_file(routine, file, STL_ERR_FILE);
    const std::vector<Triangle> t = binary ? read_stl_binary(bytes) : read_stl_text(bytes);
    int n = 0;
    const unsigned int m = make_model(routine, t, stl_build(p), base_name(file), n);
    *model = m;
    *facets = n;
}

}  // namespace

std::vector<Triangle> read_stl_binary(const std::string& bytes) {
    if (bytes.size() < kStlHeader + 4)
        ERROR_raise("stl_import", __LINE__, STL_ERR_SHORT, "%zu bytes, fewer than a header and a count",
                    bytes.size());
    const std::uint64_t n = stl_count(bytes);
    // The sizes must agree before the vector is made, so a wrong count cannot ask for memory the
    // file does not back.
    if (bytes.size() - kStlHeader - 4 != n * kStlFacet)
        ERROR_raise("stl_import", __LINE__, STL_ERR_SHORT, "%zu bytes for %llu facets", bytes.size(),
                    static_cast<unsigned long long>(n));
    std::vector<Triangle> out(n);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + kStlHeader + 4;
    // A record holds 12 bytes of normal and 36 of corners; the stride of 50 steps over the two
    // bytes that follow them.
    for (std::uint64_t i = 0; i < n; ++i, b += kStlFacet) {
        for (int k = 0; k < 3; ++k) out[i].n[k] = stl_float(b + 4 * k);
        for (int k = 0; k < 9; ++k) out[i].p[k] = stl_float(b + 12 + 4 * k);
        // A corner that is not finite stops the import, because unlike a normal it cannot be
        // worked out from the other data.
        for (double v : out[i].p)
            if (!std::isfinite(v))
                ERROR_raise("stl_import", __LINE__, STL_ERR_BAD_NUMBER, "facet %llu",
                            static_cast<unsigned long long>(i));
        for (double& v : out[i].n)
            if (!std::isfinite(v)) v = 0;  // a normal that is no number is made from the order
    }
    return out;
}

// All solids of the text go into one list. A text without facets gives an empty list, which
// make_model then refuses.
std::vector<Triangle> read_stl_text(const std::string& text) {
    StlText in(text);
    std::vector<Triangle> out;
    std::string w;
    if (!in.next(w) || w != "solid") ERROR_raise("stl_import", __LINE__, STL_ERR_SYNTAX, "no \"solid\" at the start");
    bool inside = true;   // between solid and endsolid
    bool naming = true;   // the words of a solid's name may follow
    while (in.next(w)) {
        if (!inside) {
            if (w == "solid") inside = naming = true;
            continue;  // the words of the ended solid's name
        }
        if (w == "endsolid") {
            inside = false;
            continue;
        }
        // Before a solid's first facet, unknown words count as its name: in "solid my part facet"
        // the words "my" and "part" are skipped. After that facet, a stray word is an error.
        if (w != "facet") {
            if (naming) continue;
            ERROR_raise("stl_import", __LINE__, STL_ERR_SYNTAX, "\"facet\" expected, \"%s\" found", w.c_str());
        }
        naming = false;
        in.expect("normal");
        Triangle t;
        for (double& v : t.n) v = in.number();
        in.expect("outer");
        in.expect("loop");
        for (int k = 0; k < 3; ++k) {
            in.expect("vertex");
            for (int j = 0; j < 3; ++j) t.p[3 * k + j] = in.number();
        }
        in.expect("endloop");
        in.expect("endfacet");
        out.push_back(t);
    }
    if (inside) ERROR_raise("stl_import", __LINE__, STL_ERR_SYNTAX, "the file ends before \"endsolid\"");
    return out;
}

// The caller passes the error code, so each format reports its own. Binary mode keeps the bytes
// unchanged, which the exact size test of a binary STL relies on.
std::string read_file(const char* routine, const char* file, int code) {
    std::ifstream f(file, std::ios::binary);
    if (!f) ERROR_raise("stl_import", __LINE__, code, "%s: %s cannot be opened", routine, file);
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) ERROR_raise("stl_import", __LINE__, code, "%s: %s cannot be read", routine, file);
    return s;
}

// "parts/bracket.v2.stl" gives "bracket.v2", as only the last ending goes. A name that starts with
// its only dot, such as ".stl", is kept whole.
std::string base_name(const char* file) {
    std::string s(file);
    const std::size_t slash = s.find_last_of('/');
    if (slash != std::string::npos) s.erase(0, slash + 1);
    const std::size_t dot = s.find_last_of('.');
    if (dot != std::string::npos && dot > 0) s.erase(dot);
    return s;
}

unsigned int make_model(const char* routine, const std::vector<Triangle>& triangles, const Build& b,
                        const std::string& name, int& facets) {
    const unsigned int part = CONTEXT_ask_work_part();
    if (part == 0) ERROR_raise("stl_import", __LINE__, STL_ERR_NO_PART, "%s: no work part", routine);
    // The limit applies to the triangles read, before any are dropped; 0 means no limit.
    if (b.max_facets > 0 && triangles.size() > std::size_t(b.max_facets))
        ERROR_raise("stl_import", __LINE__, b.too_many, "%s: %zu facets, at most %d", routine, triangles.size(),
                    b.max_facets);
    const int part_units = PART_ask_units(part) == PART_UNITS_INCH ? 2 : 1;
    // Units 0 takes the file's numbers as the part's own. An inch file in a millimetre part gets
    // 25.4 / 1 = 25.4, and a millimetre file in an inch part 1 / 25.4.
    const double factor = b.units == 0 ? 1.0 : mm_per_unit(b.units) / mm_per_unit(part_units);

    // Vertices merged in the file's units, facets oriented, normals made.
    Welder weld(b.tolerance);
    struct Made {
        int v[3];
        std::array<double, 3> n;
    };
    std::vector<Made> made;
    made.reserve(triangles.size());
    for (const Triangle& t : triangles) {
        Made m{};
        for (int k = 0; k < 3; ++k) m.v[k] = weld.index({t.p[3 * k], t.p[3 * k + 1], t.p[3 * k + 2]});
        // Corners welded into one leave no triangle.
        if (m.v[0] == m.v[1] || m.v[1] == m.v[2] || m.v[0] == m.v[2]) continue;
        // The welded points are used, not the file's, since a corner may have moved to the point
        // it was merged with.
        std::array<double, 3> order = cross_of(weld.points[m.v[0]], weld.points[m.v[1]], weld.points[m.v[2]]);
        if (!unit(order)) continue;  // no area: no facet
        std::array<double, 3> given = t.n;
        if (!b.recompute_normals && unit(given)) {
            // A negative dot product means the corners run against the given normal; swapping two
            // of them makes order and normal agree.
            if (order[0] * given[0] + order[1] * given[1] + order[2] * given[2] < 0)
                std::swap(m.v[1], m.v[2]);
            m.n = given;
        } else {
            m.n = order;
        }
        made.push_back(m);
    }
    if (made.empty()) ERROR_raise("stl_import", __LINE__, b.empty, "%s: no facets", routine);
    if (b.require_closed) {
        // In a closed, evenly oriented mesh each directed edge occurs once and its reverse once: a
        // tetrahedron's 4 facets give 12 directed edges in 6 pairs. A hole lacks the reverse, and
        // two neighbours oriented against each other use one direction twice.
        std::map<std::pair<int, int>, int> edges;  // directed edge -> uses
        for (const Made& m : made)
            for (int k = 0; k < 3; ++k) ++edges[{m.v[k], m.v[(k + 1) % 3]}];
        for (const auto& [e, uses] : edges) {
            const auto back = edges.find({e.second, e.first});
            if (uses != 1 || back == edges.end() || back->second != 1)
                ERROR_raise("stl_import", __LINE__, b.open, "%s: the edge of vertices %d and %d is not shared",
                            routine, e.first, e.second);
        }
    }

    unsigned int model = 0;
    FACET_create_double_model(name.c_str(), part, 0, &model);
    try {
        // The merged corners and the facets' normals go in whole: the
        // model's own search of its pools would cost the square of the
        // file's size.
        std::vector<std::array<double, 3>> points(weld.points.size()), normals;
        // Scaling comes only now, so the weld tolerance is measured in the file's units.
        for (std::size_t i = 0; i < points.size(); ++i)
            for (int k = 0; k < 3; ++k) points[i][k] = weld.points[i][k] * factor;
        std::vector<std::array<int, 6>> tris;
        normals.reserve(made.size());
        tris.reserve(made.size());
        for (const Made& m : made) {
            // Each facet has one normal of its own, so its three corners share the index n.
            const int n = static_cast<int>(normals.size());
            normals.push_back(m.n);
            tris.push_back({m.v[0], m.v[1], m.v[2], n, n, n});
        }
        host::facet::append_triangles(model, points, normals, tris);
        FACET_topol_creation_done(model);
    } catch (...) {
        // A model half made is no model: it goes again before the error
        // goes on.
        try {
            FACET_delete_topology(model);
        } catch (...) {
        }
        throw;
    }
    // This counts the facets kept, which can be fewer than the triangles read.
    facets = int(made.size());
    return model;
}

}  // namespace host::mesh_import

namespace mi = host::mesh_import;

void STL_set_default_params(STL_params_t* params) {
    auto call = HOST_ENTRY(params);
    call.need(params, "the parameters");
    *params = STL_params_t{};
    params->units = 0;
    params->tolerance = 1e-5f;
    params->max_facets = 0;
    params->recompute_normals = 1;
    params->require_closed = 0;
}

int STL_validate_params(const STL_params_t* params) {
    auto call = HOST_ENTRY(params);
    call.need(params, "the parameters");
    const STL_params_t& p = *params;
    // A tolerance that is not a number fails both comparisons and is refused as well.
    const bool ok = p.units >= 0 && p.units <= 2 && p.tolerance >= 0 && p.tolerance <= 1 && p.max_facets >= 0 &&
                    p.recompute_normals <= 1 && p.require_closed <= 1;
    return ok ? 0 : STL_ERR_BAD_PARAMS;
}

int STL_ask_file_type(const char* file) {
    auto call = HOST_ENTRY_TEXT(file);
    call.need(file, "the file name");
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    const std::string bytes = mi::read_file(__func__, file, STL_ERR_FILE);
    const bool solid = bytes.compare(0, 5, "solid") == 0;
    // The size test comes before the text test because a binary header may also begin with
    // "solid".
    if (mi::stl_binary_fits(bytes)) return solid ? STL_FILE_BINARY_SOLID : STL_FILE_BINARY;
    std::size_t i = 0;
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
    // At i equal to the size compare sees an empty piece and does not throw, so an empty or blank
    // file ends as unknown.
    if (bytes.compare(i, 5, "solid") == 0) return STL_FILE_TEXT;
    return STL_FILE_UNKNOWN;
}

void STL_import_binary_file(const char* file, const STL_params_t* params, unsigned int* model, int* facets) {
    auto call = HOST_ENTRY_TEXT(file, params, model, facets);
    mi::stl_import(__func__, file, params, model, facets, true);
}

void STL_import_ascii_file(const char* file, const STL_params_t* params, unsigned int* model, int* facets) {
    auto call = HOST_ENTRY_TEXT(file, params, model, facets);
    mi::stl_import(__func__, file, params, model, facets, false);
}
