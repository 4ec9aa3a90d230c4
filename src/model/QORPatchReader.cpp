/*
 * Turns the text of a patch file into a QORPatch, or into an error that names the source and the
 * line. Path, juce::String and raw bytes all end in readPatchBytes, where a Reader cuts the text
 * into lines once and walks them with one cursor, current. offer picks a section reader by the tag
 * on the line, and that reader moves the cursor on through its section. The sections look modules
 * up in the patch built so far, so [ModuleDump] has to come before those that refer to its
 * modules. fail refuses the whole file, while warn drops or adjusts one item and reading goes on.
 * Cable colours and module counts are settled after the last line.
 */
#include "QORPatchFile.h"
#include "QORModuleTable.h"
#include "QORRegularFile.h"
#include "QORTextDecoding.h"

#include <algorithm>
#include <string_view>

namespace
{
constexpr std::string_view versionLine = "Version=Nord Modular patch 3.0";

// Limits what readPatchFile takes from disk; readPatchText and readPatchBytes do not consult it.
constexpr juce::int64 maxFileSize = maxPatchFileBytes;

bool isSeparator (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/** One field as the file's numbers are read: leading white space, a sign, digits;
    the first other character ends it; no digits is 0. Held within int range.
*/
int parseField (std::string_view f) noexcept
{
    size_t i = 0;

    // Fields cut by splitFields hold no white space, so this matters to callers that pass a longer
    // piece of text, such as readModules with a whole line.
    while (i < f.size() && (f[i] == ' ' || f[i] == '\t'))
        ++i;

    bool negative = false;

    // The sign is compared and stepped over in one expression; a plus leaves negative false, and a
    // lone sign gives 0.
    if (i < f.size() && (f[i] == '-' || f[i] == '+'))
        negative = f[i++] == '-';

    juce::int64 v = 0;

    // Capping at 2147483648 in each round keeps v * 10 far inside 64 bits however many digits
    // follow. The cap is one above the largest int so that -2147483648 can still be read exactly.
    for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i)
        v = std::min<juce::int64> (v * 10 + (f[i] - '0'), (juce::int64) std::numeric_limits<int>::max() + 1);

    v = negative ? -v : v;
    // "99999999999" stands at 2147483648 here and becomes 2147483647; with a minus it is
    // -2147483648, which fits as it is.
    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v);
}

// Each separator ends a field, so two in a row leave an empty field that reads as 0: "1  2" gives
// 1, 0, 2 and "5 7 " gives 5, 7, 0. An empty line gives no fields at all. Field counts elsewhere
// include such zeros.
void splitFields (std::string_view line, std::vector<int>& fields)
{
    fields.clear();

    if (line.empty())
        return;

    size_t start = 0;

    // Runs one step past the last character, so that the final field is closed without a separator
    // behind it. start is at most line.size(), where substr still gives an empty view.
    for (size_t i = 0; i <= line.size(); ++i)
        if (i == line.size() || isSeparator (line[i]))
        {
            fields.push_back (parseField (line.substr (start, i - start)));
            start = i + 1;
        }
}

// Makes a new vector per call, for lines read once per section or kept while others are read; item
// lines reuse the member fields through the overload above.
std::vector<int> splitFields (std::string_view line)
{
    std::vector<int> fields;
    splitFields (line, fields);
    return fields;
}

// The reader's text is strict UTF-8 and is only cut at ASCII characters, so
// every piece of it is UTF-8 too.
juce::String toJuce (std::string_view s)
{
    return checkedUtf8Text (s);
}

//==============================================================================
class Reader
{
public:
    // The lines are views into the member text, so they are cut once it is in place and it must
    // not change afterwards. A copied Reader would hold views into the text of the first one.
    Reader (std::string textToRead, juce::String nameToUse, juce::String source)
        : text (std::move (textToRead)), patchName (std::move (nameToUse)), sourceName (std::move (source))
    {
        splitLines();
    }

