#pragma once

#include "QORXmlTextCheck.h"

#include "link/QORMIDI.h"
#include "model/QORPatchFile.h"
#include "model/QORSynth.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

/*  The processor's saved state, as XML inside the framework's binary wrapping
    (the bytes AudioProcessor::copyXmlToBinary makes; written here so that the
    state needs only the framework's core):

        <NMPatch slotAPatch=".pch text" slotAPatchName="name" ... slotDPatchName="...">
          <SYNTH_CONFIGURATION MODULAR_NAME="..." ... MODULAR_SELECTEDSLOT="0"/>
          <MIDI_CONFIGURATION>
            <MIDI_INPUT MidiInputIdentifier="..."/>
            <MIDI_OUTPUT MidiOutputIdentifier="..."/>
          </MIDI_CONFIGURATION>
          <SET_ASIDE slot="1" patch=".pch text" name="name" unasked="1"/>
        </NMPatch>

    The slot texts come in pairs (whole ".pch" text with "\n" line ends, patch
    name), slot A first. SYNTH_CONFIGURATION holds the instrument's global
    settings (numbers in decimal, flags 0 or 1) and is written only when they
    are known; an identifier attribute names the device open, or the one the
    project named while it is absent. A SET_ASIDE element holds a patch with
    edits the instrument never confirmed that left slot 0..3 (a panel load
    displaced it, or no window could ask, "unasked") and waits for the
    musician to save or discard it; at most maxSetAside, the newest.
    Element names are matched ignoring case when read, attribute names exactly.
*/
namespace QORProcessorState
{
constexpr int numSlotTexts = 8;

/** The most set-aside patches a state holds. */
constexpr int maxSetAside = 8;

/** The most bytes the framework writes for one character of a patch text: a
    quote is "&quot;", a Latin-1 character read from a file "&#233;".
*/
constexpr size_t maxEscapedBytesPerCharacter = 6;

/** The largest state text read and what it may hold. The program's own state
    always fits: four slots and the patches set aside, each the largest patch
    file read written with the longest escape for every character (and some
    room for what the writer adds to a patch read), their names and the
    settings. A state has at most thirteen elements, some eighty attributes
    and no text, and nests three deep; counts far beyond those are refused
    before anything is built.
*/
constexpr QORXmlTextCheck::Limits textLimits { (size_t) (QORSynth::numSlots + maxSetAside) * maxEscapedBytesPerCharacter
                                                       * (size_t) (maxPatchFileBytes + 64 * 1024)
                                                   + 1024 * 1024,
                                               16, 256, 1024, 256 };
using SlotTexts = std::array<juce::String, numSlotTexts>;

/** "slotAPatch", "slotAPatchName", "slotBPatch", ... "slotDPatchName". */
juce::String slotTextAttribute (int index);

/** The eight slot texts of a synth, from its patches. Call under the editor's lock. */
SlotTexts slotTextsOf (const QORSynth& synth);

/** The SYNTH_CONFIGURATION element of a synth. Call under the editor's lock. */
std::unique_ptr<juce::XmlElement> createSynthConfiguration (const QORSynth& synth);

/** Identifiers of a MIDI input and output (first, second); empty for none. */
using DeviceIdentifiers = std::pair<juce::String, juce::String>;

/** The MIDI_CONFIGURATION element naming these devices. */
std::unique_ptr<juce::XmlElement> createMidiConfiguration (const DeviceIdentifiers& devices);

/** The MIDI_CONFIGURATION element naming the open devices of the transport. */
std::unique_ptr<juce::XmlElement> createMidiConfiguration (const QORMIDI& midi);

/** A patch set aside from slot 0..3, as its ".pch" text and name. */
struct SetAsidePatch
{
    int slot = 0;
    juce::String text, name;
    bool unasked = false;
};

/** The whole root element, naming these devices. */
std::unique_ptr<juce::XmlElement> createState (const SlotTexts& texts, const juce::XmlElement* synthConfiguration,
                                               const DeviceIdentifiers& devices,
                                               const std::vector<SetAsidePatch>& setAside = {});

/** The whole root element, naming the open devices of the transport. */
std::unique_ptr<juce::XmlElement> createState (const SlotTexts& texts, const juce::XmlElement* synthConfiguration,
                                               const QORMIDI& midi);

//==============================================================================
/** The block a host keeps: the magic number, the text's length, the element as
    one line of text, a terminating zero.
*/
void writeState (const juce::XmlElement& state, juce::MemoryBlock& destData);

/** A state as read back. */
struct Restored
{
    SlotTexts texts;
    std::unique_ptr<juce::XmlElement> synthConfiguration; // null when there was none
    bool hasMidiConfiguration = false;
    juce::String inputIdentifier, outputIdentifier;
    std::vector<SetAsidePatch> setAside; // those naming a slot and holding a text, in order
};

/** Reads a saved block, in time growing with its size alone. An empty, short
    or truncated block, one whose length field announces less text than it
    holds, another program's block, a text larger than textLimits, one that
    fails QORXmlTextCheck (counts included) and anything that is not an
    "NMPatch" state fail with the reason; the text never reaches the
    framework's XML parser.
*/
juce::Result readState (const void* data, int sizeInBytes, Restored& result);

/** Sets the global settings, MIDI channels, slot activation and (without
    notification) the selected slot of a synth from a SYNTH_CONFIGURATION
    element, telling the model listeners after each value. Values outside what
    the instrument holds are brought into range and logged. Call under the
    editor's lock.
*/
void applySynthConfiguration (const juce::XmlElement& configuration, QORSynth& synth,
                              const std::function<void (const juce::String&)>& log);

/** The leading decimal integer of an attribute (an optional sign first); defaultValue when missing. */
int numberAttribute (const juce::XmlElement& element, const juce::String& name, int defaultValue = 0);
} // namespace QORProcessorState
