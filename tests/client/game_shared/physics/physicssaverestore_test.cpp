// The client's "Physics" block: version 5 with no header when nothing was
// queued; a client ragdoll's physics object saved whole and made again on
// restore (a sphere by its radius), another client entity's field saved as
// a header of no objects and left empty; a block of another version skipped.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "client/core/classmap.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/hlclient.h"
#include "client/physics/clientphysics.h"
#include "clientsaveimage.h"
#include "engine/ivphysics.h"
#include "fakeengineclient.h"
#include "game_shared/physics/physicssaverestore.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "host/physics/physics.h"
#include "spewcapture.h"

namespace
{
// A client-only entity with one physics object field; it answers as a
// client ragdoll when asked to.
class C_PhysSaveProbe : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;
	DECLARE_DATADESC()
	DECLARE_PREDICTION_DESC()
	const char *GetDeclaredClassName() override { return "C_PhysSaveProbe"; }
	int GetCapabilityFlags() const override { return FCAP_SAVE_NON_NETWORKABLE; }
	bool IsClientRagdoll() const override { return m_bRagdoll; }
	// As client ragdolls do, a "ragdoll" probe has its objects saved whole.
	bool WantsPhysicsSaved() const override { return m_bRagdoll; }

	IPhysicsObject *m_pObject = nullptr;
	bool m_bRagdoll = false;
};

BEGIN_DATADESC(C_PhysSaveProbe)
	DEFINE_CUSTOM_FIELD(m_pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_FIELD(m_bRagdoll, FIELD_BOOLEAN),
END_DATADESC()

BEGIN_PREDICTION_DESC(C_PhysSaveProbe)
END_PREDICTION_DESC()

CClassMapRegistration<C_PhysSaveProbe> s_PhysSaveProbe("phys_save_probe", "C_PhysSaveProbe");

class ClientPhysicsSaveTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedEngine = engine;
		engine = &m_Engine;
		m_pSavedEnvironment = g_pPhysicsEnvironment;
		g_pPhysicsEnvironment = &m_Environment;
		AddClientSaveRestoreBlockHandlers();
	}
	void TearDown() override
	{
		RemoveClientSaveRestoreBlockHandlers();
		for (C_PhysSaveProbe *probe : m_Probes)
		{
			if (probe->m_pObject)
				m_Environment.DestroyObject(probe->m_pObject);
			probe->ReleaseObject();
		}
		RestoredEntities().RemoveAll();
		g_pPhysicsEnvironment = m_pSavedEnvironment;
		engine = m_pSavedEngine;
	}
	C_PhysSaveProbe *Probe(bool ragdoll, float radius)
	{
		auto *probe = static_cast<C_PhysSaveProbe *>(CreateClientEntityByName("phys_save_probe"));
		EXPECT_TRUE(probe && probe->InitClientSideEntity(nullptr, 0));
		probe->m_bRagdoll = ragdoll;
		probe->m_pObject =
			m_Environment.CreateSphereObject(radius, 0, Vector(1.0f, 2.0f, 3.0f), QAngle(0, 0, 0), nullptr, false);
		m_Probes.push_back(probe);
		return probe;
	}
	// The probes the restore made, in the order of the saved table.
	std::vector<C_PhysSaveProbe *> Restore(const ClientSaveImage &image)
	{
		std::vector<entitytable_t> table;
		RestoreClientBlocks(image, false, &table);
		std::vector<C_PhysSaveProbe *> restored;
		for (const entitytable_t &record : table)
		{
			C_BaseEntity *made = record.hEnt.IsValid() ? cl_entitylist->GetEntityFromHandle(record.hEnt) : nullptr;
			if (auto *probe = dynamic_cast<C_PhysSaveProbe *>(made))
			{
				restored.push_back(probe);
				m_Probes.push_back(probe);
			}
		}
		return restored;
	}

	CFakeEngineClient m_Engine;
	CPhysicsEnvironment m_Environment;
	std::vector<C_PhysSaveProbe *> m_Probes;

private:
	IEngineClient *m_pSavedEngine = nullptr;
	IPhysicsEnvironment *m_pSavedEnvironment = nullptr;
};

// The "Physics" block's headers: the version, then the block header's
// record (an empty count and world address write no field).
struct PhysicsHeaders
{
	int16 m_nVersion = 0;
	int m_nHeaderBytes = 0;
	int m_nBodyBytes = 0;
};