    // Good for one call, as the result is moved out at the end.
    QORPatchReadResult read()
    {
        result.patch = new QORPatch();
        patch = result.patch.get();

        // A section reader stops on its closing tag, and the ++current here steps past it. An
        // error set by any of them ends the loop.
        for (current = 0; current < (int) lines.size() && error.isEmpty(); ++current)
            offer();

        restoreCableColours();

        // Waits for the last line because an area's modules may be spread over several
        // [ModuleDump] sections.
        if (error.isEmpty())
            checkModuleCounts();

        // Reached by a text without lines too. There is no line to point at, so the error names
        // the first.
        if (error.isEmpty() && ! sawHeader)
            fail (1, "not a Nord Modular patch 3.0 file: it has no [Header] section");

        // One total stands for all values held by clamp, in place of a warning each. It is added
        // directly, so it appears even when warn has reached its limit. Header numbers and module
        // positions are not in it; they have warnings of their own.
        if (clampedValues > 0)
            result.warnings.add (juce::String (clampedValues) + " value(s) outside their range were held to it");

        if (error.isNotEmpty())
        {
            // A refused file yields the error alone. The half-filled patch is let go here, so the
            // raw pointer patch must not be used from this point on.
            result.patch = nullptr;
            result.error = error;
            result.warnings.clear();
        }

        // result is a member, so a plain return would copy it.
        return std::move (result);
    }

private:
    //==============================================================================
    void splitLines()
    {
        // Lines end at "\n", "\r", "\r\n" or a zero byte, and empty lines are kept so that the
        // numbers in messages match the file: "a\r\n\r\nb" gives "a", "" and "b".
        size_t start = 0;
        const auto size = text.size();

        // Sized once: growing the list line by line moves it many times over in a large file.
        lines.reserve (1 + (size_t) std::count_if (text.begin(), text.end(), [] (char c)
                                                   { return c == '\n' || c == '\r' || c == '\0'; }));

        for (size_t i = 0; i < size; ++i)
        {
            const char c = text[i];

            if (c == '\n' || c == '\r' || c == '\0')
            {
                lines.emplace_back (text.data() + start, i - start);

                // Takes the pair as one line end; otherwise each "\r\n" would add an empty line,
                // shifting the line numbers and feeding empty items to the sections.
                if (c == '\r' && i + 1 < size && text[i + 1] == '\n')
                    ++i;

                start = i + 1;
            }
        }

        // Keeps a last line that has no line end. A text that does end in one gets no extra empty
        // line.
        if (start < size)
            lines.emplace_back (text.data() + start, size - start);
    }

    // Needs current to be inside lines: the loop in read sees to it for offer, and a true result
    // from next does so within a section.
    std::string_view line() const { return lines[(size_t) current]; }

    // Takes a line number counted from 1, while current and openedAt count from 0, hence the + 1
    // at the calls. The first error is kept and later ones are ignored. It does not leave the
    // section by itself; the caller has to return.
    void fail (int lineNumber, const juce::String& what)
    {
        if (error.isEmpty())
            error = sourceName + ": line " + juce::String (lineNumber) + ": " + what;
    }

    // Names the line under the cursor. It returns nothing, which lets the line readers write
    // "return warn (...)" to report an item and skip it in one step.
    void warn (const juce::String& what)
    {
        // A badly damaged file could otherwise fill the log with one line per line.
        if (result.warnings.size() < 50)
            result.warnings.add (sourceName + ": line " + juce::String (current + 1) + ": " + what);
    }

    int clamp (int value, int minimum, int maximum)
    {
        // The jmax covers a maximum below the minimum, which then yields the minimum, since jlimit
        // needs its limits in order.
        const auto held = juce::jlimit (minimum, juce::jmax (minimum, maximum), value);

        if (held != value)
            ++clampedValues;

        return held;
    }

    /** Holds a value to what its field in the instrument's patch data carries.
        Values inside that but outside a parameter's listed range are the
        instrument's own (stored patches hold them) and are kept as they are.
    */
    int holdToBits (int value, int bits)
    {
        // With 7 bits the top is (1 << 7) - 1 = 127, so 200 is held to 127 and counted; with 0
        // bits just 0 is left. Limiting bits to 30 keeps the shift inside an int.
        return clamp (value, 0, (1 << juce::jlimit (0, 30, bits)) - 1);
    }

    static constexpr int customValueBits = 8;

    // What the upload's 7-bit fields carry: a count of 128 would be sent as 0.
    static constexpr int maxModulesInArea = 127, maxPosition = 127;

    /** Moves to the next line of the section; false (and the file refused) when
        the file ends first.
    */
    bool next (std::string_view tag)
    {
        // After a false result current equals lines.size() and line() would read past the end, so
        // callers return at once.
        if (++current < (int) lines.size())
            return true;

        // Names the line that opened the section, as a closing tag that never came has no line of
        // its own.
        fail (openedAt + 1, "the file ends inside the " + toJuce (tag) + " section opened here");
        return false;
    }

