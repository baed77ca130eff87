#include "atl/XAtl.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

HRESULT ThrownCode(void (*fn)())
{
    try {
        fn();
    } catch (const CAtlException& e) {
        return e;
    }
    return S_OK;
}

TEST(CAtlArray, AddInsertRemove)
{
    CAtlArray<CStringW> a;
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(0u, a.Add(L"b"));
    EXPECT_EQ(1u, a.Add(L"d"));
    a.InsertAt(0, L"a");
    a.InsertAt(2, L"c", 2);
    // a b c c d
    ASSERT_EQ(5u, a.GetCount());
    a.RemoveAt(3);
    a.SetAt(3, CStringW(L"D"));
    CStringW joined;
    for (size_t i = 0; i < a.GetCount(); ++i)
        joined += a[i];
    EXPECT_STREQ(L"abcD", joined.GetString());
    a.RemoveAt(0, 4);
    EXPECT_TRUE(a.IsEmpty());

    // inserting past the end fills the gap with default elements
    a.InsertAt(2, L"x");
    ASSERT_EQ(3u, a.GetCount());
    EXPECT_TRUE(a[0].IsEmpty() && a[1].IsEmpty());
    EXPECT_STREQ(L"x", a[2].GetString());
}

TEST(CAtlArray, OwnElementsStayValidWhileGrowing)
{
    CAtlArray<CStringW> a;
    a.Add(L"first");
    for (int i = 0; i < 100; ++i)
        a.Add(a[0]); // the source lives in the block being replaced
    a.InsertAt(0, a[50]);
    for (size_t i = 0; i < a.GetCount(); ++i)
        ASSERT_STREQ(L"first", a[i].GetString()) << i;
    a.Append(a);
    EXPECT_EQ(204u, a.GetCount());
    a.InsertArrayAt(1, &a);
    EXPECT_EQ(408u, a.GetCount());
    EXPECT_STREQ(L"first", a[407].GetString());
}

TEST(CAtlArray, SetCountCopyAndData)
{
    CAtlArray<int> a;
    ASSERT_TRUE(a.SetCount(4));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(0, a[i]);
    a[2] = 7;
    EXPECT_EQ(7, a.GetData()[2]);
    ASSERT_TRUE(a.SetCount(2));
    EXPECT_EQ(2u, a.GetCount());

    CAtlArray<int> b;
    b.Add(1);
    b.Copy(a);
    EXPECT_EQ(2u, b.GetCount());
    EXPECT_EQ(0u, b.Append(a) - 2u);
    EXPECT_EQ(4u, b.GetCount());
    b.Copy(b);
    EXPECT_EQ(4u, b.GetCount());
    b.FreeExtra();
    b.RemoveAll();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(nullptr, b.GetData());
}

TEST(CAtlArray, BadIndexThrowsInvalidArg)
{
    EXPECT_EQ(E_INVALIDARG, ThrownCode([] {
                  CAtlArray<int> a;
                  a.Add(1);
                  a.GetAt(1);
              }));
    EXPECT_EQ(E_INVALIDARG, ThrownCode([] {
                  CAtlArray<int> a;
                  a[static_cast<size_t>(-1)] = 0;
              }));
    EXPECT_EQ(E_INVALIDARG, ThrownCode([] {
                  CAtlArray<int> a;
                  a.Add(1);
                  a.RemoveAt(0, 2);
              }));
    EXPECT_EQ(E_OUTOFMEMORY, ThrownCode([] {
                  CAtlArray<CStringW> a;
                  a.InsertAt(0, CStringW(), static_cast<size_t>(-1) / 2);
              }));
}

TEST(CAtlList, PositionsAndOrder)
{
    CAtlList<CStringW> l;
    POSITION b = l.AddTail(L"b");
    l.AddHead(L"a");
    POSITION d = l.AddTail(L"d");
    l.InsertBefore(d, L"c");
    l.InsertAfter(d, L"e");
    EXPECT_EQ(5u, l.GetCount());

    CStringW forward, backward;
    for (POSITION pos = l.GetHeadPosition(); pos;)
        forward += l.GetNext(pos);
    for (POSITION pos = l.GetTailPosition(); pos;)
        backward += l.GetPrev(pos);
    EXPECT_STREQ(L"abcde", forward.GetString());
    EXPECT_STREQ(L"edcba", backward.GetString());

    EXPECT_EQ(b, l.Find(L"b"));
    EXPECT_EQ(nullptr, l.Find(L"b", b));
    EXPECT_EQ(nullptr, l.Find(L"B")); // case-sensitive
    EXPECT_STREQ(L"c", l.GetAt(l.FindIndex(2)).GetString());
    EXPECT_EQ(nullptr, l.FindIndex(5));

    l.RemoveAt(b);
    l.SetAt(d, L"D");
    l.MoveToHead(d);
    l.SwapElements(l.GetHeadPosition(), l.GetTailPosition());
    forward.Empty();
    for (POSITION pos = l.GetHeadPosition(); pos;)
        forward += l.GetNext(pos);
    EXPECT_STREQ(L"eacD", forward.GetString());

    EXPECT_STREQ(L"e", l.RemoveHead().GetString());
    EXPECT_STREQ(L"D", l.RemoveTail().GetString());
    EXPECT_STREQ(L"a", l.GetHead().GetString());
    EXPECT_STREQ(L"c", l.GetTail().GetString());
    l.AddTailList(&l);
    l.AddHeadList(&l);
    forward.Empty();
    for (POSITION pos = l.GetHeadPosition(); pos;)
        forward += l.GetNext(pos);
    EXPECT_STREQ(L"acacacac", forward.GetString());
    l.RemoveAll();
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(nullptr, l.GetHeadPosition());
}

