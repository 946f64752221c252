# Tests of the playlist editors, the groups dialog and the copy.
