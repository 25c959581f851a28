// The machining libraries' query language and sort orders (the
// grammar is in cam_library.h): a tokenizer and a recursive-descent parser
// to a tree, and the tree's SQL condition with bound values only.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "host/apps/machining/cam_library_store.h"

namespace host::cam::library {
namespace {

// Turns query text into a condition a database can run, and sort text into a list of keys. A query
// is first split completely into tokens that finish with an End token, then or_expr, and_expr and
// primary build a Node tree by recursion, and condition_sql walks that tree, adding SQL text and
// bound values in step. The three parsing methods share the token list and one read position. Each
// step answers 0 or an error code that its caller passes straight up, with the reason written to
// *why if there is one.
struct QueryToken {
    enum Kind { Name, Number, Text, Compare, Open, Close, And, Or, End } kind = End;
    std::string text;
    Op op = Op::Eq;
    std::size_t column = 0;
};

// Only a is raised to upper case, so b must be given in capitals. Both must end together: "or"
// matches "OR", while "order" stops at i = 2 with letters left and does not.
bool same_word(std::string_view a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == a.size() && b[i] == '\0';
}

// An object parses one query: tokens_ only grows and at_ is not set back. It keeps a view of the
// text, so the caller's characters must outlive it.
class QueryParser {
public:
    QueryParser(std::string_view text, std::string* why) : text_(text), why_(why) {}

    int parse(Node& root) {
        if (text_.size() > kMaxQueryText) return fail(0, "a query longer than " + std::to_string(kMaxQueryText));
        if (const int rc = tokenize()) return rc;
        // tokenize() puts an End token even after a blank text, so front() exists. A query of
        // nothing but white space becomes All, which matches every record.
        if (tokens_.front().kind == QueryToken::End) {
            root = Node{};
            root.kind = Node::All;
            return 0;
        }
        Node n;
        if (const int rc = or_expr(n, 0)) return rc;
        // or_expr stops at the first token it cannot use, so leftovers show up here: "a = 1 )"
        // parses the comparison and then reports the parenthesis at column 7. root is written only
        // after this check.
        if (peek().kind != QueryToken::End) return fail(peek().column, "unexpected \"" + peek().text + "\"");
        root = std::move(n);
        return 0;
    }

private:
    // Takes an offset counted from 0 and reports it counted from 1. It returns the error code so
    // that callers can fail in one statement.
    int fail(std::size_t column, const std::string& what) {
        if (why_) *why_ = "column " + std::to_string(column + 1) + ": " + what;
        return CAM_ERR_BAD_QUERY;
    }

