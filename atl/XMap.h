// CAtlMap: a hash map with chained bins, ATL's interface and rehash rules. The bin table
// is made on the first insertion; whenever the element count passes bins x high
// threshold (after an insertion) or falls below bins x low threshold (after a removal,
// ignored while that is under 17) the table is rebuilt with the first prime above
// count / optimal load. Defaults: 17 bins, optimal load 0.75, thresholds 0.25 and 2.25.
// A POSITION names one pair; it stays valid until that pair is removed (a rehash keeps
// the pairs). The iteration order is that of the bins. Not copyable.
#pragma once

#include "atl/XElementTraits.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace ATL {

namespace XMapDetail {
// The bin counts a map rehashes to.
inline UINT PickPrime(size_t nBins)
{
    // Must stay in ascending order, because the first entry strictly above nBins is taken: 0 gives
    // 17, and 17 gives 23. Past the end of the table the last entry is returned, so from there on
    // the bins stop growing and the chains lengthen.
    static const UINT primes[] = {
        17,      23,      29,      37,      41,       53,       67,       83,       103,
        131,     163,     211,     257,     331,      409,      521,      647,      821,
        1031,    1291,    1627,    2053,    2591,     3251,     4099,     5167,     6521,
        8209,    10331,   13007,   16411,   20663,    26017,    32771,    41299,    52021,
        65537,   82571,   104033,  131101,  165161,   208067,   262147,   330287,   416147,
        524309,  660563,  832291,  1048583, 1321139,  1664543,  2097169,  2642257,  3329023,
        4194319, 5284493, 6658049, 8388617, 10568993, 13316089, 16777259, 33554467, 67108879};
    for (UINT p : primes) {
        if (p > nBins)
            return p;
    }
    return primes[sizeof(primes) / sizeof(primes[0]) - 1];
}
} // namespace XMapDetail

// Stores each pair in a node chained from the bin that its hash modulo the bin count selects.
// Lookups go through FindNode; insertions go through FindOrCreate, which returns the existing node
// or links a new one. RemoveKey and RemoveAtPos unlink a node themselves and then leave it to
// DeleteNode. FindOrCreate and DeleteNode compare the count with cached thresholds and may call
// Rehash, which relinks the same nodes into a new table. The bin count, the table and the
// thresholds must therefore change together.
template <typename K, typename V, class KTraits = CElementTraits<K>,
          class VTraits = CElementTraits<V>>
class CAtlMap
{
public:
    typedef const K& KINARGTYPE;
    typedef K& KOUTARGTYPE;
    typedef const V& VINARGTYPE;
    typedef V& VOUTARGTYPE;

    class CPair : public __POSITION
    {
    protected:
        // Protected, so pairs come into being as part of a CNode.
        explicit CPair(KINARGTYPE key) : m_key(key), m_value() {}

    public:
        // Const because the key's hash decides the bin; a key changed in place could no longer be
        // found.
        const K m_key;
        V m_value;
    };

    explicit CAtlMap(UINT nBins = 17, float fOptimalLoad = 0.75f, float fLoThreshold = 0.25f,
                     float fHiThreshold = 2.25f, UINT nBlockSize = 10) noexcept
        : m_nBins(nBins ? nBins : 17)
    {
        (void)nBlockSize; // nodes are allocated one by one
        // Derives the thresholds from m_nBins, which the initialiser list has already set. No
        // table exists yet, so nothing is allocated here.
        SetOptimalLoad(fOptimalLoad, fLoThreshold, fHiThreshold, false);
    }
    CAtlMap(const CAtlMap&) = delete;
    CAtlMap& operator=(const CAtlMap&) = delete;
    ~CAtlMap() { FreeNodes(); }

    size_t GetCount() const noexcept { return m_nElements; }
    bool IsEmpty() const noexcept { return m_nElements == 0; }
    UINT GetHashTableSize() const noexcept { return m_nBins; }

    // When the key is missing, value is left as the caller passed it.
    bool Lookup(KINARGTYPE key, VOUTARGTYPE value) const
    {
        CNode* node = FindNode(key);
        if (!node)
            return false;
        value = node->m_value;
        return true;
    }
    const CPair* Lookup(KINARGTYPE key) const { return FindNode(key); }
    CPair* Lookup(KINARGTYPE key) { return FindNode(key); }

