// The shuffled page order (see CShuffleOrder.h).
#include "shell/CShuffleOrder.h"

#include "foundation/XUtilPure.h"

// Keeps a shuffled list of page indices and a cursor into it: Shuffle rebuilds both, and Step
// moves on from where the last call stopped.
void CShuffleOrder::Shuffle(int newCount)
{
    order.RemoveAll();
    count = newCount > 0 ? newCount : 0;
    position = 0;
    order.SetCount(static_cast<size_t>(count));
    for (int i = 0; i < count; i++)
        order[i] = i;
    for (int i = 0; i < count; i++) {
        const int other = GetRandom(static_cast<UINT>(count));
        const int kept = order[i];
        order[i] = order[other];
        order[other] = kept;
    }
}

int CShuffleOrder::Step(int step)
{
    if (count <= 0)
        return -1;
    position = (position + step) % count;
    // % keeps the sign: with 5 pages, position 0 and step -1 give -1, which becomes 4.
    if (position < 0)
        position += count;
    return order[position];
}
