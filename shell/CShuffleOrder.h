// CShuffleOrder: the order in which the random page moves and the random slideshow visit
// the pages of the list. Calling thread: the user-interface thread.
#pragma once

#include "atl/XAtl.h"

class CShuffleOrder
{
public:
    // A new order of 0 .. count - 1 at position 0: each position in turn is swapped with a
    // random one of the whole array.
    void Shuffle(int count);
    // The index at the position moved by step, wrapping around the order; -1 when empty.
    int Step(int step);

    CAtlArray<int> order;
    int count = 0;
    int position = 0;
};