    int tokenize() {
        std::size_t i = 0;
        while (i < text_.size()) {
            const char c = text_[i];
            const std::size_t col = i;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++i;
            } else if (std::isalpha(static_cast<unsigned char>(c))) {
                std::size_t j = i;
                while (j < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[j])) || text_[j] == '_')) ++j;
                const std::string_view w = text_.substr(i, j - i);
                QueryToken t{QueryToken::Name, std::string(w), Op::Eq, col};
                // The keywords are tested first and in any case, so an attribute called "and" or
                // "Or" cannot be named in a query. Quoted texts take another branch and may hold
                // these words.
                if (same_word(w, "AND")) t.kind = QueryToken::And;
                else if (same_word(w, "OR")) t.kind = QueryToken::Or;
                else if (w.size() > kMaxName) return fail(col, "a name longer than " + std::to_string(kMaxName));
                tokens_.push_back(std::move(t));
                i = j;
            } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+') {
                std::size_t j = i + 1;
                // Letters are swallowed too, so "12abc" stays one token that primary() refuses as
                // a whole. A sign continues the number only after e or E: "1e-5" is one token,
                // "1-5" is "1" and then "-5".
                while (j < text_.size() &&
                       (std::isalnum(static_cast<unsigned char>(text_[j])) || text_[j] == '.' ||
                        ((text_[j] == '-' || text_[j] == '+') && (text_[j - 1] == 'e' || text_[j - 1] == 'E'))))
                    ++j;
                tokens_.push_back({QueryToken::Number, std::string(text_.substr(i, j - i)), Op::Eq, col});
                i = j;
            } else if (c == '"' || c == '\'') {
                // There is no escape: a text ends at the next quote of its own kind, and may
                // contain the other kind. An empty text is accepted.
                const std::size_t close = text_.find(c, i + 1);
                if (close == std::string_view::npos) return fail(col, "a quote that does not close");
                if (close - i - 1 > kMaxValueText)
                    return fail(col, "a text longer than " + std::to_string(kMaxValueText));
                tokens_.push_back({QueryToken::Text, std::string(text_.substr(i + 1, close - i - 1)), Op::Eq, col});
                i = close + 1;
            } else if (c == '(' || c == ')') {
                tokens_.push_back({c == '(' ? QueryToken::Open : QueryToken::Close, std::string(1, c), Op::Eq, col});
                ++i;
            } else if (c == '=' || c == '!' || c == '<' || c == '>') {
                const bool eq_next = i + 1 < text_.size() && text_[i + 1] == '=';
                Op op;
                if (c == '=') op = Op::Eq;
                else if (c == '!') {
                    if (!eq_next) return fail(col, "'!' must be followed by '='");
                    op = Op::Ne;
                } else if (c == '<') op = eq_next ? Op::Le : Op::Lt;
                else op = eq_next ? Op::Ge : Op::Gt;
                // '=' takes one character whatever follows, so "==" gives two Compare tokens and
                // primary() refuses the second. '!' gets here only with its '=' and takes two.
                const std::size_t n = (c == '=' || !eq_next) ? 1 : 2;
                // "<>" means the same as "!=". It was counted as one character above, so it is
                // stored and skipped here before the common path.
                if (c == '<' && !eq_next && i + 1 < text_.size() && text_[i + 1] == '>') {
                    op = Op::Ne;
                    tokens_.push_back({QueryToken::Compare, "<>", op, col});
                    i += 2;
                    continue;
                }
                tokens_.push_back({QueryToken::Compare, std::string(text_.substr(i, n)), op, col});
                i += n;
            } else {
                return fail(col, std::string("an unexpected character '") +
                                     (std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c) : "?") + "'");
            }
        }
        // The sentinel that peek() and take() rely on. Its column lies just past the text, where a
        // message about a query cut short should point.
        tokens_.push_back({QueryToken::End, "end of the query", Op::Eq, text_.size()});
        return 0;
    }

    const QueryToken& peek() const { return tokens_[at_]; }
    // Does not move past End, so reading on is harmless: for "a =" the literal taken is End and
    // the message names the end of the query. The references stay valid because tokens_ no longer
    // grows once parsing starts.
    const QueryToken& take() { return tokens_[at_ == tokens_.size() - 1 ? at_ : at_++]; }

    // AND binds tighter because each operand here is a whole and_expr: "a=1 OR b=2 AND c=3" gives
    // Or(a, And(b, c)). depth counts open parentheses only; 32 levels pass and the 33rd is
    // refused, which bounds the recursion here and in condition_sql.
    int or_expr(Node& out, std::size_t depth) {
        if (depth > kMaxQueryDepth)
            return fail(peek().column, "parentheses nested deeper than " + std::to_string(kMaxQueryDepth));
        Node first;
        if (const int rc = and_expr(first, depth)) return rc;
        // A single operand is handed up as it is, so And and Or nodes have at least two kids.
        if (peek().kind != QueryToken::Or) {
            out = std::move(first);
            return 0;
        }
        out = Node{};
        out.kind = Node::Or;
        out.kids.push_back(std::move(first));
        while (peek().kind == QueryToken::Or) {
            take();
            Node next;
            if (const int rc = and_expr(next, depth)) return rc;
            out.kids.push_back(std::move(next));
        }
        return 0;
    }

    // A chain of ANDs becomes one node with many kids instead of nested pairs, so a long chain
    // adds no depth to the tree.
    int and_expr(Node& out, std::size_t depth) {
        Node first;
        if (const int rc = primary(first, depth)) return rc;
        if (peek().kind != QueryToken::And) {
            out = std::move(first);
            return 0;
        }
        out = Node{};
        out.kind = Node::And;
        out.kids.push_back(std::move(first));
        while (peek().kind == QueryToken::And) {
            take();
            Node next;
            if (const int rc = primary(next, depth)) return rc;
            out.kids.push_back(std::move(next));
        }
        return 0;
    }

    int primary(Node& out, std::size_t depth) {
        const QueryToken& t = take();
        if (t.kind == QueryToken::Open) {
            // The parenthesized part is written straight into out and leaves no node of its own;
            // the shape of the tree keeps the grouping.
            if (const int rc = or_expr(out, depth + 1)) return rc;
            const QueryToken& close = take();
            if (close.kind != QueryToken::Close)
                return fail(close.column, "expected ')' instead of \"" + close.text + "\"");
            return 0;
        }
        if (t.kind != QueryToken::Name)
            return fail(t.column, "expected an attribute name instead of \"" + t.text + "\"");
        // Counted over the whole query, across all parentheses: the 128th comparison passes and
        // the 129th fails.
        if (++comparisons_ > kMaxComparisons)
            return fail(t.column, "more than " + std::to_string(kMaxComparisons) + " comparisons");
        out = Node{};
        out.kind = Node::Cmp;
        out.attribute = t.text;
        const QueryToken& op = take();
        if (op.kind != QueryToken::Compare)
            return fail(op.column, "expected = != < <= > >= instead of \"" + op.text + "\"");
        out.op = op.op;
        const QueryToken& lit = take();
        if (lit.kind == QueryToken::Text) {
            out.literal.number = false;
            out.literal.text = lit.text;
            return 0;
        }
        if (lit.kind != QueryToken::Number)
            return fail(lit.column, "expected a number or a quoted text instead of \"" + lit.text + "\"");
        Literal& l = out.literal;
        l.number = true;
        // The spelling is kept beside the value because condition_sql compares a string attribute
        // with the literal as written.
        l.text = lit.text;
        if (lit.text.size() > 64 || !read_library_real(lit.text, l.d))
            return fail(lit.column, "\"" + lit.text + "\" is no number");
        long long i = 0;
        // Whole numbers are also kept as 64-bit integers, since a double is not exact for all of
        // them beyond 2^53. "5" is integral; "5.0", "5e0" and a whole number too large for 64 bits
        // stay reals.
        l.integral = read_library_integer(lit.text, i);
        l.i = l.integral ? i : 0;
        return 0;
    }

    std::string_view text_;
    std::string* why_;
    std::vector<QueryToken> tokens_;
    std::size_t at_ = 0;
    std::size_t comparisons_ = 0;
};

