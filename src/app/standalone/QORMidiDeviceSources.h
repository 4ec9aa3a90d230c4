#pragma once

#include "link/QORMidiPorts.h"

#include <vector>

/*  The MIDI device sources a new processor lists: the system's devices and,
    after them, whatever the program has added (the simulated instrument's
    virtual pair when the standalone program is started with
    --simulated-instrument). A plug-in host adds nothing, so processors there
    list the system's devices alone.
*/
namespace QORMidiDeviceSources
{
/** Replaces the added sources; processors made from now on list them. Message thread. */
void setAdditional (std::vector<std::shared_ptr<QORMidiDeviceSource>> sources);

/** The system's devices followed by the added sources. Any thread. */
std::vector<std::shared_ptr<QORMidiDeviceSource>> forNewProcessor();
} // namespace QORMidiDeviceSources
