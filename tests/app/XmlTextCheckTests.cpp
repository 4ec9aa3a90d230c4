/*  The check a text passes before the XML parser sees it: what the program and
    the framework write passes, and what would hang, overrun or exhaust the
    parser is refused with a reason.
*/
#include "app/QORXmlTextCheck.h"

#include <gtest/gtest.h>

namespace
{
// Documents here may hold 1 << 20 (1,048,576) bytes and nest elements 8 deep; the table below pins
// the depth edge with nested (8) passing and nested (9) refused.
constexpr QORXmlTextCheck::Limits limits { 1 << 20, 8 };

// Builds well-formed elements one inside the other, so depth alone decides the verdict: nested (2)
// gives <a><a></a></a>.
std::string nested (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return text;
}

TEST (XmlTextCheck, WhatTheFrameworkWritesPasses)
{
    juce::XmlElement root ("PROPERTIES");
    auto* value = root.createNewChildElement ("VALUE");
    value->setAttribute ("name", "every character");
    juce::String all;

    // Starts at 1 because a zero would end the string; the run to 0x2ff takes in control
    // characters and the markup characters, which the writer has to escape.
    for (juce::juce_wchar c = 1; c < 0x300; ++c)
        all += juce::String::charToString (c);

    // Adds a four-byte (U+1F3B9) and a three-byte (U+20AC) UTF-8 sequence, since the loop's
    // characters need at most two bytes.
    value->setAttribute ("val", all + juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9 \xe2\x82\xac")));
    // Written out, the markup in this value and in the text below is escaped, so it must pass
    // although a raw <?x?> inside an element is refused.
    value->createNewChildElement ("AUDIO")->setAttribute ("x", "<?x?>y & \"'");
    value->addTextElement ("text <?x?> & more");

    for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine(),
                                juce::XmlElement::TextFormat().withoutHeader() })
    {
        const auto text = root.toString (format);
        EXPECT_TRUE (QORXmlTextCheck::checkDocument (text, limits).wasOk())
            << QORXmlTextCheck::checkDocument (text, limits).getErrorMessage();
        auto parsed = juce::parseXML (text);
        ASSERT_NE (parsed, nullptr);
        // The false makes attribute order count as well.
        EXPECT_TRUE (parsed->isEquivalentTo (&root, false));

        // Read by the check itself, the same elements.
        auto result = juce::Result::ok();
        auto own = QORXmlTextCheck::parseDocument (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits, result);
        ASSERT_NE (own, nullptr) << result.getErrorMessage();
        EXPECT_TRUE (own->isEquivalentTo (&root, false)) << own->toString();
    }
}

TEST (XmlTextCheck, TextsThatPassOrAreRefused)
{
    // A std::string carries its own length, so a case can hold a zero byte.
    struct Case
    {
        std::string text;
        bool passes;
    };

    // Several cases sit just past an edge: &#x110000; is one above the last code point, and
    // &#xD800; is a surrogate. Among the bytes, c0 af is an overlong form, ed a0 80 encodes the
    // surrogate U+D800 and f4 90 80 80 encodes U+110000. The two zero-byte cases give their
    // lengths (3 + 1 + 4 = 8 and 6 + 1 + 3 = 10), or the string would stop at the zero.
    const Case cases[] = {
        { "<a/>", true },
        { "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- c --><?pi x?>\n<a b='1' c = \"2\"/>", true },
        { "<a>&amp;&LT;&gt;&quot;&apos;&#10;&#x1F3B9;</a>", true },
        { "<a><!-- <?x?> --><b/>text</a>trailing text is not read", true },
        { nested (8), true },
        // What the parser loops on for ever.
        { "<a><?x?>y</a>", false },
        { "<a><b/><?x?> y</a>", false },
        // Declarations, entities and references to nothing.
        { "<!DOCTYPE a><a/>", false },
        { "<a><![CDATA[x]]></a>", false },
        { "<a>&x;</a>", false },
        { "<a b=\"&#0;\"/>", false },
        { "<a b=\"&#xD800;\"/>", false },
        { "<a b=\"&#x110000;\"/>", false },
        { "<a b=\"&#1234567890123;\"/>", false },
        { "<a b=\"&#;\"/>", false },
        { "<a>&amp</a>", false },
        // Structure.
        { nested (9), false },
        { "", false },
        { "   ", false },
        { "text", false },
        { "<a>", false },
        { "<a></b>", false },
        { "<a b></a>", false },
        { "<a b=1/>", false },
        { "<a b=\"1/>", false },
        { "<a <?x?>/>", false },
        { "< a/>", false },
        { "<a></a", false },
        { "<!-- open", false },
        { "<?x", false },
        { std::string ("<a>\0</a>", 8), false },
        { std::string ("<a b=\"\0\"/>", 10), false },
        // Not UTF-8.
        { "<a>\xff</a>", false },
        { "<a>\xc0\xaf</a>", false },
        { "<a>\xed\xa0\x80</a>", false },
        { "<a>\xf4\x90\x80\x80</a>", false },
        { "<a/>\xf0\x9f\x8e", false },
        { "<a>\x80</a>", false },
    };

    for (const auto& c : cases)
    {
        const auto result = QORXmlTextCheck::checkDocument (c.text.data(), c.text.size(), limits);
        // The failure message goes through c_str(), so a case with a zero byte is printed only up
        // to it.
        EXPECT_EQ (result.wasOk(), c.passes) << juce::String (juce::CharPointer_UTF8 (c.text.c_str())) << ": "
                                             << result.getErrorMessage();

        if (! c.passes)
        {
            EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        }
    }
}

TEST (XmlTextCheck, ATextOverTheSizeLimitIsRefusedUnread)
{
    // Well formed apart from its size: the tags add 7 bytes to maxBytes, so the text is 7 over the
    // limit.
    const std::string text = "<a>" + std::string (limits.maxBytes, 'x') + "</a>";
    const auto result = QORXmlTextCheck::checkDocument (text.data(), text.size(), limits);
    ASSERT_TRUE (result.failed());
    // The wording is checked so that a refusal for another reason does not count.
    EXPECT_TRUE (result.getErrorMessage().contains ("too large")) << result.getErrorMessage();
}

TEST (XmlTextCheck, ManySiblingsAndTextsAreReadInTheirOrder)
{
    // Elements are built without the framework's walk over the siblings
    // before each one: the children and texts still come in the text's order.
    std::string text = "<r>";

    // Round 0 adds <a i="0"><b/>t0<c/></a>x0, mixing texts and elements at two levels.
    for (int i = 0; i < 3000; ++i)
        text += "<a i=\"" + std::to_string (i) + "\"><b/>t" + std::to_string (i) + "<c/></a>x" + std::to_string (i);

    text += "end</r>";
    // The byte limit equals the text's own size, so a text exactly at the limit must pass; the
    // deepest element, b or c inside a inside r, is at level 3 of 4.
    const QORXmlTextCheck::Limits unlimited { text.size(), 4 };
    auto result = juce::Result::ok();
    const auto own = QORXmlTextCheck::parseDocument (text.data(), text.size(), unlimited, result);
    const auto framework = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));

    ASSERT_NE (own, nullptr) << result.getErrorMessage();
    ASSERT_NE (framework, nullptr);
    // Text nodes count as children: 3000 a elements and 3000 texts, the closing "end" joining the
    // last one as x2999end.
    EXPECT_EQ (own->getNumChildElements(), 6000);
    // Children are compared in sequence, so one out of place fails here even when the count is
    // right.
    EXPECT_TRUE (own->isEquivalentTo (framework.get(), false));
}
} // namespace
