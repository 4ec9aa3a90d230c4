#include "QORKeptPatchesRecord.h"

#include "QORKeptPatchesFolder.h"
#include "QORXmlTextCheck.h"
#include "model/QORRegularFile.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

/*  Reading what former endings left, at every start and before any window:
    a record or a folder that another user made, or that the musician's
    places let another user change, is not read (each is checked as it was
    opened, so nothing swapped in at its path is), and a record is read by a
    reader of its own shape that nests no deeper than a record does. Nothing
    found there can stop the program from starting: what cannot be read is
    named to the musician instead.
*/
namespace QORKeptPatchesRecord
{
namespace
{
// A record lists a handful of files: anything much larger is not one.
constexpr juce::int64 maxRecordBytes = 256 * 1024;

using Outcome = Reading::Outcome;

/** One object whose values are texts or lists of texts, read in one pass
    without recursion (the framework's JSON parser recurses at every bracket:
    a record of nested brackets overflows its stack). Texts are read as the
    framework's JSON writer writes them, a character past U+FFFF as the two
    escapes of its surrogate pair.
*/
class RecordText
{
public:
    RecordText (const char* text, size_t size) : start (text), p (text), end (text + size) {}

    juce::String read (Record& record)
    {
        if (! take ('{'))
            return error ("it is not an object");

        if (take ('}'))
            return rest (record);

        for (;;)
        {
            std::string name;

            if (! text (name))
                return error ("a name in quotes was expected");

            if (! take (':'))
                return error ("':' was expected");

            juce::StringArray lines;
            std::string value;
            const auto isList = take ('[');

            if (isList ? ! list (lines) : ! text (value))
                return error ("a value is neither a text nor a list of texts");

            if (name == "why" && ! isList)
                record.why = juce::String::fromUTF8 (value.data(), (int) value.size());
            else if (name == "why" || (! isList && (name == "kept" || name == "notKept" || name == "remarks")))
                return error ("\"" + juce::String (name) + "\" is of another kind");
            else if (name == "kept")
                record.kept = lines;
            else if (name == "notKept")
                record.notKept = lines;
            else if (name == "remarks")
                record.remarks = lines;

            if (take (','))
                continue;

            if (take ('}'))
                return rest (record);

            return error ("',' or '}' was expected");
        }
    }

private:
    const char* const start;
    const char* p;
    const char* const end;

    juce::String error (const juce::String& why) const
    {
        return why + " at byte " + juce::String ((juce::int64) (p - start));
    }

    void skipSpace() noexcept
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
    }

    /** Skips white space, then takes c if it comes next. */
    bool take (char c) noexcept
    {
        skipSpace();

        if (p < end && *p == c)
        {
            ++p;
            return true;
        }

        return false;
    }

    juce::String rest (const Record& record)
    {
        skipSpace();

        if (p != end)
            return error ("something follows the record");

        if (record.kept.isEmpty() && record.notKept.isEmpty())
            return "it tells of no patch";

        return {};
    }

    /** After '[': texts up to the matching ']' (empty ones are left out). */
    bool list (juce::StringArray& lines)
    {
        if (take (']'))
            return true;

        for (;;)
        {
            std::string line;

            if (! text (line))
                return false;

            if (! line.empty())
                lines.add (juce::String::fromUTF8 (line.data(), (int) line.size()));

            if (take (']'))
                return true;

            if (! take (','))
                return false;
        }
    }

    bool hex4 (juce::uint32& code) noexcept
    {
        if (end - p < 4)
            return false;

        code = 0;

        for (int i = 0; i < 4; ++i)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) *p++);

            if (digit < 0)
                return false;

            code = (code << 4) | (juce::uint32) digit;
        }

        return true;
    }

    /** At "\u": one character, from a pair of escapes past U+FFFF. */
    bool escapedCharacter (juce::uint32& code) noexcept
    {
        if (! hex4 (code) || (code >= 0xdc00 && code <= 0xdfff) || code == 0)
            return false;

        if (code < 0xd800 || code > 0xdbff)
            return true;

        juce::uint32 low = 0;

        if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
            return false;

        p += 2;

        if (! hex4 (low) || low < 0xdc00 || low > 0xdfff)
            return false;

        code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        return true;
    }

    /** Skips white space, then a text in double quotes, its escapes decoded, in UTF-8. */
    bool text (std::string& out)
    {
        if (! take ('"'))
            return false;

        while (p < end)
        {
            const auto c = *p++;

            if (c == '"')
                return true;

            if ((juce::uint8) c < 0x20)
                return false;

            if (c != '\\')
            {
                out += c;
                continue;
            }

            if (p >= end)
                return false;

            static constexpr char names[] = "abfnrt", named[] = "\a\b\f\n\r\t";
            const auto e = *p++;

            if (e == '"' || e == '\\' || e == '/' || e == '\'')
            {
                out += e;
                continue;
            }

            if (const auto* n = e != 0 ? std::strchr (names, e) : nullptr)
            {
                out += named[n - names];
                continue;
            }

            juce::uint32 code = 0;

            if (e != 'u' || ! escapedCharacter (code))
                return false;

            char bytes[8] = {};
            juce::CharPointer_UTF8 written (bytes);
            written.write ((juce::juce_wchar) code);
            out.append (bytes, (size_t) (written.getAddress() - bytes));
        }

        return false;
    }
};