// The block written after the entity is saved (its physics field queued);
// between the two, `between` runs (the entity may go).
PhysicsHeaders WrittenHeaders(C_PhysSaveProbe *entity = nullptr, const std::function<void()> &between = {})
{
	ISaveRestoreBlockHandler *handler = GetPhysSaveRestoreBlockHandler();
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(4096);
	handler->PreSave(buffer);
	if (entity)
	{
		buffer->m_GameInfo.pCurrentEntity = entity;
		CSave save(buffer);
		save.WriteAll(entity, entity->GetDataDescription());
		buffer->m_GameInfo.pCurrentEntity = nullptr;
	}
	if (between)
		between();
	const int entities = buffer->m_nUsedSize;
	{
		CSave save(buffer);
		handler->Save(&save);
	}
	const int bodies = buffer->m_nUsedSize;
	{
		CSave save(buffer);
		handler->WriteSaveHeaders(&save);
	}
	handler->PostSave();
	PhysicsHeaders headers;
	memcpy(&headers.m_nVersion, buffer->m_pBaseData + bodies, sizeof(headers.m_nVersion));
	headers.m_nHeaderBytes = buffer->m_nUsedSize - bodies;
	headers.m_nBodyBytes = bodies - entities;
	FreeClientSaveBuffer(buffer);
	return headers;
}
} // namespace

TEST_F(ClientPhysicsSaveTest, AnEmptyBlockIsVersionFiveWithNothingSaved)
{
	EXPECT_STREQ(GetPhysSaveRestoreBlockHandler()->GetBlockName(), "Physics");
	const PhysicsHeaders headers = WrittenHeaders();
	EXPECT_EQ(headers.m_nVersion, 5);
	// The version (2 bytes) and the block header's record (a 4-byte record
	// header and its field count, 0): an "nSaved" of 0 is not written.
	EXPECT_EQ(headers.m_nHeaderBytes, 2 + 4 + 4);
	EXPECT_EQ(headers.m_nBodyBytes, 0);
}

TEST_F(ClientPhysicsSaveTest, AnItemWhoseOwnerWentIsNeitherWrittenNorCounted)
{
	// Counted and written: "nSaved" 1 (a record of 8 bytes more).
	const PhysicsHeaders kept = WrittenHeaders(Probe(true, 6.0f));
	EXPECT_EQ(kept.m_nHeaderBytes, 2 + 4 + 4 + 8);
	EXPECT_GT(kept.m_nBodyBytes, 0);

	// The owner goes between the entities' save and the block's.
	C_PhysSaveProbe *gone = Probe(true, 5.0f);
	m_Probes.pop_back();
	const PhysicsHeaders dropped = WrittenHeaders(gone, [&] {
		m_Environment.DestroyObject(gone->m_pObject);
		gone->ReleaseObject();
	});
	EXPECT_EQ(dropped.m_nHeaderBytes, 2 + 4 + 4);
	EXPECT_EQ(dropped.m_nBodyBytes, 0);
}

TEST_F(ClientPhysicsSaveTest, ARagdollsObjectIsMadeAgainAndAnotherEntitysFieldStaysEmpty)
{
	Probe(true, 6.0f);
	Probe(false, 4.0f);
	const ClientSaveImage image = SaveClientBlocks();
	ASSERT_FALSE(image.m_bFailed);

	const std::vector<C_PhysSaveProbe *> restored = Restore(image);
	ASSERT_EQ(restored.size(), 2u);
	C_PhysSaveProbe *ragdoll = restored[0]->m_bRagdoll ? restored[0] : restored[1];
	C_PhysSaveProbe *other = ragdoll == restored[0] ? restored[1] : restored[0];
	ASSERT_TRUE(ragdoll->m_bRagdoll);
	ASSERT_NE(ragdoll->m_pObject, nullptr);
	EXPECT_NE(ragdoll->m_pObject, m_Probes[0]->m_pObject);
	EXPECT_FLOAT_EQ(ragdoll->m_pObject->GetSphereRadius(), 6.0f);
	Vector origin;
	ragdoll->m_pObject->GetPosition(&origin, nullptr);
	EXPECT_EQ(origin, Vector(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(other->m_pObject, nullptr);
}

TEST_F(ClientPhysicsSaveTest, ABlockOfAnotherVersionIsSkippedAndLeavesTheFieldsEmpty)
{
	Probe(true, 6.0f);
	ClientSaveImage image = SaveClientBlocks();
	ASSERT_FALSE(image.m_bFailed);
	// The block's version is the 16-bit value just before the record of its
	// block header (a record header: size, then the symbol of
	// "PhysBlockHeader_t"): make it 4.
	int symbol = -1;
	for (const auto &[slot, name] : image.m_Symbols)
	{
		if (name == "PhysBlockHeader_t")
			symbol = slot;
	}
	ASSERT_GE(symbol, 0);
	int found = 0;
	for (int at = 2; at + 4 <= image.m_nHeaderArea; ++at)
	{
		const int recordSymbol = image.m_Data[at + 2] | image.m_Data[at + 3] << 8;
		if (recordSymbol == symbol && image.m_Data[at - 2] == 5 && image.m_Data[at - 1] == 0)
		{
			image.m_Data[at - 2] = 4;
			++found;
		}
	}
	ASSERT_EQ(found, 1);
	const std::vector<C_PhysSaveProbe *> restored = Restore(image);
	ASSERT_EQ(restored.size(), 1u);
	EXPECT_TRUE(restored[0]->m_bRagdoll);
	EXPECT_EQ(restored[0]->m_pObject, nullptr);
}