// The operator reaches the SQL text directly, so it comes from these fixed strings and not from
// the query's own spelling.
const char* sql_op(Op op) {
    switch (op) {
        case Op::Eq: return "=";
        case Op::Ne: return "<>";
        case Op::Lt: return "<";
        case Op::Le: return "<=";
        case Op::Gt: return ">";
        case Op::Ge: return ">=";
    }
    return "=";
}

}  // namespace

int parse_query(std::string_view text, Node& root, std::string* why) {
    QueryParser p(text, why);
    return p.parse(root);
}

// Appends to sql and binds without clearing them. After an error both may hold the part already
// built, so a caller must drop them.
int condition_sql(const Node& node, const std::vector<AttrId>& attributes, std::string& sql, std::vector<Bound>& binds,
                  std::string* why) {
    switch (node.kind) {
        // A constant true condition, so the caller can put the result after WHERE or AND without
        // treating an empty query apart.
        case Node::All: sql += "1"; return 0;
        case Node::And:
        case Node::Or: {
            // The parentheses are written for every group, so the tree's grouping holds whatever
            // SQL precedence says and whatever the caller puts around it.
            sql += "(";
            for (std::size_t k = 0; k < node.kids.size(); ++k) {
                if (k) sql += node.kind == Node::And ? " AND " : " OR ";
                if (const int rc = condition_sql(node.kids[k], attributes, sql, binds, why)) return rc;
            }
            sql += ")";
            return 0;
        }
        case Node::Cmp: break;
    }
    const AttrId* a = nullptr;
    for (const AttrId& have : attributes)
        if (have.name == node.attribute) a = &have;
    if (!a) {
        if (why) *why = "the class has no attribute " + node.attribute;
        return CAM_ERR_UNKNOWN_ATTRIBUTE;
    }
    // The value row of the attribute, compared with the bound literal: a
    // number with a number attribute by value, a text with a string
    // attribute by bytes. A record that does not set the attribute matches
    // no comparison.
    Bound attr;
    attr.kind = Bound::Int;
    attr.i = a->id;
    Bound value;
    const Literal& l = node.literal;
    // A number literal is allowed here and goes in as its text: comparing with 10 looks for "10"
    // and does not find "10.0".
    if (a->type == RSET_TYPE_STRING) {
        value.kind = Bound::Text;
        value.s = l.text;
    } else if (l.number) {
        if (l.integral) {
            value.kind = Bound::Int;
            value.i = l.i;
        } else {
            value.kind = Bound::Real;
            value.d = l.d;
        }
    } else {
        if (why) *why = "the attribute " + a->name + " is a number, compared with the text \"" + l.text + "\"";
        return CAM_ERR_BAD_QUERY;
    }
    // The surrounding statement must call its record table r. The attribute's name does not enter
    // the SQL; its id is bound, so attribute 7 compared with = 10 binds 7 and then 10.
    sql += "EXISTS (SELECT 1 FROM value v WHERE v.record = r.id AND v.attr = ? AND v.v ";
    sql += sql_op(node.op);
    sql += " ?)";
    // The order must follow the placeholders: first the id for v.attr, then the literal for v.v.
    binds.push_back(attr);
    binds.push_back(std::move(value));
    return 0;
}

