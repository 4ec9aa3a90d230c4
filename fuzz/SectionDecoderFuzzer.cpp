#include "catalogue/QORModuleCatalogue.h"
#include "link/QORSectionDecoder.h"

/*  Feeds arbitrary section data (7-bit bytes) to the section decoder inside a
    command-code-30 frame. Nothing may read outside the frame.
*/
extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    buildModuleCatalogue();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::vector<juce::uint8> frame { 0xF0, 0x33, 0x78, 0x06, 0x05 };

    for (size_t i = 0; i < size; ++i)
        frame.push_back (data[i] & 0x7F);

    frame.push_back (0x00);
    frame.push_back (0xF7);

    auto result = decodeSectionFrame (QORFrameView (frame.data(), (int) frame.size()));

    if (result.message != nullptr)
        result.message->toVar();

    return 0;
}
