// Export of a part's tolerancing (tolerance_export.h): the lines made from
// the service's rows, written to a new file that takes the target's name
// once it is complete.
#include "host/apps/tolerancing/tolerance_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_indices.h"
#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/platform/cfi/cfi.h"
#include "host/store/parts/parts.h"

namespace host::tolerancing {
namespace {

namespace objects = host::objects;

// The shortest text that reads back as the same double.
std::string number(double v) {
    char buffer[40];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

std::string quoted(const std::optional<std::string>& text) {
    std::string out = "\"";
    for (char c : text.value_or("")) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The value of a group of the part's units.
double value_in(const TOL_value_t& v, bool inch) { return inch ? v.inch.value : v.mm.value; }

// Names of the part's live objects of a kind: their place in creation order.
struct Names {
    std::vector<tag_t> features, datums, fcfs;
    static std::string of(const std::vector<tag_t>& list, char letter, tag_t t) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == t) return letter + std::to_string(i + 1);
        return "-";
    }
    std::string feature(tag_t t) const { return of(features, 'F', t); }
    std::string datum(tag_t t) const { return of(datums, 'D', t); }
    std::string fcf(tag_t t) const { return of(fcfs, 'C', t); }
};

// The live datums a datum reference frame keeps, in order of precedence.
std::vector<tag_t> datums_of(tag_t drf) {
    std::vector<tag_t> out = datums_of_drf(drf);
    std::erase_if(out, [](tag_t datum) { return datum_row(datum) == nullptr; });
    return out;
}

std::string zone_text(const FCF_frame_t& frame, bool inch, const Names& names) {
    std::string s = "ZONE " + std::to_string(frame.zone.shape) + " " + number(value_in(frame.zone.value, inch)) + " " +
                    std::to_string(frame.zone.material_modifier);
    const std::vector<tag_t> datums = datums_of(frame.drf);
    s += " DATUMS " + std::to_string(datums.size());
    for (tag_t d : datums) s += " " + names.datum(d);
    return s;
}

std::vector<std::string> lines_of(tag_t part, int content) {
    const bool inch = TOL_ask_part_units(part) == TOL_UNITS_INCH;
    Names names;
    for (tag_t t : objects::objects_of_part(part)) {
        if (feature_row(t)) names.features.push_back(t);
        if (datum_row(t)) names.datums.push_back(t);
        if (fcf_row(t)) names.fcfs.push_back(t);
    }
    std::vector<std::string> out;
    out.push_back("TOLERANCING 1");
    out.push_back(std::string("PART UNITS ") + (inch ? "INCH" : "MM") + " STANDARD " +
                  std::to_string(TOL_FEAT_ask_gdt_standard(part)));
    if (content & TOL_EXPORT_FEATURES)
        for (tag_t t : names.features) {
            const Feature& f = *feature_row(t);
            std::vector<tag_t> faces;
            for (tag_t face : f.faces)
                if (objects::is_alive(face)) faces.push_back(face);
            std::string s = "FEATURE " + names.feature(t) + " TYPE " + std::to_string(f.feature_type) + " PATTERN " +
                            std::to_string(f.pattern_type) + " DESCRIPTION " + quoted(f.first_description) + " " +
                            quoted(f.second_description) + " FACES " + std::to_string(faces.size());
            for (tag_t face : faces) s += " " + std::to_string(SMRT_MODEL_ask_geometry_index(face));
            out.push_back(s);
        }
    if (content & TOL_EXPORT_DATUMS)
        for (tag_t t : names.datums) {
            const Datum& d = *datum_row(t);
            out.push_back("DATUM " + names.datum(t) + " OF " + names.feature(d.feature) + " KIND " +
                          std::to_string(d.kind) + " LABEL " + quoted(d.label));
        }
    if (content & TOL_EXPORT_FRAMES)
        for (tag_t t : names.fcfs) {
            FCF_data_t data{};
            FCF_ask_data(t, &data);
            std::string s = "FRAME " + names.fcf(t) + " OF " + names.feature(fcf_row(t)->feature) + " CHARACTERISTIC " +
                            std::to_string(data.characteristic) + " " + zone_text(data.first, inch, names);
            if (data.second) s += " SECOND " + zone_text(*data.second, inch, names);
            FCF_free_data(&data);
            out.push_back(s);
        }
    if (content & TOL_EXPORT_SIZES)
        for (tag_t t : names.features) {
            TOL_FEAT_size_tolerance_t size{};
            if (TOL_FEAT_ask_size_tolerance(t, &size)) {
                std::string s = "SIZE OF " + names.feature(t) + " UPPER " + number(value_in(size.upper, inch)) +
                                " LOWER " + number(value_in(size.lower, inch)) + " FORMAT " +
                                std::to_string(size.tol_format);
                TOL_FEAT_free_size_tolerance(&size);
                const Feature& f = *feature_row(t);
                if (f.fit && f.fit->metric_designation)
                    s += " FIT " + quoted(f.fit->metric_designation) + " " + std::to_string(f.fit->metric_value);
                out.push_back(s);
            }
            TOL_FEAT_size_tolerance_t depth{};
            if (TOL_FEAT_ask_depth_tolerance(t, &depth)) {
                out.push_back("DEPTH OF " + names.feature(t) + " UPPER " + number(value_in(depth.upper, inch)) +
                              " LOWER " + number(value_in(depth.lower, inch)) + " FORMAT " +
                              std::to_string(depth.tol_format));
                TOL_FEAT_free_size_tolerance(&depth);
            }
        }
    out.push_back("END");
    return out;
}

// The code of a file error.
int file_code(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return CFI_ERR_NO_DIRECTORY;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return CFI_ERR_DENIED;
        case ENAMETOOLONG: return CFI_ERR_BAD_SPEC;
        default: return CFI_ERR_NO_SPACE;
    }
}

// A new file beside the target, removed again unless kept.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& target) : path_(target + ".XXXXXX") {
        fd_ = mkstemp(path_.data());
        error_ = fd_ < 0 ? errno : 0;
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile() {
        if (fd_ >= 0) ::close(fd_);
        if (error_ == 0 && !kept_) ::unlink(path_.c_str());
    }
    int error() const { return error_; }
    // 0, or the errno of the failed write.
    int write(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += static_cast<std::size_t>(n);
        }
        return 0;
    }
    // 0, or the errno of the failure; the file takes the target's name.
    int keep_as(const std::string& target) {
        if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
            fd_ = -1;
            return errno;
        }
        fd_ = -1;
        ::chmod(path_.c_str(), 0644);
        if (::rename(path_.c_str(), target.c_str()) != 0) return errno;
        kept_ = true;
        return 0;
    }

