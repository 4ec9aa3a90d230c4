#pragma once

/*  The pictures and drawings compiled into the program: a palette picture
    per module type id ("moduleid" + id + "_png"), the panel drawings
    ("module" + id + "_svg"), the pictures of selector and switch states
    (state text + "_png") and the empty patch text ("new_pch").

    The table is made at build time by tools/resgen from the module-type
    definitions. Nothing here allocates or keeps state, so any thread may ask.
*/

/** The bytes of the resource called name, followed in memory by a zero byte
    that size does not count; null with size 0 for a null or empty name or a
    name that matches no resource. The bytes live as long as the program and
    must not be changed or freed.
*/
const char* getEmbeddedResource (const char* name, int& size);

/** The names of all resources, for tools that show them all: the palette
    pictures, the panel drawings, the state pictures, five spare pictures and
    the empty patch, in that order (count is set to their number).
*/
const char* const* getEmbeddedResourceNames (int& count);
