/*
 * Turns a patch file into lines of hex frames and lines of hex frames back into JSON. Upload
 * checks its slot before it reads the file, then passes each encoded packet through a message
 * object and prints the bytes that object holds. Decode feeds each line's bytes to a single parser
 * and prints one JSON line for it, whether or not the parser accepted it. Both build the module
 * catalogue before they read any input.
 */
#include "SyxCommands.h"

#include "catalogue/QORModuleCatalogue.h"
#include "link/QOREditMessages.h"
#include "link/QORFrameParser.h"
#include "link/QORPatchEncoder.h"
#include "model/QORPatchFile.h"

#include <iostream>

namespace
{
// Gives 0 to 3 for a slot letter in either case or for a number, and -1 for anything else, empty
// text included.
int parseSlot (const juce::String& text)
{
    const auto t = text.trim().toUpperCase();

    if (t.length() == 1 && t[0] >= 'A' && t[0] <= 'D')
        return (int) (t[0] - 'A');

    // Read digit by digit: a number too large for an int must not wrap into range.
    if (t.isNotEmpty() && t.containsOnly ("0123456789"))
    {
        // Leading zeros go first, so "02" leaves "2" and gives 2, while "10" keeps two digits and
        // is refused. Text of zeros alone becomes empty here and means slot 0.
        const auto digits = t.trimCharactersAtStart ("0");

        if (digits.isEmpty())
            return 0;

        if (digits.length() == 1 && digits[0] <= '3')
            return (int) (digits[0] - '0');
    }

    return -1;
}

/** Hex bytes of one line; false when a token is not a byte. */
bool parseHexLine (const juce::String& line, std::vector<juce::uint8>& bytes)
{
    for (auto& token : juce::StringArray::fromTokens (line, " \t,", ""))
    {
        auto t = token.trim();

        if (t.isEmpty())
            continue;

        if (t.startsWithIgnoreCase ("0x"))
            t = t.substring (2);

        // The length is checked after any 0x is cut off, so "0xF0" and "F0" both give 240, while
        // "F00" fails the whole line.
        if (t.length() > 2 || ! t.containsOnly ("0123456789abcdefABCDEF"))
            return false;

        bytes.push_back ((juce::uint8) t.getHexValue32());
    }

    return true;
}
} // namespace

int runUploadCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2)
    {
        err << "usage: syxtool upload FILE.pch SLOT\n";
        return 1;
    }

    const auto slot = parseSlot (args[1]);

    if (slot < 0)
    {
        err << "syxtool: slot \"" << args[1] << "\" is not A..D or 0..3\n";
        return 1;
    }

    buildModuleCatalogue();
    const auto result = readPatchFile (juce::File::getCurrentWorkingDirectory().getChildFile (args[0]));

    if (! result.wasOk())
    {
        err << "syxtool: " << result.error << "\n";
        return 1;
    }

    for (const auto& packet : QORPatchEncoder (*result.patch).encodePatch())
    {
        auto* message = new QORPatchMessage();
        // Holds a reference, so the message is freed at the end of each pass and on the early
        // return below.
        QORSendMessage::Ptr held (message);
        message->setBytes (packet.bytes.data(), packet.getLength());
        message->setSlot (slot);

        if (! message->isSendable())
        {
            // Packets before this one are already printed, so output may be partial when 1 is
            // returned.
            err << "syxtool: a packet would not be sent (a byte of 0x80 or more, or too long)\n";
            return 1;
        }

        out << toHexString (message->getBytes(), message->getLength()) << "\n";
    }

    return 0;
}

int runDecodeCommand (const juce::StringArray& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    if (! args.isEmpty())
    {
        err << "usage: syxtool decode < FRAMES\n";
        return 1;
    }

    buildModuleCatalogue();
    QORFrameParser parser;
    std::string text;

    while (std::getline (in, text))
    {
        const auto line = juce::String::fromUTF8 (text.c_str()).trim();

        if (line.isEmpty())
            continue;

        std::vector<juce::uint8> bytes;
        auto* object = new juce::DynamicObject();
        // The var owns object from here on.
        juce::var json (object);

        // Such a line never reaches the parser, so it leaves the parser's state as it was.
        if (! parseHexLine (line, bytes))
        {
            object->setProperty ("rejected", "not a line of hex bytes");
            object->setProperty ("frame", line);
            out << juce::JSON::toString (json, true) << "\n";
            continue;
        }

        auto result = parser.parse (bytes.data(), (int) bytes.size());

        if (result.hasMessage())
        {
            // This drops the last reference to object, so from here the fields must be reached
            // through json.
            json = result.message->toVar();
            auto* fields = json.getDynamicObject();
            fields->setProperty ("delivery", result.delivery == QORParseResult::Delivery::reply ? "reply" : "report");

            if (result.note.isNotEmpty())
                fields->setProperty ("note", result.note);
        }
        else
        {
            object->setProperty ("rejected", result.rejection);
            object->setProperty ("frame", line);
        }

        if (result.printed.isNotEmpty())
            json.getDynamicObject()->setProperty ("printed", result.printed);

        const QORFrameView frame (bytes.data(), (int) bytes.size());

        // The checksum is looked at apart from the parser's verdict, so a rejected frame can carry
        // this mark too. Frames under 8 bytes are left unmarked.
        if (bytes.size() >= 8 && ! frame.hasValidChecksum())
            json.getDynamicObject()->setProperty ("checksumMatches", false);

        out << juce::JSON::toString (json, true) << "\n";
    }

    return 0;
}
