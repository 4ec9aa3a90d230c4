#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <limits>

/*  A check of a text before the framework's XML parser sees it.

    The parser trusts its input: a processing instruction followed by text
    inside an element makes it loop for ever, a sequence cut short in invalid
    UTF-8 makes it read past the text, and deep nesting runs it out of stack.
    What passes here is the plain XML this program and the framework write:
    strict UTF-8 without NUL, an optional byte order mark, header, comments and
    processing instructions before the root element, then one root element
    whose elements nest at most maxDepth deep, with ASCII names, quoted
    attribute values, matching end tags and only the five named entities and
    numeric references to characters. Anything else (a document type, CDATA,
    a processing instruction inside the root) is refused with the reason.
    Nothing after the root element's end is read, as the parser reads nothing
    there either.

    The parser also takes time growing with the square of the number of
    entities in an attribute value, and building elements one by one through
    the framework walks every sibling (and every attribute) before the one
    added; parseDocument reads texts itself without that walk, and the limits
    refuse counts of elements, attributes, texts and entities far beyond what
    a reader of the text ever holds before anything is built.
*/
namespace QORXmlTextCheck
{
struct Limits
{
    size_t maxBytes = 0;
    int maxDepth = 0;
    /** In the whole document: elements, attributes, and texts that are not all white space. */
    size_t maxElements = std::numeric_limits<size_t>::max();
    size_t maxAttributes = std::numeric_limits<size_t>::max();
    size_t maxTexts = std::numeric_limits<size_t>::max();
    /** Over every attribute value of the document, the bytes before each
        entity in its value added up: what the framework's parser copies when
        it reads the values (it copies the value read so far at every entity).
        Only texts that parser reads need it.
    */
    size_t maxEntityWork = std::numeric_limits<size_t>::max();
};

/** Ok when size bytes at data are strict UTF-8 (no overlong form, surrogate
    or value past U+10FFFF, no sequence cut short at the end).
*/
juce::Result checkUtf8 (const char* data, size_t size);

/** Ok when the text is safe to hand to juce::XmlDocument (see above). */
juce::Result checkDocument (const char* data, size_t size, const Limits& limits);

/** Checks the text as checkDocument does and, when it passes, reads it into
    elements as the framework's parser would (attributes, and text that is not
    all white space), in time that grows with the text's length alone. Null
    with the reason in result when it fails.
*/
std::unique_ptr<juce::XmlElement> parseDocument (const char* data, size_t size, const Limits& limits,
                                                 juce::Result& result);

/** checkDocument over a string's UTF-8. */
juce::Result checkDocument (const juce::String& text, const Limits& limits);
} // namespace QORXmlTextCheck
