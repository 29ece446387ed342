#pragma once

// The ranks of the analyser's locks in their documented order (see RankedMutex): the arm
// first, then the test cell, then the three fluidics locks, which sequences take in
// different orders among themselves but always under lockArm or lockTest, then the
// capillary unit; the transport's exchange lock is the innermost of all.
enum LockRank : int {
    LockRankArm = 10,
    LockRankTest = 20,
    LockRankFluidics = 30,   // lockFill, lockSyringe, lockWash
    LockRankCapillary = 40,
    LockRankTransport = 90,
};
