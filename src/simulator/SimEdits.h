#pragma once

#include "SimBits.h"
#include "SimPatch.h"

/*  How the simulated instrument reads what the system sends it.

    A byte-coded frame (command base 0x50, checksummed) is a row of records,
    each a kind byte and a fixed number of bytes (one kind, the module rename,
    ends with a 0 byte). Single requests are one-record rows; edits and
    modification payloads may hold several.

    A 7-bit transfer (command base 0x70) is a bit stream of patch-data
    sections: a whole patch upload, a patch name or header, the synth
    settings, or a row of added modules and custom values.

    Every reader reports what it cannot accept as a problem text; the
    instrument turns those into violations.
*/
namespace qorsim
{
//==============================================================================
struct Record
{
    int kind = 0;
    std::vector<int> data; // the bytes after the kind byte
};

/** Splits a byte-coded payload into records; false (and the reason) when a kind
    is unknown or a record runs past the end.
*/
bool splitRecords (const std::vector<int>& payload, std::vector<Record>& records, juce::String& problem);

/** True for records that ask for something (a dump, a page, an acknowledgement of
    a request) rather than change the patch.
*/
bool isRequestKind (int kind);

/** True for records that concern a slot's patch (their frame carries the patch id). */
bool isPatchRecord (int kind);

/** Applies one edit record to a patch. Returns an empty string, or the problem. */
juce::String applyPatchRecord (const Record& record, Patch& patch);

/** Applies a parameter value or morph range sent without acknowledgement (code 19). */
juce::String applyDirectChange (int subCommand, const std::vector<int>& data, Patch& patch);

//==============================================================================
/** Reads a whole patch upload (sections 55 ... 90, each padded to a byte).
    sectionEnds receives the bit position after each section's padding.
*/
juce::String readUpload (BitReader& reader, Patch& patch, std::vector<int>& sectionEnds);

/** Reads the fields of section 33 after its id (bits 8-87). */
void readHeaderFields (BitReader& reader, Header& header);

/** Reads the fields of section 3 after its id, as the system writes them. */
void readSettingsFields (BitReader& reader, Settings& settings);

/** Reads an add-module payload after its kind byte (48) and adds the module. */
juce::String readAddModule (BitReader& reader, Patch& patch);

/** Reads a custom-value record after its kind byte (66). The record sets the
    module's first values, as many as it carries; the module keeps the others
    its type holds (its type's defaults when it had none). A record for none of
    the values, or for more than the type holds, is a problem.
*/
juce::String readCustomValues (BitReader& reader, Patch& patch);

/** Reads the records of a 7-bit modification (added modules and custom values)
    after the first record's kind byte, firstKind, and applies each in turn. The
    bits after the last record, which fill up the last 7-bit value, must be 0.
    Stops at the first record it cannot accept and returns the problem.
*/
juce::String readModifications (BitReader& reader, Patch& patch, int firstKind);

/** The custom values of a module, created when missing. */
CustomValues& customValuesFor (Patch& patch, int location, int module);
} // namespace qorsim
