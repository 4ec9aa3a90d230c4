#include "catalogue/QORModuleCatalogue.h"
#include "link/QORFrameParser.h"

/*  Feeds arbitrary bytes to the frame parser as one received frame, and then
    once more behind an F0 33 header with an F7 at the end, so that the fuzzer
    reaches every command code. Nothing may read outside the frame.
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
    QORFrameParser parser;
    auto raw = parser.parse (data, (int) size);

    if (raw.message != nullptr)
        raw.message->toVar();

    std::vector<juce::uint8> frame { 0xF0, 0x33 };

    for (size_t i = 0; i < size; ++i)
        frame.push_back (data[i] & 0x7F);

    frame.push_back (0xF7);
    auto framed = parser.parse (frame.data(), (int) frame.size());

    if (framed.message != nullptr)
        framed.message->toVar();

    return 0;
}
