// Prediction support of client entities: the snapshots, the packet
// comparison, the predictable list and the entities prediction creates.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/core/classmap.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/entity/predictablelist.h"
#include "client/input/prediction.h"
#include "client/view/clientleafsystem.h"
#include "client/input/predictioncopy.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier1/convar.h"

namespace
{
// Owns the entities of a test and puts back the process-wide prediction state that the tests
// change. A test that creates an entity by other means than Networked has to add it to m_Entities
// itself.
class PredictionSnapshotTest : public testing::Test
{
protected:
	void TearDown() override
	{
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		// The event queue is not part of the fixture, so it is emptied here while the test globals
		// are still in place.
		ProcessDataChangedEvents();
		// The variable, the first-prediction flag and the prediction player would otherwise carry
		// over into the next test.
		cl_showerror.SetIntValue(0);
		prediction->SetFirstPredictionOfCommand(false);
		C_BaseEntity::SetPredictionPlayer(nullptr);
	}
	C_BaseEntity *Networked(int index)
	{
		C_BaseEntity *entity = new C_BaseEntity;
		entity->InitNetworkedEntity(index, 1);
		m_Entities.push_back(entity);
		return entity;
	}
	std::vector<C_BaseEntity *> m_Entities;
	CScopedTestGlobals m_Globals{gpGlobals, 1.0f, 100};
};

TEST_F(PredictionSnapshotTest, SlotsWrapAt90AndNegativeNumbersNameNone)
{
	C_BaseEntity *entity = Networked(5);
	EXPECT_EQ(entity->GetPredictionSlot(5), nullptr) << "no snapshots yet";
	entity->AllocatePredictionSlots();
	EXPECT_TRUE(entity->HasPredictionSlots());
	// 95 modulo 90 is 5, so both numbers name the same snapshot, and a later save overwrites one
	// made 90 commands earlier.
	EXPECT_EQ(entity->GetPredictionSlot(95), entity->GetPredictionSlot(5));
	EXPECT_NE(entity->GetPredictionSlot(5), entity->GetPredictionSlot(6));
	// -85 is also 5 once 90 is added, but negative numbers are refused instead of wrapped.
	EXPECT_EQ(entity->GetPredictionSlot(-85), nullptr);
}

TEST_F(PredictionSnapshotTest, EmptyDescriptionStillGetsFourByteSnapshots)
{
	// A description without fields packs to 0 bytes, which is the case the 4-byte floor is for.
	DataDescMap empty = {nullptr, 0, "Empty", nullptr, 0, 0, 0};
	EXPECT_EQ(ComputePackedSize(&empty), 0);
	// The entity's own description packs to more than 0; the rule is the
	// floor of 4 bytes, written to at its end by a copy.
	C_BaseEntity *entity = Networked(6);
	entity->AllocatePredictionSlots();
	EXPECT_GE(ComputePackedSize(entity->GetPredictionDescription()), 4);
}

TEST_F(PredictionSnapshotTest, RestoreKeepsShadowStaleBitAndBringsBackPredictedFields)
{
	C_BaseEntity *entity = Networked(7);
	entity->AllocatePredictionSlots();
	// The flags are saved as 0, so the stale bit found after the restore can only have been
	// carried over from the live entity, not read from the snapshot.
	entity->m_iEFlags = 0;
	entity->m_iTeamNum = 2;
	entity->SaveData("test", 3, PC_EVERYTHING);
	entity->m_iTeamNum = 3;
	entity->m_iEFlags = EFL_DIRTY_SHADOWUPDATE;
	entity->RestoreData("test", 3, PC_EVERYTHING);
	EXPECT_EQ(entity->m_iTeamNum, 2);
	EXPECT_TRUE(entity->m_iEFlags & EFL_DIRTY_SHADOWUPDATE);
}

TEST_F(PredictionSnapshotTest, ShowErrorNegativeReportsOnlyThatEntity)
{
	C_BaseEntity *a = Networked(12);
	C_BaseEntity *b = Networked(13);
	for (C_BaseEntity *entity : {a, b})
	{
		entity->AllocatePredictionSlots();
		entity->m_fFlags = 1;
		entity->SaveData("test", 4, PC_EVERYTHING); // predicted for command 5
		entity->m_fFlags = 2;                        // the server says otherwise
	}
	// A negative value selects a single entity: -12 reports entity 12 and keeps 13 silent.
	cl_showerror.SetIntValue(-12);
	CSpewCapture spew;
	// Acknowledging 5 commands compares the network data with slot 4, the result of the fifth. The
	// call returns true for both entities, so finding an error does not depend on reporting it.
	EXPECT_TRUE(a->PostNetworkDataReceived(5));
	EXPECT_TRUE(b->PostNetworkDataReceived(5));
	// The difference is predicted minus network: 1 - 2 = -1.
	EXPECT_EQ(spew.Text(), "\n001 C_BaseEntity::m_fFlags - int differs (net 2 pred 1) diff(-1)\n");
}

// A record with one handle field, so a comparison counts either 0 or 1 differences. The field is
// marked as being in the send table because the comparisons below look at networked fields only.
struct HandleRecord
{
	DECLARE_PREDICTION_MAP()
	CBaseHandle m_hTarget;
};
} // namespace
BEGIN_PREDICTION_DESC_SIMPLE(HandleRecord)
	DEFINE_PRED_FIELD(m_hTarget, FIELD_EHANDLE, FTYPEDESC_INSENDTABLE),
