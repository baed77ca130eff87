// CAtlList: a doubly linked list, ATL's interface. A POSITION names one node; it stays
// valid until that node is removed. Not copyable. Asking for the head or tail of an
// empty list, or using a null POSITION, raises CAtlException(E_FAIL); exhausted memory
// raises E_OUTOFMEMORY.
#pragma once

#include "atl/XElementTraits.h"

#include <new>
#include <utility>

namespace ATL {

// Keeps elements in separately allocated nodes joined in both directions, with the list owning
// every node. Insertions build a node and pass it to Link, which reports failed allocation or
// hands it to Relink; single removals go through FreeNode, which unlinks and then deletes. Relink
// and Unlink are the two places that join or detach a node, and they keep the head, the tail and
// the count in step. Moving a node uses the same pair without allocating, so its POSITION
// survives.
template <typename E, class ETraits = CElementTraits<E>> class CAtlList
{
public:
    typedef const E& INARGTYPE;
    typedef E& OUTARGTYPE;

    CAtlList() noexcept = default;
    CAtlList(const CAtlList&) = delete;
    CAtlList& operator=(const CAtlList&) = delete;
    ~CAtlList() { RemoveAll(); }

    size_t GetCount() const noexcept { return m_nElements; }
    bool IsEmpty() const noexcept { return m_nElements == 0; }

    E& GetHead() { return NonEmpty(m_pHead)->m_element; }
    const E& GetHead() const { return NonEmpty(m_pHead)->m_element; }
    E& GetTail() { return NonEmpty(m_pTail)->m_element; }
    const E& GetTail() const { return NonEmpty(m_pTail)->m_element; }

    E RemoveHead()
    {
        CNode* node = NonEmpty(m_pHead);
        // The element must leave the node before FreeNode deletes it.
        E element(std::move(node->m_element));
        FreeNode(node);
        return element;
    }
    E RemoveTail()
    {
        CNode* node = NonEmpty(m_pTail);
        E element(std::move(node->m_element));
        FreeNode(node);
        return element;
    }
    void RemoveHeadNoReturn() { FreeNode(NonEmpty(m_pHead)); }
    void RemoveTailNoReturn() { FreeNode(NonEmpty(m_pTail)); }

    // The element is value-initialised, so an int starts at 0. The node is fully built before Link
    // runs, so an element constructor that throws leaves the list as it was.
    POSITION AddHead() { return Link(new (std::nothrow) CNode(), nullptr, m_pHead); }
    POSITION AddHead(INARGTYPE element)
    {
        return Link(new (std::nothrow) CNode(element), nullptr, m_pHead);
    }
    POSITION AddTail() { return Link(new (std::nothrow) CNode(), m_pTail, nullptr); }
    POSITION AddTail(INARGTYPE element)
    {
        return Link(new (std::nothrow) CNode(element), m_pTail, nullptr);
    }
    // The other list may be this one: its elements are taken as they were before.
    void AddHeadList(const CAtlList* pList)
    {
        if (!pList)
            return;
        // The count is fixed before anything is added. Walking from the tail while adding at the
        // head keeps the order: 1,2 added to itself gives 1,2,1,2. Without the fixed count the
        // walk would run on into the new nodes, which now precede the old head.
        size_t n = pList->m_nElements;
        CNode* node = pList->m_pTail;
        for (size_t i = 0; i < n; ++i, node = node->m_pPrev)
            AddHead(node->m_element);
    }
    void AddTailList(const CAtlList* pList)
    {
        if (!pList)
            return;
        // When the list is added to itself, the old tail gains a successor during the loop, so the
        // count, not a null link, has to end it.
        size_t n = pList->m_nElements;
        CNode* node = pList->m_pHead;
        for (size_t i = 0; i < n; ++i, node = node->m_pNext)
            AddTail(node->m_element);
    }

    void RemoveAll() noexcept
    {
        while (m_pHead) {
            // The link is read before the node holding it is deleted. The whole list goes, so
            // neighbours need no relinking.
            CNode* next = m_pHead->m_pNext;
            delete m_pHead;
            m_pHead = next;
        }
        m_pTail = nullptr;
        m_nElements = 0;
    }

    POSITION GetHeadPosition() const noexcept { return m_pHead; }
    POSITION GetTailPosition() const noexcept { return m_pTail; }

    // The element at pos; pos moves to the next node (null after the tail).
    E& GetNext(POSITION& pos)
    {
        CNode* node = Node(pos);
        // pos moves on before the element is returned, so the caller may then remove that
        // element's node and still continue from pos.
        pos = node->m_pNext;
        return node->m_element;
    }
    const E& GetNext(POSITION& pos) const
    {
        CNode* node = Node(pos);
        pos = node->m_pNext;
        return node->m_element;
    }
    E& GetPrev(POSITION& pos)
    {
        CNode* node = Node(pos);
        pos = node->m_pPrev;
        return node->m_element;
    }
    const E& GetPrev(POSITION& pos) const
    {
        CNode* node = Node(pos);
        pos = node->m_pPrev;
        return node->m_element;
    }
    E& GetAt(POSITION pos) { return Node(pos)->m_element; }
    const E& GetAt(POSITION pos) const { return Node(pos)->m_element; }
    void SetAt(POSITION pos, INARGTYPE element) { Node(pos)->m_element = element; }
    void RemoveAt(POSITION pos) { FreeNode(Node(pos)); }

    POSITION InsertBefore(POSITION pos, INARGTYPE element)
    {
        // A null position is accepted here and means the front of the list; in InsertAfter it
        // means the end.
        if (!pos)
            return AddHead(element);
        CNode* node = Node(pos);
        return Link(new (std::nothrow) CNode(element), node->m_pPrev, node);
    }
    POSITION InsertAfter(POSITION pos, INARGTYPE element)
    {
        if (!pos)
            return AddTail(element);
        CNode* node = Node(pos);
        return Link(new (std::nothrow) CNode(element), node, node->m_pNext);
    }

    void MoveToHead(POSITION pos)
    {
        CNode* node = Node(pos);
        if (node == m_pHead)
            return;
        // Unlink comes first so that m_pHead and the neighbours are correct when Relink reads
        // them. It lowers the count by one and Relink raises it again.
        Unlink(node);
        Relink(node, nullptr, m_pHead);
    }
    void MoveToTail(POSITION pos)
    {
        CNode* node = Node(pos);
        if (node == m_pTail)
            return;
        Unlink(node);
        Relink(node, m_pTail, nullptr);
    }
    // Exchanges the values and leaves the nodes in place, so afterwards pos1 names the element
    // that pos2 named, and the reverse.
    void SwapElements(POSITION pos1, POSITION pos2)
    {
        CNode* a = Node(pos1);
        CNode* b = Node(pos2);
        // Stops an element from being move-assigned to itself.
        if (a == b)
            return;
        E t(std::move(a->m_element));
        a->m_element = std::move(b->m_element);
        b->m_element = std::move(t);
    }

    // The first node after posStartAfter (or from the head) whose element equals
    // element under ETraits::CompareElements; null when none.
    POSITION Find(INARGTYPE element, POSITION posStartAfter = nullptr) const
    {
        CNode* node = posStartAfter ? Node(posStartAfter)->m_pNext : m_pHead;
        for (; node; node = node->m_pNext) {
            if (ETraits::CompareElements(node->m_element, element))
                return node;
        }
        return nullptr;
    }
    // Zero-based and linear in the index. An index at or past the count gives null rather than an
    // exception.
    POSITION FindIndex(size_t iElement) const noexcept
    {
        if (iElement >= m_nElements)
            return nullptr;
        CNode* node = m_pHead;
        for (; iElement > 0; --iElement)
            node = node->m_pNext;
        return node;
    }

private:
    // Deriving from __POSITION lets a node pointer serve directly as a POSITION; Node casts it
    // back.
    class CNode : public __POSITION
    {
    public:
        CNode() : m_element() {}
        explicit CNode(const E& element) : m_element(element) {}

        CNode* m_pNext = nullptr;
        CNode* m_pPrev = nullptr;
        E m_element;
    };

    // Rejects null and nothing else: pos must name a node still linked in this list.
    static CNode* Node(POSITION pos)
    {
        AtlEnsure(pos != nullptr);
        return static_cast<CNode*>(pos);
    }
    static CNode* NonEmpty(CNode* node)
    {
        AtlEnsure(node != nullptr);
        return node;
    }

    // Accepts the null that a nothrow new returns, so callers can pass its result straight in. The
    // throw comes before any link changes.
    POSITION Link(CNode* node, CNode* prev, CNode* next)
    {
        if (!node)
            AtlThrow(E_OUTOFMEMORY);
        Relink(node, prev, next);
        return node;
    }
    // A null prev makes the node the head and a null next makes it the tail; in an empty list both
    // apply. prev and next must be adjacent, or null at an end.
    void Relink(CNode* node, CNode* prev, CNode* next) noexcept
    {
        node->m_pPrev = prev;
        node->m_pNext = next;
        if (prev)
            prev->m_pNext = node;
        else
            m_pHead = node;
        if (next)
            next->m_pPrev = node;
        else
            m_pTail = node;
        ++m_nElements;
    }
    // Leaves the node's own links untouched, so the node must be deleted or relinked afterwards.
    void Unlink(CNode* node) noexcept
    {
        if (node->m_pPrev)
            node->m_pPrev->m_pNext = node->m_pNext;
        else
            m_pHead = node->m_pNext;
        if (node->m_pNext)
            node->m_pNext->m_pPrev = node->m_pPrev;
        else
            m_pTail = node->m_pPrev;
        --m_nElements;
    }
    void FreeNode(CNode* node) noexcept
    {
        Unlink(node);
        delete node;
    }

    // An empty list has both ends null and a zero count.
    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    size_t m_nElements = 0;
};

} // namespace ATL
