#include "QORSimulatorControl.h"

#include "model/QORPatchFile.h"
#include "ui/QORColourGrid.h"
#include "ui/QORQuitGuard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/*  The control folder's questions about what the window shows (its modal
    components, the texts and places of its components), what the program
    would keep if it ended now, and whether the reads of a slot it told could
    not be completed are still so.
*/
namespace
{
juce::String slotLetter (int slot)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + slot));
}

/** Every read of a slot that an editor core told could not be completed, with
    the slot's count of whole reads then: a script holds what the window says
    of it (shown, or dropped as no longer so) against the editor core's own
    count, not against the window's word.
*/
class SlotReadsTold final : public QOREditor::Listener
{
public:
    struct Told
    {
        int slot = 0;
        juce::uint32 wholeReads = 0;
        juce::String message;
    };

    /** Never destroyed: a link's thread may tell a read while the program ends. */
    static SlotReadsTold& get()
    {
        static auto* const watch = new SlotReadsTold();
        return *watch;
    }

    void connectionStateChanged (bool) override {}

    void slotReadProblemReported (int slot, juce::uint32 wholeReads, const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        told.push_back ({ slot, wholeReads, message });
    }

    std::vector<Told> of (int slot) const
    {
        const juce::ScopedLock sl (lock);
        std::vector<Told> found;

        for (const auto& t : told)
            if (t.slot == slot)
                found.push_back (t);

        return found;
    }

private:
    SlotReadsTold() = default;

    juce::CriticalSection lock;
    std::vector<Told> told;
};
} // namespace

void QORSimulatorControl::watchSlotReads() const
{
    // Added once: the editor core adds no listener twice.
    if (auto* core = editorCore())
        core->addListener (&SlotReadsTold::get());
}

juce::String QORSimulatorControl::slotReads (const juce::StringArray& words) const
{
    const auto slot = words[1].length() == 1 ? (int) words[1].toUpperCase()[0] - 'A' : -1;
    auto* core = editorCore();

    if (! juce::isPositiveAndBelow (slot, 4) || core == nullptr)
        return "usage: slot-reads A";

    juce::StringArray lines;
    int n = 0;

    for (const auto& t : SlotReadsTold::get().of (slot))
        lines.add ("slot " + slotLetter (slot) + " read " + juce::String (++n) + ": "
                   + (core->wasSlotReadWholeSince (slot, t.wholeReads) ? "read whole since: " : "not read whole since: ") + t.message.replace ("\n", " / "));

    return lines.isEmpty() ? "slot " + slotLetter (slot) + ": none told" : lines.joinIntoString ("\n");
}

namespace
{
/** What the showing components of a window say, as a screen reader reads
    them (each one's accessible title, description and value), one line each
    with its line breaks as " / " and its double quotes as single ones.
*/
juce::StringArray textsShownIn (juce::Component& window)
{
    juce::StringArray texts;
    const auto add = [&texts] (const juce::String& text)
    {
        const auto line = text.replace ("\r\n", "\n").replace ("\n", " / ").replace ("\"", "'").trim();

        if (line.isNotEmpty())
            texts.addIfNotAlreadyThere (line);
    };

    std::function<void (juce::Component&)> read = [&add, &read] (juce::Component& c)
    {
        if (! c.isShowing())
            return;

        if (auto* handler = c.getAccessibilityHandler(); handler != nullptr && ! handler->isIgnored())
        {
            add (handler->getTitle());
            add (handler->getDescription());

            if (auto* value = handler->getValueInterface())
                add (value->getCurrentValueAsString());
        }

        for (auto* child : c.getChildren())
            read (*child);
    };

    read (window);
    return texts;
}
} // namespace

