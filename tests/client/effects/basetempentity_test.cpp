// The temp-entity base: the receivers' class list, the base class record
// whose create function builds dynamic temp entities, and the dynamic list
// that the level start clears and every frame prunes.
#include "client/effects/basetempentity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "client/core/classmap.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"

namespace
{
// A dynamic temp entity that is finished once told so.
class CBaseFinishingTempEntity final : public C_BaseTempEntity
{
public:
	bool ReadyForRemoval() override { return m_bFinished; }
	bool m_bFinished = false;
};

std::set<C_BaseTempEntity *> DynamicList()
{
	std::set<C_BaseTempEntity *> found;
	for (C_BaseTempEntity *entity = C_BaseTempEntity::GetDynamicList(); entity; entity = entity->GetNextDynamic())
		found.insert(entity);
	return found;
}

bool OnClassList(const C_BaseTempEntity *wanted)
{
	for (C_BaseTempEntity *entity = C_BaseTempEntity::GetClassList(); entity; entity = entity->GetNextClass())
	{
		if (entity == wanted)
			return true;
	}
	return false;
}
} // namespace

TEST(BaseTempEntity, TheBaseRecordCreatesDynamicTempEntitiesWithAnEmptyTable)
{
	C_BaseTempEntity::ClearDynamicList();
	CClientClassRecord *record = nullptr;
	for (CClientClassRecord *r = g_pClientClassHead; r; r = r->GetNext())
	{
		if (!strcmp(r->GetName(), "CBaseTempEntity"))
			record = r;
	}
	ASSERT_NE(record, nullptr);
	EXPECT_STREQ(record->GetTable()->GetName(), "DT_BaseTempEntity");
	EXPECT_EQ(record->GetTable()->GetNumProps(), 0);
	EXPECT_EQ(record->m_pCreateEventFn, nullptr);
	ASSERT_NE(record->m_pCreateFn, nullptr);

	IClientNetworkable *first = record->m_pCreateFn(5, 1);
	IClientNetworkable *second = record->m_pCreateFn(6, 1);
	ASSERT_NE(first, nullptr);
	auto *a = static_cast<C_BaseTempEntity *>(first);
	auto *b = static_cast<C_BaseTempEntity *>(second);
	EXPECT_EQ(C_BaseTempEntity::GetDynamicList(), b) << "newest first";
	EXPECT_EQ(b->GetNextDynamic(), a);
	EXPECT_EQ(a->GetNetworkClass(), record);
	EXPECT_EQ(a->GetNetworkDataBase(), static_cast<void *>(a));
	EXPECT_EQ(a->GetEntityIndex(), 0);
	EXPECT_FALSE(a->ReadyForRemoval());

	C_BaseTempEntity::ClearDynamicList();
	EXPECT_EQ(C_BaseTempEntity::GetDynamicList(), nullptr);
	// The deleted objects left the class list too: the precache walk only
	// meets live receivers (a sanitizer build would catch a stale one).
	C_BaseTempEntity::PrecacheAllTempEntities();
}

TEST(BaseTempEntity, PruningDeletesTheFinishedAndKeepsTheRest)
{
	C_BaseTempEntity::ClearDynamicList();
	auto *kept = new CBaseFinishingTempEntity;
	auto *finished = new CBaseFinishingTempEntity;
	auto *alsoKept = new CBaseFinishingTempEntity;
	for (C_BaseTempEntity *entity : {static_cast<C_BaseTempEntity *>(kept), static_cast<C_BaseTempEntity *>(finished),
			 static_cast<C_BaseTempEntity *>(alsoKept)})
		EXPECT_TRUE(entity->JoinDynamicList(0, 0));
	EXPECT_TRUE(OnClassList(finished));
	finished->m_bFinished = true;

	C_BaseTempEntity::PruneDynamicList();
	EXPECT_EQ(DynamicList(), (std::set<C_BaseTempEntity *>{kept, alsoKept}));
	EXPECT_FALSE(OnClassList(finished)) << "a deleted temp entity leaves the class list";
	C_BaseTempEntity::PruneDynamicList();
	EXPECT_EQ(DynamicList().size(), 2u) << "nothing more is finished";

	kept->m_bFinished = alsoKept->m_bFinished = true;
	C_BaseTempEntity::PruneDynamicList();
	EXPECT_TRUE(DynamicList().empty());
	C_BaseTempEntity::PrecacheAllTempEntities();
}
