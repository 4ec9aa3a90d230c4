#include "SimModel.h"
#include "SimulatedInstrument.h"
#include "catalogue/QORModuleCatalogue.h"
#include "link/QORProtocol.h"

#include <iostream>

/*  instrument-sim: runs the system's instrument link against the simulated
    instrument on a virtual MIDI pair and prints what happened.

    instrument-sim [--model N] [--quick] [SLOT.pch ...] [--memory FOLDER]

    Up to four patch files go into slots A to D; the ".pch" files of the memory
    folder fill the patch memory from bank 1, location 1 on. --quick shortens the
    wait before the first handshake. It prints the instrument's identity, what the
    link read of each slot, the names it read, the time from opening the ports to
    the link being ready, the number of exchanges, and every frame the instrument
    found at fault. Exit status 0 when there was none, 1 otherwise.
*/
namespace
{
struct Ready final : QORProtocol::Listener
{
    void messageReceived (QORReceiveMessage* m) override
    {
        if (m->getType() == QORMessageType::headerAndName)
            ++headers;
        else if (m->getType() == QORMessageType::patchList)
            ++pages;
    }
    void spontaneousMessageReceived (QORReceiveMessage*) override {}
    void connectionStateChanged (bool) override {}
    void protocolReady() override { ready = true; }

    std::atomic<bool> ready{ false };
    std::atomic<int> headers{ 0 }, pages{ 0 };
};

bool load (const juce::File& file, qorsim::Patch& patch)
{
    juce::String error;

    if (qorsim::loadPatchFile (file, patch, error))
        return true;

    std::cerr << error << "\n";
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    buildModuleCatalogue();

    auto device = std::make_shared<QORVirtualMidiDevice>();
    qorsim::SimulatedInstrument sim (device);
    QORProtocolMessageSender::Timing timing;
    qorsim::Identity identity;
    int slot = 0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--model" && i + 1 < argc)
            identity.model = juce::String (argv[++i]).getIntValue();
        else if (arg == "--quick")
            timing.handshakeInterval = 100;
        else if (arg == "--memory" && i + 1 < argc)
        {
            auto files = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]).findChildFiles (juce::File::findFiles, false, "*.pch");
            files.sort();
            int location = 0;

            for (auto& f : files)
            {
                qorsim::Patch p;

                if (location < qorsim::numBanks * qorsim::numPositions && load (f, p))
                {
                    sim.setMemoryPatch (location / qorsim::numPositions, location % qorsim::numPositions, p);
                    ++location;
                }
            }
        }
        else if (slot < 4)
        {
            qorsim::Patch p;

            if (!load (juce::File::getCurrentWorkingDirectory().getChildFile (arg), p))
                return 1;

            sim.setSlotPatch (slot++, p);
        }
    }

    sim.setIdentity (identity);

    QORMIDI midi ({ device });
    Ready listener;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    midi.openDevice (true, 0);
    midi.openDevice (false, 0);

    {
        QORProtocol protocol (midi, timing);
        protocol.addListener (&listener);
        protocol.getSender().setLog ([] (const juce::String& line)
                                     { std::cout << line << "\n"; });
        protocol.start();

        while (!listener.ready && juce::Time::getMillisecondCounterHiRes() - start < 60000)
            juce::Thread::sleep (1);
    }

    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    int exchanges = 0;

    for (auto& e : sim.getTrace())
        exchanges += e.fromSystem ? 1 : 0;

    std::cout << "model " << identity.model << ", serial " << identity.serialNumber << "\n";

    for (int s = 0; s < (identity.model == 2 ? 1 : 4); ++s)
    {
        const auto p = sim.getSlotPatch (s);
        std::cout << "slot " << (char) ('A' + s) << ": \"" << p.name << "\", " << p.poly.modules.size() << " + "
                  << p.common.modules.size() << " modules, " << p.poly.cables.size() + p.common.cables.size() << " cables\n";
    }

    std::cout << "memory: " << sim.getMemoryUsed() << " patches in " << listener.pages.load() << " pages\n";
    std::cout << (listener.ready ? "ready after " : "not ready after ") << juce::String (elapsed, 0) << " ms, "
              << exchanges << " exchanges; the pacing allows no less than "
              << timing.handshakeInterval + (exchanges - 1) * timing.pacing << " ms\n";

    const auto violations = sim.getViolations();

    for (auto& v : violations)
        std::cout << "VIOLATION: " << v << "\n";

    return listener.ready && violations.isEmpty() ? 0 : 1;
}
