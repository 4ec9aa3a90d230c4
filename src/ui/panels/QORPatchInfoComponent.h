#pragma once

#include "QORColorButton.h"
#include "QORDelayedPatchSend.h"
#include "QORPanelModel.h"
#include "ui/QORQuitGuard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

/*  The top row of the main window: the selected slot's patch name (edited on a
    click, sent at once), its requested voices (sent with the header 1000 ms
    after the last change), the voices the instrument reports, the patch's load
    in the poly area and in both areas, and the seven cable-colour toggles
    (sent like the voices).

    update() is the one refresh: it follows the selected slot and its patch,
    sends at once what still waits for the slot shown so far when either
    changes, and mirrors the patch into the controls without notifying anyone,
    so a refresh never sends. Message thread only.
*/
class QORPatchInfoComponent final : public juce::Component,
                                    private juce::Slider::Listener,
                                    private juce::Button::Listener,
                                    private juce::Label::Listener
{
public:
    static constexpr int sendDelayMs = 1000;

    explicit QORPatchInfoComponent (QOREditor* editor);
    ~QORPatchInfoComponent() override;

    /** The owner's polled refresh. Gives a name that waits for its slot once
        the slot takes edits again.
    */
    void update();

    /** Gives the name being typed, unconfirmed, as Return would: the program
        quits, the link is set up again, the panel goes. True when a name was
        typed. A name the slot cannot take now (it is being read) waits for it.
    */
    bool takeTypedName();

    /** A name given while its slot could not take it (being read, or the
        question of a held patch standing), for the patch it was typed for.
    */
    using WaitingName = QORQuitGuard::TypedName;
    /** The name waiting for its slot, handed over to the panel that takes
        this one's place (the model replaced); empty when none waits.
    */
    std::optional<WaitingName> takeWaitingName();
    void adoptWaitingName (std::optional<WaitingName> waiting);

    /** The name that waits for its slot (tests). */
    const std::optional<WaitingName>& getWaitingName() const noexcept { return nameWaiting; }

    /** The delayed header send (tests drive its clock). */
    QORDelayedPatchSend& getDelayedSend() noexcept { return delayedSend; }

    /** The slot and patch shown since the last refresh. */
    const QORShownPatch& getShown() const noexcept { return shown; }

    /** When a refresh pass reads the model (tests). */
    const QORPanelPass& getPass() const noexcept { return pass; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    // The controls, for the owner's layout checks and for tests that drive them.
    juce::Label& getNameLabel() noexcept { return *nameLabel; }
    juce::Slider& getVoicesSlider() noexcept { return *voicesSlider; }
    juce::Label& getRequestedVoicesLabel() noexcept { return *voicesRequestLabel; }
    juce::Label& getCurrentVoicesLabel() noexcept { return *voicesCurrentLabel; }
    juce::Label& getPolyLoadLabel() noexcept { return *polyLoadLabel; }
    juce::Label& getTotalLoadLabel() noexcept { return *totalLoadLabel; }
    QORColorButton& getCableButton (int colour) noexcept { return *cableButtons[(size_t) colour]; }
    juce::TextButton& getSButton() noexcept { return *sButton; }

private:
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label* label, juce::TextEditor&) override;
    void editorHidden (juce::Label* label, juce::TextEditor&) override;

    /** Gives the name to its patch now, keeps it waiting while the slot is
        being read, or tells the musician why it was not given. `final` gives
        up waiting: what cannot be given now is told.
    */
    void giveName (WaitingName typed, bool final);

    QOREditor* editor;
    std::unique_ptr<juce::Label> patchLabel, nameLabel, voicesLabel, voicesRequestLabel;
    std::unique_ptr<juce::Slider> voicesSlider;
    std::unique_ptr<juce::Label> voicesCurrentLabel, loadLabel, polyLoadLabel, sumLabel, totalLoadLabel;
    std::array<std::unique_ptr<QORColorButton>, QORCableColour::count> cableButtons;
    std::unique_ptr<juce::TextButton> sButton;

    QORShownPatch shown;
    QORPanelPass pass;
    // The slot and patch a name is being typed for.
    QORShownPatch renaming;
    std::optional<WaitingName> nameWaiting;
    QORDelayedPatchSend delayedSend { editor, sendDelayMs };

    // A quit sees the name waiting here as work the instrument lacks.
    struct WaitingNameShown final : QORQuitGuard::NameSource
    {
        WaitingNameShown (QOREditor& e, const std::optional<WaitingName>& n) : NameSource (e), name (n) {}
        std::optional<WaitingName> getNameWaiting() const override { return name; }
        const std::optional<WaitingName>& name;
    };

    std::unique_ptr<WaitingNameShown> nameShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORPatchInfoComponent)
};
