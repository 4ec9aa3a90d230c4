#include "QORKeptPatchesRecord.h"

#include "QORXmlTextCheck.h"
#include "model/QORRegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

/*  Reading what former endings left, at every start and before any window:
    a record or a folder that another user made, or that the musician's
    places let another user change, is not read, and a record is read by a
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
    return { Outcome::refused, what.getFullPathName() + " " + why, canBeMarked };
}

juce::String systemError() { return std::strerror (errno); }

/** Why what lstat or stat saw is not the musician's own alone (empty when it
    is). What the group may write is taken when the group is the musician's
    primary one (a private group, as a umask of 002 leaves things): another
    member could at most remove an ending, never plant one, since each ending
    and each record is looked at in turn.
*/
juce::String notOwn (const struct stat& s)
{
    if (s.st_uid != ::getuid())
        return "belongs to another user";

    if ((s.st_mode & S_IWOTH) != 0 || ((s.st_mode & S_IWGRP) != 0 && s.st_gid != ::getgid()))
        return "may be written by other users";

    return {};
}

/** Permissions as the musician set them, also where the program runs with the rights to ignore them. */
bool permits (const struct stat& s, mode_t bits) { return (s.st_mode & bits) == bits; }

/** The record's bytes, when it is the musician's own plain file of a record's size. */
Reading readRecord (const juce::File& file, std::vector<char>& bytes)
{
    struct stat s
    {
    };

    const auto path = file.getFullPathName().toRawUTF8();

    if (::lstat (path, &s) != 0)
        return errno == ENOENT ? Reading {} : refused (file, "cannot be read (" + systemError() + ")", true);

    if (S_ISLNK (s.st_mode))
        return refused (file, "is a link, not a record the program wrote", true);

    if (! S_ISREG (s.st_mode))
        return refused (file, "is not a plain file", true);

    if (const auto why = notOwn (s); why.isNotEmpty())
        return refused (file, why + "; it is not read", true);

    if (! permits (s, S_IRUSR))
        return refused (file, "may not be read", true);

    const auto read = readRegularFile (path, maxRecordBytes, bytes);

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

juce::String placeRefusal (const juce::File& place)
{
    struct stat s
    {
    };

    const auto path = place.getFullPathName().toRawUTF8();

    if (::lstat (path, &s) != 0)
        return errno == ENOENT || errno == ENOTDIR ? juce::String() : place.getFullPathName() + " cannot be read (" + systemError() + ")";

    // A link the musician made is followed; one another user planted in a shared folder is not.
    if (S_ISLNK (s.st_mode) && s.st_uid != ::getuid())
        return place.getFullPathName() + " is a link another user made; nothing in it is read";

    if (S_ISLNK (s.st_mode) && ::stat (path, &s) != 0)
        return {};

    if (! S_ISDIR (s.st_mode))
        return {};

    if (const auto why = notOwn (s); why.isNotEmpty())
        return place.getFullPathName() + " " + why + "; nothing in it is read";

    if (! permits (s, S_IRUSR | S_IXUSR))
        return place.getFullPathName() + " may not be read";

    return {};
}

juce::Array<juce::File> endingsIn (const juce::File& place)
{
    std::vector<std::string> names;

    if (auto* folder = ::opendir (place.getFullPathName().toRawUTF8()))
    {
        // Whether each is a folder is seen here, mostly without a look at it:
        // the rest is up to readUntold, one ending at a time.
        while (const auto* entry = ::readdir (folder))
            if ((entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
                && std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.emplace_back (entry->d_name);

        ::closedir (folder);
    }

    std::sort (names.begin(), names.end());
    juce::Array<juce::File> endings;
    endings.ensureStorageAllocated ((int) names.size());

    for (const auto& name : names)
        endings.add (place.getChildFile (juce::String::fromUTF8 (name.data(), (int) name.size())));

    return endings;
}

Reading readUntold (const juce::File& endingFolder, Record& record)
{
    struct stat s
    {
    };

    // One look at the mark: thousands of endings told cost no more.
    if (::lstat (endingFolder.getChildFile (toldMarkName).getFullPathName().toRawUTF8(), &s) == 0)
        return { Outcome::told };

    if (::lstat (endingFolder.getFullPathName().toRawUTF8(), &s) != 0)
        return errno == ENOENT ? Reading {} : refused (endingFolder, "cannot be read (" + systemError() + ")", false);

    if (S_ISLNK (s.st_mode))
        return refused (endingFolder, "is a link, not a folder the program made", false);

    if (! S_ISDIR (s.st_mode))
        return {};

    if (const auto why = notOwn (s); why.isNotEmpty())
        return refused (endingFolder, why + "; it is not read", false);

    if (! permits (s, S_IXUSR))
        return refused (endingFolder, "may not be read", true);

    const auto file = fileIn (endingFolder);
    std::vector<char> bytes;
    auto reading = readRecord (file, bytes);

    if (reading.outcome != Outcome::read)
        return reading;

    if (const auto why = parse (bytes.data(), bytes.size(), record); why.isNotEmpty())
        return refused (file, "is not a record of kept patches (" + why + ")", true);

    return reading;
}
} // namespace QORKeptPatchesRecord
