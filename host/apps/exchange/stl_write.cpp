// The STL library: output files, the facetting context and the error log.
#include "host/apps/exchange/stl_write.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/checks.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/mesh/facet_mesh.h"
#include "host/platform/support/support.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/rm.h"

// Writes bodies as STL triangles through numbered files and contexts, and keeps a log of what it
// met on the way. A caller opens a file with sla111_open, makes a context with sla199_, adds
// bodies with sla114_, stores the settings with the hl08 routines and then runs hl0800_, which
// meshes each body, maps the points into a frame, cuts long triangles and writes them. All of this
// shares the single StlwState, so settings made by one call act on later ones. A binary file's
// facet count is kept in memory and put into the file after each output and on closing.
HOST_CODE_TEXTS(HOST_EXCHANGE_STL_WRITE_CODES);

namespace {

using Vec3 = std::array<double, 3>;

constexpr int kStlwHeaderBytes = 80;
constexpr std::size_t kStlwNameMax = 1024;

// A plain handle that is copied freely and does not close its stream; the copy in StlwState's
// files owns it until sla111_close or stl_reset.
struct StlwFile {
    std::FILE* stream = nullptr;
    bool text = false;
    long count_at = 0;  // byte offset of a binary file's count
    std::uint32_t count = 0;
};

struct StlwEntry {
    int kind = 0;
    unsigned int object = 0;
    double points[6] = {};
    int related = 1;
};

// Values stay in force from one output to the next, except the frame, which hl0800_ uses up.
struct StlwSettings {
    bool frame_given = false;  // hl0896_: the frame of the next output
    double origin[3] = {}, rows[9] = {};
    int file = 0, kind = 0, count = 0;
    int in_use = 0;
    double limit = 0.0;
    int global = 0;
    double factor = 1.0;
};

struct StlwState {
    int loads = 0;
    std::map<int, StlwFile> files;
    int next_file = 1;
    std::map<int, std::vector<unsigned int>> contexts;
    int next_context = 1;
    StlwSettings settings;
    bool logging = false;
    std::vector<StlwEntry> log;
    // walk is the entry hl_next_error hands out next, last the one it handed out most recently,
    // which hl_ask_if_related refers to.
    std::size_t walk = 0, last = 0;
    int conv_from = NUMCONV_LOCAL, conv_to = NUMCONV_LOCAL, conv_mode = 0;
    host::exchange::StlOutputCall last_call;
};

// The state is built on the first call, so it can be used during start-up whatever order static
// objects are made in.
StlwState& stlw() {
    static StlwState state;
    return state;
}

// Every routine of the library goes through here: the first use loads it.
StlwState& stlw_used() {
    StlwState& s = stlw();
    if (s.loads == 0) s.loads = 1;
    return s;
}

// Any mode other than the two named ones means the machine's own order.
bool stlw_big_endian() {
    const int mode = stlw().conv_mode;
    if (mode == NUMCONV_LITTLE) return false;
    if (mode == NUMCONV_BIG) return true;
    return std::endian::native == std::endian::big;
}

// The value 1 becomes 01 00 00 00, or 00 00 00 01 when big is set.
void stlw_put_u32(unsigned char* out, std::uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i) out[big ? 3 - i : i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t stlw_get_u32(const unsigned char* in) {
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

// Overwrites the count inside the file and goes back to where writing stood, so that the next
// facet still lands at the end.
bool stlw_write_count(StlwFile& f) {
    unsigned char word[4];
    stlw_put_u32(word, f.count, stlw_big_endian());
    const long here = std::ftell(f.stream);
    bool ok = std::fseek(f.stream, f.count_at, SEEK_SET) == 0 && std::fwrite(word, 1, 4, f.stream) == 4;
    // The seek stands before ok so that the position is restored even after a failed write.
    ok = std::fseek(f.stream, here < 0 ? 0 : here, SEEK_SET) == 0 && ok;
    return std::fflush(f.stream) == 0 && ok;
}

Vec3 stlw_sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 stlw_cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double stlw_len(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// The work coordinate system's axes and origin: absolute points are
// written in its frame.
struct StlwFrame {
    double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Vec3 origin{0, 0, 0};
    double factor = 1.0;
    // The rows are the frame's axes, so each result is the distance from the origin along one
    // axis, scaled. With plain axes, origin (10, 0, 0) and factor 25.4, the point (12, 0, 0)
    // becomes (50.8, 0, 0).
    Vec3 map(const Vec3& p) const {
        const Vec3 d = stlw_sub(p, origin);
        Vec3 out{};
        for (int r = 0; r < 3; ++r)
            out[r] = factor * (rows[3 * r] * d[0] + rows[3 * r + 1] * d[1] + rows[3 * r + 2] * d[2]);
        return out;
    }
};

// Does nothing unless hl_start_errlog has turned logging on. If points is given it must hold six
// doubles, the two ends of an edge.
void stlw_log(int kind, unsigned int object, int related, const double* points = nullptr) {
    StlwState& s = stlw();
    if (!s.logging) return;
    StlwEntry e;
    e.kind = kind;
    e.object = object;
    e.related = related;
    if (points) std::memcpy(e.points, points, sizeof e.points);
    s.log.push_back(e);
}

// The entities of an SM_alloc array, the array given back at once.
std::vector<int> stlw_take(int* p, int n) {
    // A null array or a count of zero or less gives an empty list; the array is freed in each case
    // where there is one.
    std::vector<int> out(p, p + (p && n > 0 ? n : 0));
    if (p) SM_free(p);
    return out;
}

unsigned int stlw_object_of(int entity) {
    unsigned int object = 0;
    pxlook_(&entity, &object);
    return object;
}

// Edges with more or fewer than two faces (kinds 8 and 15; sheets may
// have open edges).
void stlw_check_edges(int body, bool solid) {
    // A closed body's edge with one face is its seam: open edges of a solid
    // count only when the kernel finds its faces do not close up.
    int fault = ZQ_FAULT_NONE;
    if (solid) ZQ_BODY_check(body, &fault);
    int n = 0;
    int* raw = nullptr;
    ZQ_BODY_ask_edges(body, &n, &raw);
    for (const int edge : stlw_take(raw, n)) {
        int nf = 0;
        raw = nullptr;
        if (KI_idcoen_sm(edge, ZQ_CLASS_FACE, &raw, &nf) != 0) continue;
        const std::vector<int> faces = stlw_take(raw, nf);
        // An edge with one face is reported only for a solid whose check found a topology fault; a
        // cylinder's seam in a sound solid is thus passed over.
        const bool many = nf > 2, open = solid && nf == 1 && fault == ZQ_FAULT_TOPOLOGY;
        if (!many && !open) continue;
        double points[6] = {};
        int nv = 0;
        raw = nullptr;
        if (KI_idcoen_sm(edge, ZQ_CLASS_VERTEX, &raw, &nv) == 0) {
            const std::vector<int> vertices = stlw_take(raw, nv);
            if (!vertices.empty()) {
                // With a single vertex, as on a closed edge, front and back are the same and both
                // ends get one point.
                ZQ_VERTEX_ask_point(vertices.front(), points);
                ZQ_VERTEX_ask_point(vertices.back(), points + 3);
            }
        }
        const int kind = many ? 8 : 15;
        // The edge's entry carries the size of its group: an edge with 3 faces is logged with 4,
        // followed by three face entries with 1.
        stlw_log(kind, stlw_object_of(edge), nf + 1, many ? points : nullptr);
        for (const int face : faces) stlw_log(kind, stlw_object_of(face), 1, many ? points : nullptr);
    }
}

struct StlwTriangle {
    Vec3 v[3];
};

// A triangle cut evenly into n x n so that no edge is longer than limit.
void stlw_split(const StlwTriangle& t, double limit, std::vector<StlwTriangle>& out) {
    double longest = 0;
    for (int i = 0; i < 3; ++i) longest = std::max(longest, stlw_len(stlw_sub(t.v[(i + 1) % 3], t.v[i])));
    // For a longest edge of 10 and a limit of 3, n is ceil(3.33) = 4, giving 16 triangles with
    // edges of at most 2.5. A limit of zero or less means no cutting.
    const int n = limit > 0 && longest > limit ? static_cast<int>(std::ceil(longest / limit)) : 1;
    if (n == 1) {
        out.push_back(t);
        return;
    }
    auto at = [&](int i, int j) {  // point i steps along v0->v1, j along v0->v2
        Vec3 p{};
        for (int c = 0; c < 3; ++c)
            p[c] = t.v[0][c] + (t.v[1][c] - t.v[0][c]) * i / n + (t.v[2][c] - t.v[0][c]) * j / n;
        return p;
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; i + j < n; ++j) {
            // The first triangle of each step points the same way as the original, the second
            // fills the gap beside it; both keep the corner order, so the normals agree. For n = 4
            // that makes 10 and 6.
            out.push_back({{at(i, j), at(i + 1, j), at(i, j + 1)}});
            if (i + j + 1 < n) out.push_back({{at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}});
        }
}

bool stlw_write_triangle(StlwFile& f, const StlwTriangle& t) {
    // The normal comes from the corner order alone, so reversing the corners turns it round. A
    // triangle without area keeps the normal (0, 0, 0).
    Vec3 n = stlw_cross(stlw_sub(t.v[1], t.v[0]), stlw_sub(t.v[2], t.v[0]));
    const double len = stlw_len(n);
    if (len > 0)
        for (double& c : n) c /= len;
    if (f.text) {
        return std::fprintf(f.stream,
                            "  facet normal %.9e %.9e %.9e\n    outer loop\n"
                            "      vertex %.9e %.9e %.9e\n      vertex %.9e %.9e %.9e\n"
                            "      vertex %.9e %.9e %.9e\n    endloop\n  endfacet\n",
                            n[0], n[1], n[2], t.v[0][0], t.v[0][1], t.v[0][2], t.v[1][0], t.v[1][1], t.v[1][2],
                            t.v[2][0], t.v[2][1], t.v[2][2]) > 0;
    }
    // The normal fills bytes 0 to 11 and the corners 12 to 47; the last two bytes stay zero.
    unsigned char rec[50] = {};
    const bool big = stlw_big_endian();
    auto put = [&](int at, double v) {
        stlw_put_u32(rec + at, std::bit_cast<std::uint32_t>(static_cast<float>(v)), big);
    };
    for (int c = 0; c < 3; ++c) put(4 * c, n[c]);
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) put(12 + 12 * k + 4 * c, t.v[k][c]);
    if (std::fwrite(rec, 1, 50, f.stream) != 50) return false;
    // Counted only after the whole record is written, so a failed write does not raise the count.
    ++f.count;
    return true;
}

}  // namespace

extern "C" {

void NUMCONV_ask(int* from, int* to, int* mode) {
    const StlwState& s = stlw();
    if (from) *from = s.conv_from;
    if (to) *to = s.conv_to;
    if (mode) *mode = s.conv_mode;
}

void NUMCONV_set(int from, int to, int mode) {
    StlwState& s = stlw();
    s.conv_from = from;
    s.conv_to = to;
    s.conv_mode = mode;
}

void sla111_open(const int* mode, const char* name, const char* header, const int* text, int* file, int position[2],
                 int* status) {
    StlwState& s = stlw_used();
    *file = 0;
    // The outputs are cleared first, so after an error the file number is 0, which no open file
    // has.
    position[0] = position[1] = 0;
    if (*mode != 1 && *mode != 2) {
        *status = STLW_ERR_BAD_MODE;
        return;
    }
    if (!name || !*name || std::strlen(name) > kStlwNameMax) {
        *status = STLW_ERR_BAD_NAME;
        return;
    }
    StlwFile f;
    f.text = *text != 0;
    const std::string path = std::string(name) + (f.text ? ".txt" : ".stl");
    if (f.text) {
        f.stream = std::fopen(path.c_str(), *mode == 2 ? "a" : "w");
        if (!f.stream) {
            *status = STLW_ERR_OPEN;
            return;
        }
    } else {
        f.count_at = kStlwHeaderBytes;
        // Mode 2 adds to an existing file. If it cannot be opened this way, the stream stays null
        // and a new file is made below.
        if (*mode == 2) f.stream = std::fopen(path.c_str(), "r+b");
        if (f.stream) {
            unsigned char head[kStlwHeaderBytes + 4];
            std::fseek(f.stream, 0, SEEK_END);
            const long size = std::ftell(f.stream);
            std::rewind(f.stream);
            if (size < kStlwHeaderBytes + 4 || std::fread(head, 1, sizeof head, f.stream) != sizeof head) {
                std::fclose(f.stream);
                *status = STLW_ERR_NOT_STL;
                return;
            }
            f.count = stlw_get_u32(head + kStlwHeaderBytes);
            // A file is accepted for appending only if its size fits its count exactly: 3 facets
            // need 80 + 4 + 150 = 234 bytes.
            if (size != kStlwHeaderBytes + 4 + 50L * f.count) {
                std::fclose(f.stream);
                *status = STLW_ERR_NOT_STL;
                return;
            }
            // Moves to the end for new facets; C also requires a seek between reading and writing
            // on the same stream.
            std::fseek(f.stream, 0, SEEK_END);
        } else {
            // Opened for reading too, because sla111_read_count reads the count back.
            f.stream = std::fopen(path.c_str(), "w+b");
            if (!f.stream) {
                *status = STLW_ERR_OPEN;
                return;
            }
            char head[kStlwHeaderBytes];
            std::memset(head, ' ', sizeof head);
            // A longer header is cut at 80 bytes, and a shorter one is followed by the blanks set
            // above.
            if (header) std::memcpy(head, header, std::min(std::strlen(header), sizeof head));
            // The count starts as zero and is replaced by stlw_write_count once facets are known.
            const unsigned char zero[4] = {};
            if (std::fwrite(head, 1, sizeof head, f.stream) != sizeof head || std::fwrite(zero, 1, 4, f.stream) != 4) {
                std::fclose(f.stream);
                *status = STLW_ERR_WRITE;
                return;
            }
        }
        // Tells the caller where the count lies, for passing on to sla111_read_count.
        position[0] = kStlwHeaderBytes;
    }
    *file = s.next_file++;
    s.files[*file] = f;
    *status = 0;
}

void sla111_close(const int* file, int* status) {
    StlwState& s = stlw_used();
    const auto it = s.files.find(*file);
    if (it == s.files.end()) {
        *status = STLW_ERR_NO_FILE;
        return;
    }
    // The count must go in while the stream is still open; text files have none.
    bool ok = it->second.text || stlw_write_count(it->second);
    ok = std::fclose(it->second.stream) == 0 && ok;
    // The entry goes even if closing failed, since the stream may not be used after fclose either
    // way.
    s.files.erase(it);
    *status = ok ? 0 : STLW_ERR_WRITE;
}

// Gives the count as it stands in the file, which is brought up to date at the end of hl0800_, not
// after each facet. For an unknown number, a text file or a kind other than 0 the result is 0.
void sla111_read_count(const int* kind, const int* file, const int position[2], int* count) {
    StlwState& s = stlw_used();
    *count = 0;
    const auto it = s.files.find(*file);
    if (it == s.files.end() || *kind != 0 || it->second.text) return;
    StlwFile& f = it->second;
    unsigned char word[4];
    const long here = std::ftell(f.stream);
    std::fflush(f.stream);
    if (std::fseek(f.stream, position[0], SEEK_SET) == 0 && std::fread(word, 1, 4, f.stream) == 4)
        *count = static_cast<int>(stlw_get_u32(word));
    // Puts the stream back, so that the next output continues where the last one ended.
    std::fseek(f.stream, here, SEEK_SET);
}

void sla199_(const int* what, int* context) {
    StlwState& s = stlw_used();
    // Making or dropping a context also cancels a frame set by hl0896_, so the frame must be set
    // afterwards.
    s.settings.frame_given = false;
    if (*what == 0) {
        *context = s.next_context++;
        // The bare index expression creates the empty body list, which sla114_ then finds.
        s.contexts[*context];
    } else {
        s.contexts.erase(*context);
    }
}

void sla114_(const int* context, const int* count, const unsigned int* bodies, int* status) {
    StlwState& s = stlw_used();
    const auto it = s.contexts.find(*context);
    if (it == s.contexts.end()) {
        *status = STLW_ERR_NO_CONTEXT;
        return;
    }
    if (*count < 1 || !bodies) {
        *status = HOST_ERR_BAD_ARGUMENT;
        return;
    }
    // All bodies are checked before one is added, so a refused call leaves the context as it was.
    // The same body given twice is kept twice and written twice.
    for (int i = 0; i < *count; ++i) {
        if (ES_solid_ask_fermalith_tag(bodies[i]) <= 0) {
            *status = HOST_ERR_WRONG_CLASS;
            return;
        }
    }
    it->second.insert(it->second.end(), bodies, bodies + *count);
    *status = 0;
}

void hl0895_(const int*, const int*, const int* file, const int* kind, const int[2], const int* count,
             const int* in_use, const double* limit) {
    StlwSettings& t = stlw_used().settings;
    t.count = *count;
    t.file = *file;
    t.kind = *kind;
    t.in_use = *in_use;
    t.limit = *limit;
}

// The frame serves one output: hl0800_ clears it when it takes it, and later outputs use the work
// coordinate system again.
void hl0896_(const double origin[3], const double rows[9]) {
    StlwSettings& t = stlw_used().settings;
    t.frame_given = true;
    std::memcpy(t.origin, origin, sizeof t.origin);
    std::memcpy(t.rows, rows, sizeof t.rows);
}

void hl9910_(const int* value) { stlw_used().settings.global = *value; }

void hl080a_(const double* factor) { stlw_used().settings.factor = *factor; }

// Status 12 means a form other than triangles, 1 a missing file or a missing or empty context, 11
// a body that could not be meshed or written, and 999 a stop by the user's abort flag. After 11
// the remaining bodies are still tried.
void hl0800_(const int* context, const int* form, const double* tolerance1, const double* tolerance2,
             const int* indicator, const int*, int* status) {
    StlwState& s = stlw_used();
    *status = 0;
    // Recorded before the checks, so stl_last_output shows refused calls as well.
    s.last_call = {*tolerance1,      *tolerance2,      *indicator,       s.settings.in_use,
                   s.settings.count, s.settings.limit, s.settings.factor};
    if (*form != STLW_FORM_TRIANGLES) {
        *status = 12;
        return;
    }
    const auto ctx = s.contexts.find(*context);
    const auto fit = s.files.find(s.settings.file);
    if (ctx == s.contexts.end() || ctx->second.empty() || fit == s.files.end()) {
        *status = 1;
        return;
    }
    StlwFile& f = fit->second;
    StlwFrame frame;
    frame.factor = s.settings.factor;
    if (s.settings.frame_given) {
        std::memcpy(frame.rows, s.settings.rows, sizeof frame.rows);
        std::memcpy(frame.origin.data(), s.settings.origin, sizeof s.settings.origin);
        s.settings.frame_given = false;
    } else {
        WCS_ask_matrix(frame.rows);
        if (const unsigned int wcs = WCS_ask_tag()) ES_ask_csys_origin(wcs, frame.origin.data());
    }
    // The triangles are already scaled when they are cut, so the limit is scaled by the same
    // factor.
    const double limit = s.settings.in_use ? s.settings.limit * frame.factor : 0.0;
    const bool sheets = *indicator != 0;

    for (const unsigned int object : ctx->second) {
        const int body = ES_solid_ask_fermalith_tag(object);
        int type = 0;
        ZQ_BODY_ask_type(body, &type);
        const bool solid = type == ZQ_BODY_SOLID;
        stlw_check_edges(body, solid);
        bool flip = false;
        if (sheets) {
            int n = 0;
            int* raw = nullptr;
            ZQ_BODY_ask_faces(body, &n, &raw);
            const std::vector<int> faces = stlw_take(raw, n);
            const int direction =
                faces.empty() ? 1 : (PX_face_ask_normal_direction(stlw_object_of(faces.front())) ? 1 : -1);
            // The first face speaks for the whole body. When its direction differs from the
            // indicator, the corners are taken as 2, 1, 0, which also turns the normals.
            flip = direction != *indicator;
            if (flip) stlw_log(16, object, 1);
        }
        // Solids take the second tolerance, sheets the first.
        std::vector<host::kernel::MeshFace> mesh;
        const int frame_id = host::arm_library_frame();
        try {
            mesh = host::kernel::mesh_body(body, sheets && !solid ? *tolerance1 : *tolerance2, 0.0, true);
            // The handler is cancelled only when meshing succeeded; an error meant for this frame
            // is acknowledged in the catch, and any other goes on to the caller.
            ERROR_cancel_handler(frame_id);
        } catch (const host::HostError& e) {
            if (!e.for_library_frame()) throw;
            ERROR_acknowledge_handled(ERROR_ask_failure_code());
            stlw_log(5, object, 1);
            *status = 11;
            continue;
        }
        if (f.text && std::fprintf(f.stream, "solid body%u\n", object) < 0) *status = 11;
        bool negative = false;
        for (const auto& face : mesh) {
            // Only the face loop ends here, so a text file still gets its "endsolid" line and a
            // binary file its count.
            if (ABORT_ask_flag_status()) {
                *status = 999;
                break;
            }
            if (face.triangles.empty()) {
                // A face without triangles is logged by its own tag, or by the body's if it has
                // none.
                stlw_log(7, face.face ? face.face : object, 1);
                continue;
            }
            std::vector<StlwTriangle> pieces;
            for (const auto& tri : face.triangles) {
                StlwTriangle t;
                for (int k = 0; k < 3; ++k) t.v[k] = frame.map(face.points[tri[flip ? 2 - k : k]]);
                stlw_split(t, limit, pieces);
            }
            for (const auto& t : pieces) {
                // Tested on the mapped points, so a body is reported once when any part of it lies
                // on the negative side of an axis of the output frame.
                for (const auto& v : t.v)
                    for (double c : v) negative = negative || c < 0;
                if (!stlw_write_triangle(f, t)) *status = 11;
            }
        }
        if (f.text && std::fprintf(f.stream, "endsolid body%u\n", object) < 0) *status = 11;
        if (negative) stlw_log(9, 0, 1);
        if (sheets) stlw_log(-17, object, 1);
        if (*status == 999) break;
    }
    // The count is written after an abort too, to match the facets already there, and an earlier
    // status is not replaced.
    if (!f.text && !stlw_write_count(f) && *status == 0) *status = 11;
    std::fflush(f.stream);
}

void hl_start_errlog(void) {
    StlwState& s = stlw_used();
    s.logging = true;
    s.log.clear();
    s.walk = s.last = 0;
}

// The entries go as well, so they must be read before this call.
void hl_end_errlog(void) {
    StlwState& s = stlw_used();
    s.logging = false;
    s.log.clear();
    s.walk = s.last = 0;
}

// Positive kinds are errors; negative ones, such as -17, are notes that hl_ask_if_nonerrors
// counts.
int hl_ask_if_errors(void) {
    const auto& log = stlw_used().log;
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const StlwEntry& e) { return e.kind > 0; }));
}

