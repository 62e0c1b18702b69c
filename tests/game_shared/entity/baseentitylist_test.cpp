// The entity handle slots (the server's compilation of the shared code; the
// client's list is tested over the same slots in tests/client).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/ienginerandom.h"
#include "game_shared/entity/baseentitylist.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "vstdlib/random.h"

// The engine's random stream of the library under test.
extern IUniformRandomStream *random_stream;

namespace
{
// A bare handle entity.
class CHandleOnly : public IHandleEntity
{
public:
	void SetEntityHandle(const CBaseHandle &handle) override { m_Handle = handle; }
	const CBaseHandle &GetEntityHandle() const override { return m_Handle; }

	CBaseHandle m_Handle;
};

// A uniform stream that answers a fixed sequence.
class CScriptedStream : public IUniformRandomStream
{
public:
	void SetSeed(int) override {}
	float RandomFloat(float lo, float) override { return lo; }
	int RandomInt(int lo, int hi) override
	{
		m_Ranges.push_back({lo, hi});
		return m_nNext++;
	}
	float RandomFloatExp(float lo, float, float) override { return lo; }

	int m_nNext = 40000;  // beyond 15 bits: the list must mask it
	std::vector<std::pair<int, int>> m_Ranges;
};
} // namespace

// ---------------------------------------------------------------------------
// Handles and serial numbers
// ---------------------------------------------------------------------------

TEST(BaseEntityList, HandleResolvesOnlyWhileItsSerialIsCurrent)
{
	auto list = std::make_unique<CBaseEntityList>();
	CHandleOnly a, b;

	CBaseHandle ha = list->AddNetworkableEntity(&a, 5);
	EXPECT_EQ(ha.GetEntryIndex(), 5);
	EXPECT_EQ(a.GetEntityHandle(), ha);
	EXPECT_EQ(list->LookupEntity(ha), &a);

	list->RemoveEntity(ha);
	EXPECT_FALSE(a.GetEntityHandle().IsValid());
	EXPECT_EQ(list->LookupEntity(ha), nullptr);

	// The entry is reused by another entity: the old handle still gives none.
	CBaseHandle hb = list->AddNetworkableEntity(&b, 5);
	EXPECT_EQ(hb.GetSerialNumber(), (ha.GetSerialNumber() + 1) & 0x7FFF);
	EXPECT_EQ(list->LookupEntity(ha), nullptr);
	EXPECT_EQ(list->LookupEntity(hb), &b);
	EXPECT_EQ(list->LookupEntity(CBaseHandle()), nullptr);

	// Removal ignores the serial part of the handle.
	list->RemoveEntity(CBaseHandle(5, 0));
	EXPECT_EQ(list->LookupEntity(hb), nullptr);
	EXPECT_EQ(list->FirstEntry(), nullptr);
}

TEST(BaseEntityList, SerialWrapsAfter32768Reuses)
{
	auto list = std::make_unique<CBaseEntityList>();
	CHandleOnly a;
	int first = list->AddNetworkableEntity(&a, 7).GetSerialNumber();
	list->RemoveEntity(a.GetEntityHandle());
	int maxSeen = 0;
	for (int i = 1; i < 32768; ++i)
	{
		int serial = list->AddNetworkableEntity(&a, 7).GetSerialNumber();
		EXPECT_EQ(serial, (first + i) & 0x7FFF);
		maxSeen = serial > maxSeen ? serial : maxSeen;
		list->RemoveEntity(a.GetEntityHandle());
	}
	EXPECT_EQ(maxSeen, 0x7FFF);
	EXPECT_EQ(list->AddNetworkableEntity(&a, 7).GetSerialNumber(), first);
	list->RemoveEntity(a.GetEntityHandle());
}

TEST(BaseEntityList, ForcedSerialReplacesTheEntrySerial)
{
	auto list = std::make_unique<CBaseEntityList>();
	CHandleOnly a;
	CBaseHandle h = list->AddNetworkableEntity(&a, 3, 1234);
	EXPECT_EQ(h.ToInt(), 3u | (1234u << 12));
	list->RemoveEntity(h);
	EXPECT_EQ(list->GetEntry(3)->m_SerialNumber, 1235);
}

TEST(BaseEntityList, SerialsComeFromTheEngineStreamOrVstdlib)
{
	// Connected: the engine's stream, one draw of 0..32767 per entry, masked.
	CScriptedStream stream;
	random_stream = &stream;
	auto list = std::make_unique<CBaseEntityList>();
	random_stream = nullptr;
	ASSERT_EQ(stream.m_Ranges.size(), 4096u);
	EXPECT_EQ(stream.m_Ranges[0], std::make_pair(0, 32767));
	for (int i : {0, 1, 2048, 4095})
		EXPECT_EQ(list->GetEntry(i)->m_SerialNumber, (40000 + i) & 0x7FFF) << i;

	// Not connected yet (load time): vstdlib's RandomInt, the same stream.
	RandomSeed(77);
	auto list2 = std::make_unique<CBaseEntityList>();
	RandomSeed(77);
	for (int i = 0; i < 4096; ++i)
		ASSERT_EQ(list2->GetEntry(i)->m_SerialNumber, RandomInt(0, 32767)) << i;
}

