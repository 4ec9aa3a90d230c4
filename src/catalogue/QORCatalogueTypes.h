/*
 * Declares the functions through which the catalogue reaches each type's record. The registrations
 * table in QORModuleCatalogue.cpp pairs every one of them with its numeric id, in the same groups
 * and order as here, and buildModuleCatalogue() calls them through that table. A new type
 * therefore needs a declaration, a definition and a row there: a row whose function has no
 * definition fails to link, while a function without a row builds quietly but is neither installed
 * nor listed.
 */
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
// The ids have gaps: no 006 is declared in any group. The number in a name is the type id itself,
// not a position in the list, so a gap must not be closed by renumbering.
const QORModuleDefinition& moduleType007();
const QORModuleDefinition& moduleType008();
const QORModuleDefinition& moduleType009();
const QORModuleDefinition& moduleType010();
const QORModuleDefinition& moduleType011();
const QORModuleDefinition& moduleType012();
const QORModuleDefinition& moduleType013();
const QORModuleDefinition& moduleType014();
// Ids ascend within a group but not across groups, since the grouping is by family: 015 to 030 are
// spread over the other three groups.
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
// The highest id, with 119 to 126 undeclared. As 109 types are declared here, an array indexed by
// type id needs more room than the number of types suggests.
const QORModuleDefinition& moduleType127();
// (end In | Out and Oscillators)


// LFO, Envelope and Sequencer
const QORModuleDefinition& moduleType015();
// Callers get a reference, so the record behind it has to outlive the call; a definition that
// returned a local without static storage would leave it dangling.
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
const QORModuleDefinition& moduleType021();
const QORModuleDefinition& moduleType032();
const QORModuleDefinition& moduleType045();
const QORModuleDefinition& moduleType049();
const QORModuleDefinition& moduleType050();
const QORModuleDefinition& moduleType051();
// Defined in audio/053_SampleHold.cpp, a short model of the pattern: a function-local static,
// which C++ initialises once even if threads arrive together, so every call returns the same
// object. The function sits at global scope, like the declaration; placed inside qor::catalogue it
// would be a different function and the table's reference would not link.
const QORModuleDefinition& moduleType053();
const QORModuleDefinition& moduleType054();
const QORModuleDefinition& moduleType057();
const QORModuleDefinition& moduleType061();
const QORModuleDefinition& moduleType062();
const QORModuleDefinition& moduleType074();
const QORModuleDefinition& moduleType078();
const QORModuleDefinition& moduleType082();
const QORModuleDefinition& moduleType083();
const QORModuleDefinition& moduleType086();
const QORModuleDefinition& moduleType087();
const QORModuleDefinition& moduleType092();
const QORModuleDefinition& moduleType094();
const QORModuleDefinition& moduleType102();
const QORModuleDefinition& moduleType103();
const QORModuleDefinition& moduleType104();
const QORModuleDefinition& moduleType105();
const QORModuleDefinition& moduleType108();
const QORModuleDefinition& moduleType117();
const QORModuleDefinition& moduleType118();
// (end Filter and Audio)


// Mixer, Control and Logic
const QORModuleDefinition& moduleType016();
const QORModuleDefinition& moduleType018();
// The builder's header uses this type as its worked example, with a row each for a parameter, an
// input, an output, a label and a knob.
const QORModuleDefinition& moduleType019();
const QORModuleDefinition& moduleType022();
const QORModuleDefinition& moduleType036();
const QORModuleDefinition& moduleType037();
const QORModuleDefinition& moduleType038();
const QORModuleDefinition& moduleType039();
const QORModuleDefinition& moduleType040();
// Neither 041 nor 042 is declared in any group.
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
// The last id of this group but not of the catalogue: 117 and 118 stand under Filter and Audio,
// and 127 under In | Out and Oscillators.
const QORModuleDefinition& moduleType115();
// (end Mixer, Control and Logic)
