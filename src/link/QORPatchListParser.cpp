#include "QORPatchListParser.h"
#include "QORInstrumentMessages.h"
#include "../model/QORTextDecoding.h"

namespace
{
// Codes of the page: what follows each code byte.
constexpr int codeEnd = 0, codePosition = 1, codeSkipOne = 2, codeBankPosition = 3;
constexpr int codeComplete = 4, codeMore = 5;

constexpr int banks = 9, positions = 99;
constexpr int maxNameLength = 16;

// Memory used = low + 112 x high.
constexpr int memoryHighUnit = 112;

constexpr int memoryLowIndex = 6, memoryHighIndex = 7, firstCodeIndex = 10;

/** Reads the bytes of one page in order, never past its payload. */
class PageReader
{
public:
    explicit PageReader (const QORFrameView& f, int start) noexcept : frame (f), next (start) {}

    bool read (int& value) noexcept
    {
        if (! frame.hasPayloadByte (next))
            return false;

        value = frame.payloadByte (next++);
        return true;
    }

    /** A name that ends at a 0 byte (consumed) or after 16 characters; first is
        the name's first character when the code byte was one.
    */
    bool readName (juce::String& name, int first = 0)
    {
        juce::uint8 codes[maxNameLength] {};
        size_t taken = 0;

        if (first != 0)
            codes[taken++] = (juce::uint8) first;

        bool complete = true;

        while (taken < (size_t) maxNameLength)
        {
            int c = 0;

            if (! read (c))
            {
                complete = false;
                break;
            }

            if (c == 0)
                break;

            codes[taken++] = (juce::uint8) c;
        }

        name += latin1Text (codes, taken);
        return complete;
    }

private:
    const QORFrameView& frame;
    int next;
};
} // namespace

QORParseResult parsePatchListFrame (const QORFrameView& frame)
{
    auto m = std::make_unique<QORPatchListMessage>();
    PageReader page (frame, firstCodeIndex);
    int code = 0;

    if (! frame.hasPayloadByte (memoryHighIndex) || ! page.read (code))
        return QORParseResult::reject ("patch list page too short for its header");

    m->memoryUsed = frame.payloadByte (memoryLowIndex) + memoryHighUnit * frame.payloadByte (memoryHighIndex);

    int nextPosition = 0, bank = 0;
    juce::String note;

    for (;;)
    {
        if (code == codeComplete || code == codeMore || code == codeEnd)
        {
            // A code 0 has no meaning in a page: it ends the list as code 4 does,
            // so that the reading of the memory does not wait on it.
            if (code == codeEnd)
                note = "patch list page ended by code 0, taken as the end of the list";

            m->moreCode = code == codeMore ? codeMore : codeComplete;
            break;
        }

        QORPatchListMessageEntry e;
        bool complete = true;

        if (code == codePosition)
        {
            complete = page.read (e.position) && page.readName (e.name);
        }
        else if (code == codeSkipOne)
        {
            e.position = nextPosition + 1;
            complete = page.readName (e.name);
        }
        else if (code == codeBankPosition)
        {
            complete = page.read (bank) && page.read (e.position) && page.readName (e.name);
        }
        else
        {
            e.position = nextPosition;
            complete = page.readName (e.name, code);
        }

        if (! complete)
            return QORParseResult::reject ("patch list page runs past the end of the frame");

        if (bank >= banks || e.position >= positions)
            return QORParseResult::reject ("patch list entry at bank " + juce::String (bank) + " position "
                                           + juce::String (e.position) + " is out of range");

        e.bank = bank;
        m->entries.push_back (e);
        nextPosition = e.position + 1;

        if (! page.read (code))
            return QORParseResult::reject ("patch list page runs past the end of the frame");
    }

    // A page that says more follow but lists no entry names no place for the
    // next page to start: asking again from the top would read the same page
    // for ever, so it ends the list.
    if (m->moreCode == codeMore && m->entries.empty())
    {
        note = "patch list page says more pages follow but names no next location; taken as the end of the list";
        m->moreCode = codeComplete;
        m->endsListEarly = true;
    }

    m->nextPosition = nextPosition;
    m->nextBank = bank;

    auto result = QORParseResult::deliver (std::move (m), QORParseResult::Delivery::reply);
    result.note = note;
    return result;
}
