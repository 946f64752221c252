# Tests of the instance guard, pointer, message boxes and twips.