TEST(BaseEntityList, BadAddsAreRefused)
{
	auto list = std::make_unique<CBaseEntityList>();
	CHandleOnly a, b;
	list->AddNetworkableEntity(&a, 1);
	const int asserts = AssertFailureCount();
	EXPECT_FALSE(list->AddNetworkableEntity(&b, 1).IsValid());     // occupied
	EXPECT_FALSE(list->AddNetworkableEntity(&b, 2048).IsValid());  // not a networked entry
	EXPECT_FALSE(list->AddNetworkableEntity(&b, -1).IsValid());
	EXPECT_FALSE(list->AddNetworkableEntity(nullptr, 2).IsValid());
#ifndef NDEBUG
	// Each refusal is also a caller's fault, reported where assertions are
	// compiled in; release builds refuse the same adds in silence.
	EXPECT_EQ(AssertFailureCount() - asserts, 4);
#else
	EXPECT_EQ(AssertFailureCount(), asserts);
#endif
	EXPECT_EQ(list->LookupEntity(a.GetEntityHandle()), &a);
	EXPECT_FALSE(b.GetEntityHandle().IsValid());
	EXPECT_EQ(list->FirstEntry()->m_pNext, nullptr);
	list->RemoveEntity(a.GetEntityHandle());
}

TEST(BaseEntityList, NonNetworkedEntriesAreReusedOldestFirst)
{
	// The entities outlive the list, whose destruction still reaches them.
	std::vector<CHandleOnly> ents(2047);
	CHandleOnly extra, x, y, z, n;
	auto list = std::make_unique<CBaseEntityList>();
	std::vector<CBaseHandle> handles;
	for (CHandleOnly &e : ents)
		handles.push_back(list->AddNonNetworkableEntity(&e));
	EXPECT_EQ(handles.front().GetEntryIndex(), 2049);
	EXPECT_EQ(handles.back().GetEntryIndex(), 4095);

	// The 2048th is refused: a warning, the invalid handle, nothing changed.
	{
		CSpewCapture spew;
		CBaseHandle h = list->AddNonNetworkableEntity(&extra);
		EXPECT_FALSE(h.IsValid());
		EXPECT_EQ(spew.Text(SPEW_WARNING), "CBaseEntityList::AddNonNetworkableEntity: no free slots!\n");
	}
	EXPECT_FALSE(extra.GetEntityHandle().IsValid());

	// Freed entries come back in the order they were freed.
	list->RemoveEntity(handles[10]);
	list->RemoveEntity(handles[3]);
	list->RemoveEntity(handles[2000]);
	EXPECT_EQ(list->AddNonNetworkableEntity(&x).GetEntryIndex(), 2049 + 10);
	EXPECT_EQ(list->AddNonNetworkableEntity(&y).GetEntryIndex(), 2049 + 3);
	EXPECT_EQ(list->AddNonNetworkableEntity(&z).GetEntryIndex(), 2049 + 2000);

	// A networked entry freed never enters the free list.
	list->RemoveEntity(list->AddNetworkableEntity(&n, 9));
	CSpewCapture spew;
	EXPECT_FALSE(list->AddNonNetworkableEntity(&n).IsValid());
}

TEST(BaseEntityList, ActiveListKeepsAddOrderAndDestructionEmptiesIt)
{
	CHandleOnly a, b, c;
	{
		auto list = std::make_unique<CBaseEntityList>();
		list->AddNonNetworkableEntity(&a);
		list->AddNetworkableEntity(&b, 0);
		list->AddNetworkableEntity(&c, 30);
		std::vector<IHandleEntity *> order;
		for (const EntitySlot *e = list->FirstEntry(); e; e = e->m_pNext)
			order.push_back(e->m_pEntity);
		EXPECT_EQ(order, (std::vector<IHandleEntity *>{&a, &b, &c}));
		list->RemoveEntity(b.GetEntityHandle());
		EXPECT_EQ(list->GetEntry(0)->m_pNext, list->GetEntry(0));  // unlinked: links to itself
		EXPECT_EQ(list->FirstEntry()->m_pNext->m_pEntity, &c);
	}
	EXPECT_FALSE(a.GetEntityHandle().IsValid());
	EXPECT_FALSE(c.GetEntityHandle().IsValid());
}
