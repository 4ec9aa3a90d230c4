#include "QORTextDecoding.h"

#include <cstring>

namespace
{
/** The number of bytes of the strict UTF-8 sequence starting at i, or 0 when
    no valid sequence starts there.
*/
size_t sequenceLength (const unsigned char* b, size_t i, size_t size) noexcept
{
    const auto lead = b[i];

    if (lead == 0)
        return 0;

    if (lead < 0x80)
        return 1;

    auto continuation = [&] (size_t k)
    { return i + k < size && (b[i + k] & 0xc0) == 0x80; };

    // The ranges of the second byte rule out overlong forms (C0, C1, E0 80..9F,
    // F0 80..8F), surrogates (ED A0..BF) and code points above U+10FFFF (F4 90.., F5..).
    if (lead >= 0xc2 && lead <= 0xdf)
        return continuation (1) ? 2 : 0;

    if (lead >= 0xe0 && lead <= 0xef)
    {
        if (! continuation (1) || ! continuation (2))
            return 0;

        const auto second = b[i + 1];

        if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f))
            return 0;

        return 3;
    }

    if (lead >= 0xf0 && lead <= 0xf4)
    {
        if (! continuation (1) || ! continuation (2) || ! continuation (3))
            return 0;

        const auto second = b[i + 1];

        if ((lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f))
            return 0;

        return 4;
    }

    return 0;
}

void appendLatin1 (std::string& out, unsigned char c)
{
    if (c < 0x80)
    {
        out += (char) c;
    }
    else
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
}
} // namespace

bool isStrictUtf8 (const char* data, size_t size) noexcept
{
    const auto* b = reinterpret_cast<const unsigned char*> (data);

    for (size_t i = 0; i < size;)
    {
        const auto n = sequenceLength (b, i, size);

        if (n == 0)
            return false;

        i += n;
    }

    return true;
}

std::string externalTextAsUtf8 (const char* data, size_t size)
{
    if (size == 0)
        return {};

    if (isStrictUtf8 (data, size))
        return std::string (data, size);

    std::string out;
    out.reserve (size + size / 8);

    for (size_t i = 0; i < size; ++i)
        appendLatin1 (out, (unsigned char) data[i]);

    return out;
}

juce::String latin1Text (const juce::uint8* codes, size_t count)
{
    std::string utf8;
    utf8.reserve (count * 2);

    for (size_t i = 0; i < count && codes[i] != 0; ++i)
        appendLatin1 (utf8, codes[i]);

    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

juce::String checkedUtf8Text (std::string_view utf8)
{
    if (utf8.empty())
        return {};

    if (isStrictUtf8 (utf8.data(), utf8.size()))
        return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());

    jassertfalse; // a caller cut the text inside a character, or handed in raw bytes
    const auto text = externalTextAsUtf8 (utf8.data(), utf8.size());
    // A NUL in the piece becomes the end of the text, as it would in any juce::String.
    return juce::String (juce::CharPointer_UTF8 (text.c_str()));
}

juce::String fileSystemNameText (const char* data, size_t size)
{
    const auto* b = reinterpret_cast<const unsigned char*> (data);
    std::string utf8;
    utf8.reserve (size + 8);

    for (size_t i = 0; i < size && b[i] != 0;)
    {
        if (const auto n = sequenceLength (b, i, size); n > 0)
        {
            utf8.append (data + i, n);
            i += n;
        }
        else
        {
            utf8 += "\xef\xbf\xbd"; // U+FFFD
            ++i;
        }
    }

    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

juce::String fileSystemNameText (const juce::String& name)
{
    // The stored bytes up to their NUL: the framework's own byte count decodes them first.
    const auto* raw = name.toRawUTF8();
    return fileSystemNameText (raw, std::strlen (raw));
}