    // The tag has to be the entire line; with a trailing space it counts as one more item line.
    bool atClose (std::string_view closing) const { return line() == closing; }

    //==============================================================================
    void offer()
    {
        // A line that is none of these tags is passed over, so an unknown section is skipped line
        // by line.
        const auto l = line();
        openedAt = current;

        // clang-format off
        if (l == "[Header]")                  readHeader();
        else if (l == "[ModuleDump]")         readModules();
        else if (l == "[CurrentNoteDump]")    readCurrentNotes();
        else if (l == "[CableDump]")          readArea (l, "[/CableDump]", &Reader::readCableLine, true);
        else if (l == "[ParameterDump]")      readArea (l, "[/ParameterDump]", &Reader::readParameterLine, false);
        else if (l == "[KnobMapDump]")        readLines (l, "[/KnobMapDump]", &Reader::readKnobLine);
        else if (l == "[CtrlMapDump]")        readLines (l, "[/CtrlMapDump]", &Reader::readControllerLine);
        else if (l == "[MorphMapDump]")       readMorphMap();
        else if (l == "[KeyboardAssignment]") readKeyboardAssignment();
        else if (l == "[CustomDump]")         readArea (l, "[/CustomDump]", &Reader::readCustomLine, false);
        else if (l == "[NameDump]")           readNames();
        else if (l == "[Notes]")              readNotes();
        // clang-format on
    }

    // Reads two lines and leaves the cursor on the numbers. The rest of the section, its closing
    // tag included, then goes through offer, which passes over what it does not know.
    void readHeader()
    {
        if (! next ("[Header]"))
            return;

        // White space behind the version is allowed; anything else that differs refuses the file.
        auto version = toJuce (line()).trimEnd();

        if (version != toJuce (versionLine))
        {
            fail (current + 1, "not a Nord Modular patch 3.0 file: its version line reads \"" + version.substring (0, 60) + "\"");
            return;
        }

        patch->versionLine = version;

        if (! next ("[Header]"))
            return;

        const auto f = splitFields (line());

        // The fixed indexes below are used unchecked and rest on this test.
        if (f.size() < 23)
        {
            fail (current + 1, "the header holds " + juce::String ((int) f.size()) + " numbers, not 23");
            return;
        }

        // A number out of range does not refuse the file: an octave shift of 7 is reported as held
        // to 0..4 and stored as 4. jlimit is used rather than clamp, so that it is not counted
        // again in the total.
        for (auto& n : headerNumbers)
        {
            const auto value = f[n.field];

            if (value < n.minimum || value > n.maximum)
                warn (juce::String (n.what) + " " + juce::String (value) + " held to " + juce::String (n.minimum) + ".."
                      + juce::String (n.maximum));

            patch->*n.member = juce::jlimit (n.minimum, n.maximum, value);
        }

        patch->portamentoAuto = f[6] != 0;

        if (f[7] < 1 || f[7] > 32)
            warn ("voices " + juce::String (f[7]) + " held to 1..32");

        patch->setVoices (f[7]);
        // Held without a warning, unlike the numbers above.
        patch->separatorPosition = juce::jlimit (45, 800, f[8]);
        patch->voiceRetriggerPoly = f[10] != 0;
        patch->voiceRetriggerCommon = f[11] != 0;
        patch->pedalMode = f[12] != 0;

        for (size_t i = 0; i < patch->cableVisible.size(); ++i)
            patch->cableVisible[i] = f[16 + i] != 0;

        patch->name = patchName;
        sawHeader = true;
    }

    /** A header number and the values the instrument holds for it: a value
        outside them would be sent as its low bits and spill into the next field.
        Bend and octave hold less than their bits allow (0..24 semitones, five octaves).
    */
    struct HeaderNumber
    {
        const char* what;
        size_t field;
        // The place in the patch the number goes to; a pointer to member lets one loop fill all of
        // them.
        int QORPatch::*member;
        int minimum, maximum;
    };

