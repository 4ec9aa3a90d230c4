/*
 * Builds one XML element from slot texts, synth settings, device names and set-aside patches,
 * packs it into the byte block a host keeps, and takes such a block apart again. Going out,
 * createState joins the parts and writeState wraps the result. Coming in, readState checks the
 * block and fills a Restored without touching a synth; applySynthConfiguration is a separate step
 * that changes the model. Both directions share the tag names and slotAttribute, so changing
 * either affects blocks already saved.
 */
#include "QORProcessorState.h"

#include "QORXmlTextCheck.h"

#include "model/QORPatchFile.h"

namespace QORProcessorState
{
namespace
{
const juce::String rootTag { "NMPatch" };
const juce::String synthTag { "SYNTH_CONFIGURATION" };
const juce::String midiTag { "MIDI_CONFIGURATION" };
const juce::String inputTag { "MIDI_INPUT" };
const juce::String outputTag { "MIDI_OUTPUT" };
const juce::String inputAttribute { "MidiInputIdentifier" };
const juce::String outputAttribute { "MidiOutputIdentifier" };
const juce::String setAsideTag { "SET_ASIDE" };

juce::String slotAttribute (const char* pattern, int slot)
{
    // The slot number is added to 'A', so slot 1 turns "slot#Patch" into "slotBPatch".
    return juce::String (pattern).replace ("#", juce::String::charToString ((juce::juce_wchar) ('A' + slot)));
}

juce::XmlElement* firstChildNamed (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

/** Brings a restored number into the range the instrument holds, saying so when it had to. */
int inRange (int value, int minimum, int maximum, const juce::String& what,
             const std::function<void (const juce::String&)>& log)
{
    // The limits themselves are allowed: with 0..127, 127 stays as it is and 128 becomes 127.
    const auto limited = juce::jlimit (minimum, maximum, value);

    if (limited != value && log != nullptr)
        log ("Restored state: " + what + " " + juce::String (value) + " is outside " + juce::String (minimum)
             + ".." + juce::String (maximum) + "; using " + juce::String (limited));

    return limited;
}
} // namespace

//==============================================================================
juce::String slotTextAttribute (int index)
{
    // Even indices are patch texts and odd ones names: index 5 gives slot 2 and an odd remainder,
    // so "slotCPatchName".
    const auto slot = index / 2;
    return slotAttribute ((index % 2) == 0 ? "slot#Patch" : "slot#PatchName", slot);
}

SlotTexts slotTextsOf (const QORSynth& synth)
{
    SlotTexts texts;

    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
    {
        // A slot without a patch leaves its two strings empty. Slot 1 fills entries 2 and 3, the
        // same pairing slotTextAttribute counts on.
        if (auto* s = synth.getSlot (slot); s != nullptr && s->patch != nullptr)
        {
            texts[(size_t) slot * 2] = writePatchText (*s->patch);
            texts[(size_t) slot * 2 + 1] = s->patch->name;
        }
    }

    return texts;
}

std::unique_ptr<juce::XmlElement> createSynthConfiguration (const QORSynth& synth)
{
    auto e = std::make_unique<juce::XmlElement> (synthTag);
    // Flags are written as 1 or 0, which getBoolAttribute reads back in applySynthConfiguration.
    const auto flag = [] (bool b)
    { return b ? 1 : 0; };

    e->setAttribute ("MODULAR_NAME", synth.name);
    e->setAttribute ("MODULAR_MINVELOCITYSCALE", synth.minVelocityScale);
    e->setAttribute ("MODULAR_MAXVELOCITYSCALE", synth.maxVelocityScale);
    e->setAttribute ("MODULAR_LEDSACTIVE", flag (synth.ledsActive));
    e->setAttribute ("MODULAR_MIDICLOCKBPM", synth.midiClockBpm);
    e->setAttribute ("MODULAR_MIDICLOCKSOURCE", flag (synth.midiClockSource));
    e->setAttribute ("MODULAR_GLOBALSYNC", synth.globalSync);
    e->setAttribute ("MODULAR_LOCALONOFF", flag (synth.localOn));
    e->setAttribute ("MODULAR_KEYBOARDMODE", flag (synth.keyboardMode));
    e->setAttribute ("MODULAR_PEDALPOLARITY", flag (synth.pedalPolarity));
    e->setAttribute ("MODULAR_MASTERTUNE", synth.masterTune);
    e->setAttribute ("MODULAR_PCRECEIVE", flag (synth.programChangeReceive));
    e->setAttribute ("MODULAR_PCSEND", flag (synth.programChangeSend));
    e->setAttribute ("MODULAR_KNOBMODE", flag (synth.knobMode));

    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
        e->setAttribute (slotAttribute ("MODULAR_SLOT#MIDICHANNEL", slot), synth.getSlot (slot)->midiChannel);

    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
        e->setAttribute (slotAttribute ("MODULAR_SLOT#ISACTIVE", slot), flag (synth.getSlot (slot)->active));

    e->setAttribute ("MODULAR_SELECTEDSLOT", synth.selectedSlot);
    return e;
}

std::unique_ptr<juce::XmlElement> createMidiConfiguration (const DeviceIdentifiers& devices)
{
    auto e = std::make_unique<juce::XmlElement> (midiTag);
    // Both child elements are made even when no device is named; the missing attribute then reads
    // back as an empty identifier.
    auto* input = e->createNewChildElement (inputTag);
    auto* output = e->createNewChildElement (outputTag);

    if (devices.first.isNotEmpty())
        input->setAttribute (inputAttribute, devices.first);

    if (devices.second.isNotEmpty())
        output->setAttribute (outputAttribute, devices.second);

    return e;
}

std::unique_ptr<juce::XmlElement> createMidiConfiguration (const QORMIDI& midi)
{
    return createMidiConfiguration (midi.getOpenIdentifiers());
}

std::unique_ptr<juce::XmlElement> createState (const SlotTexts& texts, const juce::XmlElement* synthConfiguration,
                                               const DeviceIdentifiers& devices, const std::vector<SetAsidePatch>& setAside)
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);

