#pragma once

#include "LinkTestHelpers.h"
#include "link/QORPatchEncoder.h"

/*  Encodes a patch into upload packets, checks every packet's framing, puts the
    stream back together from the packets, decodes each section through the
    frame parser and compares what it gives with the patch. Failures are
    reported through GoogleTest; use SCOPED_TRACE to name the patch.
*/
namespace linktest
{
/** Checks byte 2, byte 4, the checksum, the data bytes and the length of every packet. */
void expectWellFormedUpload (const std::vector<QORSysExFrame>& packets, const QORPatchEncoder::SectionEnds& ends);

/** The stream bits the packets carry, in order. */
QORBitStream reassembleUpload (const std::vector<QORSysExFrame>& packets);

/** Reads the upload's stream as the simulated instrument does and compares the patch it builds with this one. */
void expectInstrumentTakesUpload (const QORBitStream& stream, const QORPatch& patch);

/** Encodes the patch and checks that decoding the upload gives the patch back. */
void expectUploadDecodesToPatch (const QORPatch& patch);
} // namespace linktest
