/*
 * Lets tests work the real main window as a user would and look at what the display shows of it.
 * The free functions find the modal box, click or close it, and then run the message loop through
 * pumpUntil or pumpPosted until the callbacks have come round. The pixel helpers compare a
 * component's own drawing with the same area read from the screen. ControllerFixture puts a
 * controller on the desktop over the linked editor core, offers waits for the link and for boxes,
 * and closes what is still modal before letting the controller go.
 */
#include "UiTestFixture.h"

#include "helpers/DisplayReads.h"
#include "helpers/XErrors.h"


namespace uitest
{
namespace
{
// Set during static initialisation, ahead of the test bodies; the fixture's constructor expects it
// to be true.
const bool xErrorsIgnored = xerrors::keepXErrorsHarmless();
} // namespace

juce::File savePicture (juce::Component& component, const juce::String& name)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumivor-" + name + ".png");
    // FileOutputStream opens an existing file at its end, so a picture left by an earlier run
    // would stay in front of the new one.
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);

    return file;
}

TempFolder::TempFolder()
    : folder (juce::File::createTempFile ("lumivor-ui"))
{
    // createTempFile only picks an unused name; nothing is on the disk until this call.
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    // Applied to the whole tree first, because entries a test made read-only could otherwise stop
    // the deletion.
    folder.setReadOnly (false, true);
    folder.deleteRecursively();
}

bool closeDialog (int result)
{
    auto* modal = juce::Component::getCurrentlyModalComponent();

    // This false is also what ends the loop in addToSlotBAndLoseTheLink that closes boxes until
    // none is left.
    if (modal == nullptr)
        return false;

    // The callback is posted: it has run once what was posted after it has.
    modal->exitModalState (result);
    return pumpPosted();
}

void clickOnScreen (juce::Component& inWindow, juce::Point<int> screen)
{
    auto* peer = inWindow.getPeer();

    if (peer == nullptr)
        return;

    const auto at = peer->globalToLocal (screen.toFloat());
    const auto send = [peer, at] (juce::ModifierKeys buttons)
    {
        juce::ModifierKeys::currentModifiers = buttons;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };

    // A move without buttons comes first, so the pointer is already over the target when the press
    // arrives.
    send ({});
    // The button counts as held while the window comes forward, so focus callbacks run by toFront
    // see the same modifiers as the press after it.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::leftButtonModifier;
    peer->toFront (true);
    send (juce::ModifierKeys::leftButtonModifier);
    send ({});
}

ChooserAnswer answerSaveChooser (const juce::File& folder, const juce::String& typed, const juce::String& picture)
{
    juce::FileChooserDialogBox* box = nullptr;

    // Only JUCE's own chooser is a component that can be found here; with a native one the wait
    // runs out and the answer stays empty.
    if (! pumpUntil ([&box]
                     { return (box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent())) != nullptr; }))
        return {};

    juce::FileBrowserComponent* browser = nullptr;
    juce::Button* save = nullptr;
    // A std::function, since the lambda has to call itself to walk the whole tree of children.
    std::function<void (juce::Component&)> look = [&] (juce::Component& c)
    {
        if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (&c))
            browser = b;
        else if (auto* button = dynamic_cast<juce::Button*> (&c); button != nullptr && button->getButtonText() == "Save")
            save = button;

        for (auto* child : c.getChildren())
            look (*child);
    };
    look (*box);

    if (browser == nullptr || save == nullptr)
        return {};

    ChooserAnswer answer;
    // Read before the folder and the name are changed below, which would lose what the chooser
    // proposed.
    answer.proposed = browser->getSelectedFile (0).getFileName();
    browser->setRoot (folder);

    if (typed.isNotEmpty())
        browser->setFileName (typed);

    const auto chosen = browser->getSelectedFile (0);
    EXPECT_TRUE (save->isEnabled()) << chosen.getFullPathName();
    savePicture (*box, picture);
    // triggerClick posts the click and does not run it here, hence the waits that follow. If the
    // box does not go in time, the answer keeps its proposed name but has no chosen file.
    save->triggerClick();

    if (pumpUntil ([]
                   { return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()) == nullptr; })
        && pumpPosted())
        answer.chosen = chosen;

    return answer;
}

