#pragma once

/*  Module types of the tests' own, installed into the module-type table so that
    the model and the cable graph are tested with real-looking types whatever
    the catalogue holds. Each test that uses them calls installTestModuleTypes()
    in its set-up; it resets the table first.
*/
namespace testtypes
{
enum : int
{
    keyboard = 1,  // 4 outputs: control, logic, control, control; no parameters
    output4 = 3,   // 4 audio inputs; parameter "volume"
    oscillator = 7, // inputs: control, audio; output: audio; 3 parameters; 1 custom value
    lights = 9,    // LED and meter; input audio; output slave; 1 parameter
    unassigned = 6
};

void installTestModuleTypes();
} // namespace testtypes
