// The AI sound list: the clients' reserved records, index checks, a saved
// list whose links are damaged, and the sound a blast leaves in it.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "entitytest.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/game/gamerules.h"
#include "server/effects/soundent.h"
#include "spewcapture.h"

namespace
{
// Lists are built for 32 client slots, and the global instance is dropped before the base fixture
// takes the entities down, so the next test does not start from this one's list.
class SoundEntTest : public EntityTest<>
{
protected:
	void SetUp() override { m_Engine.Globals().m_nMaxClients = 32; }
	void TearDown() override
	{
		CSoundEnt::ForgetGlobalInstance();
		EntityTest::TearDown();
	}
	CSoundEnt *MakeList()
	{
		CSoundEnt *list = Make<CSoundEnt>("soundent");
		list->SpawnEntity();
		return list;
	}
	static std::vector<int> Walk(const CSoundEnt &list, int head)
	{
		std::vector<int> indices;
		// Stops at the -1 that ends a list, or after one entry more than the pool holds, so a
		// looped list gives an impossible size instead of hanging the test. The head must be -1 or
		// a valid index.
		for (int index = head; index != -1 && indices.size() <= MAX_WORLD_SOUNDS; index = list.m_SoundPool[index].m_iNext)
			indices.push_back(index);
		return indices;
	}
};
} // namespace

TEST_F(SoundEntTest, EachClientSlotReservesARecord)
{
	CSoundEnt *list = MakeList();
	std::vector<int> expected;
	for (int i = 31; i >= 0; i--)
		expected.push_back(i);
	EXPECT_EQ(Walk(*list, list->m_iActiveSound), expected);
	// The pool has 64 records, so the 32 reserved for clients leave 32 free.
	EXPECT_EQ(Walk(*list, list->m_iFreeSound).size(), 32u);
}

TEST_F(SoundEntTest, IndexOutsideThePoolIsReported)
{
	ASSERT_TRUE(CSoundEnt::CreateGlobalInstance());
	m_Context.Track(CSoundEnt::GlobalInstance());
	CSpewCapture spew;
	EXPECT_EQ(CSoundEnt::SoundPointerForIndex(64), nullptr);
	EXPECT_EQ(spew.Text(), "SoundPointerForIndex() - Index too large!\n");
	EXPECT_NE(CSoundEnt::SoundPointerForIndex(63), nullptr);
}

TEST_F(SoundEntTest, DamagedSavedLinksStartThePoolAfresh)
{
	struct Damage
	{
		const char *what;
		void (*apply)(CSoundEnt &);
	};
	// A fresh list has records 31 down to 0 active and the other 32 free. Linking 63 to 40 closes
	// a ring inside the free list; linking 0, the end of the active list, to 40 lets that list run
	// on into free records.
	const Damage damages[] = {
		{"head past the pool", [](CSoundEnt &list) { list.m_iFreeSound = 64; }},
		{"head below -1", [](CSoundEnt &list) { list.m_iActiveSound = -2; }},
		{"link past the pool", [](CSoundEnt &list) { list.m_SoundPool[40].m_iNext = 99; }},
		{"loop", [](CSoundEnt &list) { list.m_SoundPool[63].m_iNext = 40; }},
		{"lists joined", [](CSoundEnt &list) { list.m_SoundPool[0].m_iNext = 40; }},
	};
	for (const Damage &damage : damages)
	{
		CSoundEnt *list = MakeList();
		damage.apply(*list);
		CSpewCapture spew;
		list->AfterRestore();
		EXPECT_EQ(spew.Text(SPEW_WARNING), "CSoundEnt: the saved sound list is damaged; it starts afresh\n")
			<< damage.what;
		EXPECT_EQ(Walk(*list, list->m_iActiveSound).size(), 32u) << damage.what;
		EXPECT_EQ(Walk(*list, list->m_iFreeSound).size(), 32u) << damage.what;
		CSoundEnt::ForgetGlobalInstance();
	}
	// Whole links are kept as saved.
	CSoundEnt *list = MakeList();
	// The marker sits in a client's reserved record; finding it after AfterRestore shows that a
	// whole list was not rebuilt.
	list->m_SoundPool[5].m_flExpireTime = 77.0f;
	CSpewCapture spew;
	list->AfterRestore();
	EXPECT_EQ(spew.Text(SPEW_WARNING), "");
	EXPECT_EQ(list->m_SoundPool[5].m_flExpireTime, 77.0f);
}

TEST_F(SoundEntTest, ABlastIsHeardOneAndAHalfTimesItsRadiusHeldToTheIntRange)
{
	ASSERT_TRUE(CSoundEnt::CreateGlobalInstance());
	m_Context.Track(CSoundEnt::GlobalInstance());
	struct Case
	{
		float radius;
		int volume;
	};
	// Radii from map keys can be anything: a breakable's "ExplodeDamage"
	// of 1e30 gives a radius of about 2^31, whose volume leaves the range.
	const Case cases[] = {{200.0f, 300}, {10.0f, 128}, {2147483520.0f, INT_MAX}, {1e30f, INT_MAX}};
	float x = 0.0f;
	for (const Case &c : cases)
	{
		// The blasts lie 1000 apart, so the nearest sound to each centre is its own and not the
		// one from an earlier case.
		x += 1000.0f;
		const Vector centre(x, 0, 0);
		// The volume is 1.5 times the radius: 200 gives 300, while 10 gives 15 and is raised to
		// 128. 2147483520 is the largest float below 2^31, so that radius still fits an int but
		// its volume does not.
		ApplyRadiusDamage(CTakeDamageInfo(nullptr, nullptr, 50.0f, DMG_BLAST), centre, c.radius, 0, nullptr);
		CSound *sound = CSoundEnt::FindNearestSoundOfType(0x2000001, centre);
		ASSERT_NE(sound, nullptr) << c.radius;
		EXPECT_EQ(sound->m_iVolume, c.volume) << c.radius;
		EXPECT_EQ(sound->m_vecOrigin, centre);
	}
}