    for (int i = 0; i < numSlotTexts; ++i)
        root->setAttribute (slotTextAttribute (i), texts[(size_t) i]);

    // The root deletes its children, so it gets a copy and the caller's element stays the
    // caller's.
    if (synthConfiguration != nullptr)
        root->addChildElement (new juce::XmlElement (*synthConfiguration));

    // The root takes ownership of the raw pointer, hence the release.
    root->addChildElement (createMidiConfiguration (devices).release());

    // The newest: an older one left out is the caller's to tell.
    const auto first = (int) setAside.size() - juce::jmin ((int) setAside.size(), maxSetAside);

    // With 11 patches set aside, first is 11 - 8 = 3 and entries 3 to 10 are written; with 5 it is
    // 0 and all are written. The order is kept, oldest first.
    for (auto i = (size_t) first; i < setAside.size(); ++i)
    {
        auto* e = root->createNewChildElement (setAsideTag);
        e->setAttribute ("slot", setAside[i].slot);
        e->setAttribute ("patch", setAside[i].text);
        e->setAttribute ("name", setAside[i].name);
        e->setAttribute ("unasked", setAside[i].unasked ? 1 : 0);
    }

    return root;
}

std::unique_ptr<juce::XmlElement> createState (const SlotTexts& texts, const juce::XmlElement* synthConfiguration,
                                               const QORMIDI& midi)
{
    // No set-aside patches are passed on, so a state made this way has no SET_ASIDE elements.
    return createState (texts, synthConfiguration, midi.getOpenIdentifiers());
}

//==============================================================================
namespace
{
// The framework's mark of a state block that holds XML.
constexpr juce::uint32 stateMagic = 0x21324356;
} // namespace

void writeState (const juce::XmlElement& state, juce::MemoryBlock& destData)
{
    destData.reset();

    {
        // The stream may make the block larger than what was written and trims it when destroyed.
        // The inner scope ends it before getSize is asked below; otherwise the length would be
        // wrong.
        juce::MemoryOutputStream out (destData, false);
        out.writeInt ((int) stateMagic);
        // Holds the place of the text length, which is not known until the text is written.
        out.writeInt (0);
        state.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    // The length of the text, without the zero after it, in place of the 0.
    const auto textLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) destData.getSize() - 9);
    // The 9 taken off are the two 4-byte numbers in front and the zero at the end: 100 bytes of
    // text make a block of 109, and 100 is stored at offset 4. The bytes are put in little-endian
    // order, as writeInt wrote the magic and as readState reads both.
    destData.copyFrom (&textLength, 4, sizeof (textLength));
}

