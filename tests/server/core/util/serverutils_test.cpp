/*
 * Checks the server's low-level entity support: trace requests, change tracking, handles, cached
 * absolute values, models and bounds, recipient filters and the driver's path segment. Entity
 * tests make CHookEntity objects through the fixture, whose context finishes them. A store call
 * that really changes a field leaves the field's offset in g_pSharedChangeInfo, and RecordOf finds
 * it again through the edict's reference. That table holds one frame's changes, so the tests that
 * read it call BeginFrame first to drop what creation left behind. The trace and path tests work
 * on plain values and need no entity.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "entitytest.h"
#include "server/ai/driversplinesegment.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"

namespace
{
// Records the change hooks it is given.
class CHookEntity : public CBaseEntity
{
public:
	// Only the address is stored, and the base class is not called. A test compares it with the
	// address of the member it expects to have changed.
	void HealthChangedAt(const void *field) override { m_Hooks.push_back(field); }
	void TakeDamageModeChangedAt(const void *field) override { m_Hooks.push_back(field); }
	bool IsPlayerClass() const override { return m_bPlayer; }

	std::vector<const void *> m_Hooks;
	// Lets a plain entity pass for a player in the recipient filter without building a real one.
	bool m_bPlayer = false;
};

class ServerUtilsTest : public EntityTest<>
{
protected:
	// Creates the object directly, so any class name will do and no factory is needed. A wanted
	// edict index has to be reserved before Finish, which attaches the entity; -1 leaves the
	// choice to the engine. This hides the base fixture's Make.
	CHookEntity *Make(const char *classname, int edictIndex = -1)
	{
		CHookEntity *entity = new CHookEntity();
		if (edictIndex >= 0)
			m_Context.ReserveEdict(edictIndex);
		return m_Context.Finish(entity, classname);
	}

	// Gives the entity's change record for this frame, or null when it has none. The serial number
	// must be compared first: an old reference still holds an index, but that index may now belong
	// to another edict. The entity must have an edict.
	const CEdictChangeInfo *RecordOf(CBaseEntity *entity)
	{
		CEdictChangeRef *ref = m_Engine.GetEdictChangeInfo(entity->GetEdict());
		if (ref->m_iChangeInfoSerialNumber != g_pSharedChangeInfo->m_iSerialNumber)
			return nullptr;
		return &g_pSharedChangeInfo->m_ChangeInfos[ref->m_iChangeInfo];
	}
};
} // namespace

// ---------------------------------------------------------------------------
// Trace requests

TEST(TraceRay, LinesAndBoxes)
{
	CTraceRay ray;
	// With equal ends the request does not move, yet it still counts as a ray, because that
	// depends on the extents and not on the length.
	ray.InitLine(Vector(1, 2, 3), Vector(1, 2, 3));
	EXPECT_EQ(ray.m_IsSwept, 0);
	EXPECT_EQ(ray.m_IsRay, 1);
	EXPECT_EQ(ray.m_Delta, Vector(0, 0, 0));

	ray.InitLine(Vector(1, 2, 3), Vector(4, 6, 3));
	EXPECT_EQ(ray.m_Start, Vector(1, 2, 3));
	EXPECT_EQ(ray.m_Delta, Vector(3, 4, 0));
	EXPECT_EQ(ray.m_StartOffset, Vector(0, 0, 0));
	EXPECT_EQ(ray.m_Extents, Vector(0, 0, 0));
	EXPECT_EQ(ray.m_IsSwept, 1);
	EXPECT_EQ(ray.m_IsRay, 1);

	// A box with no size is treated as a line, and its start needs no shift.
	ray.InitBox(Vector(10, 20, 30), Vector(10, 20, 130), Vector(0, 0, 0), Vector(0, 0, 0));
	EXPECT_EQ(ray.m_IsRay, 1);
	EXPECT_EQ(ray.m_StartOffset, Vector(0, 0, 0));
	EXPECT_EQ(ray.m_Start, Vector(10, 20, 30));
	EXPECT_EQ(ray.m_IsSwept, 1);

	// The box is stored by its centre and half size. Mins and maxs give the centre (0, 0, 36) and
	// half size (16, 16, 36), so the start rises from 30 to 66 and the offset of -36 leads back to
	// the point asked for.
	ray.InitBox(Vector(10, 20, 30), Vector(10, 20, 30), Vector(-16, -16, 0), Vector(16, 16, 72));
	EXPECT_EQ(ray.m_Extents, Vector(16, 16, 36));
	EXPECT_EQ(ray.m_Start, Vector(10, 20, 66));
	EXPECT_EQ(ray.m_StartOffset, Vector(0, 0, -36));
	EXPECT_EQ(ray.m_IsRay, 0);
	EXPECT_EQ(ray.m_IsSwept, 0);

	// Nearly zero extents trace as a line.
	ray.InitBox(Vector(0, 0, 0), Vector(1, 0, 0), Vector(-0.0005f, 0, 0), Vector(0.0005f, 0, 0));
	EXPECT_EQ(ray.m_IsRay, 1);
}

// ---------------------------------------------------------------------------
// Change tracking

TEST_F(ServerUtilsTest, ChangedOffsetsFillOneRecordAndTheTwentiethMakesAFullUpdate)
{
	ServerEdict *edict = m_Engine.CreateEdict(-1);
	// A new frame empties the shared table, so the counts below start from zero.
	m_Engine.BeginFrame();
	for (int i = 0; i < MAX_CHANGE_OFFSETS; i++)
	{
		ServerEdict::NoteChangedOffset(edict, 100 + i * 4);
		ServerEdict::NoteChangedOffset(edict, 100 + i * 4);  // a repeat adds nothing
	}
	CEdictChangeRef *ref = m_Engine.GetEdictChangeInfo(edict);
	ASSERT_EQ(ref->m_iChangeInfoSerialNumber, g_pSharedChangeInfo->m_iSerialNumber);
	const CEdictChangeInfo &record = g_pSharedChangeInfo->m_ChangeInfos[ref->m_iChangeInfo];
	ASSERT_EQ(record.m_nChangeOffsets, MAX_CHANGE_OFFSETS);
	for (int i = 0; i < MAX_CHANGE_OFFSETS; i++)
		EXPECT_EQ(record.m_ChangeOffsets[i], 100 + i * 4);
	// A record that is exactly full still describes a partial change; only the next new offset
	// goes too far.
	EXPECT_EQ(edict->m_fStateFlags & (FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED), FL_EDICT_CHANGED);

	// This offset no longer fits. The edict falls back to a full update and its reference is cut
	// off by a serial number of 0. The record itself is not handed back, so the table's count
	// stays at 1.
	ServerEdict::NoteChangedOffset(edict, 8);
	EXPECT_EQ(edict->m_fStateFlags & FL_FULL_EDICT_CHANGED, FL_FULL_EDICT_CHANGED);
	EXPECT_EQ(ref->m_iChangeInfoSerialNumber, 0);
	EXPECT_EQ(g_pSharedChangeInfo->m_nChangeInfos, 1);

	// A fully changed edict notes nothing more this frame; the next frame starts over.
	ServerEdict::NoteChangedOffset(edict, 12);
	EXPECT_EQ(g_pSharedChangeInfo->m_nChangeInfos, 1);
	// The new frame makes the table empty again and lifts the full mark, so the same edict gets
	// record 0 with just this one offset.
	m_Engine.BeginFrame();
	ServerEdict::NoteChangedOffset(edict, 12);
	ASSERT_EQ(g_pSharedChangeInfo->m_nChangeInfos, 1);
	EXPECT_EQ(g_pSharedChangeInfo->m_ChangeInfos[0].m_nChangeOffsets, 1);
	EXPECT_EQ(g_pSharedChangeInfo->m_ChangeInfos[0].m_ChangeOffsets[0], 12);
}

TEST_F(ServerUtilsTest, WhenAllRecordsAreTakenAnEdictGetsAFullUpdate)
{
	m_Engine.BeginFrame();
	std::vector<ServerEdict *> edicts;
	// The loop runs up to and including the limit, which makes one edict more than there are
	// records.
	for (int i = 0; i <= MAX_EDICT_CHANGE_INFOS; i++)
		edicts.push_back(m_Engine.CreateEdict(-1));
	for (int i = 0; i < MAX_EDICT_CHANGE_INFOS; i++)
	{
		ServerEdict::NoteChangedOffset(edicts[static_cast<size_t>(i)], 40);
		// Records are handed out in order, so edict i holds record i. The check on record 3 at the
		// end relies on this.
		EXPECT_EQ(m_Engine.GetEdictChangeInfo(edicts[static_cast<size_t>(i)])->m_iChangeInfo, i);
	}
	EXPECT_EQ(g_pSharedChangeInfo->m_nChangeInfos, MAX_EDICT_CHANGE_INFOS);

	ServerEdict *last = edicts.back();
	// No record is left for this edict. It is marked for a full update so that the change is not
	// lost, and the table stays as it is.
	ServerEdict::NoteChangedOffset(last, 40);
	EXPECT_EQ(last->m_fStateFlags & (FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED), FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED);
	EXPECT_EQ(m_Engine.GetEdictChangeInfo(last)->m_iChangeInfoSerialNumber, 0);
	EXPECT_EQ(g_pSharedChangeInfo->m_nChangeInfos, MAX_EDICT_CHANGE_INFOS);
	// Edicts that own a record still add to it.
	ServerEdict::NoteChangedOffset(edicts[3], 44);
	EXPECT_EQ(g_pSharedChangeInfo->m_ChangeInfos[3].m_nChangeOffsets, 2);
}

TEST_F(ServerUtilsTest, SettersReportRealChangesWithTheFieldOffset)
{
	CHookEntity *entity = Make("prop");
	m_Engine.BeginFrame();

	// Unchanged values (as the constructor left them) report nothing.
	entity->StoreElasticity(1.0f);
	entity->StoreCollisionGroup(0);
	entity->StoreRenderColor(255, 255, 255, 255);
	entity->StoreLocalOriginValue(Vector(0, 0, 0));
	// Creation does not disturb this check, because the frame began after the entity was made.
	EXPECT_EQ(RecordOf(entity), nullptr);
	EXPECT_EQ(entity->GetEdict()->m_fStateFlags & FL_EDICT_CHANGED, 0);

	// Seven store calls touch five fields. The second colour change adds no offset because the
	// field is already noted, and the second owner call changes nothing.
	entity->StoreRenderColor(255, 0, 255, 255);
	entity->StoreRenderColor(255, 0, 0, 255);
	// -0.0f == 0.0f is true, so a comparison by value would miss this change; the sign bit is what
	// differs.
	entity->StoreShadowCastDistance(-0.0f);  // floats compare by their bits
	entity->AddToLocalOriginValue(Vector(0, 0, 1));
	entity->StoreLocalRotationValue(QAngle(0, 90, 0));
	entity->StoreOwnerEntity(entity);
	entity->StoreOwnerEntity(entity);
	const CEdictChangeInfo *record = RecordOf(entity);
	ASSERT_NE(record, nullptr);
	// The offsets are expected in the order in which the fields first changed, not in the order of
	// the class layout.
	const int expected[] = {static_cast<int>(offsetof(CBaseEntity, m_clrRender)),
		static_cast<int>(offsetof(CBaseEntity, m_flShadowCastDistance)), static_cast<int>(offsetof(CBaseEntity, m_vecOrigin)),
		static_cast<int>(offsetof(CBaseEntity, m_angRotation)), static_cast<int>(offsetof(CBaseEntity, m_hOwnerEntity))};
	ASSERT_EQ(record->m_nChangeOffsets, 5);
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(record->m_ChangeOffsets[i], expected[i]);
	EXPECT_EQ(entity->m_vecOrigin, Vector(0, 0, 1));
	EXPECT_EQ(entity->OwnerEntity(), entity);
}

TEST_F(ServerUtilsTest, HealthAndDamageModeGoThroughTheirHooks)
{
	CHookEntity *entity = Make("npc");
	entity->StoreHealth(100);
	// The amount is cut toward zero before it is subtracted: 2.7 becomes 2 and leaves 98, and -3.9
	// becomes -3 and gives 101.
	entity->SubtractHealth(2.7f);
	EXPECT_EQ(entity->m_iHealth, 98);
	entity->SubtractHealth(-3.9f);
	EXPECT_EQ(entity->m_iHealth, 101);
	entity->SubtractHealth(0.5f);  // truncates to 0: no change
	entity->StoreTakeDamageMode(2);
	entity->StoreTakeDamageMode(2);
	// Three health changes and one change of damage mode. The half point and the repeated mode
	// call no hook.
	ASSERT_EQ(entity->m_Hooks.size(), 4u);
	EXPECT_EQ(entity->m_Hooks[0], &entity->m_iHealth);
	EXPECT_EQ(entity->m_Hooks[3], &entity->m_takedamage);
}

TEST_F(ServerUtilsTest, DeferredChangesOnlySetThePendingFlag)
{
	CHookEntity *entity = Make("prop");
	CServerNetworkProperty *network = entity->NetworkProp();
	m_Engine.BeginFrame();
	// An interval above zero switches this entity to deferred changes: they wait for the timer and
	// are not noted one by one.
	network->SetUpdateInterval(0.5f);
	ASSERT_TRUE(network->IsStateChangeDeferred());

	// The store only sets the pending flag. The edict's flags and the shared table stay untouched,
	// so nothing is due for this entity yet.
	entity->StoreTeamNumber(2);
	EXPECT_TRUE(network->IsFullChangePending());
	EXPECT_EQ(entity->GetEdict()->m_fStateFlags & (FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED), 0);
	EXPECT_EQ(g_pSharedChangeInfo->m_nChangeInfos, 0);
	// Marking the whole edict is held back in the same way while changes are deferred.
	entity->MarkEdictChanged();
	EXPECT_EQ(entity->GetEdict()->m_fStateFlags & FL_FULL_EDICT_CHANGED, 0);

	// The timer sends the pending full change.
	m_Engine.GetEdictChangeInfo(entity->GetEdict())->m_iChangeInfoSerialNumber = 7;
	// Called directly in place of waiting for the interval. It turns the pending flag into a full
	// update and clears the edict's reference to a record.
	network->FireEvent();
	EXPECT_FALSE(network->IsFullChangePending());
	EXPECT_EQ(entity->GetEdict()->m_fStateFlags & (FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED),
		FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED);
	EXPECT_EQ(m_Engine.GetEdictChangeInfo(entity->GetEdict())->m_iChangeInfoSerialNumber, 0);

	// Without a pending change the timer does nothing.
	m_Engine.BeginFrame();
	network->FireEvent();
	EXPECT_EQ(entity->GetEdict()->m_fStateFlags & (FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED), 0);

	// Interval 0 stops deferring: changes are noted again.
	network->SetUpdateInterval(0.0f);
	EXPECT_FALSE(network->IsStateChangeDeferred());
	entity->StoreTeamNumber(3);
	ASSERT_NE(RecordOf(entity), nullptr);
	// Nothing has been noted since the frame began, so the team number is the first entry of the
	// record.
	EXPECT_EQ(RecordOf(entity)->m_ChangeOffsets[0], offsetof(CBaseEntity, m_iTeamNum));
	// This call names no field, so it asks for a full update even though the entity already has a
	// record.
	entity->MarkEdictChanged();
	EXPECT_EQ(entity->GetEdict()->m_fStateFlags & FL_FULL_EDICT_CHANGED, FL_FULL_EDICT_CHANGED);
}

TEST_F(ServerUtilsTest, EntitiesWithoutEdictsAreLeftAlone)
{
	CHookEntity *entity = new CHookEntity();
	// The flag must be set before Finish, because that is where the entity would otherwise get its
	// edict.
	entity->AddEngineFlags(EFL_SERVER_ONLY);
	m_Context.Finish(entity, "logic_relay");
	m_Engine.BeginFrame();
	// The value is still stored; only the change tracking has nothing to work on, so the table
	// stays empty and the index is -1.
	entity->StoreTeamNumber(5);
	entity->MarkEdictChanged();
	EXPECT_EQ(entity->m_iTeamNum, 5);
	EXPECT_EQ(g_pSharedChangeInfo->m_nChangeInfos, 0);
	EXPECT_EQ(entity->EntityIndex(), -1);
}

// ---------------------------------------------------------------------------
// Handles, absolute values, trace results

TEST_F(ServerUtilsTest, HandlesOfRemovedEntitiesResolveToNothing)
{
	CHookEntity *owner = Make("npc");
	CHookEntity *entity = Make("prop");
	entity->StoreOwnerEntity(owner);
	EXPECT_EQ(entity->OwnerEntity(), owner);
	UTIL_RemoveEntity(owner);
	// UTIL_RemoveEntity only marks the entity. The owner is gone, and its handle stops resolving,
	// after this cleanup.
	gEntList.CleanupDeleteList();
	EXPECT_EQ(entity->OwnerEntity(), nullptr);
	// IsValid tells only that the handle was set once, not that its entity still exists. Code that
	// needs the entity has to resolve the handle and check for null.
	EXPECT_TRUE(entity->m_hOwnerEntity.IsValid());
	entity->StoreOwnerEntity(nullptr);
	EXPECT_EQ(entity->m_hOwnerEntity.ToInt(), INVALID_EHANDLE_INDEX);
}

TEST_F(ServerUtilsTest, AbsoluteValuesAreRecomputedWhenStale)
{
	CHookEntity *parent = Make("func_train");
	CHookEntity *child = Make("prop");
	parent->StoreLocalOriginValue(Vector(100, 0, 0));
	parent->StoreLocalRotationValue(QAngle(0, 90, 0));
	parent->StoreVelocityValue(Vector(10, 0, 0));
	// The parent's cached values are marked stale by hand, so reading the child has to bring the
	// parent up to date first.
	parent->AddEngineFlags(EFL_DIRTY_ABSTRANSFORM | EFL_DIRTY_ABSVELOCITY);
	child->AttachToParent(parent, -1);
	child->StoreLocalOriginValue(Vector(10, 0, 5));
	child->StoreLocalRotationValue(QAngle(0, 0, 0));
	child->StoreVelocityValue(Vector(1, 0, 0));

	// The parent's yaw of 90 turns the child's local (10, 0, 5) into (0, 10, 5); adding the
	// parent's origin gives (100, 10, 5). The velocity works the same way: (1, 0, 0) becomes (0,
	// 1, 0), plus (10, 0, 0).
	const Vector &origin = child->CurrentAbsOrigin();
	EXPECT_NEAR(origin.x, 100.0f, 1e-4f);
	EXPECT_NEAR(origin.y, 10.0f, 1e-4f);
	EXPECT_NEAR(origin.z, 5.0f, 1e-4f);
	EXPECT_NEAR(child->CurrentAbsAngles().y, 90.0f, 1e-3f);
	const Vector &velocity = child->CurrentAbsVelocity();
	EXPECT_NEAR(velocity.x, 10.0f, 1e-4f);
	EXPECT_NEAR(velocity.y, 1.0f, 1e-4f);
	// Reading the values clears the stale flags, so the next read can use the cache.
	EXPECT_EQ(child->GetEngineFlags() & (EFL_DIRTY_ABSTRANSFORM | EFL_DIRTY_ABSVELOCITY), 0);

	// Up to date values are returned as they are.
	child->m_vecAbsOrigin = Vector(1, 2, 3);
	EXPECT_EQ(child->CurrentAbsOrigin(), Vector(1, 2, 3));
}

TEST_F(ServerUtilsTest, TraceResultsKnowTheWorld)
{
	// The world is the entity at edict index 0, which is why the index is given here.
	CHookEntity *world = Make("worldspawn", 0);
	CHookEntity *crate = Make("prop");
	CTraceResult trace = {};
	trace.m_pEnt = world;
	EXPECT_TRUE(trace.HitWorld());
	EXPECT_FALSE(trace.HitNonWorldEntity());
	EXPECT_EQ(trace.HitEntityIndex(), 0);
	trace.m_pEnt = crate;
	EXPECT_FALSE(trace.HitWorld());
	EXPECT_TRUE(trace.HitNonWorldEntity());
	EXPECT_EQ(trace.HitEntityIndex(), crate->EntityIndex());
	// A trace that hit nothing is neither a world hit nor an entity hit, so the two tests are not
	// opposites. Its index is -1, since 0 belongs to the world.
	trace.m_pEnt = nullptr;
	EXPECT_FALSE(trace.HitWorld());
	EXPECT_FALSE(trace.HitNonWorldEntity());
	EXPECT_EQ(trace.HitEntityIndex(), -1);
}

TEST_F(ServerUtilsTest, SettingModels)
{
	m_Engine.AddModel("maps/test.bsp", MODEL_TYPE_BRUSH);  // index 1: the world's
	int brush = m_Engine.AddModel("*3", MODEL_TYPE_BRUSH, Vector(-8, -8, 0), Vector(8, 8, 16));
	int studio = m_Engine.AddModel("models/crate.mdl", MODEL_TYPE_STUDIO, Vector(-1, -2, -3), Vector(1, 2, 3));
	// The fixed index 5 shows up at the start of the warning checked further down.
	CHookEntity *entity = Make("prop", 5);

	CSpewCapture capture;
	// A brush model is accepted silently. It sets the index, the path and the collision bounds,
	// and the edict is then sent by the PVS check.
	entity->AssignModel("*3");
	EXPECT_EQ(capture.Text(), "");
	EXPECT_EQ(entity->GetModelNumber(), brush);
	EXPECT_STREQ(entity->GetModelPath(), "*3");
	EXPECT_EQ(entity->CollisionProp()->BoxMaxs(), Vector(8, 8, 16));
	EXPECT_EQ(entity->GetEdict()->m_fStateFlags & FL_EDICT_TRANSMIT_MASK, FL_EDICT_PVSCHECK);

	// A studio model gives a warning but is still set, along with its bounds.
	entity->AssignModel("models/crate.mdl");
	EXPECT_EQ(capture.Text(), "Setting CBaseEntity to non-brush model models/crate.mdl\n");
	EXPECT_EQ(entity->GetModelNumber(), studio);
	EXPECT_EQ(entity->CollisionProp()->BoxMins(), Vector(-1, -2, -3));

	// A map can name a model that was never precached, or give backwards
	// bounds: each is refused with a warning, and nothing changes.
	entity->m_iName = MakePooledString("box");
	capture.Clear();
	UTIL_SetModel(entity, "models/missing.mdl");
	EXPECT_EQ(capture.Text(), "5/box - prop:  UTIL_SetModel:  not precached: models/missing.mdl\n");
	EXPECT_EQ(entity->GetModelNumber(), studio);
	EXPECT_STREQ(entity->GetModelPath(), "models/crate.mdl");
	capture.Clear();
	// The lowest z, 1, lies above the highest, 0. The call returns false and the bounds from the
	// crate model stay in place.
	EXPECT_FALSE(SetEntityBoundsChecked(entity, Vector(0, 0, 1), Vector(0, 0, 0)));
	UTIL_SetEntitySize(nullptr, Vector(0, 0, 0), Vector(1, 1, 1));
	EXPECT_EQ(capture.Text(), "box: backwards mins/maxs\n<NULL>: backwards mins/maxs\n");
	EXPECT_EQ(entity->CollisionProp()->BoxMins(), Vector(-1, -2, -3));
}

// ---------------------------------------------------------------------------
// Recipient filters

TEST(PASAttenuation, SoundLevels)
{
	// Levels up to 50 share the largest attenuation, 4. The values above it fit 20 / (level - 50):
	// 2 at 60 and 1 at 70.
	EXPECT_FLOAT_EQ(CPASAttenuationFilter::AttenuationForSoundLevel(50), 4.0f);
	EXPECT_FLOAT_EQ(CPASAttenuationFilter::AttenuationForSoundLevel(10), 4.0f);
	EXPECT_FLOAT_EQ(CPASAttenuationFilter::AttenuationForSoundLevel(60), 2.0f);
	EXPECT_FLOAT_EQ(CPASAttenuationFilter::AttenuationForSoundLevel(70), 1.0f);
}

TEST_F(ServerUtilsTest, HearingFilterKeepsPlayersWithinEarshot)
{
	m_Engine.Globals().m_nMaxClients = 3;
	CHookEntity *near = Make("player", 1);
	CHookEntity *far = Make("player", 2);
	CHookEntity *deaf = Make("player", 3);
	for (CHookEntity *player : {near, far, deaf})
		player->m_bPlayer = true;
	near->StoreLocalOriginValue(Vector(100, 0, 0));
	far->StoreLocalOriginValue(Vector(600, 0, 0));
	// The origins were stored as local values only, so the absolute ones are marked stale to make
	// the distance check use the new places.
	near->AddEngineFlags(EFL_DIRTY_ABSTRANSFORM);
	far->AddEngineFlags(EFL_DIRTY_ABSTRANSFORM);
	CHookEntity *speaker = Make("ambient_generic");
	// The engine reports only clients 1 and 2 as able to hear, so player 3 is left out before
	// distance matters.
	m_Engine.SetClientsHearing({1, 2});

	// Earshot is 2000 / attenuation: 1000 units for level 60 and 500 for level 50. The players at
	// 100 and 600 units are both within the first, but only the nearer one is within the second.
	CPASAttenuationFilter loud(speaker, 60);  // earshot 1000
	EXPECT_EQ(loud.RecipientCount(), 2);
	CPASAttenuationFilter quiet(speaker, 50);  // earshot 500
	ASSERT_EQ(quiet.RecipientCount(), 1);
	EXPECT_EQ(quiet.RecipientAt(0), 1);

	// With one client every player hears, whatever the distance.
	m_Engine.Globals().m_nMaxClients = 1;
	// With one client slot, slots 2 and 3 are no longer considered, so player 1 is the only
	// recipient.
	CPASAttenuationFilter single(speaker, 50);
	ASSERT_EQ(single.RecipientCount(), 1);
	EXPECT_EQ(single.RecipientAt(0), 1);
	EXPECT_FALSE(single.SendsReliably());
}

// ---------------------------------------------------------------------------
// The driver's path segment

TEST(DriverSplineSegmentTest, EndsLengthAndTangent)
{
	DriverSplineSegment segment;
	// The step has length 5 and the four points are evenly spaced on a line. The curve between
	// points 1 and 2 is therefore straight, its length is 5 and its tangent equals the step
	// everywhere, even for t outside 0 to 1.
	const Vector step(3, 4, 0);
	for (int i = 0; i < 4; i++)
		segment.m_vecPoints[i] = Vector(1, 1, 1) + step * static_cast<float>(i);
	segment.Prepare();
	EXPECT_EQ(segment.EvaluatePoint(0.0f), segment.m_vecPoints[1]);
	Vector end = segment.EvaluatePoint(1.0f);
	EXPECT_NEAR(end.x, segment.m_vecPoints[2].x, 1e-5f);
	EXPECT_NEAR(end.y, segment.m_vecPoints[2].y, 1e-5f);
	EXPECT_NEAR(segment.m_flLength, 5.0f, 1e-4f);
	for (float t : {-0.5f, 0.0f, 0.3f, 1.0f, 1.5f})
	{
		Vector tangent = segment.EvaluateTangent(t);
		EXPECT_NEAR(tangent.x, 3.0f, 1e-4f) << t;
		EXPECT_NEAR(tangent.y, 4.0f, 1e-4f) << t;
		EXPECT_NEAR(tangent.z, 0.0f, 1e-4f) << t;
	}
	// The end plane's normal is the direction at the end with length 1: (3, 4, 0) / 5. The plane
	// passes through point 2, which fixes its distance.
	EXPECT_NEAR(segment.m_EndPlane.normal.x, 0.6f, 1e-6f);
	EXPECT_NEAR(segment.m_EndPlane.normal.y, 0.8f, 1e-6f);
	EXPECT_EQ(segment.m_EndPlane.type, 5);
	EXPECT_NEAR(segment.m_EndPlane.dist, DotProduct(segment.m_EndPlane.normal, segment.m_vecPoints[2]), 1e-4f);
	// A point past the end lies in front of the end plane.
	EXPECT_GT(DotProduct(segment.m_EndPlane.normal, segment.EvaluatePoint(1.2f)), segment.m_EndPlane.dist);

	// Four equal points leave no direction. Prepare must then give a length and a normal of zero
	// and must not divide by that zero length.
	for (int i = 0; i < 4; i++)
		segment.m_vecPoints[i] = Vector(-2, 5, 7);
	segment.Prepare();
	EXPECT_EQ(segment.m_flLength, 0.0f);
	EXPECT_EQ(segment.m_EndPlane.normal, Vector(0, 0, 0));
	EXPECT_EQ(segment.m_EndPlane.dist, 0.0f);
	EXPECT_EQ(segment.m_EndPlane.signbits, 0);
}