    // The value of key, inserted default-constructed when missing.
    V& operator[](KINARGTYPE key) { return FindOrCreate(key)->m_value; }

    POSITION SetAt(KINARGTYPE key, VINARGTYPE value)
    {
        // A new pair gets a default-constructed value first and is then assigned, so V needs both
        // operations.
        CNode* node = FindOrCreate(key);
        node->m_value = value;
        return node;
    }
    void SetValueAt(POSITION pos, VINARGTYPE value) { Node(pos)->m_value = value; }

    bool RemoveKey(KINARGTYPE key)
    {
        if (!m_ppBins)
            return false;
        UINT nHash = KTraits::Hash(key);
        // link addresses the pointer that leads to the current node, either the bin slot or the
        // previous node's m_pNext. Removing the first node of a chain thus needs no special case.
        CNode** link = &m_ppBins[nHash % m_nBins];
        for (CNode* node = *link; node; link = &node->m_pNext, node = node->m_pNext) {
            if (node->m_nHash == nHash && KTraits::CompareElements(node->m_key, key)) {
                *link = node->m_pNext;
                // The node has to be out of its chain by now, since DeleteNode may rehash and walk
                // every chain. key may refer into the deleted node, so it is not read after this.
                DeleteNode(node);
                return true;
            }
        }
        return false;
    }
    void RemoveAtPos(POSITION pos)
    {
        CNode* target = Node(pos);
        CNode** link = &m_ppBins[target->m_nHash % m_nBins];
        // Chains are singly linked, so the predecessor has to be searched for. The loop has no end
        // test: pos must belong to this map.
        while (*link != target)
            link = &(*link)->m_pNext;
        *link = target->m_pNext;
        DeleteNode(target);
    }
    void RemoveAll() noexcept
    {
        FreeNodes();
        // Returns to 17 bins, whatever size the map had grown to or was constructed with.
        m_nBins = XMapDetail::PickPrime(0);
        UpdateRehashThresholds();
    }

    POSITION GetStartPosition() const noexcept
    {
        if (!m_ppBins)
            return nullptr;
        // A table can exist with every bin empty, for instance after the last pair is removed; the
        // result is then null.
        for (UINT i = 0; i < m_nBins; ++i) {
            if (m_ppBins[i])
                return m_ppBins[i];
        }
        return nullptr;
    }
    void GetNextAssoc(POSITION& pos, KOUTARGTYPE key, VOUTARGTYPE value) const
    {
        CNode* node = Node(pos);
        key = node->m_key;
        value = node->m_value;
        pos = FindNextNode(node);
    }
    CPair* GetNext(POSITION& pos)
    {
        CNode* node = Node(pos);
        // The successor is found before the pair is handed out, so the caller may remove that pair
        // and go on from pos.
        pos = FindNextNode(node);
        return node;
    }
    const CPair* GetNext(POSITION& pos) const
    {
        CNode* node = Node(pos);
        pos = FindNextNode(node);
        return node;
    }
    const K& GetNextKey(POSITION& pos) const
    {
        CNode* node = Node(pos);
        pos = FindNextNode(node);
        return node->m_key;
    }
    V& GetNextValue(POSITION& pos)
    {
        CNode* node = Node(pos);
        pos = FindNextNode(node);
        return node->m_value;
    }
    const V& GetNextValue(POSITION& pos) const
    {
        CNode* node = Node(pos);
        pos = FindNextNode(node);
        return node->m_value;
    }
    void GetAt(POSITION pos, KOUTARGTYPE key, VOUTARGTYPE value) const
    {
        CNode* node = Node(pos);
        key = node->m_key;
        value = node->m_value;
    }
    CPair* GetAt(POSITION pos) { return Node(pos); }
    const CPair* GetAt(POSITION pos) const { return Node(pos); }
    const K& GetKeyAt(POSITION pos) const { return Node(pos)->m_key; }
    V& GetValueAt(POSITION pos) { return Node(pos)->m_value; }
    const V& GetValueAt(POSITION pos) const { return Node(pos)->m_value; }

