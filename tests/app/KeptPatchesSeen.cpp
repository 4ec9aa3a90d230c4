#include "KeptPatchesSeen.h"

#include "ProgramRun.h"

#include "simulator/SimCompare.h"
#include "simulator/SimModel.h"

#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

/** A window gone between a search and a look at it is no fault of the
    test's: while a look stands, X errors are ignored, whatever handler a
    window manager's stand-in left behind when it went (its default ends
    the process).
*/
struct IgnoringXErrors
{
    IgnoringXErrors() : previous (XSetErrorHandler (ignoreXError)) {}
    ~IgnoringXErrors() { XSetErrorHandler (previous); }

    XErrorHandler previous;
};
} // namespace

namespace KeptPatchesSeen
{
juce::StringArray pathsNamedIn (const Modal& box)
{
    juce::StringArray paths;

    for (const auto& text : box.texts)
        for (const auto& part : juce::StringArray::fromTokens (text.replace (" / ", "\n"), "\n", {}))
            if (part.trim().startsWith ("/") && part.trim().length() > 1)
                paths.addIfNotAlreadyThere (part.trim());

    return paths;
}

std::optional<Modal> findBox (const juce::String& windowsAnswer, ScreenCheck& screen, juce::String& why)
{
    const IgnoringXErrors ignoring;
    std::optional<Modal> box;

    for (const auto& standing : parseModals (windowsAnswer))
        if (standing.title == boxTitle)
            box = standing;

    why = ! box.has_value() ? juce::String ("it never stood") : whyNotOnScreen (*box, screen);
    return box;
}

namespace
{
bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs; juce::Time::getMillisecondCounter() < end;)
    {
        if (condition())
            return true;

        juce::Thread::sleep (100);
    }

    return condition();
}
} // namespace

std::optional<Modal> waitForBox (const AskWindows& ask, ScreenCheck& screen, int timeoutMs, juce::String& why, const std::function<bool()>& ended)
{
    std::optional<Modal> box;

    // A box made but not yet mapped, or mapped and not yet drawn, is looked at again.
    waitFor ([&]
             {
                 box = findBox (ask(), screen, why);
                 return (box.has_value() && why.isEmpty()) || (ended && ended()); },
             timeoutMs);

    return why.isEmpty() ? box : std::nullopt;
}

bool waitUntilGone (const AskWindows& ask, ScreenCheck& screen, const Modal& box, int timeoutMs)
{
    return waitFor ([&]
                    {
                        const IgnoringXErrors ignoring;
                        juce::String why;
                        const auto answer = ask();
                        return answer.isNotEmpty() && ! findBox (answer, screen, why).has_value() && ! screen.isViewable (box.window)
                               && ! titledWindowOnScreen (screen, boxTitle); },
                    timeoutMs);
}

bool titledWindowOnScreen (ScreenCheck& screen, const juce::String& title)
{
    const IgnoringXErrors ignoring;

    for (const auto& id : juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "^" + title + "$" }).trim()))
        if (screen.isViewable ((unsigned long) id.getLargeIntValue()))
            return true;

    return false;
}

juce::Array<juce::File> patchFilesUnder (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*.pch", juce::File::FollowSymlinks::no);
}

juce::String differenceFromModel (const juce::File& kept, const juce::File& model)
{
    qorsim::Patch fromFile, held;
    juce::String error;

    if (! qorsim::loadPatchFile (kept, fromFile, error))
        return kept.getFullPathName() + " cannot be read: " + error;

    if (! qorsim::loadPatchFile (model, held, error))
        return "the model's patch " + model.getFullPathName() + " cannot be read: " + error;

    // The name is the file's; the rest is the patch's.
    fromFile.name = held.name;
    return qorsim::difference (held, fromFile);
}
} // namespace KeptPatchesSeen
