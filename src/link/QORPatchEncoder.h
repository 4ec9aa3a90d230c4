#pragma once

#include "QORBitStream.h"
#include "QORMessage.h"
#include "../model/QORPatch.h"

/*  The patch encoder: a whole patch written as patch-data sections and cut into
    upload packets of at most 190 seven-bit values, one QORPatchMessage each.

    Packet n carries stream bits n x 1328 to n x 1328 + 1327 (190 values, the
    last one's lowest two bits padding). Byte 2 is 0x70, plus 4 on the first
    packet and 8 on the last; byte 4 is 0x40 plus the number of sections that
    end in the packet. Names travel as 8-bit (Latin-1) codes: a character the
    instrument cannot carry is sent as '?'.

    The encoder only reads the patch; the caller holds the editor's lock while
    it runs, on its own thread.
*/
class QORPatchEncoder final
{
public:
    /** The section ids in the order of the record (not of the stream). */
    static constexpr std::array<int, 12> sectionIds { { 55, 39, 33, 74, 105, 82, 101, 98, 96, 91, 90, 77 } };

    /** Stream bits carried by one full packet, and its 7-bit values. */
    static constexpr int bitsPerPacket = 1328;
    static constexpr int valuesPerPacket = 190;

    explicit QORPatchEncoder (const QORPatch& patchToEncode) noexcept : patch (patchToEncode) {}

    //==============================================================================
    /** Writes the whole patch and cuts it into upload packets, in sending order;
        none for a patch the instrument cannot hold (see findWhatCannotBeSent).
    */
    std::vector<QORSysExFrame> encodePatch();

    /** What of the patch a field of the upload cannot carry (a count or a value
        beyond its bits), or an empty string when all of it can. Sent, such a
        field would wrap to its low bits, the instrument would refuse the upload
        or hold another patch than the model, and no one would be told.
    */
    static juce::String findWhatCannotBeSent (const QORPatch& patch);

    /** One packet that renames the patch (section 39); its message must carry the slot's patch id. */
    static std::vector<QORSysExFrame> encodePatchName (const juce::String& name);

    /** One packet with the patch's header settings (section 33); its message must carry the slot's patch id. */
    static std::vector<QORSysExFrame> encodePatchSettings (const QORPatch& patch);

    //==============================================================================
    /** Section writers: each appends one section to the stream, unpadded. */
    void writeHeaderSection();
    void writeModuleSection (int location);
    void writeCableSection (int location);
    void writeParameterSection (int location);
    void writeCustomValueSection (int location);
    void writeModuleNameSection (int location);

    /** Cuts the stream into packets, using the section ends and the value count. */
    void splitIntoPackets (std::vector<QORSysExFrame>& packets);

    /** Entries 0-15: the stream's bit count after each section and its padding
        (0 for sections not written); entry 16: the number of 7-bit values to send.
    */
    using SectionEnds = std::array<int, 17>;

    /** Cuts a stream into upload packets: packet n carries the values
        190n onward, taken from stream bit 1328n on.
    */
    static std::vector<QORSysExFrame> cutIntoPackets (const QORBitStream& stream, const SectionEnds& sectionEnds);

    QORBitStream& getStream() noexcept { return stream; }
    const SectionEnds& getSectionEnds() const noexcept { return sectionEnds; }

    //==============================================================================
    /** A name field: at most 16 characters of 8 bits, then a 0 byte when shorter.
        With sevenBitOnly, characters of 128 or more become '?' too (for records
        that travel one byte per character); otherwise only those above 255 do.
    */
    static void writeName (QORBitStream& stream, const juce::String& name, bool sevenBitOnly = false);

    /** The character that travels for c: c itself, or '?' when it cannot. */
    static int toSendableCharacter (juce::juce_wchar c, bool sevenBitOnly) noexcept;

    /** A name as the instrument holds it once sent: at most 16 characters, each
        one a data byte cannot carry turned into '?'.
    */
    static juce::String heldName (const juce::String& name, bool sevenBitOnly);

private:
    /** Pads to a byte and stores the bit count as the next section end. */
    void endSection();

    /** Writes the id, the location bit and the section's module count; returns the section. */
    const QORSection* beginModuleListSection (int id, int location);

    /** Pads the one section written and cuts it into its packet. */
    std::vector<QORSysExFrame> cutSingleSection();

    const QORPatch& patch;
    QORBitStream stream;
    SectionEnds sectionEnds {};
    int sectionsEnded = 0;
};