juce::String QORSimulatorControl::windows() const
{
    // What the program believes stands, for a script to hold against what the
    // display shows: a box the program waits on must be on the screen, drawn.
    auto& modals = *juce::ModalComponentManager::getInstance();
    juce::StringArray lines;

    for (int i = 0; i < modals.getNumModalComponents(); ++i)
    {
        auto* c = modals.getModalComponent (i);

        if (c == nullptr)
            continue;

        auto* peer = c->getPeer();
        const auto window = peer != nullptr ? (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
        const auto drawn = c->getWidth() > 0 && c->getHeight() > 0 ? QORColourGrid::of (c->createComponentSnapshot (c->getLocalBounds(), true, 1.0f))
                                                                   : juce::String ("none");
        lines.add ("modal " + juce::String (i) + " window " + juce::String ((juce::int64) window)
                   + (c->isVisible() ? " visible" : " hidden") + (c->isShowing() ? " showing" : " unshown")
                   + (c->isOnDesktop() ? " desktop" : " inside") + " \"" + c->getName() + "\" grid " + drawn);

        for (const auto& text : textsShownIn (*c))
            lines.add ("text \"" + text + "\"");

        std::function<void (juce::Component&)> listButtons = [&lines, &listButtons] (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
            {
                if (! child->isShowing())
                    continue;

                if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && ! field->isReadOnly())
                {
                    const auto r = field->getScreenBounds();
                    lines.add ("field " + juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
                               + juce::String (r.getHeight()));
                }

                if (auto* button = dynamic_cast<juce::Button*> (child))
                {
                    const auto r = button->getScreenBounds();
                    lines.add ("button \"" + button->getButtonText() + "\" " + juce::String (r.getX()) + " " + juce::String (r.getY())
                               + " " + juce::String (r.getWidth()) + " " + juce::String (r.getHeight()));
                }

                listButtons (*child);
            }
        };

        listButtons (*c);
    }

    return lines.isEmpty() ? juce::String ("no modal") : lines.joinIntoString ("\n");
}


juce::String QORSimulatorControl::modelFiles (const juce::StringArray& words) const
{
    auto* core = editorCore();
    const auto into = juce::File (words[1].unquoted());

    if (core == nullptr || ! juce::File::isAbsolutePath (words[1].unquoted()) || ! into.createDirectory())
        return "usage: model-files FOLDER";

    // Each patch the program would keep if it ended now, under the name it
    // would keep it by, for a script to hold against the files it keeps.
    juce::StringArray lines;

    const auto write = [&into] (const juce::String& fileName, const QORPatch& patch)
    {
        return into.getChildFile (fileName).replaceWithText (writePatchText (patch), false, false, "\r\n");
    };

    for (int slot = 0; slot < 4; ++slot)
    {
        const auto patch = core->getSlotPatch (slot);

        if (patch == nullptr)
            continue;

        const auto waiting = QORQuitGuard::nameWaitingFor (*core, slot);
        juce::String name;
        bool written = false;
        {
            const juce::ScopedLock sl (core->lock);
            name = waiting.has_value() ? *waiting : patch->name;
            written = write (slotLetter (slot) + ".pch", *patch);
        }

        const auto partly = core->isSlotIncomplete (slot) || (core->isSlotBeingRead (slot) && ! core->isSlotHeld (slot));
        lines.add ("slot " + slotLetter (slot) + " \"" + name.replace ("\"", "'") + "\"" + (partly ? " partly" : "") + (written ? "" : " unwritten"));
    }

    int n = 0;

    for (const auto& d : core->getDisplacedPatches())
    {
        const auto fileName = "set aside " + juce::String (++n) + ".pch";
        bool written = false;
        juce::String name;
        {
            const juce::ScopedLock sl (core->lock);
            name = d.patch->name;
            written = write (fileName, *d.patch);
        }

        lines.add ("set-aside " + slotLetter (d.slot) + " \"" + name.replace ("\"", "'") + "\" \"" + fileName + "\"" + (written ? "" : " unwritten"));
    }

    return lines.isEmpty() ? juce::String ("no patches") : lines.joinIntoString ("\n");
}

juce::String QORSimulatorControl::find (const juce::StringArray& words) const
{
    // Where a musician would find a text on the screen: the showing
    // components of every window that a screen reader reads it on (a
    // button, a tab, a menu's item, a list's row), frontmost window first.
    const auto wanted = juce::StringArray (words.begin() + 1, words.size() - 1).joinIntoString (" ").unquoted().trim();
    juce::StringArray lines;

    std::function<void (juce::Component&)> look = [&] (juce::Component& c)
    {
        if (! c.isShowing())
            return;

        if (auto* handler = c.getAccessibilityHandler(); handler != nullptr && ! handler->isIgnored())
        {
            const auto value = handler->getValueInterface() != nullptr ? handler->getValueInterface()->getCurrentValueAsString() : juce::String();

            const auto title = handler->getTitle().trim();
            const auto prefix = wanted.endsWith ("*") ? wanted.dropLastCharacters (1) : juce::String();

            if (title == wanted || value == wanted || (prefix.isNotEmpty() && title.startsWith (prefix)))
            {
                const auto r = c.getScreenBounds();
                lines.add ("at " + juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
                           + juce::String (r.getHeight()) + (c.isEnabled() ? " enabled" : " disabled"));
            }
        }

        for (auto* child : c.getChildren())
            look (*child);
    };

    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i))
            look (*window);

    return lines.isEmpty() ? "\"" + wanted + "\" is nowhere on the screen" : lines.joinIntoString ("\n");
}
