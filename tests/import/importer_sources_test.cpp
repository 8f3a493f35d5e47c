// The importer is a tool beside the program, outside the core library; its sources are compiled
// into this test program here, so that the tests build on their own with the core library.
#include "tools/edict_import/builder.cpp"
#include "tools/edict_import/convert.cpp"
#include "tools/edict_import/edict.cpp"
#include "tools/edict_import/endings.cpp"
#include "tools/edict_import/gloss.cpp"
#include "tools/edict_import/output.cpp"
#include "tools/edict_import/references.cpp"
#include "tools/edict_import/shadow.cpp"
#include "tools/edict_import/textio.cpp"
#include "tools/edict_import/wordnet.cpp"
