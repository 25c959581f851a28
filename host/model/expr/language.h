// The formula language of the expression service on a parser of its
// own: its functions (trigonometry in degrees) and constants (pi and the
// units of length, in the lengths of a part of the units). Services that
// evaluate formulas of their own (filters) define it on their parser and
// add their own names.
#ifndef HOST_MODEL_EXPR_LANGUAGE_H
#define HOST_MODEL_EXPR_LANGUAGE_H

namespace mu {
class Parser;
}

namespace host::expr {
void define_language(mu::Parser& parser, int units);
}  // namespace host::expr

#endif
