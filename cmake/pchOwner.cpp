// Compiled only to produce the precompiled header that the targets of one
// kind share (see cmake/VxTargets.cmake).
