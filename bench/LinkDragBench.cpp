#include "link/QOREditMessages.h"
#include "link/QORProtocolMessageSender.h"
#include "link/QORVirtualMidiDevice.h"

#include <benchmark/benchmark.h>

/*  A drag of one knob queued behind other work: each value the view sends
    while the front of the queue awaits its reply. The queue keeps one value per
    parameter, so once it drains the instrument is one write behind the last
    value; the counters show the messages left and the writes saved.
*/
namespace
{
QORSendMessage::Ptr value (int parameter, int v)
{
    auto* m = new QORSetParameterValueMessage();
    QORSendMessage::Ptr owner (m);
    m->setSlot (0);
    m->setLocation (1);
    m->setModule (3);
    m->setParameter (parameter);
    m->setValue (v);
    return owner;
}

void dragBehindWork (benchmark::State& state)
{
    const auto values = (int) state.range (0);
    auto device = std::make_shared<QORVirtualMidiDevice>();
    QORMIDI midi { { device } };
    int queued = 0;

    for (auto _ : state)
    {
        QORProtocolMessageSender sender (midi);
        QORSendMessage::Ptr work (new QORSendPatchModificationMessage());
        work->setSlot (0);
        sender.enqueue (work);

        // Two knobs turned together, as a morph group drags several values.
        for (int v = 0; v < values; ++v)
        {
            sender.enqueueValue (value (0, v & 127));
            sender.enqueueValue (value (1, 127 - (v & 127)));
        }

        queued = sender.getNumQueued();
        benchmark::DoNotOptimize (queued);
    }

    state.counters["queued"] = queued;
    state.counters["values"] = 2 * values;
    state.SetItemsProcessed (state.iterations() * 2 * values);
}
BENCHMARK (dragBehindWork)->Arg (16)->Arg (128)->Arg (1024);
} // namespace
