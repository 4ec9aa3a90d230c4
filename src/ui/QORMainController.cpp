#include "QORMainController.h"

#include "model/QORPatchFile.h"

namespace
{
juce::String slotLetter (int slot)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + slot));
}

struct CommandRow
{
    int id;
    const char* shortName;
    const char* description;
    const char* category;
    bool alwaysEnabled;
};

// clang-format off
const CommandRow commandRows[] = {
    { QORMainController::newPatchCommand,    "New ",             "New Patch",          "File",    false },
    { QORMainController::openPatchCommand,   "Open ",            "Open a Patch",       "File",    false },
    { QORMainController::savePatchCommand,   "Save",             "Save a Patch",       "File",    false },
    { QORMainController::midiSetupCommand,   "Midi",             "Midi Appllication",  "Setup",   true },
    { QORMainController::knobFloaterCommand, "Knob Floater",     "Knob Map",           "Tools",   false },
    { QORMainController::tileWindowsCommand, "TileHorizontally", "TileHorizontally",   "Windows", false },
};
// clang-format on
} // namespace

//==============================================================================
QORMainController::QORMainController (QOREditor* editorCore)
    : editor (editorCore)
{
    setOpaque (true);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    editor->addListener (this);
    connected = editor->connected.load();

    titleLabel.setText ("Lumivor", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (22.0f, juce::Font::bold));
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (linkLabel);

    for (auto& label : slotLabels)
    {
        label.setFont (juce::Font (16.0f));
        addAndMakeVisible (label);
    }

    setApplicationCommandManagerToWatch (&commandManager);
    commandManager.registerAllCommandsForTarget (this);

    // The menus work whichever component has the keyboard focus, or none.
    commandManager.setFirstCommandTarget (this);
    addKeyListener (commandManager.getKeyMappings());

    setSize (1400, 1300);
    refresh();
    startTimer (33);
}

QORMainController::~QORMainController()
{
    stopTimer();
    midiDialog.reset();
    commandManager.setFirstCommandTarget (nullptr);
    setApplicationCommandManagerToWatch (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    editor->removeListener (this);
}

//==============================================================================
void QORMainController::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void QORMainController::resized()
{
    auto area = getLocalBounds().reduced (12);
    titleLabel.setBounds (area.removeFromTop (36));
    linkLabel.setBounds (area.removeFromTop (28));
    area.removeFromTop (8);

    for (auto& label : slotLabels)
        label.setBounds (area.removeFromTop (26));
}

void QORMainController::refresh()
{
    juce::String link;
    std::array<juce::String, 4> slots;

    {
        const juce::ScopedLock sl (editor->lock);
        const auto& synth = *editor->synth;

        if (! editor->connected.load())
            link = "Instrument: not connected";
        else if (! editor->ready.load())
            link = "Instrument: connected, reading its patches";
        else
            link = "Instrument: connected" + (synth.name.isNotEmpty() ? " (" + synth.name + ")" : juce::String());

        for (int slot = 0; slot < QORSynth::numSlots; ++slot)
        {
            const auto* s = synth.getSlot (slot);
            slots[(size_t) slot] = "Slot " + slotLetter (slot) + ": " + s->patch->name
                                   + (s->active ? "" : "  (off)")
                                   + (synth.selectedSlot == slot ? "  [selected]" : "");
        }
    }

    linkLabel.setText (link, juce::dontSendNotification);

    for (size_t i = 0; i < slotLabels.size(); ++i)
        slotLabels[i].setText (slots[i], juce::dontSendNotification);
}

juce::String QORMainController::getSlotText (int slot) const
{
    return juce::isPositiveAndBelow (slot, (int) slotLabels.size()) ? slotLabels[(size_t) slot].getText() : juce::String();
}

void QORMainController::connectionStateChanged (bool isConnected)
{
    // The link's threads: store only; menus and keys read it when they are used.
    connected = isConnected;
}

//==============================================================================
juce::StringArray QORMainController::getMenuBarNames()
{
    return { "File", "Setup", "Tools", "Windows" };
}

juce::PopupMenu QORMainController::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    switch (topLevelMenuIndex)
    {
        case 0:
            menu.addCommandItem (&commandManager, newPatchCommand);
            menu.addCommandItem (&commandManager, openPatchCommand);
            menu.addCommandItem (&commandManager, savePatchCommand);
            break;
        case 1: menu.addCommandItem (&commandManager, midiSetupCommand); break;
        case 2: menu.addCommandItem (&commandManager, knobFloaterCommand); break;
        case 3: menu.addCommandItem (&commandManager, tileWindowsCommand); break;
        default: break;
    }

    return menu;
}

void QORMainController::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& row : commandRows)
        commands.add (row.id);
}

void QORMainController::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    for (const auto& row : commandRows)
    {
        if (row.id != commandID)
            continue;

        result.setInfo (row.shortName, row.description, row.category, 0);
        result.setTicked (false);
        result.setActive (row.alwaysEnabled || connected.load());

        if (commandID == newPatchCommand)
            result.addDefaultKeypress ('n', juce::ModifierKeys::commandModifier);
        else if (commandID == openPatchCommand)
            result.addDefaultKeypress ('o', juce::ModifierKeys::commandModifier);
    }
}

bool QORMainController::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case newPatchCommand: newPatch(); return true;
        case openPatchCommand: openPatch(); return true;
        case savePatchCommand: savePatch(); return true;
        case midiSetupCommand: showMidiSetup(); return true;
        default: return false;
    }
}