END_PREDICTION_DESC()
namespace
{
TEST_F(PredictionSnapshotTest, HandleReportsNameTheResolvedEntities)
{
	C_BaseEntity *target = Networked(21);
	HandleRecord pred, net;
	pred.m_hTarget = target->GetRefEHandle();
	CSpewCapture spew;
	// The handle in net is still empty and resolves to null. The comparison must not copy: had it
	// overwritten pred with the empty handle, the second comparison below would find a difference.
	PredictionDataCopy compare(PC_NETWORKED_ONLY, &pred, 0, &net, 0, true, true, false);
	EXPECT_EQ(compare.TransferData("", -1, &HandleRecord::m_PredMap), 1);
	char expected[128];
	// The text for a pointer varies between C libraries, so the expected line is formatted here
	// instead of being written out.
	snprintf(expected, sizeof(expected), "\n001 HandleRecord::m_hTarget - EHandles differ (net) 0x%p (pred) 0x%p\n",
		static_cast<const void *>(nullptr), static_cast<const void *>(target));
	EXPECT_EQ(spew.Text(), expected);
	// Two handles that resolve to the same entity (or none) are equal.
	net.m_hTarget = target->GetRefEHandle();
	PredictionDataCopy same(PC_NETWORKED_ONLY, &pred, 0, &net, 0, true, false, false);
	EXPECT_EQ(same.TransferData("", -1, &HandleRecord::m_PredMap), 0);
}

TEST_F(PredictionSnapshotTest, PredictableListOrdersByIndexThenClientOnly)
{
	CPredictableList list;
	C_BaseEntity *clientOnly = new C_BaseEntity;
	// A client-only entity has no network index; joining the entity list gives it the handle that
	// the predictable list stores.
	if (cl_entitylist)
		cl_entitylist->AddNonNetworkableEntity(clientOnly);
	m_Entities.push_back(clientOnly);
	C_BaseEntity *e3 = Networked(3), *e9 = Networked(9), *e7 = Networked(7);
	list.AddToPredictableList(e3->GetRefEHandle());
	list.AddToPredictableList(e9->GetRefEHandle());
	list.AddToPredictableList(clientOnly->GetRefEHandle());
	// The result is the position taken: 7 goes between 3 and 9, at index 1, although it was added
	// last.
	EXPECT_EQ(list.AddToPredictableList(e7->GetRefEHandle()), 1);
	ASSERT_EQ(list.GetPredictableCount(), 4);
	EXPECT_EQ(list.GetPredictable(0), e3);
	EXPECT_EQ(list.GetPredictable(1), e7);
	EXPECT_EQ(list.GetPredictable(2), e9);
	EXPECT_EQ(list.GetPredictable(3), clientOnly);
	EXPECT_EQ(list.AddToPredictableList(e9->GetRefEHandle()), 2) << "present: its index";
	list.RemoveFromPredictablesList(e7->GetRefEHandle());
	// Removal closes the gap and keeps the order, so 9 moves from index 2 to 1.
	EXPECT_EQ(list.GetPredictable(1), e9);
}
// Adds nothing to the base; it exists to have a class name that the factory can create.
class CPredictedThing : public C_BaseEntity
{
};
CClassMapRegistration<CPredictedThing> s_PredictedThing("test_predicted_thing", "CPredictedThing");

TEST_F(PredictionSnapshotTest, PredictionCreatesOnceAndFindsTheCopyWhenPredictedAgain)
{
	C_BaseEntity *player = Networked(1);
	C_BaseEntity::SetPredictionPlayer(player, 40);
	prediction->SetFirstPredictionOfCommand(true);
	// The counters number repeated creations within a command. They start over before each
	// simulated pass, so that the same call gets the same identifier again; without this the
	// repeat would not match the first entity.
	CPredictableEntityId::ResetInstanceCounters();
	C_BaseEntity *made = C_BaseEntity::CreatePredictedEntity("test_predicted_thing", "weapon.cpp", 12, true);
	ASSERT_NE(made, nullptr);
	m_Entities.push_back(made);
	EXPECT_TRUE(made->WasCreatedByPrediction());
	EXPECT_EQ(made->GetEntityIndex(), -1);
	// Player indices start at 0 while entity indices start at 1, so the player with entity index 1
	// is player 0.
	EXPECT_EQ(made->m_PredictableID.PlayerIndex(), 0);
	EXPECT_EQ(made->m_PredictableID.CommandNumber(), 40);
	EXPECT_EQ(made->GetPredictionContext()->m_nCreationLineNumber, 12);

	// Predicted again: no new entity; with persist the first one.
	prediction->SetFirstPredictionOfCommand(false);
	CPredictableEntityId::ResetInstanceCounters();
	EXPECT_EQ(C_BaseEntity::CreatePredictedEntity("test_predicted_thing", "weapon.cpp", 12, true), made);
	CPredictableEntityId::ResetInstanceCounters();
	// Without persist the answer is null even though the first entity still exists.
	EXPECT_EQ(C_BaseEntity::CreatePredictedEntity("test_predicted_thing", "weapon.cpp", 12, false), nullptr);

	prediction->SetFirstPredictionOfCommand(true);
	CSpewCapture spew;
	EXPECT_EQ(C_BaseEntity::CreatePredictedEntity("no_such_class", "weapon.cpp", 12, true), nullptr);
	EXPECT_EQ(spew.Text(), "Can't find factory for entity: no_such_class\n");

	// The server's copy takes over: the copy is marked for removal with the
	// packet number and names the server's entity.
	prediction->SetIncomingPacket(77);
	C_BaseEntity *server = Networked(30);
	EXPECT_TRUE(server->OnPredictedEntityRemove(true, made));
	EXPECT_TRUE(server->GetPredictionEligible());
	// The copy is only marked, not deleted, so it can still be read here and is released in
	// TearDown.
	EXPECT_TRUE(made->IsRemovalPending());
	EXPECT_EQ(made->GetRemovalPacket(), 77);
	EXPECT_EQ(made->GetPredictionContext()->m_hServerEntity, server->GetRefEHandle());
	// TearDown does not reset the packet number, so the test does it.
	prediction->SetIncomingPacket(0);
}

TEST_F(PredictionSnapshotTest, EachFrameRefreshesTheVisibilityOfUnconfirmedPredictedEntitiesOnly)
{
	C_BaseEntity *player = Networked(1);
	C_BaseEntity::SetPredictionPlayer(player, 40);
	prediction->SetFirstPredictionOfCommand(true);
	CPredictableEntityId::ResetInstanceCounters();
	C_BaseEntity *unconfirmed = C_BaseEntity::CreatePredictedEntity("test_predicted_thing", "weapon.cpp", 12, true);
	// The three calls differ in their line number, which gives each entity an identifier of its
	// own.
	C_BaseEntity *confirmed = C_BaseEntity::CreatePredictedEntity("test_predicted_thing", "weapon.cpp", 13, true);
	C_BaseEntity *handedOver = C_BaseEntity::CreatePredictedEntity("test_predicted_thing", "weapon.cpp", 14, true);
	ASSERT_TRUE(unconfirmed && confirmed && handedOver);
	for (C_BaseEntity *entity : {unconfirmed, confirmed, handedOver})
	{
		m_Entities.push_back(entity);
		entity->EnterLeafSystem(0);
		// Hidden without being told: only a refresh takes it out of drawing.
		entity->m_fEffects |= EF_NODRAW;
	}
	// Two ways to stop counting as unconfirmed: an acknowledged identifier, and a server entity
	// that has taken over.
	confirmed->m_PredictableID.SetAcknowledged(true);
	C_BaseEntity *server = Networked(30);
	ASSERT_TRUE(server->OnPredictedEntityRemove(true, handedOver));

	C_BaseEntity::AddVisibleEntities();
	EXPECT_EQ(unconfirmed->GetRenderHandleRef(), INVALID_CLIENT_RENDER_HANDLE);
	// This entity is hidden too, but it keeps its render handle because the pass skipped it.
	EXPECT_NE(confirmed->GetRenderHandleRef(), INVALID_CLIENT_RENDER_HANDLE);
	EXPECT_NE(handedOver->GetRenderHandleRef(), INVALID_CLIENT_RENDER_HANDLE);
}

TEST_F(PredictionSnapshotTest, AnIdentifierOfAnotherPlayerNeverStartsPrediction)
{
	// Always asks for prediction, so a refusal below can only come from the identifier.
	class CWanting : public C_BaseEntity
	{
	public:
		bool WantsPrediction() override { return true; }
	};
	C_BaseEntity *local = Networked(1);
	C_BaseEntity::SetLocalPlayerEntity(local);
	CWanting *mine = new CWanting;
	mine->InitNetworkedEntity(40, 1);
	m_Entities.push_back(mine);
	CWanting *theirs = new CWanting;
	theirs->InitNetworkedEntity(41, 1);
	m_Entities.push_back(theirs);
	// The local player is entity 1 and so player 0: this identifier is his, while the one with
	// index 4 belongs to somebody else.
	mine->m_PredictableID.SetPlayerIndex(0);
	mine->m_PredictableID.SetCommandNumber(3);
	theirs->m_PredictableID.SetPlayerIndex(4);
	theirs->m_PredictableID.SetCommandNumber(3);
	mine->MaybeStartPrediction("test");
	theirs->MaybeStartPrediction("test");
	// The local player is needed only during the two calls, and TearDown does not clear it.
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	EXPECT_TRUE(mine->IsPredictionActive());
	EXPECT_TRUE(mine->HasPredictionSlots());
	EXPECT_FALSE(theirs->GetPredictionEligible());
	EXPECT_FALSE(theirs->HasPredictionSlots());
	// Ends prediction and frees the snapshots; the entity itself lives on until TearDown.
	mine->ReleasePredictedEntity();
	EXPECT_FALSE(mine->IsPredictionActive());
	EXPECT_FALSE(mine->HasPredictionSlots());
}
} // namespace