juce::Result readState (const void* data, int sizeInBytes, Restored& result)
{
    // Nothing is stored in result until every check that can fail has passed, so a failed read
    // leaves it as it was. Set-aside patches are added to those already in it and count towards
    // the limit, so a fresh Restored belongs here.
    if (data == nullptr || sizeInBytes <= 0)
        return juce::Result::fail ("the saved state is empty");

    constexpr juce::uint32 magic = stateMagic;

    // The size is tested first, so that the two 4-byte reads, here and at offset 4, stay inside
    // the block.
    if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return juce::Result::fail ("the saved state is not a state of this program or is damaged ("
                                   + juce::String (sizeInBytes) + " bytes)");

    // The framework's wrapping: magic, text length, text, a terminating zero
    // (a host may pad the block with more zeros). Its own reader would take
    // whatever part of the text is there and hand its parser any bytes at all.
    const auto announced = (juce::uint64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    // Everything after the 8 header bytes, the terminating zero and padding included: a block of
    // 109 bytes has 101 available for an announced 100. Both counts are 64 bits wide, so a huge
    // announced length compares correctly.
    const auto available = (juce::uint64) sizeInBytes - 8;
    const auto* text = static_cast<const char*> (data) + 8;

    // Must come before the parsing, which is given the announced length and would otherwise run
    // past the end of the block.
    if (announced > available)
        return juce::Result::fail ("the saved state is truncated (" + juce::String ((juce::int64) available) + " of "
                                   + juce::String ((juce::int64) announced) + " bytes of text)");

    // Starts at the first byte after the text. When the announced length fills the block exactly
    // there is nothing to look at, so a block without its terminating zero is accepted.
    for (auto i = (size_t) announced; i < (size_t) available; ++i)
        if (text[i] != 0)
            return juce::Result::fail ("the saved state holds more text than its length field announces ("
                                       + juce::String ((juce::int64) announced) + " of "
                                       + juce::String ((juce::int64) available) + " bytes)");

    if (announced > textLimits.maxBytes)
        return juce::Result::fail ("the saved state is too large (" + juce::String ((juce::int64) announced)
                                   + " bytes of text, more than the " + juce::String ((juce::int64) textLimits.maxBytes)
                                   + " read)");

    auto checked = juce::Result::ok();
    // A null result means the text was refused, with the reason left in checked.
    auto xml = QORXmlTextCheck::parseDocument (text, (size_t) announced, textLimits, checked);

    if (xml == nullptr)
        return juce::Result::fail ("the saved state is damaged: " + checked.getErrorMessage());

    if (! xml->getTagName().equalsIgnoreCase (rootTag))
        return juce::Result::fail ("the saved state holds \"" + xml->getTagName() + "\", not a state of this program");

    // A missing attribute gives an empty string, the same as a slot saved without a patch.
    for (int i = 0; i < numSlotTexts; ++i)
        result.texts[(size_t) i] = xml->getStringAttribute (slotTextAttribute (i));

    // Only the attributes are settings; anything inside the element is not kept.
    if (auto* synth = firstChildNamed (*xml, synthTag))
    {
        result.synthConfiguration = std::make_unique<juce::XmlElement> (synth->getTagName());

        for (int i = 0; i < synth->getNumAttributes(); ++i)
            result.synthConfiguration->setAttribute (synth->getAttributeName (i), synth->getAttributeValue (i));
    }

    if (auto* midi = firstChildNamed (*xml, midiTag))
    {
        // Tells a state that names no device from one without the element; the identifiers are
        // empty in both cases.
        result.hasMidiConfiguration = true;

        if (auto* input = firstChildNamed (*midi, inputTag))
            result.inputIdentifier = input->getStringAttribute (inputAttribute);

        if (auto* output = firstChildNamed (*midi, outputTag))
            result.outputIdentifier = output->getStringAttribute (outputAttribute);
    }

    for (auto* child : xml->getChildIterator())
    {
        // Counts the patches accepted so far, so an entry dropped below does not use up one of the
        // eight places. Past the limit, later entries are skipped.
        if (! child->getTagName().equalsIgnoreCase (setAsideTag) || (int) result.setAside.size() >= maxSetAside)
            continue;

        SetAsidePatch p;
        // A missing slot number becomes -1, which the range test below turns away; the usual
        // default of 0 would put the patch in slot A.
        p.slot = numberAttribute (*child, "slot", -1);
        p.text = child->getStringAttribute ("patch");
        p.name = child->getStringAttribute ("name");
        p.unasked = child->getBoolAttribute ("unasked", false);

        if (juce::isPositiveAndBelow (p.slot, QORSynth::numSlots) && p.text.isNotEmpty())
            result.setAside.push_back (std::move (p));
    }

    return juce::Result::ok();
}

int numberAttribute (const juce::XmlElement& element, const juce::String& name, int defaultValue)
{
    // The default stands in for a missing attribute alone. One that is there but has no leading
    // digits gives 0, and "12abc" gives 12.
    if (! element.hasAttribute (name))
        return defaultValue;

    return element.getStringAttribute (name).getIntValue();
}

void applySynthConfiguration (const juce::XmlElement& c, QORSynth& synth,
                              const std::function<void (const juce::String&)>& log)
{
    // Attributes that are missing are not left alone: a flag becomes false, a number 0 and the
    // name empty, whatever the synth held before.
    const auto flag = [&c] (const char* name)
    { return c.getBoolAttribute (name, false); };
    const auto number = [&c, &log] (const char* name, int minimum, int maximum)
    { return inRange (numberAttribute (c, name), minimum, maximum, name, log); };
    // Listeners are told after each assignment, even of an equal value, so while this runs they
    // see a synth with some settings restored and others still old.
    const auto set = [&synth] (auto& field, auto value)
    {
        field = value;
        synth.notifySynthChanged();
    };

    set (synth.name, c.getStringAttribute ("MODULAR_NAME"));
    set (synth.localOn, flag ("MODULAR_LOCALONOFF"));
    set (synth.ledsActive, flag ("MODULAR_LEDSACTIVE"));
    set (synth.midiClockSource, flag ("MODULAR_MIDICLOCKSOURCE"));
    set (synth.minVelocityScale, number ("MODULAR_MINVELOCITYSCALE", 0, 127));
    set (synth.maxVelocityScale, number ("MODULAR_MAXVELOCITYSCALE", 0, 127));
    set (synth.midiClockBpm, number ("MODULAR_MIDICLOCKBPM", 0, 255));
    set (synth.keyboardMode, flag ("MODULAR_KEYBOARDMODE"));
    set (synth.pedalPolarity, flag ("MODULAR_PEDALPOLARITY"));
    set (synth.globalSync, number ("MODULAR_GLOBALSYNC", 0, 31));
    // A saved 200 becomes 127 here and is logged by its attribute name with the range -128..127.
    set (synth.masterTune, number ("MODULAR_MASTERTUNE", -128, 127));
    set (synth.programChangeReceive, flag ("MODULAR_PCRECEIVE"));
    set (synth.programChangeSend, flag ("MODULAR_PCSEND"));
    set (synth.knobMode, flag ("MODULAR_KNOBMODE"));

    // The attribute name is built with the slot's letter for the log too, so a message tells which
    // slot's channel was changed.
    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
        set (synth.getSlot (slot)->midiChannel,
             inRange (numberAttribute (c, slotAttribute ("MODULAR_SLOT#MIDICHANNEL", slot)), 0, 127,
                      slotAttribute ("MODULAR_SLOT#MIDICHANNEL", slot), log));

    for (int slot = 0; slot < QORSynth::numSlots; ++slot)
        set (synth.getSlot (slot)->active, c.getBoolAttribute (slotAttribute ("MODULAR_SLOT#ISACTIVE", slot), false));

    const auto selected = numberAttribute (c, "MODULAR_SELECTEDSLOT");

    // Unlike the numbers above, a slot outside the range is not brought into it: the present
    // selection stays and the log says so. A missing attribute reads as 0 and selects slot A.
    if (juce::isPositiveAndBelow (selected, QORSynth::numSlots))
    {
        synth.selectedSlot = selected;

        // The selection is held twice, as a number in the synth and as a mark on each slot; both
        // are set together so that exactly the chosen slot is marked.
        for (int slot = 0; slot < QORSynth::numSlots; ++slot)
            synth.getSlot (slot)->selected = (slot == selected);
    }
    else if (log != nullptr)
    {
        log ("Restored state: selected slot " + juce::String (selected) + " does not exist; not applied");
    }
}
} // namespace QORProcessorState
