#pragma once

#include "model/QORModuleTable.h"

/*  The tests' way into the module-type table, which production code can only
    read once it is built.

    QORModuleTableTestAccess takes the table back from publication and resets
    it, so that a fixture can install types of its own; the next
    buildModuleCatalogue builds the catalogue again. Fixtures call these from
    their set-up, on the test's thread, while no other thread reads the table.
*/
class QORModuleTableTestAccess final
{
public:
    /** Unpublishes the table and resets it to the default records, the morph
        module and the families; returns it for installing.
    */
    static QORModuleDefinitionTable& reset();

    /** Installs a record into the table taken back by reset(). */
    static void install (int type, const QORModuleDefinition& definition);
};

/** The table back to the default records with the morph module, and the families. */
void resetModuleTable();

/*  Module types of the tests' own, installed into the module-type table so that
    the model and the cable graph are tested with real-looking types whatever
    the catalogue holds. Each test that uses them calls installTestModuleTypes()
    in its set-up; it resets the table first.
*/
namespace testtypes
{
enum : int
{
    keyboard = 1,   // 4 outputs: control, logic, control, control; no parameters
    output4 = 3,    // 4 audio inputs; parameter "volume"
    oscillator = 7, // inputs: control, audio; output: audio; 3 parameters; 1 custom value
    lights = 9,     // LED and meter; input audio; output slave; 1 parameter
    unassigned = 6
};

void installTestModuleTypes();
} // namespace testtypes
