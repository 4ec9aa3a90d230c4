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
// (end LFO, Envelope and Sequencer)


// Filter and Audio
// (end Filter and Audio)


// Mixer, Control and Logic
const QORModuleDefinition& moduleType016();
const QORModuleDefinition& moduleType018();
const QORModuleDefinition& moduleType019();
const QORModuleDefinition& moduleType022();
const QORModuleDefinition& moduleType036();
const QORModuleDefinition& moduleType037();
const QORModuleDefinition& moduleType038();
const QORModuleDefinition& moduleType039();
const QORModuleDefinition& moduleType040();
const QORModuleDefinition& moduleType043();
const QORModuleDefinition& moduleType044();
const QORModuleDefinition& moduleType047();
const QORModuleDefinition& moduleType048();
const QORModuleDefinition& moduleType059();
const QORModuleDefinition& moduleType064();
const QORModuleDefinition& moduleType066();
const QORModuleDefinition& moduleType069();
const QORModuleDefinition& moduleType070();
const QORModuleDefinition& moduleType072();
const QORModuleDefinition& moduleType073();
const QORModuleDefinition& moduleType075();
const QORModuleDefinition& moduleType076();
const QORModuleDefinition& moduleType077();
const QORModuleDefinition& moduleType079();
const QORModuleDefinition& moduleType081();
const QORModuleDefinition& moduleType088();
const QORModuleDefinition& moduleType089();
const QORModuleDefinition& moduleType098();
const QORModuleDefinition& moduleType111();
const QORModuleDefinition& moduleType112();
const QORModuleDefinition& moduleType113();
const QORModuleDefinition& moduleType114();
const QORModuleDefinition& moduleType115();
// (end Mixer, Control and Logic)
