#include "UiTestFixture.h"

#include "helpers/XErrors.h"


namespace uitest
{
namespace
{
const bool xErrorsIgnored = xerrors::keepXErrorsHarmless();
} // namespace

juce::File savePicture (juce::Component& component, const juce::String& name)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumivor-" + name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);

    return file;
}

TempFolder::TempFolder()
    : folder (juce::File::createTempFile ("lumivor-ui"))
{
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.setReadOnly (false, true);
    folder.deleteRecursively();
}

bool closeDialog (int result)
{
    auto* modal = juce::Component::getCurrentlyModalComponent();

    if (modal == nullptr)
        return false;

    modal->exitModalState (result);
    pumpFor (50);
    return true;
}

ControllerFixture::ControllerFixture()
{
    EXPECT_TRUE (xErrorsIgnored);
    controller = std::make_unique<QORMainController> (editor.get());
    controller->setBounds (0, 0, 1400, 1300);
    controller->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    controller->setVisible (true);
}

ControllerFixture::~ControllerFixture()
{
    while (auto* modal = juce::Component::getCurrentlyModalComponent())
    {
        modal->exitModalState (0);
        pumpFor (20);
    }

    controller.reset();
    pumpFor (20);
}

bool ControllerFixture::connectAndShow()
{
    if (! connect())
        return false;

    return pumpUntil ([this]
                      { return controller->isConnected() && main().getShownSynth() == editor->getSynth().get(); });
}
} // namespace uitest
