// libFuzzer main of the target FuzzBoundPathValue (FuzzTargets.h).
#include "FuzzTargets.h"

SHAPEJOB_FUZZ_MAIN(FuzzBoundPathValue)
