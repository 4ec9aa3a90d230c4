#include "link/QORPatchListParser.h"

/*  Feeds arbitrary page bytes (from byte 6 on) to the patch-memory list parser
    inside a code-22 frame with sub-command 0x13. Nothing may read outside the
    frame, and no page may keep the parser waiting.
*/
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::vector<juce::uint8> frame { 0xF0, 0x33, 0x58, 0x06, 0x41, 0x13 };

    for (size_t i = 0; i < size; ++i)
        frame.push_back (data[i] & 0x7F);

    frame.push_back (0x00);
    frame.push_back (0xF7);

    auto result = parsePatchListFrame (QORFrameView (frame.data(), (int) frame.size()));

    if (result.message != nullptr)
        result.message->toVar();

    return 0;
}