private:
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    bool kept_ = false;
};

}  // namespace
}  // namespace host::tolerancing

namespace ht = host::tolerancing;

extern "C" {

void TOL_FEAT_export_to_vsa(unsigned int part, const char* file_name, int content, int mode) {
    auto call = HOST_ENTRY_TEXT(file_name, part, content, mode);
    call.need(file_name, "the file name");
    const std::size_t length = std::strlen(file_name);
    if (length == 0 || length > CFI_MAX_SPEC)
        call.fail(CFI_ERR_BAD_SPEC, "a file name of %zu characters (1 to %d)", length, CFI_MAX_SPEC);
    if (content < 0 || (content & ~TOL_EXPORT_ALL) != 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "content %d is not a sum of the export bits", content);
    if (mode != TOL_EXPORT_NEW && mode != TOL_EXPORT_REPLACE)
        call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d is not %d (new) or %d (replace)", mode, TOL_EXPORT_NEW,
                  TOL_EXPORT_REPLACE);
    const unsigned int of = part != 0 ? part : CONTEXT_ask_work_part();
    const host::objects::Object& o = call.live(of);
    if (o.cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a part", of);
    const std::string target(file_name);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) call.fail(CFI_ERR_DENIED, "%s is a directory", file_name);
        if (mode == TOL_EXPORT_NEW) call.fail(CFI_ERR_EXISTS, "%s exists already", file_name);
    }
    const std::vector<std::string> lines = ht::lines_of(of, content == 0 ? TOL_EXPORT_ALL : content);
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    ht::ScratchFile scratch(target);
    if (scratch.error() != 0)
        call.fail(ht::file_code(scratch.error()), "cannot write beside %s: %s", file_name, std::strerror(scratch.error()));
    if (const int e = scratch.write(text)) call.fail(ht::file_code(e), "writing %s: %s", file_name, std::strerror(e));
    if (const int e = scratch.keep_as(target))
        call.fail(ht::file_code(e), "writing %s: %s", file_name, std::strerror(e));
}

}  // extern "C"
