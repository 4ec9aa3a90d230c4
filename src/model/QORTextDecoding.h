#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

/*  Text that comes from outside (patch files, the instrument's frames) is
    decoded here and nowhere else, so that nothing past this point holds bytes
    that are not UTF-8.

    The framework's own UTF-8 check stops at a NUL and lets overlong forms and
    surrogates through, and its decoder then reads such bytes past the end of
    the text or drops some of them; neither is used on outside bytes.
*/

/** True when the bytes are UTF-8 as the standard has it and hold no NUL: every
    sequence complete, in its shortest form, no surrogate (U+D800..U+DFFF), no
    code point above U+10FFFF. An empty text is UTF-8.
*/
bool isStrictUtf8 (const char* data, size_t size) noexcept;

/** The bytes of a text from outside as UTF-8: unchanged when they are strict
    UTF-8, else read whole as Latin-1 (the instrument's own 8-bit character
    set), every byte one character. Deciding for the whole text keeps a file's
    characters as they were written, and a byte that no UTF-8 reading takes
    still has its character.

    A NUL (which always makes the text Latin-1) stays a 0 byte in the result:
    readers that keep text in a juce::String end the line there.
*/
std::string externalTextAsUtf8 (const char* data, size_t size);

/** The instrument's 8-bit character codes (Latin-1) as text, ending at the
    first 0 code or after count codes.
*/
juce::String latin1Text (const juce::uint8* codes, size_t count);

/** Text already checked (a piece of what externalTextAsUtf8 gave, cut only at
    ASCII characters) as a juce::String; a piece that is not strict UTF-8 after
    all is read as Latin-1 rather than past its end.
*/
juce::String checkedUtf8Text (std::string_view utf8);

/** A name the file system gave (a file name, a path) as text: its bytes as
    they stand when they are strict UTF-8, else every byte that starts no valid
    sequence shown as U+FFFD. A name's bytes may be in any encoding, and unlike
    a file's text it is too short to tell which; the replacement shows the
    musician where a character could not be read. It ends at a NUL.
*/
juce::String fileSystemNameText (const char* data, size_t size);

/** The same for a name the framework holds: it keeps a name read from the file
    system as the bytes it was given, UTF-8 or not, and its own text functions
    then read such bytes wrongly.
*/
juce::String fileSystemNameText (const juce::String& name);
