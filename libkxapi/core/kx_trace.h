// The debug trace of a traced routine, shared by the modules that keep one
// (undo marks, sheet-metal bends and cutouts).
//
// A routine is traced when the host's checking level is at least 1, the
// module's debug token is set at level 1 and routine debugging selects the
// module and function (DEBUG_routine). Entering raises the shared
// indentation (DEBUG_indentation) by 2 while it is below 100 and writes
// "%*sEntering %s: " with the entry text; leaving restores the indentation
// and writes "%*sLeaving  %s: default exit". Each line goes to the host log
// and to standard output.
//
// With a memory token, when that token is set the host's memory statistics
// are taken on entry and handed with the routine's name (or the memory
// check's own name, when given) to the sheet-metal memory check on the way
// out.
#ifndef KX_CORE_KX_TRACE_H
#define KX_CORE_KX_TRACE_H

#include <functional>
#include <string>

namespace kx {

// printf-style formatting into a string.
std::string format_text(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

struct TraceStyle {
    const char* module;        // the name routine debugging selects on
    const char* token;         // the module's debug token
    const char* memory_token;  // null: no memory check
    // Width of the lines: the indentation as raised (true) or as it was on
    // entry (false).
    bool raised_width;
    // The exit line on every way out (true), or only once the routine
    // called reached() (false); the indentation is restored either way.
    bool exit_on_every_return;
};

class RoutineTrace {
public:
    // The entry text follows "Entering <function>: " (made only when traced).
    // The memory check names the function, or memory_name when given (a
    // routine whose check is known by a name of its own).
    RoutineTrace(const TraceStyle& style, const char* function,
                 const std::function<std::string()>& entry_text = nullptr, const char* memory_name = nullptr);
    ~RoutineTrace();
    RoutineTrace(const RoutineTrace&) = delete;
    RoutineTrace& operator=(const RoutineTrace&) = delete;

    bool on() const { return on_; }
    // The routine passed its checks: its exit line is written.
    void reached() { reached_ = true; }
    // A numbered line of the routine's own ("%*sLine %d in %s: text").
    void line(int number, const char* text) const;

private:
    int width() const;
    const TraceStyle& style_;
    const char* function_;
    const char* memory_name_;
    bool on_ = false;
    bool reached_ = false;
    bool memory_ = false;
    int saved_indent_ = 0;
    int memory_words_[14] = {};
};

}  // namespace kx

#endif
