#pragma once

#include "model/QORModuleDefinition.h"

/** Expects every field of two module-type records to be equal, the slots behind
    the counts included, naming the parameter, connector or element that differs.
*/
void expectSameRecord (const QORModuleDefinition& actual, const QORModuleDefinition& expected);
