#include "simulator/SimModel.h"
#include "simulator/SimulatedInstrument.h"
#include "catalogue/QORModuleCatalogue.h"
#include "link/QORDumpMessages.h"
#include "link/QORPatchReportMessages.h"
#include "link/QORProtocol.h"

#include <iostream>
#include <mutex>

/*  instrument-sim: runs the system's instrument link against the simulated
    instrument on a virtual MIDI pair and prints what happened.

    instrument-sim [--model N] [--quick] [SLOT.pch ...] [--memory FOLDER]

    Up to four patch files go into slots A to D; the ".pch" files of the memory
    folder fill the patch memory from bank 1, location 1 on. --quick shortens the
    wait before the first handshake. It prints the instrument's identity, what the
    link read of each slot (the name, the poly + common module and cable counts of
    the dumps it received), the patch memory it was listed, the time from opening
    the ports to the link being ready, the number of exchanges, and every frame
    the instrument found at fault. Exit status 0 when the link got ready, read
    every slot as the instrument holds it and no frame was at fault; 1 otherwise.
*/
namespace
{
/** What the link read of one slot: the name and, per location (0 common,
    1 poly), how many modules and cables the dumps listed.
*/
struct SlotRead
{
    juce::String name;
    std::array<size_t, 2> modules {}, cables {};

    bool operator== (const SlotRead& o) const { return name == o.name && modules == o.modules && cables == o.cables; }
    bool operator!= (const SlotRead& o) const { return ! operator== (o); }
};

SlotRead summarise (const qorsim::Patch& p)
{
    return { p.name, { p.common.modules.size(), p.poly.modules.size() }, { p.common.cables.size(), p.poly.cables.size() } };
}

std::ostream& operator<< (std::ostream& out, const SlotRead& r)
{
    return out << "\"" << r.name << "\", " << r.modules[1] << " + " << r.modules[0] << " modules, " << r.cables[1]
               << " + " << r.cables[0] << " cables";
}

/** Keeps what the link hands on of each slot's read, and when it is ready.
    The protocol calls it on the MIDI input and sender threads.
*/
struct Recorder final : QORProtocol::Listener
{
    void messageReceived (QORReceiveMessage* m) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        auto& read = slots[(size_t) juce::jlimit (0, 3, m->getSlot())];
        const auto location = (size_t) juce::jlimit (0, 1, m->getLocation());

        switch (m->getType())
        {
            case QORMessageType::patchAck: read = {}; break; // a slot read begins
            case QORMessageType::headerAndName: read.name = static_cast<QORHeaderAndNameMessage*> (m)->name; break;
            case QORMessageType::moduleDump: read.modules[location] = static_cast<QORModuleDumpMessage*> (m)->modules.size(); break;
            case QORMessageType::cableDump: read.cables[location] = static_cast<QORCableDumpMessage*> (m)->cables.size(); break;
            case QORMessageType::patchList: ++pages; break;
            default: break;
        }
    }
    void spontaneousMessageReceived (QORReceiveMessage*) override {}
    void connectionStateChanged (bool) override {}
    void protocolReady() override { ready = true; }

    SlotRead getSlot (int slot) const
    {
        const std::lock_guard<std::mutex> g (mutex);
        return slots[(size_t) slot];
    }

    std::atomic<bool> ready { false };
    std::atomic<int> pages { 0 };

private:
    mutable std::mutex mutex;
    std::array<SlotRead, 4> slots;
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

            if (! load (juce::File::getCurrentWorkingDirectory().getChildFile (arg), p))
                return 1;

            sim.setSlotPatch (slot++, p);
        }
    }

    sim.setIdentity (identity);

    QORMIDI midi ({ device });
    Recorder listener;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    midi.openDevice (true, 0);
    midi.openDevice (false, 0);

    {
        QORProtocol protocol (midi, timing);
        protocol.addListener (&listener);
        protocol.getSender().setLog ([] (const juce::String& line)
                                     { std::cout << line << "\n"; });
        protocol.start();

        while (! listener.ready && juce::Time::getMillisecondCounterHiRes() - start < 60000)
            juce::Thread::sleep (1);
    }

    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    int exchanges = 0;

    for (auto& e : sim.getTrace())
        exchanges += e.fromSystem ? 1 : 0;

    std::cout << "model " << identity.model << ", serial " << identity.serialNumber << "\n";

    // What the link read, poly + common; any slot where that is not what the instrument holds is a fault.
    int mismatches = 0;

    for (int s = 0; s < (identity.model == 2 ? 1 : 4); ++s)
    {
        const auto read = listener.getSlot (s);
        const auto held = summarise (sim.getSlotPatch (s));
        std::cout << "slot " << (char) ('A' + s) << ": " << read << "\n";

        if (read != held)
        {
            std::cout << "MISMATCH: slot " << (char) ('A' + s) << " holds " << held << "\n";
            ++mismatches;
        }
    }

    std::cout << "memory: " << sim.getMemoryUsed() << " patches in " << listener.pages.load() << " pages\n";
    std::cout << (listener.ready ? "ready after " : "not ready after ") << juce::String (elapsed, 0) << " ms, "
              << exchanges << " exchanges; the pacing allows no less than "
              << timing.handshakeInterval + (exchanges - 1) * timing.pacing << " ms\n";

    const auto violations = sim.getViolations();

    for (auto& v : violations)
        std::cout << "VIOLATION: " << v << "\n";

    return listener.ready && violations.isEmpty() && mismatches == 0 ? 0 : 1;
}
