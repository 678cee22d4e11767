/*
 * Walks the bytes once with a single cursor and builds QVariant values as it goes, by recursive
 * descent. document() checks the two ends of the text, value() picks a reader by the first byte,
 * and object() and array() come back to value() for what they hold. All of them share the cursor,
 * the depth count and the scratch buffer for decoded text. A failure is recorded once by fail()
 * and handed up as false, so the first error is the one reported. parseObject() makes a new Parser
 * for each call, because its state is never reset.
 */
#include "core/CWQJsonReader.h"

#include <QVariantList>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// One pass over the bytes; every read is checked against m_end.
class Parser {
public:
    // Only pointers into the bytes are kept, so the buffer must outlive the parser. The sink may
    // be null, and then no array is streamed.
    Parser(const char* begin, const char* end, CWQJsonReader::ElementSink* sink)
        : m_begin(begin)
        , m_pos(begin)
        , m_end(end)
        , m_sink(sink)
    {
    }

    bool document(QVariantMap* out)
    {
        // Qt accepts a leading UTF-8 byte order mark; so do we.
        if (m_end - m_pos >= 3 && std::memcmp(m_pos, "\xEF\xBB\xBF", 3) == 0)
            m_pos += 3;
        skipSpace();
        if (m_pos >= m_end)
            return fail("empty document");
        if (*m_pos != '{')
            return fail("top level is not an object");
        if (!object(out))
            return false;
        skipSpace();
        // Only white space may follow the object: "{} x" fails at offset 3.
        return m_pos == m_end || fail("garbage at the end of the document");
    }

    // Meaningful only after a failure, since m_errorAt is null until then. The offset counts from
    // the start of the buffer, a byte order mark included.
    QString errorText() const
    {
        return QStringLiteral("%1 at offset %2").arg(QLatin1String(m_error)).arg(m_errorAt - m_begin);
    }

private:
    // The false result lets callers write "return fail(...)" or "condition || fail(...)". The text
    // is kept as a pointer, so it has to be a string literal.
    bool fail(const char* what)
    {
        m_error = what;
        m_errorAt = m_pos;
        return false;
    }

    void skipSpace()
    {
        while (m_pos < m_end && (*m_pos == ' ' || *m_pos == '\n' || *m_pos == '\r' || *m_pos == '\t'))
            ++m_pos;
    }

    // Callers skip white space first; on success the cursor stands just behind the value.
    // Containers are built in a local and assigned only once they are complete.
    bool value(QVariant* out)
    {
        if (m_pos >= m_end)
            return fail("value expected");
        switch (*m_pos) {
        case '{': {
            QVariantMap map;
            if (!object(&map))
                return false;
            *out = map;
            return true;
        }
        case '[': {
            QVariantList list;
            if (!array(&list))
                return false;
            *out = list;
            return true;
        }
        case '"': {
            QString text;
            if (!string(&text))
                return false;
            *out = text;
            return true;
        }
        case 't':
            // The comma expression assigns and then yields true, and runs only when the word
            // matched. What follows the word is left to the caller: in "[truex]" the array fails
            // at the x.
            return literal("true", 4) && (*out = true, true);
        case 'f':
            return literal("false", 5) && (*out = false, true);
        case 'n':
            // Qt's toVariant gives null as a std::nullptr_t variant (isNull, but valid).
            return literal("null", 4) && (*out = QVariant::fromValue(nullptr), true);
        default:
            return number(out);
        }
    }

    bool literal(const char* word, int length)
    {
        // The length is tested first, so that memcmp never reads past the end.
        if (m_end - m_pos < length || std::memcmp(m_pos, word, size_t(length)) != 0)
            return fail("illegal value");
        m_pos += length;
        return true;
    }

    // Steps over the opening bracket and counts one level: 256 open levels pass, the next one
    // fails. Each successful exit of object() and array() must take the level off again; failing
    // exits need not, as the parse is over.
    bool enter()
    {
        ++m_pos;
        return ++m_depth <= CWQJsonReader::kMaxDepth || fail("document too deeply nested");
    }

