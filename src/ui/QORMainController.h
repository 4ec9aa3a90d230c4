#pragma once

#include "editor/QOREditor.h"
#include "view/QORLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

/*  The top-level component of the editor window and the model of its menu bar.

    This form shows the state of the link and the names of the four slots'
    patches, read from the model under the editor core's lock on a 33 ms timer,
    and carries the application's six commands in the menus "File", "Setup",
    "Tools" and "Windows". Every command but the MIDI setup is enabled only while
    the instrument is connected.
*/
class QORMainController final : public juce::Component,
                                public juce::ApplicationCommandTarget,
                                public juce::MenuBarModel,
                                public QOREditor::Listener,
                                private juce::Timer
{
public:
    enum CommandID
    {
        newPatchCommand = 1,
        openPatchCommand = 2,
        savePatchCommand = 3,
        midiSetupCommand = 4,
        knobFloaterCommand = 5,
        tileWindowsCommand = 6
    };

    explicit QORMainController (QOREditor* editorCore);
    ~QORMainController() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int, int) override {}

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    /** From the link's threads: only stores the state; the timer shows it. */
    void connectionStateChanged (bool isConnected) override;

    //==============================================================================
    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }
    bool isConnected() const noexcept { return connected.load(); }

    /** The texts shown: the link's state, then one line per slot. */
    juce::String getLinkText() const { return linkLabel.getText(); }
    juce::String getSlotText (int slot) const;

    /** Reads the model again (what the timer does). */
    void refresh();

    /** What a confirmed MIDI setup does: opens the chosen input and output (by
        their positions in the transport's lists; -1 opens nothing) and rebuilds
        the link. The commands stay disabled until the new link is connected.
    */
    void applyMidiSetup (int inputIndex, int outputIndex);

private:
    void timerCallback() override { refresh(); }

    void newPatch();
    void openPatch();
    void savePatch();
    void showMidiSetup();

    QOREditor* editor;
    std::atomic<bool> connected { false };
    QORLookAndFeel lookAndFeel;
    juce::ApplicationCommandManager commandManager;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<juce::AlertWindow> midiDialog;

    juce::Label titleLabel, linkLabel;
    std::array<juce::Label, 4> slotLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORMainController)
};
