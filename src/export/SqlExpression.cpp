/*
 * Translates xBase key and filter expressions, and single values, into SQL for PostgreSQL or
 * SQLite. An expression is first split into tokens; a recursive-descent Parser then reads them
 * once from left to right and builds the SQL text as it goes, without a tree. Each value carries
 * its type, width and padding state along, which decide whether it may be joined or compared. An
 * empty optional at any step gives up the whole expression, so a partly understood one is not
 * returned. String constants, in filters and as single values, are quoted by stringLiteral().
 */
#include "SqlExpression.h"

#include <algorithm>
#include <cstdint>

#include "AsciiCase.h"
#include "ReadableText.h"

namespace {

// xBase keys and filters are at most 255 bytes; anything longer is not an expression we read.
constexpr std::size_t MaxExpressionBytes = 1024;
// Nesting deeper than this is no real key; the bound keeps hostile text off the stack.
constexpr int MaxDepth = 32;
// STR() widths as xBase allows them.
constexpr unsigned MaxStrWidth = 255;
// DTOS() gives YYYYMMDD.
constexpr std::size_t DtosWidth = 8;

// Dotted stands for the logical constants and operators written between dots. End closes each
// token list, so the parser can look ahead without a bounds check.
enum class TokenKind { Name, Number, String, Symbol, Dotted, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;       // names and dotted words upper-cased; strings without their quotes
    std::string qualifier;  // of a name: FIELD or an alias (ALIAS->NAME, ALIAS.NAME), upper-cased
};

// Expects the word upper-cased and with both its dots.
bool isDottedWord(std::string_view word) {
    return word == ".T." || word == ".F." || word == ".AND." || word == ".OR." || word == ".NOT.";
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// ASCII letters only: a name holding other letters makes tokenize() give up.
bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Splits the expression into tokens; nothing when a character is not one of the few known.
std::optional<std::vector<Token>> tokenize(std::string_view text) {
    if (text.size() > MaxExpressionBytes)
        return std::nullopt;
    std::vector<Token> tokens;
    std::size_t i = 0;
    // Takes the text from the given start up to i, so i must already stand past the token.
    const auto take = [&](std::size_t from, TokenKind kind) {
        tokens.push_back({kind, std::string(text.substr(from, i - from)), {}});
    };
    while (i < text.size()) {
        const char c = text[i];
        const std::size_t from = i;
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (isNameStart(c)) {
            // Reads a name at i and leaves i just past it; it serves both the qualifier and the
            // name after it.
            const auto name = [&] {
                const std::size_t start = i;
                while (i < text.size() && (isNameStart(text[i]) || isDigit(text[i]))) ++i;
                return upperAscii(text.substr(start, i - start));
            };
            tokens.push_back({TokenKind::Name, name(), {}});
            // ALIAS->NAME, or ALIAS.NAME where the dot does not start .AND. and the like.
            const std::size_t arrow = text.substr(i, 2) == "->" ? 2 : 0;
            // Looks at the text from this dot through the next one. In A.OR.B that is .OR., so the
            // dot starts an operator; in ORDERS.ID there is no second dot, the length wraps to a
            // huge number (i is at least 1 here) and substr stops at the end.
            const bool dot =
                arrow == 0 && i < text.size() && text[i] == '.' &&
                !isDottedWord(upperAscii(text.substr(i, text.find('.', i + 1) - i + 1)));
            const std::size_t skip = arrow + (dot ? 1 : 0);
            // The first name becomes a qualifier only when another name follows. Otherwise i stays
            // on the arrow or dot, and the next round decides: a minus sign is refused, a dot must
            // start a dotted word.
            if (skip > 0 && i + skip < text.size() && isNameStart(text[i + skip])) {
                i += skip;
                tokens.back().qualifier = std::move(tokens.back().text);
                tokens.back().text = name();
            }
        } else if (isDigit(c)) {
            while (i < text.size() && isDigit(text[i])) ++i;
            // A point belongs to the number only when a digit follows, so 1.AND. is read as 1 and
            // .AND., not as 1. and a stray word.
            if (i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1])) {
                ++i;
                while (i < text.size() && isDigit(text[i])) ++i;
            }
            take(from, TokenKind::Number);
        } else if (c == '"' || c == '\'') {
            // The string ends at the next quote of the same kind; there is no escape, but the
            // other kind of quote may stand inside.
            const std::size_t end = text.find(c, i + 1);
            if (end == std::string_view::npos)
                return std::nullopt;
            tokens.push_back({TokenKind::String, std::string(text.substr(i + 1, end - i - 1)), {}});
            i = end + 1;
        } else if (c == '.') {
            const std::size_t end = text.find('.', i + 1);
            // The longest words, .AND. and .NOT., have their second dot 4 places after the first.
            if (end == std::string_view::npos || end - i > 4)
                return std::nullopt;
            const std::string word = upperAscii(text.substr(i, end - i + 1));
            if (!isDottedWord(word))
                return std::nullopt;
            tokens.push_back({TokenKind::Dotted, word, {}});
            i = end + 1;
        } else if (const std::string_view pair = text.substr(i, 2);
                   pair == "==" || pair == "<>" || pair == "!=" || pair == "<=" || pair == ">=") {
            // Pairs are tried before single characters; otherwise <= would be read as < and then
            // =.
            i += 2;
            take(from, TokenKind::Symbol);
        } else if (std::string_view("()+,=<>!#").find(c) != std::string_view::npos) {
            // Arithmetic signs other than + are not in the set, so an expression with a minus,
            // even before a number, is refused.
            ++i;
            take(from, TokenKind::Symbol);
        } else {
            return std::nullopt;
        }
    }
    tokens.push_back({TokenKind::End, {}, {}});
    return tokens;
}