    // Flags, the voice count and the separator are not in the table, as readHeader treats each in
    // its own way. The field of a new row must be below 23, the count readHeader has tested for.
    static constexpr HeaderNumber headerNumbers[] = {
        { "keyboard range low", 0, &QORPatch::keyboardRangeMin, 0, 127 },
        { "keyboard range high", 1, &QORPatch::keyboardRangeMax, 0, 127 },
        { "velocity range low", 2, &QORPatch::velocityRangeMin, 0, 127 },
        { "velocity range high", 3, &QORPatch::velocityRangeMax, 0, 127 },
        { "bend range", 4, &QORPatch::bendRange, 0, 24 },
        { "portamento time", 5, &QORPatch::portamentoTime, 0, 127 },
        { "octave shift", 9, &QORPatch::octaveShift, 0, 4 },
    };

    using LineReader = void (Reader::*) (const std::vector<int>&, int location);

    /** An area section: a location line, then item lines up to the closing tag.
        A location line of three or more fields carries the first item after its
        first two characters.
    */
    void readArea (std::string_view tag, std::string_view closing, LineReader readItem, bool locationLineMayCarryItem)
    {
        if (! next (tag))
            return;

        // An empty location line has no fields and counts as location -1, which is warned about
        // like any other unknown one.
        const auto locationFields = splitFields (line());
        const int location = locationFields.empty() ? -1 : locationFields[0];

        // The section is still walked to its closing tag, so that its lines are not offered as
        // tags.
        if (location != 0 && location != 1)
            warn ("the " + toJuce (tag) + " section names location " + juce::String (location) + "; its lines are skipped");

        // "1 5 3 10 20" gives location 1 and the item "5 3 10 20": module 5 of type 3 at column
        // 10, row 20. Three fields need two separators, so the line has at least two characters
        // and substr (2) cannot throw.
        if (locationLineMayCarryItem && locationFields.size() >= 3 && (location == 0 || location == 1))
            (this->*readItem) (splitFields (line().substr (2)), location);

        for (;;)
        {
            if (! next (tag) || atClose (closing))
                return;

            if (location == 0 || location == 1)
            {
                // Refills the member fields and passes it by reference, so a line reader must not
                // refill it while it is still using its argument.
                splitFields (line(), fields);
                (this->*readItem) (fields, location);
            }
        }
    }

    // Looks at the location line without moving the cursor, as readArea reads it again. When an
    // area has several sections, the last one is remembered.
    void readModules()
    {
        // Where the area's section opens, named when the file holds too many modules for it.
        if (current + 1 < (int) lines.size())
            if (const auto location = parseField (lines[(size_t) current + 1]); location == 0 || location == 1)
                moduleDumpLine[(size_t) location] = current;

        readArea ("[ModuleDump]", "[/ModuleDump]", &Reader::readModuleLine, true);
    }

    // For sections without a location line. The -1 fills the place of the location, which these
    // line readers ignore because each of their lines names its own.
    void readLines (std::string_view tag, std::string_view closing, LineReader readItem)
    {
        for (;;)
        {
            if (! next (tag) || atClose (closing))
                return;

            splitFields (line(), fields);
            (this->*readItem) (fields, -1);
        }
    }

    // More numbers than needed are accepted and the surplus is ignored by the caller. A true
    // result is what lets the line readers index the first fields directly.
    bool hasFields (const std::vector<int>& f, size_t needed)
    {
        if (f.size() >= needed)
            return true;

        warn ("a line of " + juce::String ((int) f.size()) + " numbers, where " + juce::String ((int) needed) + " are needed, is skipped");
        return false;
    }

    void readModuleLine (const std::vector<int>& f, int location)
    {
        if (! hasFields (f, 4))
            return;

        const int index = f[0], type = f[1];

        if (! QORModuleDefinitionTable::isValidType (type) || type == 0)
            return warn ("module type " + juce::String (type) + " is out of range; the module is skipped");

        if (! juce::isPositiveAndBelow (index, 128))
            return warn ("module index " + juce::String (index) + " is out of range; the module is skipped");

        // The first module with an index keeps it, since the other sections name modules by
        // location and index and could not tell two apart.
        if (patch->findModule (location, index) != nullptr)
            return warn ("a second module with index " + juce::String (index) + " is skipped");

        // A warning without a return: the module is still added, so its cables, values and names
        // find a module to refer to.
        if (! moduleDefinitions.isDefined (type))
            warn ("module type " + juce::String (type) + " is unknown; its module has no parameters or connectors");

        // A position travels in 7 bits; beyond them the instrument would place the
        // module elsewhere than the window shows it.
        const int column = juce::jlimit (0, maxPosition, f[2]), row = juce::jlimit (0, maxPosition, f[3]);

        // Compares with the numbers read, so that a warning appears just when something moved:
        // column 200 becomes 127.
        if (column != f[2] || row != f[3])
            warn ("module " + juce::String (index) + " at column " + juce::String (f[2]) + ", row " + juce::String (f[3])
                  + " is moved to column " + juce::String (column) + ", row " + juce::String (row)
                  + ", within the 0.." + juce::String (maxPosition) + " the instrument holds");

        // The file's own index is handed on, because later sections look the module up by it.
        patch->addModule (location, type, column, row, index);
    }