    // Sets the bin count of an empty map; false when the map is not empty or memory
    // runs out.
    bool InitHashTable(UINT nBins, bool bAllocNow = true)
    {
        // Zero bins are refused because the bin index is a remainder by this count.
        if (m_nElements != 0 || nBins == 0)
            return false;
        free(m_ppBins);
        m_ppBins = nullptr;
        if (bAllocNow) {
            m_ppBins = static_cast<CNode**>(calloc(nBins, sizeof(CNode*)));
            // m_ppBins is already null and m_nBins still has its old value, so the map stays
            // usable and the next insertion tries to allocate again.
            if (!m_ppBins)
                return false;
        }
        m_nBins = nBins;
        UpdateRehashThresholds();
        return true;
    }

    void SetOptimalLoad(float fOptimalLoad, float fLoThreshold, float fHiThreshold,
                        bool bRehashNow = false)
    {
        m_fOptimalLoad = fOptimalLoad > 0 ? fOptimalLoad : 0.75f;
        m_fLoThreshold = fLoThreshold;
        // The upper threshold never lies below the optimal load; otherwise a table just rebuilt
        // for that load could already count as overfull. With a load of 0.75, a requested 0.5
        // becomes 0.75.
        m_fHiThreshold = fHiThreshold > m_fOptimalLoad ? fHiThreshold : m_fOptimalLoad;
        UpdateRehashThresholds();
        if (bRehashNow && m_ppBins &&
            (m_nElements > m_nHiRehashThreshold || m_nElements < m_nLoRehashThreshold))
            Rehash(PickSize(m_nElements));
    }

    // Rebuilds the bin table with nBins bins (0: the size the element count calls for).
    void Rehash(UINT nBins = 0)
    {
        if (nBins == 0)
            nBins = PickSize(m_nElements);
        if (nBins == m_nBins)
            return;
        // With no table there are no nodes to move, so recording the bin count is enough;
        // FindOrCreate allocates that many on the first insertion.
        if (!m_ppBins) {
            m_nBins = nBins;
            UpdateRehashThresholds();
            return;
        }
        auto** bins = static_cast<CNode**>(calloc(nBins, sizeof(CNode*)));
        if (!bins)
            return; // keep the old table: lookups stay correct, only slower
        for (UINT i = 0; i < m_nBins; ++i) {
            CNode* node = m_ppBins[i];
            while (node) {
                // Saved first because the node's link is overwritten two lines on. The stored hash
                // is reused, so keys are neither hashed again nor copied; nodes stay at their
                // addresses, but their order within a bin can change.
                CNode* next = node->m_pNext;
                UINT b = node->m_nHash % nBins;
                node->m_pNext = bins[b];
                bins[b] = node;
                node = next;
            }
        }
        free(m_ppBins);
        m_ppBins = bins;
        m_nBins = nBins;
        // Both thresholds are multiples of the bin count, so they are out of date as soon as
        // m_nBins changes.
        UpdateRehashThresholds();
    }

    // Calls nest: automatic rehashing resumes once each disable has been matched by an enable.
    // Holding it off during a walk that removes or inserts pairs keeps the bin order fixed,
    // whereas a rehash in mid-walk could skip or repeat pairs. Explicit Rehash calls ignore the
    // count.
    void DisableAutoRehash() noexcept { ++m_nLockCount; }
    void EnableAutoRehash() noexcept
    {
        if (m_nLockCount > 0)
            --m_nLockCount;
    }

private:
    class CNode : public CPair
    {
    public:
        CNode(KINARGTYPE key, UINT nHash) : CPair(key), m_nHash(nHash) {}

        CNode* m_pNext = nullptr;
        UINT m_nHash;
    };

    // Null raises through AtlEnsure; a position from another map or of a removed pair is not
    // detected. The cast goes down through CPair, which is what derives from __POSITION.
    static CNode* Node(POSITION pos)
    {
        AtlEnsure(pos != nullptr);
        return static_cast<CNode*>(static_cast<CPair*>(pos));
    }

    UINT PickSize(size_t nElements) const
    {
        // For 39 elements at load 0.75 the quotient is 52, and the first larger prime is 53.
        return XMapDetail::PickPrime(static_cast<size_t>(nElements / m_fOptimalLoad));
    }