juce::Image grabScreen (juce::Rectangle<int> area)
{
    return displayreads::screenPixels (area);
}

double shareShownAsDrawn (juce::Component& window, juce::Rectangle<int> screenArea)
{
    const auto local = window.getLocalArea (nullptr, screenArea);
    // Scale 1.0 gives one image pixel for each unit of the area, so both images can be compared
    // pixel by pixel.
    const auto drawn = window.createComponentSnapshot (local, true, 1.0f);
    const auto shown = grabScreen (screenArea);

    // Not read, or not the area asked for: nothing is known to be shown.
    if (! shown.isValid())
        return -1.0;

    // An area 200 wide with only 150 of it on the screen ends here, as the rows would not line up.
    if (shown.getWidth() != drawn.getWidth() || shown.getHeight() != drawn.getHeight())
        return -2.0;

    // The colours alone count (what the display shows is opaque): a pixel's
    // colour with its alpha made full, as Colour::withAlpha (1.0f) gives it.
    const juce::Image::BitmapData drawnPixels (drawn, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData shownPixels (shown, juce::Image::BitmapData::readOnly);
    const auto opaque = [] (const juce::Image::BitmapData& pixels, int x, int y)
    { return pixels.getPixelColour (x, y).getARGB() | 0xff000000u; };
    int same = 0;

    for (int y = 0; y < drawn.getHeight(); ++y)
        for (int x = 0; x < drawn.getWidth(); ++x)
            same += opaque (drawnPixels, x, y) == opaque (shownPixels, x, y) ? 1 : 0;

    // For a 200 x 100 area with 19500 equal pixels this gives 0.975.
    return (double) same / (double) (drawn.getWidth() * drawn.getHeight());
}

bool isViewableOnDisplay (juce::Component& window)
{
    auto* peer = window.getPeer();

    return peer != nullptr && displayreads::isViewable ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
}

bool standsOnScreen (juce::Component& box)
{
    // The box may be deleted while it is being examined, so the pointer is tested again after the
    // reads of the display.
    juce::Component::SafePointer<juce::Component> safe (&box);

    if (! box.isShowing() || ! isViewableOnDisplay (box) || safe == nullptr)
        return false;

    const auto area = box.getScreenBounds();
    // The error values -1 and -2 fail the comparison too. In a 100 x 100 box at most 299 pixels
    // may differ. The bounds are read again at the end, so a box that moved meanwhile does not
    // count.
    return safe != nullptr && shareShownAsDrawn (box, area) > 0.97 && safe != nullptr && safe->getScreenBounds() == area;
}

int boxesShown()
{
    int n = 0;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); w != nullptr && w->isVisible())
            ++n;

    return n;
}

bool clickBoxButton (const juce::String& text)
{
    juce::Component::SafePointer<juce::Component> box (juce::Component::getCurrentlyModalComponent());

    // A null modal component fails this cast as well, so no box and a box of another kind both
    // give false.
    if (dynamic_cast<juce::AlertWindow*> (box.getComponent()) == nullptr)
        return false;

    juce::Button* button = nullptr;

    for (auto* c : box->getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText() == text)
            button = b;

    if (button == nullptr)
        return false;

    // The click goes through the window at the button's place on the screen, so the framework's
    // own hit test decides what receives it.
    clickOnScreen (*box, button->getScreenBounds().getCentre());
    // Gone, and the window's callbacks run, once the box has left the desktop.
    return pumpUntil ([&box]
                      { return box == nullptr || ! box->isShowing(); },
                      2000);
}

