/*
 * Checks a whole text byte by byte against a narrow form of XML and, when asked, builds juce
 * elements in the same pass. The entry points at the end refuse a text over the size limit first,
 * then one that is not strict UTF-8, and then run one Scanner over it. The Scanner reads what
 * precedes the root, then alternates between start tags and content until the last open element
 * closes. Its position moves forward through the text, and the first failure ends the scan with a
 * reason and a byte offset. Checking and building share one path, so both accept the same texts
 * under the same limits.
 */
#include "QORXmlTextCheck.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace QORXmlTextCheck
{
namespace
{
// ASCII only: a byte of a multi-byte UTF-8 character matches no range, so a name holding one is
// refused. A digit, '-' or '.' may also begin a name here.
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == ':' || c == '.';
}

bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int hexValue (char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';

    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;

    return -1;
}

// The caller makes sure that n bytes can be read at text. Only text is folded, so lower must
// already be in lower case.
bool equalsIgnoringAsciiCase (const char* text, const char* lower, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
        if ((text[i] >= 'A' && text[i] <= 'Z' ? (char) (text[i] - 'A' + 'a') : text[i]) != lower[i])
            return false;

    return true;
}

// Takes 64 bits because a numeric reference can reach twelve decimal digits before it is judged
// here. Zero, the surrogates and values past 0x10ffff are refused.
bool isCharacter (juce::int64 code) noexcept
{
    return code > 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
}

// The code must have passed isCharacter, as the lead byte has no room for more than 21 bits.
void appendUtf8 (std::string& text, juce::uint32 code)
{
    if (code < 0x80)
    {
        text += (char) code;
        return;
    }

    // The number of continuation bytes also gives the lead byte's marker: 0xf0 shifted left by 3 -
    // more and cut to eight bits is 0xc0, 0xe0 or 0xf0. For 0xe9, more is 1, the lead is 0xc0 | 3
    // = 0xc3, and the loop adds 0x80 | 0x29 = 0xa9.
    const auto more = code < 0x800 ? 1 : (code < 0x10000 ? 2 : 3);
    text += (char) (((0xf0u << (3 - more)) & 0xffu) | (code >> (6 * more)));

    for (int shift = 6 * (more - 1); shift >= 0; shift -= 6)
        text += (char) (0x80 | ((code >> shift) & 0x3f));
}

// One pass over one text, so an object serves for a single run(). It keeps pointers into the
// caller's bytes, which must outlive it. Nesting is held in vectors instead of recursive calls, so
// a deep document does not use up the call stack.
class Scanner
{
public:
    /** building: whether the elements are made as they are read (see root). */
    Scanner (const char* data, size_t size, const Limits& l, bool building)
        : start (data), p (data), end (data + size), limits (l), build (building)
    {
    }

    /** The document's root element, once run() passed a text while building. */
    std::unique_ptr<juce::XmlElement> root;

    juce::Result run()
    {
        // A byte order mark is accepted at the very start only; the offsets in messages still
        // count its three bytes.
        if (startsWith ("\xef\xbb\xbf"))
            p += 3;

        // Before the root element: what the parser skips on its way to it.
        for (;;)
        {
            skipSpace();

            if (p >= end)
                return fail ("there is no element");

            if (startsWith ("<?") || startsWith ("<!--"))
            {
                // startsWith has matched at least two bytes, so p[1] can be read. Stepping over
                // the whole opening first keeps its own dashes from closing the comment: "<!-->"
                // is still open.
                const auto isComment = p[1] == '!';
                p += isComment ? 4 : 2;

                if (! skipPast (isComment ? "-->" : "?>"))
                    return fail (isComment ? "a comment is not closed" : "a processing instruction is not closed");

                continue;
            }

            // From here element() reads to the root's end, and whatever follows the root is left
            // unread.
            if (*p == '<' && p + 1 < end && isNameChar (p[1]))
                return element();

            return fail (startsWith ("<!") ? "a document type or other declaration" : "no element begins");
        }
    }

private:
    const char* const start;
    const char* p;
    const char* const end;
    const Limits limits;
    const bool build;
    // The names of the open elements, innermost last, as views into the text; an end tag is
    // compared with the last one. While building, made grows and shrinks in step with it.
    std::vector<std::string_view> open;
    // Totals over the whole document, not per element, so many small elements reach a limit as
    // surely as one large one.
    size_t elements = 0, attributeCount = 0, texts = 0, entityWork = 0;
    // Whether the text since the last markup holds more than white space.
    bool textHasContent = false;

    // While building: the elements open, innermost last, each with the
    // children read so far (added to it only when it ends, in one pass from
    // the last: the framework adds a child after walking all before it), and
    // the characters of the attribute value or text being read (decoded once,
    // in one buffer: the framework's parser copies the whole value again for
    // every entity).
    struct Open
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    std::vector<Open> made;
    std::string gathered;

    juce::Result startElement (std::string_view tag)
    {
        // Counted before the element is allocated, so a document over the limit stops without
        // making the one too many.
        if (++elements > limits.maxElements)
            return fail ("more than " + juce::String ((juce::int64) limits.maxElements) + " elements");

        if (build)
            made.push_back ({ std::make_unique<juce::XmlElement> (juce::String (tag.data(), tag.size())), {} });

        return juce::Result::ok();
    }

    // Called for an end tag and for "/>" alike; an element must be open.
    void endElement()
    {
        open.pop_back();

        if (! build)
            return;

        auto done = std::move (made.back());
        made.pop_back();

        // Prepending from the last child to the first gives the original order without walking the
        // siblings: for children b and c, c goes in first and b is then put before it.
        for (auto child = done.children.rbegin(); child != done.children.rend(); ++child)
            done.element->prependChildElement (child->release());

        // With no element left around it, the finished one is the root; otherwise it waits in its
        // parent's list until the parent ends too.
        if (made.empty())
            root = std::move (done.element);
        else
            made.back().children.push_back (std::move (done.element));
    }

    /** The text gathered since the last element, as the parser keeps it (none when it is all white space). */
    juce::Result addText()
    {
        // The flag is taken and reset at each piece of markup in the content, so it speaks for one
        // run of text. It is kept apart from gathered because a check without building stores only
        // the characters that entities stand for.
        const auto hasContent = std::exchange (textHasContent, false);

        if (hasContent && ! open.empty())
        {
            // Text on both sides of a comment counts as two, since the comment's '<' ends the
            // first run.
            if (++texts > limits.maxTexts)
                return fail ("more than " + juce::String ((juce::int64) limits.maxTexts) + " texts");

            if (build)
                made.back().children.emplace_back (
                    juce::XmlElement::createTextElement (juce::String::fromUTF8 (gathered.data(), (int) gathered.size())));
        }

        gathered.clear();
        return juce::Result::ok();
    }

    // The offset is where reading stopped, which can lie past the start of the faulty construct:
    // for an unclosed comment it is just after "<!--".
    juce::Result fail (const juce::String& why) const
    {
        return juce::Result::fail (why + " (at byte " + juce::String ((juce::int64) (p - start)) + ")");
    }

    bool startsWith (const char* s) const noexcept
    {
        // The remaining length is compared first, so memcmp does not read past the end of the
        // text.
        const auto n = std::strlen (s);
        return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
    }

    bool skipPast (const char* s) noexcept
    {
        const std::string_view rest (p, (size_t) (end - p));
        const auto at = rest.find (s);

        // When the closing mark is missing, p stays where it was, so the message points just after
        // the opening.
        if (at == std::string_view::npos)
            return false;

        p += at + std::strlen (s);
        return true;
    }

    void skipSpace() noexcept
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    // May return an empty view, when no name character stands at p; p then does not move.
    std::string_view name() noexcept
    {
        const auto* b = p;

        while (p < end && isNameChar (*p))
            ++p;

        return { b, (size_t) (p - b) };
    }

    /** At '&': one of the named entities or a reference to a character, added to
        the text being gathered.
    */
    bool entity()
    {
        ++p;

        // Each name includes its semicolon, so "&amp" without one is refused. Case is ignored:
        // "&AMP;" gives '&'.
        for (const auto& [named, character] : { std::pair { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' } })
        {
            const auto n = std::strlen (named);

            if ((size_t) (end - p) >= n && equalsIgnoringAsciiCase (p, named, n))
            {
                p += n;
                gathered += character;
                return true;
            }
        }

        if (p >= end || *p != '#')
            return false;

        ++p;
        const auto hex = p < end && (*p == 'x' || *p == 'X');
        p += hex ? 1 : 0;
        juce::int64 code = 0;
        int digits = 0;

        for (; p < end && *p != ';'; ++p)
        {
            const auto v = hex ? hexValue (*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

            // The digit limits, leading zeros included, keep code far inside 64 bits: at most 16^8
            // - 1 in hexadecimal or 10^12 - 1 in decimal. Such values get through the loop and are
            // refused by isCharacter below.
            if (v < 0 || ++digits > (hex ? 8 : 12))
                return false;

            code = code * (hex ? 16 : 10) + v;
        }

        // The loop also ends when the text does, so the semicolon must be confirmed. "&#;" and
        // "&#x;" fail for want of digits, and "&#0;" because zero is not a character.
        if (p >= end || digits == 0 || ! isCharacter (code))
            return false;

        ++p;
        appendUtf8 (gathered, (juce::uint32) code);
        return true;
    }

    /** At '<' and a name: the whole element, then the elements around it until the root ends. */
    juce::Result element()
    {
        for (;;)
        {
            // A start tag.
            ++p;
            // The name is pushed before the depth is tested, so the root counts as depth 1 and a
            // maxDepth of 0 refuses every document.
            open.push_back (name());

            if ((int) open.size() > limits.maxDepth)
                return fail ("elements are nested more than " + juce::String (limits.maxDepth) + " deep");

            if (auto r = startElement (open.back()); r.failed())
                return r;

            // This may close the element at once ("/>"), so the content loop below can begin with
            // the parent as the innermost element, or with none open.
            if (auto r = attributes(); r.failed())
                return r;

            // The content up to the next start tag, or to the root's end.
            for (;;)
            {
                // Must come before the end-of-text test: a document may stop right after its root,
                // and the messages below read open.back(), which needs an open element.
                if (open.empty())
                    return juce::Result::ok();

                if (p >= end)
                    return fail ("the element \"" + juce::String (open.back().data(), open.back().size())
                                 + "\" is not closed");

                // checkUtf8 lets a NUL through as an ASCII byte, so it is refused here and in
                // attribute values.
                if (*p == '\0')
                    return fail ("a NUL character");

                if (*p == '&')
                {
                    // Only what this entity added is tested for white space, so "&#32;" alone does
                    // not make the text count as content while "&amp;" does.
                    const auto before = gathered.size();

                    if (! entity())
                        return fail ("an unknown entity or invalid character reference");

                    textHasContent = textHasContent || ! std::all_of (gathered.begin() + (std::ptrdiff_t) before, gathered.end(), isSpace);
                    continue;
                }

                if (*p != '<')
                {
                    textHasContent = textHasContent || ! isSpace (*p);

                    if (build)
                        gathered += *p;

                    ++p;
                    continue;
                }

                // Any '<' ends the text so far. It has to be stored before the markup is read,
                // because a start tag's attributes reuse the gathered buffer and a child element
                // must come after the text before it.
                if (auto r = addText(); r.failed())
                    return r;

                if (startsWith ("<!--"))
                {
                    p += 4;

                    if (! skipPast ("-->"))
                        return fail ("a comment is not closed");

                    continue;
                }

                if (startsWith ("</"))
                {
                    p += 2;

                    // name() moves p past the tag's name. The comparison is exact, case included.
                    if (name() != open.back())
                        return fail ("an end tag does not match \"" + juce::String (open.back().data(), open.back().size())
                                     + "\"");

                    skipSpace();

                    if (p >= end || *p != '>')
                        return fail ("an end tag is not closed");

                    ++p;
                    endElement();
                    continue;
                }

                // A child element: leaving the inner loop returns to the start-tag code with p
                // still on the '<', which that code steps over.
                if (p + 1 < end && isNameChar (p[1]))
                    break;

                return fail (startsWith ("<?") ? "a processing instruction inside an element"
                                               : "markup that is not an element or a comment");
            }
        }
    }

    /** After a start tag's name: its attributes and its end ("/>" closes the element too). */
    juce::Result attributes()
    {
        // Each turn reads one attribute or the tag's end.
        for (;;)
        {
            skipSpace();

            if (p >= end)
                return fail ("a start tag is not closed");

            if (startsWith ("/>"))
            {
                p += 2;
                endElement();
                return juce::Result::ok();
            }

            if (*p == '>')
            {
                ++p;
                return juce::Result::ok();
            }

            if (! isNameChar (*p))
                return fail ("an unexpected character in a start tag");

            if (++attributeCount > limits.maxAttributes)
                return fail ("more than " + juce::String ((juce::int64) limits.maxAttributes) + " attributes");

            const auto attribute = name();
            skipSpace();

            if (p >= end || *p != '=')
                return fail ("an attribute without a value");

            ++p;
            skipSpace();

            if (p >= end || (*p != '"' && *p != '\''))
                return fail ("an attribute value without quotes");

            // The value runs to the same kind of quote that opened it; the other kind, '<' and '>'
            // are plain characters inside.
            const auto quote = *p++;
            const auto* const valueStart = p;
            gathered.clear();

            while (p < end && *p != quote)
            {
                if (*p == '\0')
                    return fail ("a NUL character");

                if (*p == '&')
                {
                    // Adds the number of source bytes between the value's start and this entity.
                    // In "a&amp;b&amp;" the entities stand at offsets 1 and 7, so the value costs
                    // 8. With many entities in one long value the sum grows with the square of
                    // their number.
                    entityWork += (size_t) (p - valueStart);

                    if (entityWork > limits.maxEntityWork)
                        return fail ("the attribute values hold more entities than their reader takes in good time");

                    if (! entity())
                        return fail ("an unknown entity or invalid character reference");
                }
                else
                {
                    if (build)
                        gathered += *p;

                    ++p;
                }
            }

            // The loop ends at the quote or at the end of the text; only the first is a whole
            // value.
            if (p >= end)
                return fail ("an attribute value is not closed");

            ++p;

            if (build)
                made.back().element->setAttribute (juce::String (attribute.data(), attribute.size()),
                                                   juce::String::fromUTF8 (gathered.data(), (int) gathered.size()));

            gathered.clear();
        }
    }
};
} // namespace

//==============================================================================
juce::Result checkUtf8 (const char* data, size_t size)
{
    const auto* u = reinterpret_cast<const juce::uint8*> (data);

    // Each turn starts on the first byte of a character and advances by that character's length.
    for (size_t i = 0; i < size;)
    {
        const auto b = u[i];

        if (b < 0x80)
        {
            ++i;
            continue;
        }

        size_t more = 0;
        juce::uint32 code = 0, minimum = 0;

        // The lead byte's high bits give the number of bytes to follow, and minimum is the
        // smallest code that needs that many. A stray continuation byte (0x80 to 0xbf) or one from
        // 0xf8 up matches no pattern and is refused.
        if ((b & 0xe0) == 0xc0)
        {
            more = 1;
            code = b & 0x1fu;
            minimum = 0x80;
        }
        else if ((b & 0xf0) == 0xe0)
        {
            more = 2;
            code = b & 0x0fu;
            minimum = 0x800;
        }
        else if ((b & 0xf8) == 0xf0)
        {
            more = 3;
            code = b & 0x07u;
            minimum = 0x10000;
        }
        else
        {
            return juce::Result::fail ("invalid UTF-8 (at byte " + juce::String ((juce::int64) i) + ")");
        }

        // Tested before any following byte is read. As i is below size, the subtraction cannot
        // wrap round.
        if (size - i - 1 < more)
            return juce::Result::fail ("UTF-8 cut short (at byte " + juce::String ((juce::int64) i) + ")");

        for (size_t k = 1; k <= more; ++k)
        {
            if ((u[i + k] & 0xc0) != 0x80)
                return juce::Result::fail ("invalid UTF-8 (at byte " + juce::String ((juce::int64) (i + k)) + ")");

            code = (code << 6) | (u[i + k] & 0x3fu);
        }

        // Refuses overlong forms: 0xc0 0xaf passes the bit patterns but decodes to 0x2f, below the
        // minimum of 0x80. Surrogates and values past 0x10ffff fail isCharacter.
        if (code < minimum || ! isCharacter (code))
            return juce::Result::fail ("invalid UTF-8 (at byte " + juce::String ((juce::int64) i) + ")");

        i += more + 1;
    }

    return juce::Result::ok();
}

namespace
{
// The size comes first so that an oversized text is refused without being read. The Scanner can
// then compare single bytes, since no byte of a multi-byte character equals an ASCII markup
// character.
juce::Result checkSizeAndUtf8 (const char* data, size_t size, const Limits& limits)
{
    if (size > limits.maxBytes)
        return juce::Result::fail ("the text is too large (" + juce::String ((juce::int64) size) + " bytes, more than "
                                   + juce::String ((juce::int64) limits.maxBytes) + ")");

    return checkUtf8 (data, size);
}
} // namespace

juce::Result checkDocument (const char* data, size_t size, const Limits& limits)
{
    if (auto r = checkSizeAndUtf8 (data, size, limits); r.failed())
        return r;

    // Without building, the same rules and counts apply but no element is made.
    return Scanner (data, size, limits, false).run();
}

std::unique_ptr<juce::XmlElement> parseDocument (const char* data, size_t size, const Limits& limits,
                                                 juce::Result& result)
{
    result = checkSizeAndUtf8 (data, size, limits);

    if (result.failed())
        return {};

    Scanner scanner (data, size, limits, true);
    result = scanner.run();
    // The root is handed to the caller only after a full pass; on failure the elements made so far
    // go with the scanner.
    return result.wasOk() ? std::move (scanner.root) : nullptr;
}

juce::Result checkDocument (const juce::String& text, const Limits& limits)
{
    return checkDocument (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
}
} // namespace QORXmlTextCheck