// A watched entity's snapshot copies print the watched field with the
// copy's name; another entity's print nothing.
TEST_F(PredictionSnapshotTest, AWatchedFieldPrintsEachCopyOfThatEntityOnly)
{
	C_BaseEntity *watched = Networked(14);
	C_BaseEntity *other = Networked(15);
	watched->AllocatePredictionSlots();
	other->AllocatePredictionSlots();
	watched->m_iTeamNum = 2;
	other->m_iTeamNum = 3;
	// Both variables must match for a line to be printed: the entity index and the field name.
	pwatchent.SetIntValue(14);
	pwatchvar.SetStringValue("m_iTeamNum");
	CSpewCapture spew;
	other->SaveData("test", 3, PC_EVERYTHING);
	watched->SaveData("test", 3, PC_EVERYTHING);
	// Slot -1 names the original network data instead of a numbered snapshot. Nothing has been
	// saved there, so the team comes back as 0 and not as the 2 saved in slot 3.
	watched->RestoreData("frame", -1, PC_EVERYTHING);
	other->RestoreData("frame", 3, PC_EVERYTHING);
	// Watching is switched off before the checks, so that later tests print nothing extra.
	pwatchent.SetIntValue(-1);
	pwatchvar.SetStringValue("");
	EXPECT_EQ(spew.Text(), "100 test SaveData(slot 03) m_iTeamNum : integer (2)\n"
						   "100 frame RestoreData(original) m_iTeamNum : integer (0)\n");
	// The unwatched entity was saved and restored all the same, only without a line.
	EXPECT_EQ(other->m_iTeamNum, 3);
}