    /** Refuses the file when an area holds more modules than the instrument takes in one. */
    void checkModuleCounts()
    {
        // When both areas are over the limit, the poly one is reported, as fail keeps the first
        // error.
        for (auto location : { QORSectionLocation::poly, QORSectionLocation::common })
        {
            // Indexes 0..127 let 128 different modules through readModuleLine, one more than an
            // area may hold, so it takes a count to catch it.
            const auto count = patch->getSection (location)->modules.size();

            if (count > maxModulesInArea)
                fail (moduleDumpLine[(size_t) location] + 1,
                      "the " + describeArea (location) + " area holds " + juce::String (count) + " modules; the instrument holds at most "
                          + juce::String (maxModulesInArea) + " in an area");
        }
    }

    // The numbers are the colour, then module, connector and direction of each end. "2 7 0 0 4 1
    // 1" is a cable of colour 2 from output 1 of module 4 to input 0 of module 7.
    void readCableLine (const std::vector<int>& f, int location)
    {
        if (! hasFields (f, 7))
            return;

        // The line holds the cable's "to" end first; joining the ends in the order
        // from, to keeps which end is which, so that a cable between two inputs
        // reads back as it was written.
        const QORCableModification cable { QORCableModification::addCable, location, f[0], f[4], f[5], f[6], f[1], f[2], f[3] };

        // The area decides whether the ends exist and may be joined. A refused cable returns here,
        // so storedColours lists just cables that are in the patch.
        if (! patch->getSection (location)->addCable (cable.module1, cable.connector1, cable.direction1,
                                                      cable.module2, cable.connector2, cable.direction2))
            return warn ("the cable from " + describeEnd (location, cable.module1, cable.connector1, cable.direction1)
                         + " to " + describeEnd (location, cable.module2, cable.connector2, cable.direction2)
                         + " joins missing connectors or breaks the rules of patching; it is skipped");

        // The stored colour (a user's, or one the instrument gave) is the patch's
        // own. It is given back once all cables are in, as joining the rest of
        // the cable's net would recolour it.
        if (juce::isPositiveAndBelow (cable.colour, QORCableColour::count))
            storedColours.push_back (cable);
        else
            warn ("cable colour " + juce::String (cable.colour) + " is out of range; the cable takes its net's colour");
    }

    // Takes anything but poly and common for the morph area, so findMissing first makes sure that
    // the location exists.
    static juce::String describeArea (int location)
    {
        return location == QORSectionLocation::poly ? "poly" : location == QORSectionLocation::common ? "common"
                                                                                                      : "morph";
    }

    // The direction comes unchecked from the file, so a value other than 0 or 1 is spelled out in
    // the message.
    static juce::String describeEnd (int location, int module, int connector, int direction)
    {
        const auto kind = direction == 1   ? juce::String ("output ")
                          : direction == 0 ? juce::String ("input ")
                                           : "connector (direction " + juce::String (direction) + ") ";
        return kind + juce::String (connector) + " of " + describeArea (location) + " module " + juce::String (module);
    }

    // Needs the cables of both areas joined, so read calls it after the last line. Each area gets
    // its own cables, in file order.
    void restoreCableColours()
    {
        for (auto location : { QORSectionLocation::poly, QORSectionLocation::common })
        {
            QORCableModifications ofArea;

            for (auto& c : storedColours)
                if (c.location == location)
                    ofArea.push_back (c);

            patch->getSection (location)->restoreColours (ofArea);
        }
    }

    void readParameterLine (const std::vector<int>& f, int location)
    {
        if (! hasFields (f, 3))
            return;

        auto* module = patch->findModule (location, f[0]);

        if (module == nullptr)
            return warn ("parameters for a missing module " + juce::String (f[0]) + " are skipped");

        // The smallest of the count the line claims, the parameters the module has and the values
        // present. A line claiming 10 with 4 values, for a module of 6 parameters, sets 4 and
        // leaves the other two as they were. A negative count sets none.
        const int count = juce::jmin (f[2], module->parameters.size(), (int) f.size() - 3);

        for (int i = 0; i < count; ++i)
        {
            auto* p = module->parameters[i];
            // Each value is held to the width of its own parameter, so the same number may be kept
            // for one and lowered for another.
            p->value = holdToBits (f[(size_t) (3 + i)], p->bits);
        }
    }