// A piece of SQL with what the parser must know to combine it. Functions such as STR() and DTOS()
// take only a value with exactly one entry in columns, so a computed value must leave that list
// empty.
struct Value {
    std::string text;
    SqlValueType type = SqlValueType::Other;
    std::vector<std::string> columns;  // when the value is plain columns only
    std::size_t width = 0;             // characters of a text value; 0 when not known
    bool trimmed = false;  // a text column's value, stored without the blanks xBase pads it with
};

// Parses one token list once: the position and the filter mode are not reset, so each expression
// needs its own Parser. The column lookup and the table names are held by reference and must
// outlive it. The methods that parse return nothing on failure and do not step back, so a caller
// must give up too.
class Parser {
public:
    Parser(std::vector<Token> tokens, const SqlColumnLookup& columns, SqlDialect dialect,
           const std::vector<std::string>& tableNames)
        : m_tokens(std::move(tokens)),
          m_columns(columns),
          m_postgres(dialect == SqlDialect::PostgreSql),
          m_dialect(dialect),
          m_tableNames(tableNames) {}

    std::optional<Value> wholeKey() {
        auto key = concatenation();
        // Tokens left over mean the expression was only partly understood, so NAME) is refused
        // although NAME alone would do.
        return key && atEnd() ? key : std::nullopt;
    }
    std::optional<std::string> wholeFilter() {
        // Set before parsing, because term() reads it when it meets a column.
        m_filter = true;
        auto filter = disjunction();
        return filter && atEnd() ? filter : std::nullopt;
    }

private:
    const Token& peek() const { return m_tokens[m_next]; }
    bool atEnd() const { return peek().kind == TokenKind::End; }
    // Moves on only when kind and text both match, so a failed try costs nothing and the next
    // alternative can be tested.
    bool accept(TokenKind kind, std::string_view text) {
        if (peek().kind != kind || peek().text != text)
            return false;
        ++m_next;
        return true;
    }
    bool acceptSymbol(std::string_view text) { return accept(TokenKind::Symbol, text); }

    // Keeps the depth of the recursion in bounds.
    struct Nested {
        // Counts a level for as long as the object lives; the destructor takes it off on each
        // early return as well.
        explicit Nested(int& depth) : m_depth(++depth) {}
        ~Nested() { --m_depth; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
        bool tooDeep() const { return m_depth > MaxDepth; }
        int& m_depth;
    };

    // term ("+" term)*: one term as it is, several only as character values joined.
    std::optional<Value> concatenation() {
        const Nested nested(m_depth);
        if (nested.tooDeep())
            return std::nullopt;
        auto value = term();
        if (!value)
            return std::nullopt;
        // The first value is padded only once a second one follows, so a lone column keeps its
        // bare identifier. joined stops that from being repeated on later rounds.
        bool joined = false;
        while (acceptSymbol("+")) {
            auto next = term();
            if (!next || value->type != SqlValueType::Text || next->type != SqlValueType::Text ||
                (!joined && !padded(*value)) || !padded(*next))
                return std::nullopt;
            joined = true;
            value->text += " || " + next->text;
            // The widths add up, so the result can itself be joined: a column of 10 characters and
            // a DTOS() of 8 give 18.
            value->width += next->width;
            // The text is now an expression, no longer a plain column.
            value->columns.clear();
        }
        return value;
    }

