#include "QORMainController.h"

#include "model/QORPatchFile.h"

/*  The command actions. Each one takes the slot (and the patch) it acts on when
    the command starts: a dialog or chooser that completes later acts on those,
    never on whatever is selected by then.
*/

namespace
{
int selectedSlotOf (QOREditor& editor)
{
    const juce::ScopedLock sl (editor.lock);
    return editor.synth->selectedSlot;
}

// The folder the last Open or Save used; the process's working folder is left alone.
juce::File& lastFolder()
{
    static juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return folder;
}

void tellUser (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}
} // namespace

void QORMainController::newPatch()
{
    const auto slot = selectedSlotOf (*editor);
    const auto result = editor->loadPatch (slot, QORPatch::Ptr (new QORPatch()));

    if (result.failed())
        tellUser ("New Patch", result.getErrorMessage());
}

void QORMainController::openPatch()
{
    const auto slot = selectedSlotOf (*editor);
    fileChooser = std::make_unique<juce::FileChooser> ("Choose a file to open...", lastFolder(), "*.pch;*.PCH", false);

    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safeThis = juce::Component::SafePointer<QORMainController> (this), slot] (const juce::FileChooser& chooser)
                              {
                                  const auto file = chooser.getResult();

                                  if (safeThis == nullptr || file == juce::File() || ! file.existsAsFile())
                                      return;

                                  lastFolder() = file.getParentDirectory();
                                  const auto result = safeThis->editor->loadPatchFile (slot, file.getFullPathName());

                                  if (result.failed())
                                      tellUser ("Open", result.getErrorMessage());
                              });
}

void QORMainController::savePatch()
{
    const auto slot = selectedSlotOf (*editor);
    const auto patch = editor->getSlotPatch (slot);

    if (patch == nullptr)
        return;

    juce::String proposedName;

    {
        const juce::ScopedLock sl (editor->lock);
        proposedName = juce::File::createLegalFileName (patch->name);
    }

    fileChooser = std::make_unique<juce::FileChooser> ("Choose a file to save...", lastFolder().getChildFile (proposedName + ".pch"), "*", false);

    const auto chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting;

    fileChooser->launchAsync (chooserFlags, [safeThis = juce::Component::SafePointer<QORMainController> (this), slot, patch] (const juce::FileChooser& chooser)
                              {
                                  auto file = chooser.getResult();

                                  if (safeThis == nullptr || file == juce::File())
                                      return;

                                  if (! file.getFileName().endsWith (".pch") && ! file.getFileName().endsWith (".PCH"))
                                      file = file.getSiblingFile (file.getFileName() + ".pch");

                                  auto& core = *safeThis->editor;
                                  juce::String error;

                                  {
                                      const juce::ScopedLock sl (core.lock);
                                      error = savePatchFile (*patch, file);
                                  }

                                  if (error.isNotEmpty())
                                  {
                                      tellUser ("Save", "The patch could not be saved to " + file.getFullPathName() + ": " + error);
                                      return;
                                  }

                                  lastFolder() = file.getParentDirectory();
                                  const auto name = file.getFileName().dropLastCharacters (4);

                                  // Renamed only while the slot still holds the patch that was saved.
                                  if (core.getSlotPatch (slot) == patch)
                                      core.setPatchName (slot, name); });
}

void QORMainController::showMidiSetup()
{
    auto& midi = *editor->midi;
    midi.refreshDevices();

    midiDialog = std::make_unique<juce::AlertWindow> ("Midi", juce::String(), juce::MessageBoxIconType::NoIcon, this);
    midiDialog->setLookAndFeel (&lookAndFeel);

    const auto fill = [this] (const juce::String& name, const juce::ReferenceCountedArray<MidiDeviceListEntry>& devices, int openIndex)
    {
        juce::StringArray names;

        for (auto* d : devices)
            names.add (d->info.name);

        midiDialog->addComboBox (name, names, name);
        auto* box = midiDialog->getComboBoxComponent (name);
        box->setSelectedItemIndex (openIndex, juce::dontSendNotification);
    };

    fill ("Input", midi.getInputDevices(), midi.getOpenInputIndex());
    fill ("Output", midi.getOutputDevices(), midi.getOpenOutputIndex());
    midiDialog->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    midiDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const auto onClose = [safeThis = juce::Component::SafePointer<QORMainController> (this)] (int result)
    {
        if (safeThis == nullptr || safeThis->midiDialog == nullptr)
            return;

        const auto dialog = std::move (safeThis->midiDialog);

        if (result == 1)
            safeThis->applyMidiSetup (dialog->getComboBoxComponent ("Input")->getSelectedItemIndex(),
                                      dialog->getComboBoxComponent ("Output")->getSelectedItemIndex());
    };

    midiDialog->enterModalState (true, juce::ModalCallbackFunction::create (onClose), false);
}

void QORMainController::applyMidiSetup (int inputIndex, int outputIndex)
{
    // Disabled until the new link reports a connection.
    connected = false;

    if (inputIndex >= 0)
        editor->midi->openDevice (true, inputIndex);

    if (outputIndex >= 0)
        editor->midi->openDevice (false, outputIndex);

    editor->resetConnection();
    refresh();
}