TEST(CAtlList, EmptyListAndNullPositionThrow)
{
    EXPECT_EQ(E_FAIL, ThrownCode([] {
                  CAtlList<int> l;
                  l.RemoveHead();
              }));
    EXPECT_EQ(E_FAIL, ThrownCode([] {
                  CAtlList<int> l;
                  l.GetTail();
              }));
    EXPECT_EQ(E_FAIL, ThrownCode([] {
                  CAtlList<int> l;
                  POSITION pos = nullptr;
                  l.GetNext(pos);
              }));
}

TEST(CAtlMap, DefaultsMatchTheLibrary)
{
    CAtlMap<CStringW, int> m;
    EXPECT_EQ(17u, m.GetHashTableSize());
    m.SetAt(L"one", 1);
    m[L"two"] = 2;
    m.SetAt(L"one", 11); // replaces
    EXPECT_EQ(2u, m.GetCount());
    int v = 0;
    EXPECT_TRUE(m.Lookup(L"one", v));
    EXPECT_EQ(11, v);
    EXPECT_FALSE(m.Lookup(L"ONE", v)); // default traits are case-sensitive
    ASSERT_NE(nullptr, m.Lookup(L"two"));
    EXPECT_EQ(2, m.Lookup(L"two")->m_value);
    EXPECT_TRUE(m.RemoveKey(L"two"));
    EXPECT_FALSE(m.RemoveKey(L"two"));
    EXPECT_EQ(1u, m.GetCount());
}

TEST(CAtlMap, GrowsAndShrinksKeepingEveryEntry)
{
    // with 0.75 / 0.25 / 2.25 the table grows past 17 * 2.25 entries and shrinks again
    CAtlMap<int, CStringW> m;
    std::map<int, std::wstring> shadow;
    for (int i = 0; i < 5000; ++i) {
        CStringW s;
        s.Format(L"v%d", i);
        m.SetAt(i * 7919, s);
        shadow[i * 7919] = s.GetString();
    }
    EXPECT_GT(m.GetHashTableSize(), 5000u);
    EXPECT_EQ(shadow.size(), m.GetCount());
    for (int i = 0; i < 5000; i += 2) {
        ASSERT_TRUE(m.RemoveKey(i * 7919));
        shadow.erase(i * 7919);
    }
    for (int i = 1; i < 4990; i += 2) {
        ASSERT_TRUE(m.RemoveKey(i * 7919));
        shadow.erase(i * 7919);
    }
    EXPECT_LT(m.GetHashTableSize(), 100u);
    // iteration visits every remaining pair exactly once
    std::map<int, std::wstring> seen;
    for (POSITION pos = m.GetStartPosition(); pos;) {
        int k;
        CStringW val;
        m.GetNextAssoc(pos, k, val);
        EXPECT_TRUE(seen.emplace(k, val.GetString()).second);
    }
    EXPECT_EQ(shadow, seen);
}

TEST(CAtlMap, PositionsAndRemoval)
{
    CAtlMap<void*, int> m;
    int a = 0, b = 0, c = 0;
    m[&a] = 1;
    m[&b] = 2;
    POSITION pc = m.SetAt(&c, 3);
    EXPECT_EQ(3, m.GetValueAt(pc));
    EXPECT_EQ(&c, m.GetKeyAt(pc));
    m.SetValueAt(pc, 33);
    EXPECT_EQ(33, m.GetAt(pc)->m_value);
    m.RemoveAtPos(pc);
    EXPECT_EQ(nullptr, m.Lookup(&c));
    int sum = 0;
    for (POSITION pos = m.GetStartPosition(); pos;)
        sum += m.GetNext(pos)->m_value;
    EXPECT_EQ(3, sum);
    m.RemoveAll();
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(nullptr, m.GetStartPosition());
    EXPECT_EQ(17u, m.GetHashTableSize());
}

TEST(CAtlMap, InitHashTableAndOptimalLoad)
{
    CAtlMap<int, int> m;
    EXPECT_TRUE(m.InitHashTable(101));
    EXPECT_EQ(101u, m.GetHashTableSize());
    m[1] = 1;
    EXPECT_FALSE(m.InitHashTable(7)); // only while empty
    m.SetOptimalLoad(0.5f, 0.0f, 1.0f, true);
    for (int i = 0; i < 200; ++i)
        m[i] = i;
    EXPECT_GE(m.GetHashTableSize(), 200u);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(i, m[i]);
}

TEST(CAtlMap, CaseInsensitiveStringKeys)
{
    CAtlMap<CStringW, int, CStringElementTraitsI<CStringW>> m;
    m[L"Readme.TXT"] = 1;
    m[L"README.txt"] = 2;
    EXPECT_EQ(1u, m.GetCount());
    int v = 0;
    EXPECT_TRUE(m.Lookup(L"readme.txt", v));
    EXPECT_EQ(2, v);
}

} // namespace