    void UpdateRehashThresholds() noexcept
    {
        // Fractions are cut off: 17 bins give 38.25, stored as 38, so the 39th insertion is the
        // first to rehash.
        m_nHiRehashThreshold = static_cast<size_t>(m_fHiThreshold * m_nBins);
        m_nLoRehashThreshold = static_cast<size_t>(m_fLoThreshold * m_nBins);
        // A limit of 0 can never be undercut, which switches shrinking off for small tables. With
        // the default 0.25, 67 bins give 16 and so 0, while 83 bins give 20; falling to 19
        // elements then rebuilds with 29 bins.
        if (m_nLoRehashThreshold < 17)
            m_nLoRehashThreshold = 0;
    }

    CNode* FindNode(KINARGTYPE key) const
    {
        if (!m_ppBins)
            return nullptr;
        UINT nHash = KTraits::Hash(key);
        for (CNode* node = m_ppBins[nHash % m_nBins]; node; node = node->m_pNext) {
            // The stored hash is compared first, so CompareElements runs only for nodes whose full
            // hash matches, not for every node sharing the bin.
            if (node->m_nHash == nHash && KTraits::CompareElements(node->m_key, key))
                return node;
        }
        return nullptr;
    }

    CNode* FindOrCreate(KINARGTYPE key)
    {
        if (CNode* node = FindNode(key))
            return node;
        // The table is created with the m_nBins chosen earlier. Both allocations come before any
        // chain or the count changes, so a failure leaves the stored pairs as they were.
        if (!m_ppBins) {
            m_ppBins = static_cast<CNode**>(calloc(m_nBins, sizeof(CNode*)));
            if (!m_ppBins)
                AtlThrow(E_OUTOFMEMORY);
        }
        UINT nHash = KTraits::Hash(key);
        CNode* node = new (std::nothrow) CNode(key, nHash);
        if (!node)
            AtlThrow(E_OUTOFMEMORY);
        UINT b = nHash % m_nBins;
        // New nodes go to the front of the chain, so no walk to its end is needed.
        node->m_pNext = m_ppBins[b];
        m_ppBins[b] = node;
        ++m_nElements;
        // Rehash runs after the node is linked and counted, so the new table includes it. The node
        // itself does not move, and the pointer returned below stays valid.
        if (m_nElements > m_nHiRehashThreshold && m_nLockCount == 0)
            Rehash(PickSize(m_nElements));
        return node;
    }

    // The caller must already have unlinked the node. The count drops before the comparison, so
    // the new size fits the pairs that remain.
    void DeleteNode(CNode* node)
    {
        delete node;
        --m_nElements;
        if (m_nElements < m_nLoRehashThreshold && m_nLockCount == 0)
            Rehash(PickSize(m_nElements));
    }

    CNode* FindNextNode(CNode* node) const noexcept
    {
        if (node->m_pNext)
            return node->m_pNext;
        // The chain is finished, so the search resumes at the bin after the node's own. That bin
        // comes from the stored hash and the current m_nBins, which keeps a position usable after
        // a rehash.
        for (UINT i = node->m_nHash % m_nBins + 1; i < m_nBins; ++i) {
            if (m_ppBins[i])
                return m_ppBins[i];
        }
        return nullptr;
    }

    // Leaves m_nBins alone and the table null, which is the state of a map before its first
    // insertion.
    void FreeNodes() noexcept
    {
        if (m_ppBins) {
            for (UINT i = 0; i < m_nBins; ++i) {
                CNode* node = m_ppBins[i];
                while (node) {
                    CNode* next = node->m_pNext;
                    delete node;
                    node = next;
                }
            }
            free(m_ppBins);
            m_ppBins = nullptr;
        }
        m_nElements = 0;
    }

    // Null until needed; otherwise it holds exactly m_nBins chain heads from calloc, and so must
    // be released with free.
    CNode** m_ppBins = nullptr;
    UINT m_nBins;
    size_t m_nElements = 0;
    float m_fOptimalLoad = 0.75f;
    float m_fLoThreshold = 0.25f;
    float m_fHiThreshold = 2.25f;
    // Element counts cached by UpdateRehashThresholds, so insertions and removals compare integers
    // only.
    size_t m_nHiRehashThreshold = 0;
    size_t m_nLoRehashThreshold = 0;
    UINT m_nLockCount = 0;
};

} // namespace ATL
