# Windows tests: filled in with the Windows back end.