    bool object(QVariantMap* out)
    {
        if (!enter())
            return false;
        skipSpace();
        // The empty object is dealt with here because the loop insists on a key. That is also why
        // a trailing comma, as in {"a":1,}, is refused.
        if (m_pos < m_end && *m_pos == '}') {
            ++m_pos;
            --m_depth;
            return true;
        }
        QString key;
        for (;;) {
            skipSpace();
            if (m_pos >= m_end || *m_pos != '"')
                return fail("object key expected");
            if (!string(&key, true))
                return false;
            skipSpace();
            if (m_pos >= m_end || *m_pos != ':')
                return fail("colon expected after object key");
            ++m_pos;
            skipSpace();
            // Depth 1 means a member of the top-level object, so arrays further down are never
            // streamed. The sink is asked only when the value starts with '[': a chosen key that
            // holds null or a text goes into the map like any other.
            if (m_depth == 1 && m_sink && m_pos < m_end && *m_pos == '[' && m_sink->streams(key)) {
                if (!array(nullptr, &key))
                    return false;
            } else {
                if (!member(out, key))
                    return false;
            }
            skipSpace();
            if (m_pos >= m_end)
                return fail("unterminated object");
            if (*m_pos == ',') {
                ++m_pos;
                continue;
            }
            if (*m_pos != '}')
                return fail("comma or end of object expected");
            ++m_pos;
            --m_depth;
            return true;
        }
    }

    bool member(QVariantMap* out, const QString& key)
    {
        // The value is parsed into its slot, which saves a copy. Bodies usually come with
        // sorted keys: append at the end when we can. A repeated key replaces the earlier
        // value, as in Qt.
        const auto slot = out->isEmpty() || (out->constEnd() - 1).key() < key
            ? out->insert(out->constEnd(), key, QVariant())
            : out->insert(key, QVariant());
        // The slot stays valid during the recursion, because a nested object fills a map of its
        // own. If the value fails, an empty entry remains in out, which parseObject() throws away
        // with the whole map.
        return value(&slot.value());
    }

    // Into *out, or each element to the sink under key.
    bool array(QVariantList* out, const QString* key = nullptr)
    {
        if (!enter())
            return false;
        skipSpace();
        if (m_pos < m_end && *m_pos == ']') {
            ++m_pos;
            --m_depth;
            return true;
        }
        for (;;) {
            skipSpace();
            if (out) {
                // The element is parsed in place. Nested arrays use lists of their own, so this
                // one cannot grow and move the element meanwhile.
                out->append(QVariant());
                if (!value(&out->last()))
                    return false;
            } else {
                // A fresh variant for each element, as the sink may move it away. The sink gets an
                // element only once it is parsed in full, so a broken one is never handed over,
                // though those before it already were.
                QVariant element;
                if (!value(&element))
                    return false;
                m_sink->take(*key, std::move(element));
            }
            skipSpace();
            if (m_pos >= m_end)
                return fail("unterminated array");
            if (*m_pos == ',') {
                ++m_pos;
                continue;
            }
            if (*m_pos != ']')
                return fail("comma or end of array expected");
            ++m_pos;
            --m_depth;
            return true;
        }
    }

    // Gives 0 to 15, or -1 for any other character, which the caller must test before using the
    // digit.
    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    static bool isPlain(uchar c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

    // Moves m_pos to the first byte that is a quote, a backslash, a control or a non-ASCII byte.
    void skipPlain()
    {
#ifdef __SSE2__
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(0x20);
        // A load takes 16 bytes at once, so it is done only while that many remain; the plain loop
        // below handles the rest.
        while (m_end - m_pos >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_pos));
            // Signed compare: bytes of 0x80 and above count as negative, so below space.
            const __m128i special
                = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                    _mm_cmplt_epi8(bytes, space));
            // Bit i of the mask stands for byte i, so the count of trailing zeros is the number of
            // plain bytes before the first special one: a mask of binary 1000 moves the cursor by
            // 3. The count is undefined for zero, hence the test.
            const int mask = _mm_movemask_epi8(special);
            if (mask != 0) {
                m_pos += __builtin_ctz(uint(mask));
                return;
            }
            m_pos += 16;
        }