    void readCustomLine (const std::vector<int>& f, int location)
    {
        if (! hasFields (f, 2))
            return;

        auto* module = patch->findModule (location, f[0]);

        if (module == nullptr)
            return warn ("custom values for a missing module " + juce::String (f[0]) + " are skipped");

        // The literal 2 is the size of the array below. The result is zero or negative for a
        // module without custom values or a line claiming none, and then nothing is set.
        const int n = juce::jmin (f[1], 2, module->customValueCount, (int) f.size() - 2);
        // Starts from what the module holds, so values the line does not bring stay unchanged.
        std::array<int, 2> values = module->customValues;

        for (int i = 0; i < n; ++i)
            values[(size_t) i] = holdToBits (f[(size_t) (2 + i)], customValueBits);

        if (n > 0)
            patch->setCustomValues (location, module->index, n, values);
    }

    /** Why an assignment line cannot name that parameter, or nothing when it can. */
    juce::String findMissing (int location, int module, int parameter) const
    {
        // Each test makes the next one possible: the location, then the module in it, then the
        // parameter in the module's list. The text is written to follow a "knob 3: " or the like
        // from the caller, as in "poly module 5 has no parameter 12".
        if (patch->getSection (location) == nullptr)
            return "location " + juce::String (location) + " does not exist";

        auto* m = patch->findModule (location, module);

        if (m == nullptr)
            return describeArea (location) + " module " + juce::String (module) + " does not exist";

        if (! juce::isPositiveAndBelow (parameter, m->parameters.size()))
            return describeArea (location) + " module " + juce::String (module) + " has no parameter " + juce::String (parameter);

        return {};
    }

    void readKnobLine (const std::vector<int>& f, int)
    {
        if (! hasFields (f, 4))
            return;

        const auto what = "knob " + juce::String (f[3]);

        // The range is tested before findMissing, so a line wrong in both ways gets one warning.
        if (! juce::isPositiveAndBelow (f[3], QORKnobAssignment::count))
            return warn (what + " is out of range; the line is skipped");

        if (auto missing = findMissing (f[0], f[1], f[2]); missing.isNotEmpty())
            return warn (what + ": " + missing + "; the line is skipped");

        // The line gives location, module, parameter and knob: "1 4 2 18" puts parameter 2 of
        // module 4 in location 1 on knob 18, the pedal.
        patch->assignKnob (-1, f[0], f[1], f[2], f[3]);
    }

    // Same layout as a knob line, with the controller, 0..127, as the fourth number.
    void readControllerLine (const std::vector<int>& f, int)
    {
        if (! hasFields (f, 4))
            return;

        const auto what = "controller " + juce::String (f[3]);

        if (! juce::isPositiveAndBelow (f[3], QORMidiControllerMap::numControllers))
            return warn (what + " is out of range; the line is skipped");

        if (auto missing = findMissing (f[0], f[1], f[2]); missing.isNotEmpty())
            return warn (what + ": " + missing + "; the line is skipped");

        patch->assignMidiController (f[0], f[1], f[2], f[3]);
    }

    void readCurrentNotes()
    {
        for (;;)
        {
            if (! next ("[CurrentNoteDump]") || atClose ("[/CurrentNoteDump]"))
                return;

            const auto f = splitFields (line());

            // Three numbers make a note: pitch, attack velocity, release velocity. A line of 8
            // numbers sets notes 0 and 1 and drops the last two, as note 2 would need index 8.
            // Each further line of the section starts again at note 0.
            for (int i = 0; i < patch->currentNoteCount && (size_t) (3 * i + 2) < f.size(); ++i)
                patch->currentNotes.set (i, { clamp (f[(size_t) (3 * i)], 0, 127), clamp (f[(size_t) (3 * i + 1)], 0, 127),
                                              clamp (f[(size_t) (3 * i + 2)], 0, 127) });
        }
    }