Reading refused (const juce::File& what, const juce::String& why, bool canBeMarked)
{
    Reading reading;
    reading.outcome = Outcome::refused;
    reading.why = what.getFullPathName() + " " + why;
    reading.canBeMarked = canBeMarked;
    return reading;
}

/** Why an open by the rule was refused, in words; empty when it was not. */
juce::String refusal (const QORKeptPatchesFolder::Opened& opened, const char* link)
{
    using Opened = QORKeptPatchesFolder::Opened::Outcome;

    switch (opened.outcome)
    {
        case Opened::opened:
        case Opened::missing:
            return {};
        case Opened::link:
            return link;
        case Opened::notOwn:
            return opened.why + "; it is not read";
        case Opened::unreadable:
            return "may not be read";
        case Opened::failed:
            break;
    }

    return "cannot be read (" + opened.why + ")";
}

/** The record's bytes, when it is the musician's own plain file of a record's size. */
Reading readRecord (int ending, const juce::File& file, std::vector<char>& bytes)
{
    const auto opened = QORKeptPatchesFolder::openFileIn (ending, fileName);

    if (opened.outcome == QORKeptPatchesFolder::Opened::Outcome::missing)
        return {};

    if (const auto why = refusal (opened, "is a link, not a record the program wrote"); why.isNotEmpty())
        return refused (file, why, true);

    if (! S_ISREG (opened.info.st_mode))
        return refused (file, "is not a plain file", true);

    if (const auto why = QORKeptPatchesFolder::notOwn (opened.info); why.isNotEmpty())
        return refused (file, why + "; it is not read", true);

    if (! QORKeptPatchesFolder::permits (opened.info, S_IRUSR))
        return refused (file, "may not be read", true);

    const auto read = readOpenRegularFile (opened.handle.get(), maxRecordBytes, bytes);

    if (read.outcome == QORRegularFileRead::Outcome::tooLarge)
        return refused (file, "is too large (" + juce::String (read.size) + " bytes, more than a record holds)", true);

    if (! read.wasRead())
        return refused (file, "cannot be read (" + (read.systemError.isNotEmpty() ? read.systemError : juce::String ("not a plain file")) + ")", true);

    if (bytes.empty())
        return refused (file, "is empty", true);

    return { Outcome::read };
}
} // namespace

juce::String parse (const char* text, size_t size, Record& record)
{
    record = {};

    if (auto r = QORXmlTextCheck::checkUtf8 (text, size); r.failed())
        return r.getErrorMessage();

    return RecordText (text, size).read (record);
}

std::vector<std::string> endingsIn (int place)
{
    // Whether each is a folder is seen here, mostly without a look at it:
    // the rest is up to readUntold, one ending at a time.
    return QORKeptPatchesFolder::namesIn (place, true);
}

Reading readUntold (int place, const std::string& name, const juce::File& path, Record& record)
{
    const auto ending = QORKeptPatchesFolder::openFolderIn (place, name);

    if (ending.outcome == QORKeptPatchesFolder::Opened::Outcome::missing)
        return {};

    // A folder that is not the musician's own holds no mark of the
    // musician's: it is told once by what it is.
    if (const auto why = refusal (ending, "is a link, not a folder the program made"); why.isNotEmpty())
    {
        auto reading = refused (path, why, false);
        reading.key = ending.key();
        return reading;
    }

    // One look at the mark: thousands of endings told cost little more.
    struct stat mark
    {
    };

    if (::fstatat (ending.handle.get(), toldMarkName, &mark, AT_SYMLINK_NOFOLLOW) == 0)
        return { Outcome::told };

    std::vector<char> bytes;
    auto reading = readRecord (ending.handle.get(), fileIn (path), bytes);

    if (reading.outcome == Outcome::read)
        if (const auto why = parse (bytes.data(), bytes.size(), record); why.isNotEmpty())
            reading = refused (fileIn (path), "is not a record of kept patches (" + why + ")", true);

    reading.canBeMarked = reading.outcome != Outcome::none;
    reading.key = ending.key();
    return reading;
}
} // namespace QORKeptPatchesRecord