    // xBase joins fixed-width values with their blanks: a column's trimmed value is padded to
    // its width again, so "A"+"BC" and "AB"+"C" stay apart. False when the width is not known.
    bool padded(Value& value) const {
        if (value.width == 0)
            return false;
        if (!value.trimmed)
            return true;
        const std::string width = std::to_string(value.width);
        // SQLite's "!" counts characters, not bytes.
        value.text = m_postgres ? "rpad(" + value.text + ", " + width + ")"
                                : "printf('%-!" + width + "s', " + value.text + ")";
        // The blanks are in the text now; a later call must not pad it again.
        value.trimmed = false;
        return true;
    }

    // The column a name means: FIELD->X, ALIAS->X and ALIAS.X only with the table's own names.
    const SqlColumn* column(const Token& token) const {
        if (!token.qualifier.empty() && token.qualifier != "FIELD" &&
            std::none_of(m_tableNames.begin(), m_tableNames.end(), [&](const std::string& name) {
                return equalIgnoringAsciiCase(name, token.qualifier);
            }))
            return nullptr;
        // Names arrive upper-cased from the tokenizer, so the lookup must find columns by their
        // upper-case names. A null result means no such column.
        return m_columns(token.text);
    }

    std::optional<unsigned> smallNumber() {
        // At most three characters and no point: the result is at most 999 and the conversion
        // cannot overflow.
        if (peek().kind != TokenKind::Number || peek().text.size() > 3 ||
            peek().text.find('.') != std::string::npos)
            return std::nullopt;
        return static_cast<unsigned>(std::stoul(m_tokens[m_next++].text));
    }

    std::optional<Value> term() {
        if (peek().kind != TokenKind::Name)
            return std::nullopt;
        // The reference stays valid while the arguments are parsed, since the token list is not
        // changed after construction.
        const Token& token = m_tokens[m_next++];
        const std::string& name = token.text;
        // A name without a parenthesis is a column, with one a function.
        if (!acceptSymbol("(")) {
            const SqlColumn* found = column(token);
            if (!found)
                return std::nullopt;
            // A filter compares a number kept as text as the number it is, not as text.
            if (found->numberAsText && m_filter)
                return Value{"CAST(" + found->identifier + " AS NUMERIC)", found->type, {}};
            // Column text starts out as trimmed with its declared width, which padded() uses if
            // the column is joined. Other types get width 0.
            return Value{found->identifier,
                         found->type,
                         {found->identifier},
                         found->type == SqlValueType::Text ? found->width : 0,
                         found->type == SqlValueType::Text};
        }
        // Functions belong to no table, so a qualified one such as A->UPPER( is refused.
        if (!token.qualifier.empty())
            return std::nullopt;
        if (name == "UPPER" || name == "LOWER") {
            auto argument = concatenation();
            if (!argument || argument->type != SqlValueType::Text || !acceptSymbol(")"))
                return std::nullopt;
            // Case changes keep the width; the padding goes outside, where it is added.
            argument->text = lowerAscii(name) + "(" + argument->text + ")";
            // The result is no longer the bare column, so STR() and DTOS() will not take it and a
            // key on it reports no plain column. The width and the trimmed mark stay: with A of 5
            // characters, UPPER(A)+B starts with rpad(upper(A), 5) in PostgreSQL.
            argument->columns.clear();
            return argument;
        }
        // The functions below take one plain column first. A call without arguments, such as
        // DELETED(), already fails here.
        auto argument = term();
        if (!argument || argument->columns.size() != 1)
            return std::nullopt;
        const std::string& column = argument->text;
        // In PostgreSQL 7 March 2024 becomes 2024 * 10000 + 3 * 100 + 7 = 20240307. The lpad keeps
        // years below 1000 at eight digits, so 987 gives 09870307 and the text still sorts by
        // date.
        if (name == "DTOS" && argument->type == SqlValueType::Date && acceptSymbol(")")) {
            // Functions that format dates depend on settings, which PostgreSQL refuses in an
            // index; the digits are computed instead.
            if (m_postgres)
                return Value{"lpad((extract(year from " + column +
                                 ") * 10000 + extract(month from " + column +
                                 ") * 100 + extract(day from " + column +
                                 "))::integer::text, 8, '0')",
                             SqlValueType::Text,
                             {},
                             DtosWidth};
            return Value{"strftime('%Y%m%d', " + column + ")", SqlValueType::Text, {}, DtosWidth};
        }
        if (name == "STR" && argument->type == SqlValueType::Number) {
            // STR(N) alone means STR(N, 10, 0).
            unsigned width = 10;
            unsigned decimals = 0;
            if (acceptSymbol(",")) {
                const auto given = smallNumber();
                if (!given)
                    return std::nullopt;
                width = *given;
                if (acceptSymbol(",")) {
                    const auto places = smallNumber();
                    if (!places)
                        return std::nullopt;
                    decimals = *places;
                }
            }
            // smallNumber() lets through up to 999, so the width is checked here. Decimals must be
            // fewer than the width; this also refuses a width of 0.
            if (!acceptSymbol(")") || width < 1 || width > MaxStrWidth || decimals >= width)
                return std::nullopt;
            // STR(N, 8, 2) of 12.5 is 12.50 with three blanks before it in both dialects, so
            // numbers of different lengths line up on the right as xBase writes them.
            const std::string w = std::to_string(width);
            const std::string d = std::to_string(decimals);
            if (m_postgres)
                return Value{"lpad(round(" + column + "::numeric, " + d + ")::text, " + w + ")",
                             SqlValueType::Text,
                             {},
                             width};
            return Value{
                "printf('%" + w + "." + d + "f', " + column + ")", SqlValueType::Text, {}, width};
        }
        return std::nullopt;
    }