    void readMorphMap()
    {
        if (! next ("[MorphMapDump]"))
            return;

        const auto values = splitFields (line());
        auto* morph = patch->morphSection.morphModule;

        // The section's first line holds the values of the four groups; groups missing from a
        // short line keep theirs.
        for (size_t g = 0; g < 4 && g < values.size(); ++g)
        {
            const auto v = clamp (values[g], 0, 127);
            // The value lives in two places, the morph module's parameter and the morph map, and
            // both are set here so that they agree.
            morph->parameters[(int) g]->value = v;
            patch->morphMap.morphValue[g] = v;
        }

        for (;;)
        {
            if (! next ("[MorphMapDump]") || atClose ("[/MorphMapDump]"))
                return;

            const auto f = splitFields (line());

            // A line may carry several assignments of five numbers: location, module, parameter,
            // group, range. With 12 numbers the rounds start at 0 and 5, and the last two are left
            // over because 10 + 5 is more than 12.
            for (size_t group = 0; group + 5 <= f.size(); group += 5)
            {
                const int location = f[group], module = f[group + 1], parameter = f[group + 2], morphGroup = f[group + 3];
                const auto what = "the morph assignment of parameter " + juce::String (parameter) + " of module " + juce::String (module);

                if (auto missing = findMissing (location, module, parameter); missing.isNotEmpty())
                {
                    warn (what + ": " + missing + "; it is skipped");
                    // Goes on to the next five numbers, so one bad assignment does not cost the
                    // rest of the line.
                    continue;
                }

                if (! juce::isPositiveAndBelow (morphGroup, 4))
                {
                    warn (what + ": morph group " + juce::String (morphGroup) + " is out of range; it is skipped");
                    continue;
                }

                // Parameter and group have been tested by now, which leaves a full map as the
                // reason for a refusal. A range of 200 is held to 127 and counted.
                if (! patch->addMorphAssignment (location, module, parameter, morphGroup, clamp (f[group + 4], -127, 127)))
                    warn ("more than 25 morph assignments: the rest are skipped");
            }
        }
    }

    void readKeyboardAssignment()
    {
        if (! next ("[KeyboardAssignment]"))
            return;

        const auto f = splitFields (line());

        // A short line is warned about and leaves all four groups as they are, rather than setting
        // some of them.
        if (hasFields (f, 4))
            for (int g = 0; g < 4; ++g)
                patch->setMorphKeyboardAssignment (g, clamp (f[(size_t) g], 0, 2));

        // Walks to the closing tag, ignoring further lines, so that none of them is offered as a
        // section tag.
        for (;;)
            if (! next ("[KeyboardAssignment]") || atClose ("[/KeyboardAssignment]"))
                return;
    }

    void readNames()
    {
        if (! next ("[NameDump]"))
            return;

        const auto locationFields = splitFields (line());
        // For a location without an area this is null; the section is then walked to its end with
        // its names ignored.
        auto* area = patch->getSection (locationFields.empty() ? -1 : locationFields[0]);

        for (int count = 0;; ++count)
        {
            if (! next ("[NameDump]") || atClose ("[/NameDump]"))
                return;

            // count grows with each line, matched or not, so no more lines are looked at than the
            // area has modules.
            if (area == nullptr || count >= area->modules.size())
                continue;

            const auto l = line();
            // "12 Osc A" names module 12 "Osc A": just the first space divides, so the name may
            // hold others. Without a space the whole line serves as both number and name.
            const auto blank = l.find (' ');
            const int index = parseField (l.substr (0, blank));
            const auto name = blank == std::string_view::npos ? l : l.substr (blank + 1);

            if (auto* m = area->findModule (index))
                m->name = toJuce (name);
        }
    }

    void readNotes()
    {
        // Gathered in one buffer and turned into a string once: appending line by
        // line to a juce::String copies the whole text for every line. The
        // buffer is sized to this section's own lines (a line end becomes one
        // "\n"), counted first: sized to the rest of the file instead, every one
        // of many sections would cost as much as all those after it.
        const auto first = current + 1;
        // Everything up to the closing tag is text, so a line in the notes that looks like another
        // section's tag opens nothing.
        auto end = first;
        size_t size = 0;

        // Notes without their closing tag end with the file.
        for (; end < (int) lines.size() && lines[(size_t) end] != "[/Notes]"; ++end)
            size += lines[(size_t) end].size() + 1;

        std::string notes;
        notes.reserve (size);

        // Runs the member itself because line() reads through it. It ends on the closing tag, or
        // past the last line when there is none, which is where read expects it.
        for (current = first; current < end; ++current)
        {
            notes.append (line());
            notes += '\n';
        }

        // Each line ends in "\n", the last included: lines "a" and "b" give "a\nb\n". A later
        // [Notes] section replaces the text.
        patch->notes = toJuce (notes);
    }

