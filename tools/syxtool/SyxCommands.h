#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

/*  The two commands of syxtool, which turns patch files into the frames the
    system would send and decodes frames into the messages it would parse, so
    that frames can be compared byte for byte. Frames are hex bytes separated by
    blanks, one frame a line.
*/

/** `syxtool upload FILE.pch SLOT`: prints, one frame a line, the upload packets
    that loading the file into the slot (A..D or 0..3) sends.
    @returns 0 when printed, 1 with the reason on err when the arguments or the
             file are refused
*/
int runUploadCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);

/** `syxtool decode`: reads frames from in, one a line, and prints one JSON line
    per frame: the parsed message (its class, type, slot, patchId, location and
    fields, with "delivery" reply or report), or {"rejected": reason, "frame": ...}.
    The frames are parsed in order by one parser, as the receiver would, so a
    frame's slot and patch id carry over to the next. Blank lines are skipped.
    @returns 0
*/
int runDecodeCommand (const juce::StringArray& args, std::istream& in, std::ostream& out, std::ostream& err);
