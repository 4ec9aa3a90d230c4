#pragma once

#include "RandomWindowScreen.h"

#include <functional>
#include <optional>

/*  What the musician sees of the patches a program kept as it ended: the
    "Kept Patches" box a later start shows (its window mapped and drawn on
    the display, its message naming the files), and the files themselves on
    disk, read back and held against the patch the program's model held in
    the slot. The boxes the program holds are asked of its control folder
    ("windows"), and each is believed only as far as the display shows it.
*/
namespace KeptPatchesSeen
{
constexpr const char* boxTitle = "Kept Patches";

/** The answer of the program's control folder to "windows" (empty when none came). */
using AskWindows = std::function<juce::String()>;

/** The paths a box names, one a line of its message (double quotes shown as single ones). */
juce::StringArray pathsNamedIn (const Modal& box);

/** One look: the "Kept Patches" box among the boxes of that answer, if
    there is one; why empty when it stands on the display as the program
    draws it, else why not.
*/
std::optional<Modal> findBox (const juce::String& windowsAnswer, ScreenCheck& screen, juce::String& why);

/** Waits until the box stands on the screen, mapped and drawn; nothing
    (with why) when the bound passed first or the program ended.
*/
std::optional<Modal> waitForBox (const AskWindows& ask, ScreenCheck& screen, int timeoutMs, juce::String& why,
                                 const std::function<bool()>& ended = {});

/** Waits until the box's window is gone from the display and the program
    holds no "Kept Patches" box any more; false when the bound passed first.
*/
bool waitUntilGone (const AskWindows& ask, ScreenCheck& screen, const Modal& box, int timeoutMs);

/** Whether a window of that title stands mapped on the display now. */
bool titledWindowOnScreen (ScreenCheck& screen, const juce::String& title);

/** The patch files under a folder, hidden folders among them. */
juce::Array<juce::File> patchFilesUnder (const juce::File& folder);

/** Empty when the kept file reads back as the patch the model held (the
    file of the control folder's "model-files": the slot's patch as the
    program would keep it), else how it differs or why it cannot be read.
*/
juce::String differenceFromModel (const juce::File& kept, const juce::File& model);
} // namespace KeptPatchesSeen