    // The loosest level of a filter, and the one a parenthesis starts again, so nested parentheses
    // count towards the depth here.
    std::optional<std::string> disjunction() {
        const Nested nested(m_depth);
        if (nested.tooDeep())
            return std::nullopt;
        return joined(".OR.", " OR ", &Parser::conjunction);
    }

    // Binds tighter than .OR., as AND does in SQL, so A .OR. B .AND. C needs no added parentheses
    // to keep its meaning.
    std::optional<std::string> conjunction() { return joined(".AND.", " AND ", &Parser::negation); }

    // part (word part)*, joined by the SQL word.
    std::optional<std::string> joined(std::string_view word, std::string_view sqlWord,
                                      std::optional<std::string> (Parser::*part)()) {
        // Stops at the first token that is not word and leaves it to the caller. A missing part
        // after word fails the whole chain.
        auto left = (this->*part)();
        while (left && accept(TokenKind::Dotted, word)) {
            const auto right = (this->*part)();
            if (!right)
                return std::nullopt;
            *left += std::string(sqlWord) + *right;
        }
        return left;
    }

    std::optional<std::string> negation() {
        // Calls itself for repeated negations. NOT binds looser than a comparison in SQL, so NOT
        // before QTY > 0 negates the whole comparison without parentheses.
        if (accept(TokenKind::Dotted, ".NOT.") || acceptSymbol("!")) {
            const Nested nested(m_depth);
            if (nested.tooDeep())
                return std::nullopt;
            const auto operand = negation();
            return operand ? std::optional("NOT " + *operand) : std::nullopt;
        }
        // Parentheses here hold a condition, not a value: (QTY) > 0 is refused for a numeric QTY,
        // because a number alone is no condition. They are kept in the SQL to preserve the
        // grouping.
        if (acceptSymbol("(")) {
            const auto inner = disjunction();
            if (!inner || !acceptSymbol(")"))
                return std::nullopt;
            return "(" + *inner + ")";
        }
        return comparison();
    }

    // Constants are read only here, on the filter's path, so a key that holds one is refused.
    std::optional<Value> operand() {
        const Token& token = peek();
        if (token.kind == TokenKind::Number) {
            ++m_next;
            return Value{token.text, SqlValueType::Number, {}};
        }
        if (token.kind == TokenKind::String) {
            ++m_next;
            // Fails when the string is not valid UTF-8 or holds a control character.
            auto literal = stringLiteral(token.text, m_dialect);
            return literal ? std::optional(Value{*literal, SqlValueType::Text, {}}) : std::nullopt;
        }
        if (token.kind == TokenKind::Dotted && (token.text == ".T." || token.text == ".F.")) {
            ++m_next;
            return Value{token.text == ".T." ? "TRUE" : "FALSE", SqlValueType::Logical, {}};
        }
        return concatenation();
    }