bool answerBox (const juce::String& title, const juce::String& button, int timeoutMs)
{
    auto answered = false;

    pumpUntil ([&]
               {
                   auto* modal = juce::Component::getCurrentlyModalComponent();

                   if (modal == nullptr)
                       return false;

                   if (dynamic_cast<juce::AlertWindow*> (modal) == nullptr || modal->getName() != title)
                   {
                       closeDialog (0);
                       return false;
                   }

                   // The wait ends here whether or not the click worked: a missing button or a box
                   // that stays gives false without a second try.
                   answered = clickBoxButton (button);
                   return true; },
               timeoutMs);

    return answered;
}

ControllerFixture::ControllerFixture()
{
    // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE (xErrorsIgnored);
    controller = std::make_unique<QORMainController> (editor.get());
    controller->setBounds (0, 0, 1400, 1300);
    controller->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    controller->setVisible (true);
}

ControllerFixture::~ControllerFixture()
{
    // A question closed here is not asked again, as when the program ends.
    // Tests that end the program themselves have let the controller go.
    if (controller != nullptr)
        controller->endWithoutAsking();

    // Callbacks run by pumpPosted can put up another dialog, so this repeats until nothing is
    // modal. It comes before the reset so that they run while the controller still exists.
    while (auto* modal = juce::Component::getCurrentlyModalComponent())
    {
        modal->exitModalState (0);
        pumpPosted();
    }

    controller.reset();
    pumpPosted();
}

bool ControllerFixture::loseTheLink()
{
    sim.setResponding (false);
    return waitUntilTheLinkIsLost();
}

bool ControllerFixture::waitUntilTheLinkIsLost()
{
    // The flag alone is not enough: work posted by the time it turned must also have run, or a
    // test could look at the window too early.
    return pumpUntil ([this]
                      { return ! controller->isConnected(); },
                      30000)
           && postedWorkDone();
}

bool ControllerFixture::settle()
{
    // The link comes first, since replies still arriving could post more work after the pump.
    return pumpUntil ([this]
                      { return editortest::linkCaughtUp (*editor, sim, *device); })
           && pumpPosted();
}

bool ControllerFixture::connectAndShow()
{
    if (! connect())
        return false;

    // Being connected is not sufficient; the main component must also show the very synth object
    // the editor holds now.
    return pumpUntil ([this]
                      { return controller->isConnected() && main().getShownSynth() == editor->getSynth().get(); });
}
bool ControllerFixture::waitForBox (const juce::String& title)
{
    return pumpUntil ([this, &title]
                      {
                          if (auto* box = controller->getDialog(); box != nullptr && box->getName() != title)
                              closeDialog (0);

                          // The dialog is asked for again, because closing the other box ran
                          // callbacks that may have changed it.
                          return controller->getDialog() != nullptr && controller->getDialog()->getName() == title; },
                      30000);
}

bool ControllerFixture::addToSlotBAndLoseTheLink()
{
    // Silenced before the edit, so that no confirmation can arrive for it.
    sim.setResponding (false);

    if (editor->addModule (1, 0, QORSectionLocation::poly, 7, 0, 30) < 0)
        return false;

    if (! pumpUntil ([this]
                     { return ! editor->connected.load(); },
                     30000)
        || ! pumpPosted())
        return false;

    while (closeDialog (0))
        ;

    return true;
}
juce::String ControllerFixture::boxOnTop()
{
    // A modal component that is not an AlertWindow gives the empty title, just as no modal
    // component does.
    auto* w = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    return w != nullptr ? w->getName() : juce::String();
}

bool ControllerFixture::postedWorkDone()
{
    // Shared with the posted lambda by value: if the wait times out, the lambda can still run
    // later and must find the flag alive. Messages run in the order posted, so this one follows
    // those already waiting.
    auto done = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([done]
                                     { *done = true; });
    return pumpUntil ([done]
                      { return *done; });
}
} // namespace uitest