// Keys are gathered in out and given to the caller only when the whole text is good. Names are
// checked for form only, not against a class, and a repeated name is kept as another key.
int parse_sort(std::string_view text, std::vector<SortKey>& keys, std::string* why) {
    std::vector<SortKey> out;
    const auto fail = [&](const std::string& what) {
        if (why) *why = what;
        return CAM_ERR_BAD_SORT;
    };
    if (text.size() > kMaxQueryText) return fail("a sort order longer than " + std::to_string(kMaxQueryText));
    std::size_t i = 0;
    const auto skip = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    const auto word = [&] {
        const std::size_t start = i;
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
        return text.substr(start, i - start);
    };
    while (true) {
        skip();
        const std::string_view name = word();
        if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])) || name.size() > kMaxName)
            return fail("expected an attribute name at column " + std::to_string(i + 1));
        SortKey k{std::string(name), false};
        skip();
        // Remembered because word() moves i past the direction, while the message should point at
        // its start.
        const std::size_t before = i;
        const std::string_view dir = word();
        // No direction leaves the key ascending. Position decides the meaning, so in "desc desc"
        // the first word is the name and the second the direction.
        if (same_word(dir, "DESC")) k.descending = true;
        else if (!dir.empty() && !same_word(dir, "ASC"))
            return fail("expected ASC or DESC at column " + std::to_string(before + 1));
        out.push_back(std::move(k));
        if (out.size() > kMaxAttributes) return fail("more than " + std::to_string(kMaxAttributes) + " keys");
        skip();
        // The text may end only after a key. A trailing comma goes round again and fails for want
        // of a name, as an empty sort text does.
        if (i == text.size()) break;
        if (text[i] != ',') return fail("expected ',' at column " + std::to_string(i + 1));
        ++i;
    }
    keys = std::move(out);
    return 0;
}

}  // namespace host::cam::library
