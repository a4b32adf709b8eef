// The prototypes that the structs of one kind share: plain structs, methods
// and each native class. Their members stand under ids of the variable name
// tables, so new tables leave them pointing at other names.
#pragma once

class VXObjectBase;

// Notes a holder filled with a shared prototype, which the collector keeps.
void StructPrototype_Keep(VXObjectBase** holder);
// Lets go of every shared prototype: the next struct of each kind makes its
// own under the ids of the tables then in use. Structs made before keep theirs.
void StructPrototype_ForgetAll();
