#pragma once

#include "../model/QORModuleDefinition.h"

/*  One function per module type, each defined in the type's own file under
    src/catalogue/<family>/ and returning that type's record, built on first call.
    Named by the three-digit type id, since short names repeat and hold
    characters that names cannot.
*/

// In | Out and Oscillators
// (end In | Out and Oscillators)


// LFO, Envelope and Sequencer
const QORModuleDefinition& moduleType015();
const QORModuleDefinition& moduleType017();
const QORModuleDefinition& moduleType020();
const QORModuleDefinition& moduleType023();
const QORModuleDefinition& moduleType024();
const QORModuleDefinition& moduleType025();
const QORModuleDefinition& moduleType026();
const QORModuleDefinition& moduleType027();
const QORModuleDefinition& moduleType028();
const QORModuleDefinition& moduleType029();
const QORModuleDefinition& moduleType030();
const QORModuleDefinition& moduleType033();
const QORModuleDefinition& moduleType034();
const QORModuleDefinition& moduleType035();
const QORModuleDefinition& moduleType046();
const QORModuleDefinition& moduleType052();
const QORModuleDefinition& moduleType068();
const QORModuleDefinition& moduleType071();
const QORModuleDefinition& moduleType080();
const QORModuleDefinition& moduleType084();
const QORModuleDefinition& moduleType090();
const QORModuleDefinition& moduleType091();
const QORModuleDefinition& moduleType099();
const QORModuleDefinition& moduleType110();
// (end LFO, Envelope and Sequencer)


// Filter and Audio
// (end Filter and Audio)


// Mixer, Control and Logic
// (end Mixer, Control and Logic)
