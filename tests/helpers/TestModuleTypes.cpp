/*
 * Takes the module-type table out of publication, resets it and fills it with four small types for
 * the tests. The reset comes first, so that what an earlier test installed does not carry over.
 * Each record is then built by chained calls on a catalogue entry and installed under its type
 * number.
 */
#include "TestModuleTypes.h"

#include "catalogue/QORCatalogueEntry.h"
#include "model/QORModuleTable.h"

using namespace qor::catalogue;

// The flag is cleared before the records change, both under one hold of buildLock. The lock ends
// with the return, so installs through the returned reference run without it and rely on no other
// thread using the table.
QORModuleDefinitionTable& QORModuleTableTestAccess::reset()
{
    const std::lock_guard<std::mutex> lock (QORModuleTableStore::buildLock);
    QORModuleTableStore::published.store (false, std::memory_order_release);
    return QORModuleTableStore::resetForBuilding();
}

// Takes buildLock itself; the mutex is not recursive, so a caller must not hold it already.
void QORModuleTableTestAccess::install (int type, const QORModuleDefinition& definition)
{
    const std::lock_guard<std::mutex> lock (QORModuleTableStore::buildLock);
    QORModuleTableStore::writable().install (type, definition);
}

void resetModuleTable()
{
    QORModuleTableTestAccess::reset();
}

void testtypes::installTestModuleTypes()
{
    auto& table = QORModuleTableTestAccess::reset();

    // The notes in the header's enum list these connectors and parameters; a change here must be
    // made there too.
    table.install (keyboard, QORCatalogueEntry ("Keyboard", "Keyboard voice", 2, { 0, 0, 0, 0, 3, 1 })
                                 .output (0, S::control, 124, 8, "--- ")
                                 .output (1, S::logic, 162, 8, "--- ")
                                 .output (2, S::control, 200, 8, "--- ")
                                 .output (3, S::control, 238, 8, "--- "));

    table.install (output4, QORCatalogueEntry ("4 Output", "4 Output", 3, { 1.5, 0, 0, 0, 0, 0 })
                                .param (0, "volume", 7, 0, 127, 115, { F::plainValue })
                                .input (0, S::audio, 20, 22, "---")
                                .input (1, S::audio, 40, 22, "---")
                                .input (2, S::audio, 60, 22, "---")
                                .input (3, S::audio, 80, 22, "---")
                                .knob (220, 12, 29, 29, 0));

    // Inputs and outputs are numbered separately, each from 0: here inputs 0 and 1 and output 0. A
    // parameter's width in bits goes with its largest value: 7 with 127, 2 with 3.
    table.install (oscillator, QORCatalogueEntry ("OscA", "Test oscillator", 4, { 2.5, 1, 1, 1, 0, 0 })
                                   .param (0, "coarse", 7, 0, 127, 64, { F::noteName, F::pitchFrequency }, 0)
                                   .param (1, "fine", 7, 0, 127, 64, { F::plainValue })
                                   .param (2, "wave", 2, 0, 3, 1, { F::plainValue })
                                   .custom (0, 1, 0, 0)
                                   .input (0, S::control, 10, 40, "---")
                                   .input (1, S::audio, 30, 40, "---")
                                   .output (0, S::audio, 238, 40, "--- ")
                                   .knob (50, 10, 20, 20, 0)
                                   .valueDisplay (80, 10, 40, 15, 0, { " 0" }));

    table.install (lights, QORCatalogueEntry ("Lights", "Test lights", 2, { 0.5, 0, 0, 0, 0, 0 }, true, true)
                               .param (0, "gain", 5, 0, 31, 31, { F::plainValue })
                               .input (0, S::audio, 10, 8, "---")
                               .output (0, S::slave, 238, 8, "--- ")
                               .led (200, 8, 8, 8)
                               .meter (100, 4, 60, 20, -1, {}, 0, meter (M::stereoLevel)));
}
