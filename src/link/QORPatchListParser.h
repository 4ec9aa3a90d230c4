#pragma once

#include "QORFrameParser.h"

/** The patch-memory list parser: one code-20 or code-22 frame whose byte 5 is
    0x13 into one QORPatchListMessage (a reply).
*/
QORParseResult parsePatchListFrame (const QORFrameView& frame);
