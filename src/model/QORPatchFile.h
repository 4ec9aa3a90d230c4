#pragma once

#include "QORPatch.h"

/*  ".pch" patch files: "Version=Nord Modular patch 3.0", tagged sections from
    "[Header]" to "[Notes]".

    The writer builds the text with "\n" line ends; savePatchFile writes it with
    "\r\n" through a temporary file. The reader decides the encoding of the
    whole file first (UTF-8, else Latin-1), accepts LF, CR LF and CR, reads
    into a new patch and hands it back only when the file was read: a file it
    cannot read leaves whatever the caller holds untouched and says why.

    Both run under the editor's model lock when the patch is shared.
*/

//==============================================================================
/** What reading a patch file gave: the patch, or the reason it was refused. */
struct QORPatchReadResult
{
    QORPatch::Ptr patch;        ///< null when the file was refused
    juce::String error;         ///< "<file>: line <n>: <what>" when refused
    juce::StringArray warnings; ///< lines skipped and values corrected in a file that was read

    bool wasOk() const noexcept { return patch != nullptr; }
};

/** The largest patch file read: a patch file is a few kilobytes; anything far
    larger is not one.
*/
constexpr juce::int64 maxPatchFileBytes = 4 * 1024 * 1024;

/** Reads ".pch" text. The patch is named patchName (the reader of a file names
    it after the file); sourceName is used in the reasons it gives.
*/
QORPatchReadResult readPatchText (const juce::String& text, const juce::String& patchName,
                                  const juce::String& sourceName = "text");

/** Reads the bytes of a ".pch" file: UTF-8 when they are strict UTF-8, else
    Latin-1 (see externalTextAsUtf8).
*/
QORPatchReadResult readPatchBytes (const void* data, size_t size, const juce::String& patchName,
                                   const juce::String& sourceName);

/** Reads a ".pch" file into a new patch named after the file. */
QORPatchReadResult readPatchFile (const juce::File& file);

/** A file's name without a trailing ".pch" (only the lower-case form is dropped). */
juce::String patchNameFromPath (const juce::String& path);

/** The numbers of one line: one field at every blank, tab, CR or LF, empty
    fields reading as 0. An empty line gives none.
*/
juce::Array<int> splitPatchLine (const juce::String& line);

//==============================================================================
/** The whole ".pch" text of a patch, with "\n" line ends. */
juce::String writePatchText (const QORPatch& patch);

// One area section each, for location 1 (poly) or 0 (common).
juce::String writeModuleDump (const QORPatch& patch, int location);
juce::String writeCableDump (const QORPatch& patch, int location);
juce::String writeParameterDump (const QORPatch& patch, int location);
juce::String writeCustomDump (const QORPatch& patch, int location);
juce::String writeNameDump (const QORPatch& patch, int location);

/** Turns every "\n" not already preceded by "\r" into "\r\n". */
juce::String toCrLf (const juce::String& text);

/** A patch's ".pch" file as savePatchFile writes it: the text with "\r\n" line
    ends, in UTF-8. Those can make a file larger than the one it was read from
    (up to twice: LF or CR line ends, Latin-1 text), and notes or module names
    can be typed to any length, so a file the reader would refuse as too large
    (over maxPatchFileBytes) is not made: the text is then empty and refusal
    says why.
*/
struct QORPatchFileText
{
    juce::String text;
    juce::String refusal;
};

QORPatchFileText makePatchFileText (const QORPatch& patch);

/** Writes a file made by makePatchFileText over the target as savePatchFile
    does, or refuses one that was not made.
    @returns an empty string on success, else "<path>: <why>", saying that the
             file was left as it was (or that no file was written)
*/
juce::String savePatchFileText (const QORPatchFileText& file, const juce::File& target);

/** Writes the patch to a file with "\r\n" line ends through a temporary file in
    the same folder that is checked, synced and read back before it is renamed
    over the target (see replaceFileSafely), so a failed save never leaves a
    half-written file in place of a good one. A read-only target is refused; a
    replaced file keeps its permissions. A file the reader would refuse as too
    large is never written (see makePatchFileText).
    @returns an empty string on success, else the reason
*/
juce::String savePatchFile (const QORPatch& patch, const juce::File& target);
