// The class map and the network class records.
#include <gtest/gtest.h>

#include <string>

#include "client/core/classmap.h"
#include "client/core/entity/baseentity.h"

namespace
{
// Counts CKnife constructions across the whole file, so a test that checks it sets it to zero
// first.
int g_nCreated = 0;

// An entity that belongs to no list: its index is -1 and ReleaseObject deletes it directly, so it
// must be made with new.
class CKnife : public C_BaseEntity
{
public:
	CKnife() { ++g_nCreated; }
	ICollideable *GetCollisionObject() override { return nullptr; }
	void ReleaseObject() override { delete this; }
	bool IsDormantNow() override { return false; }
	int GetEntityIndex() const override { return -1; }
	IVisibilityNotifier *GetVisibilityNotifier() override { return nullptr; }
};

// The factory handed to AddClass. Whoever gets the entity through the map has to call
// ReleaseObject on it.
C_BaseEntity *CreateKnife()
{
	return new CKnife;
}
} // namespace

TEST(ClassMap, MapNamesMatchExactlyAndClassNamesIgnoreCase)
{
	CClassMap map;
	map.AddClass("weapon_knife", "CWeaponKnife", 64, CreateKnife);

	// The wrong-case request runs after this reset, so a final count of 1 also proves that the
	// failed request constructed nothing.
	g_nCreated = 0;
	EXPECT_EQ(map.CreateByMapName("Weapon_knife"), nullptr);
	C_BaseEntity *knife = map.CreateByMapName("weapon_knife");
	ASSERT_NE(knife, nullptr);
	knife->ReleaseObject();
	EXPECT_EQ(g_nCreated, 1);

	// The reverse lookup, class name to map name, ignores case, unlike the map-name lookups around
	// it.
	EXPECT_STREQ(map.LookupMapName("cweaponknife"), "weapon_knife");
	EXPECT_EQ(map.LookupMapName("CWeaponAxe"), nullptr);
	EXPECT_EQ(map.LookupMapName(nullptr), nullptr);
	EXPECT_EQ(map.GetSizeByMapName("weapon_knife"), 64);
	EXPECT_EQ(map.GetSizeByMapName("WEAPON_KNIFE"), -1);
	EXPECT_EQ(map.CreateByMapName("weapon_axe"), nullptr);
}

TEST(ClassMap, LongNamesAreCutAndLookupsShareOneScratchEntry)
{
	CClassMap map;
	const std::string longName = "zyr_a_map_name_much_longer_than_the_forty_characters_kept";
	map.AddClass(longName.c_str(), "CLong", 8, nullptr);
	map.AddClass("player", "C_BasePlayer", 16, nullptr);

	// The result points into the map's scratch entry, so its text is copied into a std::string
	// before the next lookup. Of the long name 39 characters are left, the fortieth place going to
	// the terminator.
	const char *first = map.LookupMapName("CLong");
	EXPECT_EQ(std::string(first), longName.substr(0, 39));
	const char *second = map.LookupMapName("C_BasePlayer");
	// The second lookup wrote over the first one's text: the old pointer now reads "player". A
	// caller that needs a name for longer must copy it.
	EXPECT_EQ(first, second);
	EXPECT_STREQ(first, "player");

	// An entry without a factory creates nothing, but still has its size.
	EXPECT_EQ(map.CreateByMapName("player"), nullptr);
	EXPECT_EQ(map.GetSizeByMapName("player"), 16);
}

TEST(ClassMap, RegisteringAClassAgainKeepsOrReplacesItsEntry)
{
	CClassMap map;
	map.AddClass("viewmodel", "CBaseViewModel", 32, nullptr);
	// The map names differ only in case, which counts as the same here. Size 99 and the factory
	// are both dropped, so the size stays 32 and creating still gives null.
	map.AddClass("VIEWMODEL", "CBaseViewModel", 99, CreateKnife); // same map name: ignored
	EXPECT_EQ(map.GetSizeByMapName("viewmodel"), 32);
	EXPECT_EQ(map.CreateByMapName("viewmodel"), nullptr);

	map.AddClass("predicted_viewmodel", "cbaseviewmodel", 48, nullptr); // another map name: replaced
	EXPECT_STREQ(map.LookupMapName("CBaseViewModel"), "predicted_viewmodel");
	EXPECT_EQ(map.GetSizeByMapName("viewmodel"), -1);
	EXPECT_EQ(map.GetSizeByMapName("predicted_viewmodel"), 48);
}

TEST(ClassMap, EntitiesAreMadeFromTheMapAsItIsNow)
{
	// Lookups between registrations see each registration at once: a class
	// added, and a class whose map name is replaced.
	CClassMap map;
	map.AddClass("weapon_knife", "CWeaponKnife", 64, CreateKnife);
	// This miss comes before "weapon_axe" is registered. If the map remembered it, the create call
	// below would wrongly give null.
	EXPECT_EQ(map.CreateByMapName("weapon_axe"), nullptr);
	map.AddClass("weapon_axe", "CWeaponAxe", 64, CreateKnife);
	map.AddClass("weapon_knife", "CWeaponDagger", 64, CreateKnife);
	C_BaseEntity *axe = map.CreateByMapName("weapon_axe");
	ASSERT_NE(axe, nullptr);
	axe->ReleaseObject();
	// These two calls move both classes off "weapon_knife", which leaves that name without an
	// entry. "weapon_blade" then has two entries, one with CreateKnife and one with a null
	// factory.
	map.AddClass("weapon_blade", "CWeaponKnife", 64, CreateKnife);
	map.AddClass("weapon_blade", "CWeaponDagger", 64, nullptr);
	C_BaseEntity *blade = map.CreateByMapName("weapon_blade");
	ASSERT_NE(blade, nullptr); // CWeaponKnife's entry has the factory
	blade->ReleaseObject();
	EXPECT_EQ(map.CreateByMapName("weapon_knife"), nullptr); // no class has this map name now
}

TEST(ClassMap, TheRegistrationUsesTheClassSizeAndFactory)
{
	// Neither size nor factory is passed, so both come from the template argument. The entry goes
	// into the map that GetClientClassMap returns, not into one local to the test.
	static CClassMapRegistration<CKnife> s_Registration("zyr_test_knife", "CZyrTestKnife");
	EXPECT_EQ(GetClientClassMap()->GetSizeByMapName("zyr_test_knife"), static_cast<int>(sizeof(CKnife)));
	C_BaseEntity *knife = GetClientClassMap()->CreateByMapName("zyr_test_knife");
	ASSERT_NE(knife, nullptr);
	knife->ReleaseObject();
}

TEST(ClientClassRecords, TheListStartsWithTheRecordBuiltLast)
{
	CClientClassRecord *before = g_pClientClassHead;
	CClientClassRecord first("CZyrFirst", nullptr, nullptr, nullptr);
	CClientClassRecord second("CZyrSecond", nullptr, nullptr, nullptr);
	EXPECT_EQ(g_pClientClassHead, &second);
	EXPECT_EQ(second.GetNext(), &first);
	EXPECT_EQ(first.GetNext(), before);
	EXPECT_STREQ(second.GetName(), "CZyrSecond");
	// The records live on this test's stack but are linked into a global list, so the old head has
	// to be put back before they are destroyed.
	g_pClientClassHead = before;
}
