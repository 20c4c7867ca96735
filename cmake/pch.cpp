// The one file of a target that only compiles precompiled headers for others to reuse.
