// The client entity's data objects and ground links.
#include <gtest/gtest.h>

#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/beams.h"
#include "game_shared/entity/entitydataobjects.h"
#include "clientsaveimage.h"
#include "fakeengineclient.h"
#include "fakemodelinfoclient.h"
#include "game_shared/save/saverestore.h"
#include "spewcapture.h"
#include "testglobals.h"

namespace
{
// Owns the networked entities of a test and checks that every ground link taken was given back.
// Link counts are compared with the count at the start, because the pool is shared by the whole
// process.
class ClientLinksTest : public testing::Test
{
protected:
	void SetUp() override
	{
		g_DataObjectAccessSystem.InitSystem();
		m_nLinksBefore = GroundLinksInUse();
	}
	void TearDown() override
	{
		// Releasing an entity frees its links, so this has to come before the count is compared.
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		EXPECT_EQ(GroundLinksInUse(), m_nLinksBefore);
	}
	C_BaseEntity *Networked(int index)
	{
		C_BaseEntity *entity = new C_BaseEntity;
		entity->InitNetworkedEntity(index, 1);
		m_Entities.push_back(entity);
		return entity;
	}
	// For an entity that must go before the test ends. It is taken off the list first, otherwise
	// TearDown would release it a second time.
	void Release(C_BaseEntity *entity)
	{
		std::erase(m_Entities, entity);
		entity->ReleaseObject();
	}

	CScopedTestGlobals m_Globals{gpGlobals, 15.0f, 1000};
	std::vector<C_BaseEntity *> m_Entities;
	int m_nLinksBefore = 0;
};
} // namespace

TEST_F(ClientLinksTest, DataObjectsExistOnlyWhileTheirBitIsSet)
{
	C_BaseEntity *entity = Networked(5);
	EXPECT_EQ(entity->GetDataObjectOf(DATAOBJECT_GROUNDLINK), nullptr);
	void *record = entity->CreateDataObjectOf(DATAOBJECT_GROUNDLINK);
	ASSERT_NE(record, nullptr);
	// Creating an object that is already there hands back the same record instead of a fresh one.
	EXPECT_EQ(entity->CreateDataObjectOf(DATAOBJECT_GROUNDLINK), record);
	EXPECT_EQ(entity->GetDataObjectOf(DATAOBJECT_GROUNDLINK), record);
	// The mask holds one bit per type, so 1 means that this type is number 0.
	EXPECT_EQ(entity->m_fDataObjectTypes, 1u);
	// The record is found by address: without the bit it is not looked up.
	entity->m_fDataObjectTypes = 0;
	EXPECT_EQ(entity->GetDataObjectOf(DATAOBJECT_GROUNDLINK), nullptr);
	// The record outlived its cleared bit; setting the bit again makes it reachable before it is
	// destroyed.
	entity->m_fDataObjectTypes = 1;
	entity->DestroyDataObjectOf(DATAOBJECT_GROUNDLINK);
	EXPECT_EQ(entity->m_fDataObjectTypes, 0u);
	// Asks the system directly, past the bit test, to show that the record is gone and not just
	// hidden.
	EXPECT_EQ(g_DataObjectAccessSystem.GetObject(DATAOBJECT_GROUNDLINK, entity), nullptr);
	// Types are bit numbers from 0 to 31, so 32 and -1 are the nearest values outside and both get
	// null.
	EXPECT_EQ(entity->CreateDataObjectOf(32), nullptr);
	EXPECT_EQ(entity->CreateDataObjectOf(-1), nullptr);
}

TEST_F(ClientLinksTest, StandingOnAGroundLinksTheStanderAndSetsItsFlag)
{
	C_BaseEntity *ground = Networked(5);
	C_BaseEntity *stander = Networked(6);
	stander->AssignGroundEntity(ground);
	EXPECT_EQ(stander->GroundEntity(), ground);
	EXPECT_TRUE(stander->m_fFlags & FL_ONGROUND);
	EXPECT_TRUE(ground->HasDataObjectOf(DATAOBJECT_GROUNDLINK));
	EXPECT_EQ(GroundLinksInUse(), m_nLinksBefore + 1);

	// The same ground again changes nothing, flags included.
	stander->m_fFlags &= ~FL_ONGROUND;
	stander->AssignGroundEntity(ground);
	EXPECT_FALSE(stander->m_fFlags & FL_ONGROUND);
	EXPECT_EQ(GroundLinksInUse(), m_nLinksBefore + 1);
	// A stander is linked once however often it is added.
	EXPECT_EQ(LinkGround(ground, stander), LinkGround(ground, stander));
	// An entity cannot be its own ground.
	EXPECT_EQ(LinkGround(ground, ground), nullptr);

	// Moving to another ground leaves the first, whose emptied list goes.
	C_BaseEntity *other = Networked(7);
	stander->AssignGroundEntity(other);
	EXPECT_FALSE(ground->HasDataObjectOf(DATAOBJECT_GROUNDLINK));
	EXPECT_TRUE(stander->m_fFlags & FL_ONGROUND);
	// Null is the way to leave the ground: handle, flag and link go together. A ground that is
	// released behaves differently and leaves the flag set, as a later test shows.
	stander->AssignGroundEntity(nullptr);
	EXPECT_FALSE(stander->m_fFlags & FL_ONGROUND);
	EXPECT_FALSE(stander->m_hGroundEntity.IsValid());
	EXPECT_EQ(GroundLinksInUse(), m_nLinksBefore);
}