    //==============================================================================
    std::string text;
    // Views into text, cut in the constructor.
    std::vector<std::string_view> lines;
    std::vector<int> fields; // reused for every item line
    std::vector<QORCableModification> storedColours;
    juce::String patchName, sourceName;
    QORPatchReadResult result;
    // The patch owned by result, kept as a plain pointer for the readers; valid while read is
    // running and no error has dropped it.
    QORPatch* patch = nullptr;
    // Both count from 0. openedAt is the line of the tag last offered, used when the file ends
    // inside its section.
    int current = 0, openedAt = 0;
    std::array<int, 2> moduleDumpLine {}; // by location
    bool sawHeader = false;
    int clampedValues = 0;
    juce::String error;
};
} // namespace

//==============================================================================
juce::Array<int> splitPatchLine (const juce::String& line)
{
    juce::Array<int> result;

    // The temporary std::string is gone once splitFields returns, but the vector holds numbers,
    // not views into it. Separators count as in the reader, so "1  2" gives 1, 0, 2.
    for (auto v : splitFields (line.toStdString()))
        result.add (v);

    return result;
}

juce::String patchNameFromPath (const juce::String& path)
{
    // A path without a slash is taken whole. The ending is matched with its case: "a/Lead.pch"
    // gives "Lead", while "a/Lead.PCH" keeps its ending.
    auto name = fileSystemNameText (path).fromLastOccurrenceOf ("/", false, false);
    return name.endsWith (".pch") ? name.dropLastCharacters (4) : name;
}

QORPatchReadResult readPatchText (const juce::String& text, const juce::String& patchName, const juce::String& sourceName)
{
    // The byte count leaves out the terminating zero, which the reader would otherwise take for a
    // line end.
    return readPatchBytes (text.toRawUTF8(), text.getNumBytesAsUTF8(), patchName, sourceName);
}

QORPatchReadResult readPatchBytes (const void* data, size_t size, const juce::String& patchName, const juce::String& sourceName)
{
    // The bytes become UTF-8 before the Reader cuts them, as its pieces are turned into strings on
    // that understanding.
    return Reader (externalTextAsUtf8 (static_cast<const char*> (data), size), patchName, sourceName).read();
}

QORPatchReadResult readPatchFile (const juce::File& file)
{
    // The framework keeps the file system's bytes of the name: they open the
    // file, and only their checked text is shown.
    const auto fullPath = file.getFullPathName();
    // Points into fullPath, which therefore has to stay alive and unchanged until the file has
    // been read.
    const auto* rawPath = fullPath.toRawUTF8();
    const auto path = fileSystemNameText (fullPath);
    QORPatchReadResult refused;

    // Writes the one refusal result and returns a copy of it, with the message in the form "path:
    // reason" like the reader's own errors.
    auto refuse = [&] (const juce::String& why)
    {
        refused.error = (path.isEmpty() ? juce::String ("(no file)") : path) + ": " + why;
        return refused;
    };

    if (path.isEmpty())
        return refuse ("no such file");

    std::vector<char> bytes;
    const auto opened = readRegularFile (rawPath, maxFileSize, bytes);

    // Just the read outcome goes on to the parser; the others return a refusal, so bytes is not
    // looked at after a failed read.
    switch (opened.outcome)
    {
        case QORRegularFileRead::Outcome::read: break;
        case QORRegularFileRead::Outcome::missing: return refuse ("no such file");
        case QORRegularFileRead::Outcome::unreadable: return refuse ("cannot be read (" + opened.systemError + ")");
        case QORRegularFileRead::Outcome::folder: return refuse ("is a folder, not a patch file");
        case QORRegularFileRead::Outcome::notRegular:
            return refuse ("is not a plain file (a pipe, device or socket), not a patch file");
        case QORRegularFileRead::Outcome::tooLarge:
            return refuse ("too large for a patch file (more than " + juce::String (maxFileSize) + " bytes)");
    }

    // The checked path serves as the source name that opens each message, and the patch takes its
    // name from the file's.
    return readPatchBytes (bytes.data(), bytes.size(), patchNameFromPath (path), path);
}
