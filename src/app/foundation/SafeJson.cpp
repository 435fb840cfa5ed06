/*
 * Reads JSON text into juce::var values and writes them back as ASCII-escaped text, whole or in
 * portions. Reader descends recursively over a byte range; its first error sets failed and moves
 * the position to the end, so the callers unwind with void values. JsonWriter appends to one
 * string, which toString converts in a single step. StreamWriter fills the same kind of buffer and
 * passes it to its stream whenever it reaches about a megabyte; finish must come last, to send the
 * rest and report whether the writes succeeded.
 */
#include "app/foundation/SafeJson.h"

#include "app/foundation/JsonStreamWriter.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace
{
    //==========================================================================
    class Reader
    {
    public:
        // Nothing is copied: the text and the progress function must outlive the reader, and keys
        // holds views into the text as well. A null progress pointer means no reports.
        Reader (const char* begin, const char* textEnd, const std::function<void (double)>* progress = nullptr)
            : p (begin), start (begin), end (textEnd), onProgress (progress) {}

        // The document must be one object or array with nothing but white space around it.
        // Otherwise the result is a void var, even when a value had already been read.
        juce::var parseDocument()
        {
            skipWhitespace();
            if (p == end || (*p != '{' && *p != '['))
                return {};
            auto result = parseValue (0);
            skipWhitespace();
            return (failed || p != end) ? juce::var() : result;
        }

    private:
        const char* p;
        const char* const start;
        const char* const end;
        const std::function<void (double)>* const onProgress;
        unsigned objectsSinceReport = 0;
        // Once set it stays set. Callers test it after each nested read, because the void var that
        // fail returns looks just like a null that was read properly.
        bool failed = false;
        // Scratch space for parseString, kept between calls to reuse its memory. One string is
        // finished before another begins, so sharing it is sound.
        std::string buffer;
        std::unordered_map<std::string_view, juce::Identifier> keys;

        juce::var fail()
        {
            // Moving to the end as well makes later checks for a character fail, so nothing more
            // is read while the callers return.
            failed = true;
            p = end;
            return {};
        }

        void skipWhitespace()
        {
            // Accepts the space and the codes 9 to 13, from tab to carriage return.
            while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
                ++p;
        }

        // White space before the character is skipped even when the match fails, so callers can
        // try one character after another.
        bool match (char c)
        {
            skipWhitespace();
            if (p != end && *p == c)
            {
                ++p;
                return true;
            }
            return false;
        }

        // A mismatch leaves p inside the word; the callers answer it with fail, so the position no
        // longer matters.
        bool matchWord (const char* word)
        {
            for (; *word != 0; ++word, ++p)
                if (p == end || *p != *word)
                    return false;
            return true;
        }

        // depth counts the containers already open around this value: 0 for the document itself. A
        // bracket met at kMaxDepth is refused, which bounds the recursion.
        juce::var parseValue (int depth)
        {
            skipWhitespace();
            if (p == end)
                return fail();

            switch (*p)
            {
                case '{':  return depth >= SafeJson::kMaxDepth ? fail() : parseObject (depth + 1);
                case '[':  return depth >= SafeJson::kMaxDepth ? fail() : parseArray (depth + 1);
                case '"':
                case '\'': return parseString();
                case 't':  return matchWord ("true") ? juce::var (true) : fail();
                case 'f':  return matchWord ("false") ? juce::var (false) : fail();
                case 'n':  return matchWord ("null") ? juce::var() : fail();
                default:   return parseNumber();
            }
        }

        juce::var parseObject (int depth)
        {
            ++p;
            // Every few thousand objects (a song's notes are objects) the reader says how far it is.
            if (onProgress != nullptr && ++objectsSinceReport == 4096)
            {
                // The fraction is bytes passed over bytes in total. A document with fewer than
                // 4096 objects makes no report, and none is made on completion.
                objectsSinceReport = 0;
                (*onProgress) ((double) (p - start) / (double) std::max<std::ptrdiff_t> (1, end - start));
            }
            auto* object = new juce::DynamicObject();
            // result holds a reference from here on, so each early return below frees the object.
            juce::var result (object);
            // Setting a name that is already there replaces its value, so the last of several
            // equal names wins.
            auto& properties = object->getProperties();
            for (;;)
            {
                skipWhitespace();
                if (p != end && *p == '}')   // empty, or after a trailing comma (the framework's reader allows one)
                {
                    ++p;
                    return result;
                }
                // Names need double quotes, although a string value may also use single ones.
                if (p == end || *p != '"')
                    return fail();
                auto name = parseKey();
                if (failed || ! match (':'))
                    return fail();
                auto value = parseValue (depth);
                // A failed value must be caught here, or it would be stored as a null under this
                // name.
                if (failed)
                    return {};
                // An object cannot hold an empty name: that one pair is left out, not the file.
                if (name.isValid())
                    properties.set (name, std::move (value));
                // Back at the top of the loop a closing brace is accepted, which is how {"a":1,}
                // passes.
                if (match (','))
                    continue;
                if (match ('}'))
                    return result;
                return fail();
            }
        }

        juce::var parseArray (int depth)
        {
            ++p;
            juce::Array<juce::var> elements;
            for (;;)
            {
                if (match (']'))   // empty, or after a trailing comma (the framework's reader allows one)
                    break;
                // With nothing before a comma, as in [,], the comma is read as a value and fails
                // in parseNumber.
                elements.add (parseValue (depth));
                if (failed)
                    return {};
                if (match (','))
                    continue;
                if (match (']'))
                    break;
                return fail();
            }
            return juce::var (std::move (elements));
        }

        // Keys repeat in every record: each distinct plain key is made an Identifier once.
        juce::Identifier parseKey()
        {
            const auto* first = p + 1;
            const auto* q = first;
            // Stops at an escape, a control character or a non-ASCII byte. p has not moved yet, so
            // such a name is read from its opening quote by parseString.
            while (q != end && *q != '"' && *q != '\\' && (unsigned char) *q >= 0x20 && (unsigned char) *q < 0x80)
                ++q;
            if (q != end && *q == '"')
            {
                p = q + 1;
                const std::string_view plain (first, (size_t) (q - first));
                // The lookup uses a view of the input, so a name seen before costs no new string
                // or Identifier.
                if (auto found = keys.find (plain); found != keys.end())
                    return found->second;
                // An invalid Identifier tells parseObject to leave the pair out.
                if (plain.empty())
                    return {};
                return keys.emplace (plain, juce::Identifier (juce::String (juce::CharPointer_UTF8 (first), juce::CharPointer_UTF8 (q)))).first->second;
            }
            // Names with escapes or non-ASCII characters are not cached. Empty text can also mean
            // that parseString failed, which parseObject learns from failed.
            const auto text = parseString().toString();
            return text.isEmpty() ? juce::Identifier() : juce::Identifier (text);
        }

        // Starts on the opening quote, single or double, and ends past the matching one. Plain
        // ASCII becomes a string straight from the input; the first byte that is anything else
        // switches to the buffer.
        juce::var parseString()
        {
            const char quote = *p++;
            const auto* first = p;
            while (p != end && *p != quote && *p != '\\' && (unsigned char) *p >= 0x20 && (unsigned char) *p < 0x80)
                ++p;
            if (p != end && *p == quote)
            {
                const juce::String plain { juce::CharPointer_UTF8 (first), juce::CharPointer_UTF8 (p) };
                ++p;
                return plain;
            }

            // Begins with the plain part already scanned and discards what an earlier string left
            // behind.
            buffer.assign (first, (size_t) (p - first));
            while (p != end && *p != quote)
            {
                if (*p == '\\')
                {
                    if (! readEscape())
                        return fail();
                }
                else if ((unsigned char) *p < 0x80)
                {
                    // Control characters, line breaks included, are taken into the string as they
                    // stand.
                    buffer += *p++;
                }
                else
                {
                    appendUtf8 (readUtf8Character());
                }
            }
            if (p == end)
                return fail();
            ++p;
            return juce::String::fromUTF8 (buffer.data(), (int) buffer.size());
        }

        bool readEscape()
        {
            if (++p == end)
                return false;
            const char c = *p++;
            switch (c)
            {
                case 'a':  buffer += '\a'; return true;
                case 'b':  buffer += '\b'; return true;
                case 'f':  buffer += '\f'; return true;
                case 'n':  buffer += '\n'; return true;
                case 'r':  buffer += '\r'; return true;
                case 't':  buffer += '\t'; return true;
                case 'u':  break;
                default:   buffer += c; return true;   // \" \\ \/ \' and any other character stand for themselves
            }

            auto unit = readHex4();
            if (unit < 0)
                return false;
            // A high surrogate looks ahead for a second escape; fewer than six bytes left cannot
            // hold one.
            if (unit >= 0xd800 && unit < 0xdc00 && end - p >= 6 && p[0] == '\\' && p[1] == 'u')
            {
                const auto* afterHigh = p;
                p += 2;
                const auto low = readHex4();
                if (low >= 0xdc00 && low < 0xe000)
                {
                    appendUtf8 (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
                    return true;
                }
                p = afterHigh;
            }
            appendUtf8 (unit >= 0xd800 && unit < 0xe000 ? 0xfffd : unit);
            return true;
        }

        // Returns the 16-bit value, or -1 when fewer than four bytes remain or one is no hex
        // digit. After a bad digit p has already moved, so a caller that goes on must restore it.
        int readHex4()
        {
            if (end - p < 4)
                return -1;
            int value = 0;
            for (int i = 0; i < 4; ++i)
            {
                const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p++);
                if (digit < 0)
                    return -1;
                value = (value << 4) | digit;
            }
            return value;
        }

        // One UTF-8 sequence, strictly checked: anything malformed is read as U+FFFD, one byte at a time.
        juce::juce_wchar readUtf8Character()
        {
            const auto lead = (unsigned char) *p++;
            const int extra = lead >= 0xf0 && lead < 0xf5 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc2 && lead < 0xe0 ? 1 : -1;
            if (extra < 0 || end - p < extra)
                return 0xfffd;

            // Keeps the payload bits of the lead byte: five for one following byte, four for two,
            // three for three. For e2 82 ac it gives 2, and the two bytes after it make that 0x82
            // and then 0x20ac.
            juce::juce_wchar c = lead & (0x3f >> extra);
            // Checks the following bytes before consuming them, so after a mismatch only the lead
            // byte is gone and the next read starts right behind it.
            for (int i = 0; i < extra; ++i)
                if (((unsigned char) p[i] & 0xc0) != 0x80)
                    return 0xfffd;
            for (int i = 0; i < extra; ++i)
                c = (c << 6) | ((unsigned char) *p++ & 0x3f);

            // Two-byte overlong forms need no test here: their leads, 0xc0 and 0xc1, were already
            // refused above.
            const bool overlong = (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000);
            if (overlong || c > 0x10ffff || (c >= 0xd800 && c < 0xe000))
                return 0xfffd;
            return c;
        }

        void appendUtf8 (juce::juce_wchar c)
        {
            // Four bytes hold the longest UTF-8 sequence; no terminator is written, so the count
            // says how much to append.
            char bytes[4];
            const auto count = juce::CharPointer_UTF8 (bytes).getBytesRequiredFor (c);
            juce::CharPointer_UTF8 (bytes).write (c);
            buffer.append (bytes, count);
        }

        // Where the leading significant digit of a number in range [first, last) stands: 1 for
        // units, 2 for tens, 0 for tenths, -1 for hundredths; saturated far beyond any double.
        static long long decimalOrder (const char* first, const char* last)
        {
            // Capping the order and the exponent at a billion keeps the sums far inside a long
            // long, however many digits the text has.
            constexpr long long limit = 1'000'000'000;
            long long order = 0;
            bool significant = false;
            const auto* c = first;
            for (; c != last && *c >= '0' && *c <= '9'; ++c)
                if (significant || *c != '0')
                {
                    significant = true;
                    order = std::min (order + 1, limit);
                }
            if (c != last && *c == '.')
                for (++c; c != last && *c >= '0' && *c <= '9'; ++c)
                {
                    if (*c != '0')
                        significant = true;
                    else if (! significant)
                        order = std::max (order - 1, -limit);
                }
            if (c != last && (*c == 'e' || *c == 'E'))
            {
                ++c;
                const bool negativeExponent = c != last && *c == '-';
                if (c != last && (*c == '+' || *c == '-'))
                    ++c;
                long long exponent = 0;
                for (; c != last && *c >= '0' && *c <= '9'; ++c)
                    exponent = std::min (exponent * 10 + (*c - '0'), limit);
                // 1e400 gives 1 + 400 = 401, and 0.001e-400 gives -2 - 400 = -402. parseNumber
                // needs just the sign, to choose between infinity and zero.
                order += negativeExponent ? -exponent : exponent;
            }
            return order;
        }

        // parseValue sends any character it does not recognise here, so a stray letter or comma
        // fails for want of a digit.
        juce::var parseNumber()
        {
            bool negative = false;
            if (*p == '-')
            {
                negative = true;
                ++p;
                skipWhitespace();   // the framework's reader allows "- 5"
            }
            // The sign stays outside the range because white space may follow it; it is applied to
            // the finished value instead.
            const auto* digits = p;
            while (p != end && *p >= '0' && *p <= '9')
                ++p;
            if (p == digits)
                return fail();

            const bool fractional = p != end && (*p == '.' || *p == 'e' || *p == 'E');
            // Up to 18 digits fit in an int64. A longer integer is read as a double and may lose
            // its last digits.
            if (fractional || p - digits > 18)
            {
                if (fractional)
                {
                    if (*p == '.')
                        for (++p; p != end && *p >= '0' && *p <= '9';)
                            ++p;
                    if (p != end && (*p == 'e' || *p == 'E'))
                    {
                        ++p;
                        if (p != end && (*p == '+' || *p == '-'))
                            ++p;
                        while (p != end && *p >= '0' && *p <= '9')
                            ++p;
                    }
                }
                double value = 0.0;
                // from_chars ignores the locale, so the decimal sign is always a point. Its end
                // must equal p: for 1e it stops after the 1 while the scan has passed the e, and
                // the number is refused.
                const auto result = std::from_chars (digits, p, value);
                if (result.ec == std::errc::result_out_of_range)
                {
                    // Beyond a double's range either way: infinity or zero, as the framework's reader
                    // gives (its own parse of the exponent overflows an int on long exponents).
                    value = decimalOrder (digits, p) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
                }
                else if (result.ec != std::errc() || result.ptr != p)
                {
                    return fail();
                }
                return negative ? -value : value;
            }

            juce::int64 magnitude = 0;
            for (const auto* d = digits; d != p; ++d)
                magnitude = magnitude * 10 + (*d - '0');
            // 2147483647 becomes an int and 2147483648 an int64. So does -2147483648, because the
            // test looks at the magnitude.
            const auto value = negative ? -magnitude : magnitude;
            // The framework's rule: an int when the magnitude fits in 31 bits, else an int64.
            return (magnitude >> 31) != 0 ? juce::var (value) : juce::var ((int) value);
        }
    };

    //==========================================================================
    class JsonWriter
    {
    public:
        // The output so far. StreamWriter also adds punctuation to it directly, and empties it
        // after handing it over.
        std::string text;

        // Appends one value and recurses through writeArray and writeObject. Infinity and NaN have
        // no JSON form and are written as null, so they are read back as void.
        void write (const juce::var& value)
        {
            if (value.isString())
            {
                text += '"';
                writeEscaped (value.toString());
                text += '"';
            }
            else if (value.isVoid())                   text += "null";
            else if (value.isUndefined())              text += "undefined";
            else if (value.isBool())                   text += (bool) value ? "true" : "false";
            else if (value.isInt() || value.isInt64()) writeInteger ((juce::int64) value);
            else if (value.isDouble())                 text += std::isfinite ((double) value) ? value.toString().toStdString() : "null";
            else if (value.isArray())                  writeArray (*value.getArray());
            else if (auto* object = value.getDynamicObject())
                writeObject (*object);
            else
                text += value.toString().toStdString();
        }

        // Writes the quoted name with its colon and space. StreamWriter::writeObject uses it too,
        // which keeps the two layouts the same.
        void writeMemberName (const juce::Identifier& name)
        {
            text += '"';
            writeEscaped (name.toString());
            text += "\": ";
        }

    private:
        void writeInteger (juce::int64 number)
        {
            // The longest int64 takes 20 characters, sign included. to_chars writes no terminator,
            // so its end pointer sets the length.
            char digits[24];
            const auto result = std::to_chars (std::begin (digits), std::end (digits), number);
            text.append (digits, result.ptr);
        }

        void writeArray (const juce::Array<juce::var>& elements)
        {
            text += '[';
            for (int i = 0; i < elements.size(); ++i)
            {
                if (i > 0)
                    text += ", ";
                write (elements.getReference (i));
            }
            text += ']';
        }

        void writeObject (juce::DynamicObject& object)
        {
            const auto& properties = object.getProperties();
            text += '{';
            for (int i = 0; i < properties.size(); ++i)
            {
                if (i > 0)
                    text += ", ";
                writeMemberName (properties.getName (i));
                write (properties.getValueAt (i));
            }
            text += '}';
        }

        // Copies runs of plain ASCII in one go and escapes what lies between them. Anything
        // outside codes 32 to 126 is escaped, which keeps the written strings pure ASCII.
        void writeEscaped (const juce::String& string)
        {
            const auto* bytes = string.toRawUTF8();
            for (;;)
            {
                const auto* runStart = bytes;
                // A byte of 0x80 or more stops the run whether char is signed (it is negative) or
                // unsigned (it is above 126). The terminating zero stops it too.
                while (*bytes >= 32 && *bytes < 127 && *bytes != '"' && *bytes != '\\')
                    ++bytes;
                text.append (runStart, bytes);
                if (*bytes == 0)
                    return;

                juce::CharPointer_UTF8 character (bytes);
                const auto c = character.getAndAdvance();
                bytes = character.getAddress();
                switch (c)
                {
                    case '"':  text += "\\\""; break;
                    case '\\': text += "\\\\"; break;
                    case '\a': text += "\\a"; break;
                    case '\b': text += "\\b"; break;
                    case '\f': text += "\\f"; break;
                    case '\t': text += "\\t"; break;
                    case '\r': text += "\\r"; break;
                    case '\n': text += "\\n"; break;
                    default:   writeUnicodeEscape (c); break;
                }
            }
        }

        void writeUnicodeEscape (juce::juce_wchar c)
        {
            juce::CharPointer_UTF16::CharType units[2] = {};
            const bool pair = juce::CharPointer_UTF16::getBytesRequiredFor (c) > 2;
            juce::CharPointer_UTF16 (units).write (c);
            for (int i = 0; i < (pair ? 2 : 1); ++i)
            {
                static constexpr char hex[] = "0123456789abcdef";
                const auto unit = (unsigned) units[i];
                // Takes the unit four bits at a time from the top, so there are always four
                // digits, leading zeros included.
                const char escape[] = { '\\', 'u', hex[(unit >> 12) & 15], hex[(unit >> 8) & 15], hex[(unit >> 4) & 15], hex[unit & 15] };
                text.append (escape, sizeof (escape));
            }
        }
    };
}