    std::optional<std::string> comparison() {
        auto left = operand();
        if (!left)
            return std::nullopt;
        const Token& token = peek();
        // No comparison follows, so the value must be a condition by itself: in ACTIVE .AND. QTY >
        // 0 the logical column ACTIVE stands alone, while a number or text in its place is
        // refused.
        if (token.kind != TokenKind::Symbol || token.text == ")" || token.text == "+" ||
            token.text == ",") {
            if (left->type != SqlValueType::Logical)
                return std::nullopt;
            return left->text;
        }
        const std::string op = m_tokens[m_next++].text;
        const auto right = operand();
        // Both sides must have the same known type; nothing is converted. As there are no date
        // constants here, a date column can only be compared with another date.
        if (!right || right->type != left->type || left->type == SqlValueType::Other)
            return std::nullopt;
        // Only == compares character values the same way everywhere: xBase's = and <> match
        // prefixes, and < > follow its collation.
        if (left->type == SqlValueType::Text)
            return op == "==" ? std::optional(left->text + " = " + right->text) : std::nullopt;
        std::string sqlOperator;
        if (op == "=" || op == "==")
            sqlOperator = "=";
        else if (op == "<>" || op == "!=" || op == "#")
            sqlOperator = "<>";
        else if (op == "<" || op == "<=" || op == ">" || op == ">=")
            sqlOperator = op;
        else
            return std::nullopt;
        return left->text + " " + sqlOperator + " " + right->text;
    }

    std::vector<Token> m_tokens;
    // Index of the next token; it does not pass the End token, which no method consumes.
    std::size_t m_next = 0;
    const SqlColumnLookup& m_columns;
    bool m_postgres;
    SqlDialect m_dialect;
    const std::vector<std::string>& m_tableNames;
    // True for a filter: numbers kept as text are then cast. A key leaves them as stored.
    bool m_filter = false;
    // Number of Nested objects alive now.
    int m_depth = 0;
};

bool isDigits(std::string_view text) {
    // Empty is not a number; isDecimal() relies on this to refuse .5 and 5. with a side missing.
    if (text.empty())
        return false;
    for (const char c : text) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// One sign is allowed in front: -12.50 passes, 1e3 and 1.2.3 do not.
bool isDecimal(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos)
        return isDigits(text);
    return isDigits(text.substr(0, point)) && isDigits(text.substr(point + 1));
}

// "YYYY-MM-DD", "HH:MM:SS" or both joined by T: digits and separators in place, values in range.
bool isDate(std::string_view text) {
    // The length is tested first, so the fixed positions exist, and the digits before std::stoi,
    // which would throw on other text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !isDigits(text.substr(0, 4)) ||
        !isDigits(text.substr(5, 2)) || !isDigits(text.substr(8, 2)))
        return false;
    const int month = std::stoi(std::string(text.substr(5, 2)));
    const int day = std::stoi(std::string(text.substr(8, 2)));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}
bool isTime(std::string_view text) {
    // Hours run from 0 to 23, minutes and seconds from 0 to 59, so 23:59:60 is refused.
    return text.size() == 8 && text[2] == ':' && text[5] == ':' && isDigits(text.substr(0, 2)) &&
           isDigits(text.substr(3, 2)) && isDigits(text.substr(6, 2)) &&
           std::stoi(std::string(text.substr(0, 2))) < 24 &&
           std::stoi(std::string(text.substr(3, 2))) < 60 &&
           std::stoi(std::string(text.substr(6, 2))) < 60;
}

}  // namespace

std::optional<SqlKey> translateKey(std::string_view expression, const SqlColumnLookup& columns,
                                   SqlDialect dialect, const std::vector<std::string>& tableNames) {
    auto tokens = tokenize(expression);
    if (!tokens)
        return std::nullopt;
    Parser parser(std::move(*tokens), columns, dialect, tableNames);
    auto key = parser.wholeKey();
    if (!key)
        return std::nullopt;
    // The columns hold the identifier when the key is one plain column and are empty for an
    // expression, such as a joined key.
    return SqlKey{key->text, key->columns};
}

std::optional<std::string> translateFilter(std::string_view expression,
                                           const SqlColumnLookup& columns, SqlDialect dialect,
                                           const std::vector<std::string>& tableNames) {
    auto tokens = tokenize(expression);
    if (!tokens)
        return std::nullopt;
    Parser parser(std::move(*tokens), columns, dialect, tableNames);
    return parser.wholeFilter();
}