#endif
        while (m_pos < m_end && isPlain(uchar(*m_pos)))
            ++m_pos;
    }

    static bool continuation(const char* p)
    {
        return (uchar(*p) & 0xC0) == 0x80;
    }

    // One UTF-8 sequence at m_pos to UTF-16 in m_units. Overlong forms, encoded
    // surrogates and code points above U+10FFFF are refused, as Qt's parser does.
    bool utf8Sequence()
    {
        const uchar lead = uchar(*m_pos);
        int length = 0;
        // The range allowed for the second byte. It is narrowed after four lead bytes: E0 and F0
        // would otherwise admit overlong forms, ED surrogates, and F4 code points above U+10FFFF.
        uchar low = 0x80, high = 0xBF;
        // C0 and C1 could only start overlong forms, so they end in the last branch together with
        // stray continuation bytes and leads above F4.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return fail("invalid UTF-8 in string");
        }
        if (m_end - m_pos < length || uchar(m_pos[1]) < low || uchar(m_pos[1]) > high)
            return fail("invalid UTF-8 in string");
        for (int i = 2; i < length; ++i) {
            if (!continuation(m_pos + i))
                return fail("invalid UTF-8 in string");
        }
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or
        // four bytes. E2 82 AC gives 2, then 0x82, then 0x20AC.
        char32_t code = lead & (0x7F >> length);
        for (int i = 1; i < length; ++i)
            code = (code << 6) | (uchar(m_pos[i]) & 0x3F);
        m_pos += length;
        // Code points beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600 after the
        // subtraction, which splits into D83D and DE00.
        if (code >= 0x10000) {
            m_units.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            m_units.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            m_units.push_back(char16_t(code));
        }
        return true;
    }

    bool escape()
    {
        ++m_pos; // the backslash
        if (m_pos >= m_end)
            return fail("unterminated string");
        char16_t unit = 0;
        switch (*m_pos) {
        case '"':
            unit = '"';
            break;
        case '\\':
            unit = '\\';
            break;
        case '/':
            unit = '/';
            break;
        case 'b':
            unit = '\b';
            break;
        case 'f':
            unit = '\f';
            break;
        case 'n':
            unit = '\n';
            break;
        case 'r':
            unit = '\r';
            break;
        case 't':
            unit = '\t';
            break;
        case 'u': {
            // Five bytes are the letter u and its four digits.
            if (m_end - m_pos < 5)
                return fail("invalid escape sequence");
            for (int i = 1; i <= 4; ++i) {
                const int digit = hexDigit(m_pos[i]);
                if (digit < 0)
                    return fail("invalid escape sequence");
                unit = char16_t((unit << 4) | digit);
            }
            // Surrogates pass through as code units: a pair joins up by itself, and a lone
            // one stays as Qt leaves it.
            m_pos += 4;
            break;
        }
        default:
            return fail("invalid escape sequence");
        }
        ++m_pos;
        m_units.push_back(unit);
        return true;
    }

    // Object keys repeat from object to object: a few recent ones are kept to share.
    QString& cachedKey(const char* start, int length)
    {
        // Needs a length of at least 1, which string() ensures. "id" gives 62 + 735 + 100 = 897
        // and so slot 1. Keys that collide just replace each other; copies handed out before keep
        // their text.
        const uint slot
            = (uint(length) * 31 + uchar(start[0]) * 7 + uchar(start[length - 1])) % kKeyCacheSize;
        QString& key = m_keys[slot];
        if (key.size() != length || key != QLatin1String(start, length))
            key = QString::fromLatin1(start, length);
        return key;
    }

    // Starts on the opening quote and ends behind the closing one. isKey matters only on the fast
    // path: keys that are long, escaped or not ASCII are built anew each time.
    bool string(QString* out, bool isKey = false)
    {
        ++m_pos; // the opening quote
        const char* start = m_pos;
        // Plain ASCII without escapes is by far the common case.
        skipPlain();
        // Everything up to the quote is ASCII, so Latin-1 conversion gives the right text without
        // decoding.
        if (m_pos < m_end && *m_pos == '"') {
            const int length = int(m_pos - start);
            ++m_pos;
            *out = isKey && length > 0 && length <= kCachedKeyLength ? cachedKey(start, length)
                                                                     : QString::fromLatin1(start, length);
            return true;
        }
        // Decoding starts with the plain bytes already scanned. assign() also drops what the
        // previous string left in the shared buffer.
        m_units.assign(start, m_pos);
        for (;;) {
            if (m_pos >= m_end)
                return fail("unterminated string");
            const uchar c = uchar(*m_pos);
            if (c == '"') {
                ++m_pos;
                *out = QString(reinterpret_cast<const QChar*>(m_units.data()), int(m_units.size()));
                return true;
            }
            if (c < 0x20) {
                // Raw control characters break RFC 8259, but Qt's parser keeps them and some
                // servers send raw tabs and line breaks in texts: keep them rather than lose the body.
                m_units.push_back(char16_t(c));
                ++m_pos;
            } else if (c == '\\') {
                if (!escape())
                    return false;
            } else if (c < 0x80) {
                // Plain stretches between special characters are copied whole rather than byte by
                // byte.
                const char* run = m_pos;
                skipPlain();
                m_units.insert(m_units.end(), run, m_pos);
            } else if (!utf8Sequence()) {
                return false;
            }
        }
    }

    static bool digit(const char* p)
    {
        return *p >= '0' && *p <= '9';
    }

    // Wants at least one digit, so "1." and "1e" are refused.
    bool digits()
    {
        if (m_pos >= m_end || !digit(m_pos))
            return false;
        while (m_pos < m_end && digit(m_pos))
            ++m_pos;
        return true;
    }

    // Checks the grammar by hand first, then converts: short integers exactly, the rest through a
    // double. value() has made sure that one byte is there to read.
    bool number(QVariant* out)
    {
        const char* start = m_pos;
        const bool negative = *m_pos == '-';
        if (negative)
            ++m_pos;
        const char* integerStart = m_pos;
        if (m_pos < m_end && *m_pos == '0') {
            ++m_pos;
            if (m_pos < m_end && digit(m_pos))
                return fail("illegal number (leading zero)");
        } else if (!digits()) {
            // Back to the start, so that the offset points at the whole token. Bytes that begin no
            // JSON value at all also end here.
            m_pos = start;
            return fail(negative ? "illegal number" : "illegal value");
        }
        const char* integerEnd = m_pos;
        bool integral = true;
        if (m_pos < m_end && *m_pos == '.') {
            ++m_pos;
            if (!digits())
                return fail("illegal number");
            integral = false;
        }
        if (m_pos < m_end && (*m_pos == 'e' || *m_pos == 'E')) {
            ++m_pos;
            if (m_pos < m_end && (*m_pos == '+' || *m_pos == '-'))
                ++m_pos;
            if (!digits())
                return fail("illegal number");
            integral = false;
        }
        // The largest quint64 has 20 digits, and leading zeros are already refused, so anything
        // longer cannot fit and goes to the double path.
        if (integral && integerEnd - integerStart <= 20) {
            quint64 magnitude = 0;
            bool overflow = false;
            for (const char* p = integerStart; p < integerEnd; ++p) {
                const quint64 d = quint64(*p - '0');
                // Tests magnitude * 10 + d against the maximum without wrapping. At
                // 1844674407370955161 a 5 still fits and gives exactly the maximum, while a 6
                // overflows.
                if (magnitude > (~quint64(0) - d) / 10) {
                    overflow = true;
                    break;
                }
                magnitude = magnitude * 10 + d;
            }
            const quint64 int64Max = quint64(std::numeric_limits<qint64>::max());
            // Negative numbers reach one further than positive ones, to -2^63. The negation is
            // done on the unsigned value, because that magnitude has no positive qint64 form.
            if (!overflow && negative && magnitude <= int64Max + 1) {
                *out = qlonglong(~magnitude + 1);
                return true;
            }
            if (!overflow && !negative) {
                *out = magnitude <= int64Max ? QVariant(qlonglong(magnitude))
                                             : QVariant(qulonglong(magnitude));
                return true;
            }
        }
        double d = 0;
        // from_chars ignores the locale, so the decimal point is always a dot. A number out of
        // double range, such as 1e999, fails the whole document.
        const auto result = std::from_chars(start, m_pos, d);
        if (result.ec != std::errc() || result.ptr != m_pos) {
            m_pos = start;
            return fail("number out of range");
        }
        // Qt's variant of a whole double within the qint64 range is a qlonglong.
        if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && std::trunc(d) == d)
            *out = qlonglong(d);
        else
            *out = d;
        return true;
    }

    const char* const m_begin;
    const char* m_pos;
    const char* const m_end;
    CWQJsonReader::ElementSink* const m_sink;
    const char* m_error = nullptr;
    const char* m_errorAt = nullptr;
    // Containers open at the moment; 1 while the members of the top-level object are read.
    int m_depth = 0;
    std::vector<char16_t> m_units; // reused for every string that needs decoding
    static constexpr int kKeyCacheSize = 64;
    static constexpr int kCachedKeyLength = 32;
    QString m_keys[kKeyCacheSize];
};

} // namespace

namespace CWQJsonReader {

bool parseObject(const QByteArray& json, QVariantMap* out, QString* error, ElementSink* sink)
{
    // Parsing into a local map keeps a half-read document from ever showing in *out.
    QVariantMap map;
    Parser parser(json.constData(), json.constData() + json.size(), sink);
    if (!parser.document(&map)) {
        out->clear();
        if (error)
            *error = parser.errorText();
        return false;
    }
    *out = map;
    if (error)
        error->clear();
    return true;
}

} // namespace CWQJsonReader