namespace SafeJson
{
    juce::var parse (const juce::String& text)
    {
        // The bytes belong to text, which the caller keeps alive for the whole call; the values
        // read do not point into them.
        const auto* begin = text.toRawUTF8();
        return Reader (begin, begin + std::strlen (begin)).parseDocument();
    }

    juce::var parse (const juce::String& text, const std::function<void (double)>& onProgress)
    {
        const auto* begin = text.toRawUTF8();
        // An empty function is passed on as null, because calling it would throw.
        return Reader (begin, begin + std::strlen (begin), onProgress ? &onProgress : nullptr).parseDocument();
    }

    juce::String toString (const juce::var& value)
    {
        // Texts written on one thread tend to be the same file again: start at the last size seen.
        static thread_local size_t lastSize = 0;

        JsonWriter writer;
        // An eighth of slack lets the text grow a little without moving: after 800 bytes, 900 are
        // reserved.
        writer.text.reserve (lastSize + lastSize / 8);
        writer.write (value);
        lastSize = writer.text.size();
        const auto* data = writer.text.data();
        return juce::String (juce::CharPointer_UTF8 (data), juce::CharPointer_UTF8 (data + writer.text.size()));
    }

    //==========================================================================
    class StreamWriter::Writer : public JsonWriter {};

    namespace
    {
        // 1,048,576 bytes. The size is checked after a value has been written, so a portion can be
        // larger than this.
        constexpr size_t kHandOverBytes = 1 << 20;
    }