int hl_ask_if_nonerrors(void) {
    const auto& log = stlw_used().log;
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const StlwEntry& e) { return e.kind < 0; }));
}

int hl_next_error(int* kind, unsigned int* object, double points[6]) {
    StlwState& s = stlw_used();
    if (s.walk >= s.log.size()) {
        // At the end the walk goes back to the start, so the call after a 0 begins the log again.
        s.walk = 0;
        return 0;
    }
    const StlwEntry& e = s.log[s.walk];
    s.last = s.walk++;
    *kind = e.kind;
    *object = e.object;
    if (points) std::memcpy(points, e.points, sizeof e.points);
    return 1;
}

// Tells how many entries, the last one handed out included, belong together; 4 means the next
// three are part of the same finding. An empty log gives 1.
int hl_ask_if_related(void) {
    const StlwState& s = stlw_used();
    return s.last < s.log.size() ? s.log[s.last].related : 1;
}

}  // extern "C"

namespace host::exchange {

// These queries use stlw() and not stlw_used(), so asking does not itself count as loading the
// library.
int stl_library_loads() { return stlw().loads; }
int stl_open_files() { return static_cast<int>(stlw().files.size()); }
host::exchange::StlOutputCall stl_last_output() { return stlw().last_call; }
int stl_open_contexts() { return static_cast<int>(stlw().contexts.size()); }

// The file and context counters run on, so a number from before the reset cannot match a file or
// context made after it.
void stl_reset() {
    StlwState& s = stlw();
    s.loads = 0;  // a fresh process has not loaded the library yet
    for (auto& [number, f] : s.files) std::fclose(f.stream);
    s.files.clear();
    s.contexts.clear();
    s.log.clear();
    s.logging = false;
    s.walk = s.last = 0;
    s.conv_from = s.conv_to = NUMCONV_LOCAL;
    s.conv_mode = 0;
}

namespace {
// The comma expression registers the reset as a side effect of initialising the constant at
// program start.
const bool stlw_reset_registered = (host::register_service_reset("STL library", stl_reset), true);
}  // namespace

}  // namespace host::exchange