// A restored entity whose ground entity is there stands on it again: it is
// on the ground's list, with its on-ground flag.
TEST_F(ClientLinksTest, ARestoredEntityIsPutBackOnItsGround)
{
	CFakeEngineClient saveMemory;
	IEngineClient *savedEngine = engine;
	// The fake stays in place from the making of the buffer until it has been freed.
	engine = &saveMemory;
	C_BaseEntity *ground = Networked(5);
	C_BaseEntity *stander = Networked(6);
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(8192);
	ASSERT_NE(buffer, nullptr);
	{
		CSave save(buffer);
		// The stander is saved while it has no ground, so the link found after the restore cannot
		// come from the saved data; it comes from the handle set below.
		ASSERT_TRUE(stander->SaveState(save));
	}
	// Rewinds the buffer, so that the restore reads from the start what the save has just written.
	buffer->m_pCurrentData = buffer->m_pBaseData;
	buffer->m_nUsedSize = 0;
	// The handle names the ground, but no link was made for it.
	stander->m_hGroundEntity = ground->GetRefEHandle();
	ASSERT_FALSE(ground->HasDataObjectOf(DATAOBJECT_GROUNDLINK));
	{
		CRestore restore(buffer);
		EXPECT_TRUE(stander->RestoreState(restore));
	}
	FreeClientSaveBuffer(buffer);
	engine = savedEngine;
	EXPECT_TRUE(ground->HasDataObjectOf(DATAOBJECT_GROUNDLINK));
	EXPECT_EQ(GroundLinksInUse(), m_nLinksBefore + 1);
	EXPECT_TRUE(stander->m_fFlags & FL_ONGROUND);
	stander->AssignGroundEntity(nullptr);
}

TEST_F(ClientLinksTest, AGroundThatGoesAwayFreesItsLinksAndItsStandersKeepTheirFlag)
{
	C_BaseEntity *ground = Networked(5);
	std::vector<C_BaseEntity *> standers = {Networked(6), Networked(7), Networked(8)};
	for (C_BaseEntity *stander : standers)
		stander->AssignGroundEntity(ground);
	EXPECT_EQ(GroundLinksInUse(), m_nLinksBefore + 3);
	Release(ground);
	EXPECT_EQ(GroundLinksInUse(), m_nLinksBefore);
	for (C_BaseEntity *stander : standers)
	{
		// The flag alone therefore does not prove that there is a ground: here it is set while the
		// handle resolves to nothing.
		EXPECT_TRUE(stander->m_fFlags & FL_ONGROUND);
		EXPECT_EQ(stander->GroundEntity(), nullptr);
	}
	// A stander that goes away leaves its ground's list too.
	C_BaseEntity *floor = Networked(9);
	standers[0]->AssignGroundEntity(floor);
	Release(standers[0]);
	EXPECT_FALSE(floor->HasDataObjectOf(DATAOBJECT_GROUNDLINK));
	EXPECT_EQ(GroundLinksInUse(), m_nLinksBefore);
}

TEST_F(ClientLinksTest, AnExhaustedPoolRecordsNothingAndSaysSo)
{
	// 50 grounds times 42 standers make 2100 pairs, more than the 2048 links of the pool. Each
	// pair must be new, since a repeated one returns its old link and uses up nothing. These lists
	// are separate from m_Entities, so Release can erase there while a loop runs over the grounds.
	std::vector<C_BaseEntity *> grounds, standers;
	for (int i = 0; i < 50; i++)
		grounds.push_back(Networked(100 + i));
	for (int i = 0; i < 42; i++)
		standers.push_back(Networked(200 + i));
	int added = 0;
	for (C_BaseEntity *ground : grounds)
	{
		for (C_BaseEntity *stander : standers)
		{
			// This leaves the inner loop only; each ground that remains then stops at its first
			// stander. Starting from no links, 48 grounds take 2016 and the next one takes the
			// last 32.
			if (added + m_nLinksBefore == 2048)
				break;
			ASSERT_NE(LinkGround(ground, stander), nullptr);
			added++;
		}
	}
	ASSERT_EQ(GroundLinksInUse(), 2048);
	{
		CSpewCapture spew;
		standers[0]->m_fFlags = 0;
		// The last ground never got a link, so this pair needs a fresh one and cannot be answered
		// with an existing link.
		EXPECT_EQ(LinkGround(grounds[49], standers[41]), nullptr);
		EXPECT_EQ(spew.Text(), "AllocGroundLink: failed to allocate groundlink_t.!!!\n");
	}
	// Tearing the grounds down gives every link back.
	for (C_BaseEntity *ground : grounds)
		Release(ground);
	EXPECT_EQ(GroundLinksInUse(), m_nLinksBefore);
}

TEST_F(ClientLinksTest, TeardownReleasesTheBeamsOfNetworkedEntitiesOnly)
{
	CFakeModelInfoClient models;
	IModelInfoClient *savedModels = modelinfoclient;
	modelinfoclient = &models;
	auto *beams = static_cast<CViewRenderBeams *>(g_pViewRenderBeams);
	// The beam list is global, so the test compares with the count it finds.
	const int before = beams->ActiveBeamCount();
	BeamCreateParams params;
	params.m_pStartEnt = Networked(5);
	params.m_pEndEnt = Networked(6);
	params.m_nModelIndex = 3;
	params.m_bRenderable = false;
	Beam_t *beam = beams->MakeEntityBeam(params);
	ASSERT_NE(beam, nullptr);
	EXPECT_EQ(beams->ActiveBeamCount(), before + 1);
	{
		// Built and destroyed at once without ever getting an entity index; its teardown must
		// leave the beam alone.
		C_BaseEntity clientOnly;
	}
	EXPECT_EQ(beams->ActiveBeamCount(), before + 1);
	// Losing one end is enough: the beam goes with its start entity while its end entity still
	// exists.
	Release(params.m_pStartEnt);
	EXPECT_EQ(beams->ActiveBeamCount(), before);
	modelinfoclient = savedModels;
}
