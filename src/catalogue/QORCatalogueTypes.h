#pragma once

#include "../model/QORModuleDefinition.h"

/*  One function per module type, each defined in the type's own file under
    src/catalogue/<family>/ and returning that type's record, built on first call.
    Named by the three-digit type id, since short names repeat and hold
    characters that names cannot.
*/

// In | Out and Oscillators
const QORModuleDefinition& moduleType001();
const QORModuleDefinition& moduleType002();
const QORModuleDefinition& moduleType003();
const QORModuleDefinition& moduleType004();
const QORModuleDefinition& moduleType005();
const QORModuleDefinition& moduleType007();
const QORModuleDefinition& moduleType008();
const QORModuleDefinition& moduleType009();
const QORModuleDefinition& moduleType010();
const QORModuleDefinition& moduleType011();
const QORModuleDefinition& moduleType012();
const QORModuleDefinition& moduleType013();
const QORModuleDefinition& moduleType014();
const QORModuleDefinition& moduleType031();
const QORModuleDefinition& moduleType058();
const QORModuleDefinition& moduleType063();
const QORModuleDefinition& moduleType065();
const QORModuleDefinition& moduleType067();
const QORModuleDefinition& moduleType085();
const QORModuleDefinition& moduleType095();
const QORModuleDefinition& moduleType096();
const QORModuleDefinition& moduleType097();
const QORModuleDefinition& moduleType100();
const QORModuleDefinition& moduleType106();
const QORModuleDefinition& moduleType107();
const QORModuleDefinition& moduleType127();
// (end In | Out and Oscillators)


// LFO, Envelope and Sequencer
// (end LFO, Envelope and Sequencer)


// Filter and Audio
// (end Filter and Audio)


// Mixer, Control and Logic
// (end Mixer, Control and Logic)