bool filtersOnlyDeleted(std::string_view expression) {
    const auto tokens = tokenize(expression);
    // The four tokens of .NOT. DELETED() and the End token. The exact count refuses a filter with
    // more conditions, and spacing and letter case do not matter.
    if (!tokens || tokens->size() != 5)
        return false;
    const auto is = [&](std::size_t i, TokenKind kind, std::string_view text) {
        return (*tokens)[i].kind == kind && (*tokens)[i].text == text &&
               (*tokens)[i].qualifier.empty();
    };
    return (is(0, TokenKind::Dotted, ".NOT.") || is(0, TokenKind::Symbol, "!")) &&
           is(1, TokenKind::Name, "DELETED") && is(2, TokenKind::Symbol, "(") &&
           is(3, TokenKind::Symbol, ")");
}

std::optional<std::string> translateValue(std::string_view value, SqlValueType type,
                                          SqlDialect dialect) {
    const bool postgres = dialect == SqlDialect::PostgreSql;
    switch (type) {
        case SqlValueType::Number:
            // The digits go out unquoted and unchanged, so nothing is rounded; the check is what
            // keeps other SQL text from passing as a number.
            if (!isDecimal(value) || value.size() > MaxExpressionBytes)
                return std::nullopt;
            return std::string(value);
        case SqlValueType::Logical: {
            const std::string word = lowerAscii(value);
            if (word == "true" || word == ".t." || word == ".y.")
                return "TRUE";
            if (word == "false" || word == ".f." || word == ".n.")
                return "FALSE";
            return std::nullopt;
        }
        case SqlValueType::Date:
            // The form {^2024-03-07} is 13 characters: two in front, ten of date and the closing
            // brace.
            if (value.size() == 13 && value.substr(0, 2) == "{^" && value.back() == '}')
                value = value.substr(2, 10);
            if (!isDate(value))
                return std::nullopt;
            // No escaping is needed, as isDate() lets only digits and hyphens through. SQLite has
            // no date type and gets a plain string.
            return (postgres ? "DATE '" : "'") + std::string(value) + "'";
        case SqlValueType::Time:
            if (!isTime(value))
                return std::nullopt;
            return (postgres ? "TIME '" : "'") + std::string(value) + "'";
        case SqlValueType::Timestamp:
            // Ten characters of date, a T and eight of time make 19. The T becomes a blank:
            // 2024-03-07T10:20:30 gives 2024-03-07 10:20:30.
            if (value.size() != 19 || value[10] != 'T' || !isDate(value.substr(0, 10)) ||
                !isTime(value.substr(11)))
                return std::nullopt;
            return (postgres ? "TIMESTAMP '" : "'") + std::string(value.substr(0, 10)) + " " +
                   std::string(value.substr(11)) + "'";
        case SqlValueType::Text:
            // An xBase literal in its quotes, else the value itself.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front() &&
                value.substr(1, value.size() - 2).find(value.front()) == std::string_view::npos)
                value = value.substr(1, value.size() - 2);
            // Quotes come off only when no quote of that kind stands between them, so "A"+"B" is
            // kept whole as text instead of losing its outer quotes.
            return stringLiteral(value, dialect);
        case SqlValueType::Other:
            break;
    }
    return std::nullopt;
}

std::optional<std::string> stringLiteral(std::string_view text, SqlDialect dialect,
                                         bool lineBreaks) {
    // Checked first, so the bytes can then be copied one at a time without producing broken
    // characters.
    if (!isValidUtf8(text))
        return std::nullopt;
    const bool postgres = dialect == SqlDialect::PostgreSql;
    bool backslash = false;
    std::string body;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        // C0, DEL, and C1 (U+0080..U+009F, encoded C2 80..C2 9F).
        const bool control =
            byte < 0x20 || byte == 0x7F ||
            (byte == 0xC2 && i + 1 < text.size() && static_cast<std::uint8_t>(text[i + 1]) < 0xA0);
        // With lineBreaks only the line feed is let through, not a carriage return or a tab. C2 85
        // is refused at its first byte, while C2 A0, a no-break space, passes.
        if (control && !(lineBreaks && byte == '\n'))
            return std::nullopt;
        if (text[i] == '\'')
            body += '\'';
        // O'Brien becomes 'O''Brien' in both dialects. A backslash is doubled for PostgreSQL only
        // and switches the literal to its E form: C:\x gives E'C:\\x' there and 'C:\x' in SQLite.
        if (postgres && text[i] == '\\') {
            body += '\\';
            backslash = true;
        }
        body += text[i];
    }
    return (backslash ? "E'" : "'") + body + "'";
}
