// The networked beam entity: where its ends are for each kind, with the
// attached entities present or gone, its box and the received speed.
#include "client/world/beam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/receivetable.h"
#include "fakemodelinfoclient.h"
#include "testglobals.h"

namespace
{
class BeamEntityTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedList = cl_entitylist;
		cl_entitylist = &m_List;
		m_pSavedModels = modelinfoclient;
		modelinfoclient = &m_Models;
	}
	void TearDown() override
	{
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		modelinfoclient = m_pSavedModels;
		cl_entitylist = m_pSavedList;
	}
	C_BaseEntity *Networked(int index, const Vector &origin)
	{
		C_BaseEntity *entity = new C_BaseEntity;
		entity->InitNetworkedEntity(index, 1);
		entity->SetAbsoluteOrigin(origin);
		m_Entities.push_back(entity);
		return entity;
	}
	void Release(C_BaseEntity *entity)
	{
		std::erase(m_Entities, entity);
		entity->ReleaseObject();
	}

	CScopedTestGlobals m_Globals{gpGlobals, 1.0f};
	CClientEntityList m_List;
	CFakeModelInfoClient m_Models;
	std::vector<C_BaseEntity *> m_Entities;
	CClientEntityList *m_pSavedList = nullptr;
	IModelInfoClient *m_pSavedModels = nullptr;
};
} // namespace

TEST_F(BeamEntityTest, EndsFollowTheAttachedEntitiesAndFallBackWhenTheyAreGone)
{
	C_BaseEntity *start = Networked(5, Vector(0, 0, 0));
	C_BaseEntity *end = Networked(6, Vector(0, 0, 64));
	C_Beam beam;
	beam.SetAbsoluteOrigin(Vector(1, 2, 3));
	beam.m_vecEndPos.Init(100, 0, 0);
	beam.m_hAttachEntity[0] = start->GetRefEHandle();
	beam.m_hAttachEntity[1] = end->GetRefEHandle();
	beam.m_nNumBeamEnts = 2;

	// Two fixed points: the origin and the end position.
	beam.m_nBeamType = 0;
	EXPECT_EQ(beam.ComputeStartPoint(), Vector(1, 2, 3));
	EXPECT_EQ(beam.ComputeEndPoint(), Vector(100, 0, 0));
	// Entity to entity.
	beam.m_nBeamType = 2;
	EXPECT_EQ(beam.ComputeStartPoint(), Vector(0, 0, 0));
	EXPECT_EQ(beam.ComputeEndPoint(), Vector(0, 0, 64));
	// One entity in use: it is both ends.
	beam.m_nNumBeamEnts = 1;
	EXPECT_EQ(beam.ComputeEndPoint(), Vector(0, 0, 0));
	// A received count past the ten slots reads the last slot.
	beam.m_nNumBeamEnts = 40;
	EXPECT_EQ(beam.ComputeEndPoint(), Vector(100, 0, 0));
	// The end entity left: the end position.
	beam.m_nNumBeamEnts = 2;
	Release(end);
	EXPECT_EQ(beam.ComputeEndPoint(), Vector(100, 0, 0));
}

TEST_F(BeamEntityTest, TheBoxSpansTheEndsRelativeToTheOrigin)
{
	C_Beam beam;
	beam.SetAbsoluteOrigin(Vector(10, 0, 0));
	beam.m_vecEndPos.Init(-20, 5, 30);
	Vector mins, maxs;
	beam.ComputeBeamBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(-30, 0, 0));
	EXPECT_EQ(maxs, Vector(0, 5, 30));
	// Entity kinds with no entity: the start, then the end.
	beam.m_nBeamType = 2;
	beam.m_nNumBeamEnts = 2;
	beam.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	beam.ComputeBeamBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(-30, 0, 0));
	EXPECT_EQ(maxs, Vector(0, 5, 30));
}

TEST_F(BeamEntityTest, TheSpeedArrivesInTenthsOfTheScrollRate)
{
	const ReceivePropTable *table = C_Beam::GetReceiveTable();
	const ReceiveProp *speed = nullptr;
	for (int i = 0; i < table->GetNumProps(); ++i)
		if (!strcmp(table->GetProp(i)->GetName(), "m_fSpeed"))
			speed = table->GetProp(i);
	ASSERT_NE(speed, nullptr);
	C_Beam beam;
	ReceiveProxyData data{};
	data.m_pRecvProp = speed;
	data.m_Value.m_Float = 25.0f;
	speed->GetProxyFn()(&data, &beam, reinterpret_cast<char *>(&beam) + speed->GetOffset());
	EXPECT_FLOAT_EQ(beam.m_fSpeed, 2.5f);

	EXPECT_STREQ(beam.GetImpactDecalName(), "BigShot");
	EXPECT_TRUE(beam.IsTranslucentModel());
}

// The beam's centre is the midpoint of its ends (through the entity base's
// virtual, as the effects that ask for a centre call it); a start entity
// becomes its owner.
TEST_F(BeamEntityTest, TheCentreIsTheMidpointAndTheStartEntityItsOwner)
{
	C_BaseEntity *owner = Networked(5, Vector(0, 0, 10));
	C_Beam beam;
	beam.SetAbsoluteOrigin(Vector(10, 0, 0));
	beam.m_vecEndPos.Init(30, 20, 40);
	C_BaseEntity &entity = beam;
	EXPECT_EQ(entity.GetWorldCentre(), Vector(20, 10, 20));
	beam.m_nBeamType = 2;
	beam.m_nNumBeamEnts = 2;
	beam.AttachStartEntity(owner);
	EXPECT_EQ(beam.OwnerEntity(), owner);
	EXPECT_EQ(entity.GetWorldCentre(), Vector(15, 10, 25)) << "from the start entity to the end position";
}

// The server's beam replacing a predicted beam takes the predicted one's
// engine flag 0x1 and answers false; without the flag it answers true.
TEST_F(BeamEntityTest, AServerBeamTakesAPredictedBeamsFlagAndRefusesTheHandOver)
{
	for (const bool flagged : {true, false})
	{
		C_Beam server, predicted;
		if (flagged)
			predicted.SetEngineFlags(predicted.GetEngineFlags() | 0x1);
		C_BaseEntity &entity = server;
		EXPECT_EQ(entity.OnPredictedEntityRemove(true, &predicted), !flagged) << flagged;
		EXPECT_EQ((server.GetEngineFlags() & 0x1) != 0, flagged) << flagged;
	}
}