    StreamWriter::StreamWriter (juce::OutputStream& out)
        : writer (std::make_unique<Writer>()), stream (out)
    {
        // A quarter more than the threshold, so a value that overshoots it moderately does not
        // force a reallocation.
        writer->text.reserve (kHandOverBytes + kHandOverBytes / 4);
    }

    // Sends nothing: text still buffered reaches the stream only if finish was called before.
    StreamWriter::~StreamWriter() = default;

    // Passes the buffer on when it is large enough, or at any size when always is set. After a
    // failed write, later text is discarded instead of sent, so callers may carry on and learn of
    // the failure from finish.
    void StreamWriter::handOver (bool always)
    {
        auto& text = writer->text;
        if (text.empty() || (! always && text.size() < kHandOverBytes))
            return;
        if (! failed && ! stream.write (text.data(), text.size()))
            failed = true;
        text.clear();
    }

    void StreamWriter::write (const juce::var& value)
    {
        writer->write (value);
        handOver (false);
    }

    // Writes an object member by member. The callback gets each name after it has been written: it
    // returns true when it has written the value itself through this writer, and false to have the
    // stored value written. A true without exactly one value written would break the JSON.
    void StreamWriter::writeObject (const juce::var& object, const std::function<bool (const juce::Identifier&)>& member)
    {
        auto* dynamicObject = object.getDynamicObject();
        // Anything that is not an object is written as a plain value, and the callback is not
        // called.
        if (dynamicObject == nullptr)
        {
            write (object);
            return;
        }

        const auto& properties = dynamicObject->getProperties();
        writer->text += '{';
        for (int i = 0; i < properties.size(); ++i)
        {
            if (i > 0)
                writer->text += ", ";
            writer->writeMemberName (properties.getName (i));
            // The callback and write may hand the buffer over and empty it, so nothing here relies
            // on what it still holds.
            if (! member (properties.getName (i)))
                write (properties.getValueAt (i));
        }
        writer->text += '}';
        handOver (false);
    }

    // Supplies the brackets and commas, while element must write exactly one value for each index
    // from 0 to count - 1. The elements need never exist together in memory; a count of 0 gives an
    // empty array.
    void StreamWriter::writeArray (size_t count, const std::function<void (size_t)>& element)
    {
        writer->text += '[';
        for (size_t i = 0; i < count; ++i)
        {
            if (i > 0)
                writer->text += ", ";
            element (i);
        }
        writer->text += ']';
        handOver (false);
    }

    bool StreamWriter::finish()
    {
        // Sends the remainder whatever its size. The result is true only if no write to the stream
        // has failed since construction.
        handOver (true);
        stream.flush();
        return ! failed;
    }
}
