// The trigger base and the plain triggers: admission by spawn flags and
// filter, the touch list and its outputs, the touch inputs, enabling and
// toggling, and trigger_multiple / trigger_once firing and re-arming.
#include <gtest/gtest.h>

#include "server/mapents/filters.h"
#include "server/mapents/triggers/basetrigger.h"
#include "triggertest.h"

namespace
{
// Puts players, characters and plain entities to triggers and checks who is let in, what is
// remembered and which outputs follow. Some tests call the admission check or the touch calls
// directly, others go through Enter() and Stay(), which stand for a toucher arriving and
// remaining. Outputs reach the probe when the clock runs, so a tick comes between an action and
// the reading of its log. Reading empties the log, so each comparison covers just the events since
// the last one.
class BaseTriggerTest : public TriggerTest
{
};
} // namespace

TEST_F(BaseTriggerTest, SpawnFlagsDecideWhoIsAdmitted)
{
	CBasePlayer *player = Player(1);
	CBaseEntity *character = Character();
	CBaseEntity *thing = Make<CIoTestEntity>("info_target");
	// The physics flag goes by the way an entity moves, so this is what makes the plain entity
	// count as a physics object.
	thing->SetMoveKind(MOVETYPE_VPHYSICS);
	struct Case
	{
		int flags;
		bool player, character, physics;
	};
	const Case cases[] = {
		{0, false, false, false},
		{SF_TRIGGER_ALLOW_ALL, true, true, true},
		{SF_TRIGGER_ALLOW_CLIENTS, true, false, false},
		{SF_TRIGGER_ALLOW_NPCS, false, true, false},
		{SF_TRIGGER_ALLOW_PHYSICS, false, false, true},
		// 0x20 adds 0x1 at spawn, but only players in vehicles pass: nobody here.
		{SF_TRIGGER_ONLY_CLIENTS_IN_VEHICLES, false, false, false},
		// 0x200 adds 0x1: players on foot.
		{SF_TRIGGER_ONLY_CLIENTS_OUT_OF_VEHICLES, true, false, false},
		// 0x10 adds 0x2, but a character that is no AI is no ally.
		{SF_TRIGGER_ONLY_PLAYER_ALLY_NPCS, false, false, false},
	};
	for (const Case &c : cases)
	{
		CBaseTrigger *trigger = SpawnTrigger<CTriggerMultiple>("trigger_multiple", c.flags, {});
		// Admission is asked for directly, without a touch, so one trio of entities can serve all
		// the triggers.
		EXPECT_EQ(trigger->AdmitsToucher(player), c.player) << c.flags;
		EXPECT_EQ(trigger->AdmitsToucher(character), c.character) << c.flags;
		EXPECT_EQ(trigger->AdmitsToucher(thing), c.physics) << c.flags;
	}
	CBaseTrigger *widened = SpawnTrigger<CTriggerMultiple>("trigger_multiple", SF_TRIGGER_ONLY_CLIENTS_IN_VEHICLES, {});
	// The implied bit is written back into the entity's own flags: spawned with 0x20, it reads
	// 0x21 afterwards.
	EXPECT_EQ(widened->m_spawnflags, SF_TRIGGER_ONLY_CLIENTS_IN_VEHICLES | SF_TRIGGER_ALLOW_CLIENTS);
}

TEST_F(BaseTriggerTest, FilterHasTheLastWordAndANonFilterIsIgnored)
{
	CBasePlayer *player = Player(1);
	CBaseFilter *filter = Make<CBaseFilter>("filter_base", "deny");
	// Negated, the plain filter turns away the player whom the spawn flags alone would admit.
	filter->m_bNegated = true;
	CBaseTrigger *filtered = SpawnTrigger<CTriggerMultiple>("trigger_multiple", SF_TRIGGER_ALLOW_ALL, {{"filtername", "deny"}});
	// Activation resolves the filter's name; until then the trigger has no filter to ask.
	filtered->ActivateOnLevelStart();
	EXPECT_FALSE(filtered->AdmitsToucher(player));

	CBaseTrigger *notFilter = SpawnTrigger<CTriggerMultiple>("trigger_multiple", SF_TRIGGER_ALLOW_ALL, {{"filtername", "probe"}});
	notFilter->ActivateOnLevelStart();
	// The name does find an entity, the probe, but it is no filter. The handle stays empty and the
	// spawn flags decide alone.
	EXPECT_EQ(notFilter->m_hFilter.Get(), nullptr);
	EXPECT_TRUE(notFilter->AdmitsToucher(player));
}

TEST_F(BaseTriggerTest, EndTouchAllFiresOnlyWhenTheLastLiveToucherLeaves)
{
	CBaseTrigger *trigger = SpawnTrigger<CTriggerMultiple>("trigger_multiple", SF_TRIGGER_ALLOW_NPCS,
		{{"OnStartTouch", To("start")}, {"OnEndTouch", To("end")}, {"OnEndTouchAll", To("all")}});
	CBaseEntity *a = Character();
	CBaseEntity *b = Character();
	CBaseEntity *c = Character();
	CBaseEntity *refused = Make<CIoTestEntity>("info_target");
	trigger->TouchBegins(a);
	trigger->TouchBegins(b);
	trigger->TouchBegins(refused);
	// The refused entity never entered the list, so its leaving must not count as an end either.
	trigger->TouchEnds(refused);
	RunFor(0.015f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"start", "start"})) << "a refused entity fires nothing";

	trigger->TouchEnds(a);
	RunFor(0.015f);
	// No "all" yet, because b is still inside.
	EXPECT_EQ(Received(), (std::vector<std::string>{"end"}));

	// b is removed while inside: its stale handle no longer blocks the end.
	trigger->TouchBegins(c);
	// The test context has to let go of b first, since the entity is destroyed here and not at
	// teardown.
	m_Context.Forget(b);
	UTIL_RemoveEntity(b);
	// Removal only marks the entity; this cleanup really deletes it and makes the trigger's handle
	// stale.
	gEntList.CleanupDeleteList();
	trigger->TouchEnds(c);
	RunFor(0.015f);
	// b itself sends no "end". When c leaves, the one entry left is b's dead handle, which is
	// dropped, so "all" follows and the list is empty.
	EXPECT_EQ(Received(), (std::vector<std::string>{"start", "end", "all"}));
	EXPECT_EQ(trigger->m_hTouchingEntities.Count(), 0);
}

TEST_F(BaseTriggerTest, TouchInputsUseTheCallerAndIgnoreAMissingOne)
{
	CBaseTrigger *trigger = SpawnTrigger<CTriggerMultiple>("trigger_multiple", SF_TRIGGER_ALLOW_NPCS, {{"OnStartTouch", To("start")}});
	CBaseEntity *character = Character();
	CBaseEntity *plain = Make<CIoTestEntity>("info_target");
	// The plain entity is passed as activator and the character as caller, so the two roles can be
	// told apart.
	Input(trigger, "StartTouch", variant_t(), plain, character);
	EXPECT_TRUE(trigger->HasToucher(character)) << "the caller touches, not the activator";
	EXPECT_FALSE(trigger->HasToucher(plain));
	trigger->ReceiveInput("StartTouch", nullptr, nullptr, variant_t(), 0);
	trigger->ReceiveInput("EndTouch", nullptr, nullptr, variant_t(), 0);
	// The character from before is still the one toucher: the two calls without a caller neither
	// added nor removed anything.
	EXPECT_EQ(trigger->m_hTouchingEntities.Count(), 1) << "from the console there is nobody to touch with";
	Input(trigger, "EndTouch", variant_t(), nullptr, character);
	EXPECT_FALSE(trigger->HasToucher(character));
}

TEST_F(BaseTriggerTest, ToggleFlipsOnlyTheTriggerBit)
{
	CBaseTrigger *trigger = SpawnTrigger<CTriggerMultiple>("trigger_multiple", SF_TRIGGER_ALLOW_ALL, {});
	EXPECT_TRUE(trigger->CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER);
	EXPECT_TRUE(trigger->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID);
	EXPECT_TRUE(trigger->m_fEffects & EF_NODRAW) << "hidden while showtriggers is 0";
	Input(trigger, "Toggle");
	// Looks wrong but maps rely on it: the trigger stops touching while it
	// still reads enabled.
	EXPECT_FALSE(trigger->CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER);
	EXPECT_FALSE(trigger->m_bDisabled);
	Input(trigger, "Disable");
	EXPECT_TRUE(trigger->m_bDisabled);
	// Enable clears the disabled state and also puts back the trigger bit that the toggle took
	// away, so the two agree again.
	Input(trigger, "Enable");
	EXPECT_FALSE(trigger->m_bDisabled);
	EXPECT_TRUE(trigger->CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER);

	CBaseTrigger *off = SpawnTrigger<CTriggerMultiple>("trigger_multiple", 0, {{"StartDisabled", "1"}});
	EXPECT_FALSE(off->CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER);
}

TEST_F(BaseTriggerTest, MultipleFiresAtEntryThenAfterEachWait)
{
	CBasePlayer *player = Player(1);
	CTriggerMultiple *trigger = SpawnTrigger<CTriggerMultiple>("trigger_multiple", SF_TRIGGER_ALLOW_CLIENTS,
		{{"wait", "1"}, {"OnStartTouch", To("start")}, {"OnTrigger", To("trigger")}});
	Enter(trigger, player);
	RunFor(0.015f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"start", "trigger"}));
	// The last of these 66 stays comes 66 * 0.015 = 0.99 s after the entry, just inside the wait.
	for (int tick = 0; tick < 66; ++tick)
	{
		Stay(trigger, player);
		RunFor(0.015f);
	}
	EXPECT_TRUE(Received().empty()) << "waiting for 1 s";
	// These two stays come 1.005 s and 1.02 s after the entry. The first that finds the trigger
	// re-armed fires it and starts a new wait, so one line is expected and not two.
	Stay(trigger, player);
	RunFor(0.015f);
	Stay(trigger, player);
	RunFor(0.015f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"trigger"}));
	EXPECT_EQ(trigger->m_hActivator.Get(), player);
}

TEST_F(BaseTriggerTest, WaitZeroReArmsAfterAFifthOfASecond)
{
	CBasePlayer *player = Player(1);
	CTriggerMultiple *trigger = SpawnTrigger<CTriggerMultiple>("trigger_multiple", SF_TRIGGER_ALLOW_CLIENTS,
		{{"wait", "0"}, {"OnTrigger", To("trigger")}});
	// A wait of 0 is replaced at spawn, so the trigger doesn't fire on every tick.
	EXPECT_FLOAT_EQ(trigger->m_flWait, 0.2f);
	// Stays inside: the time of each firing.
	std::vector<float> fired;
	Enter(trigger, player);
	// 30 ticks are 0.45 s, room for a second firing after 0.2 s.
	for (int tick = 0; tick < 30; ++tick)
	{
		RunFor(0.015f);
		if (!Received().empty())
			fired.push_back(Now());
		Stay(trigger, player);
	}
	ASSERT_GE(fired.size(), 2u);
	// Firings are seen only at the end of a tick, so the gap may be off by about one tick of 0.015
	// s.
	EXPECT_NEAR(fired[1] - fired[0], 0.2f, 0.016f);
}

TEST_F(BaseTriggerTest, OnceFiresOnceAndIsGoneATenthLater)
{
	CBasePlayer *player = Player(1);
	CTriggerOnce *trigger = SpawnTrigger<CTriggerOnce>("trigger_once", SF_TRIGGER_ALLOW_CLIENTS,
		{{"wait", "5"}, {"OnTrigger", To("once")}});
	// The map's wait of 5 is overridden: -1 stands for no re-arming.
	EXPECT_FLOAT_EQ(trigger->m_flWait, -1.0f);
	Enter(trigger, player);
	// A second touch in the same tick must not fire again.
	Stay(trigger, player);
	// Six ticks end at 0.09 s, before the removal is due; the seventh ends at 0.105 s, just past a
	// tenth.
	RunFor(0.09f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"once"}));
	EXPECT_FALSE(trigger->IsMarkedForDeletion());
	RunFor(0.015f);
	EXPECT_TRUE(trigger->IsMarkedForDeletion());
}

TEST_F(BaseTriggerTest, ShowTriggersToggleFlipsDrawingOfTheChosenClass)
{
	CBaseTrigger *multiple = SpawnTrigger<CTriggerMultiple>("trigger_multiple", 0, {});
	CBaseTrigger *once = SpawnTrigger<CTriggerOnce>("trigger_once", 0, {});
	RunCommand({"showtriggers_toggle", "trigger_once"});
	EXPECT_TRUE(multiple->m_fEffects & EF_NODRAW);
	EXPECT_FALSE(once->m_fEffects & EF_NODRAW);
	// A change of visibility also has to mark the entity's spatial data as stale.
	EXPECT_TRUE(once->GetEngineFlags() & EFL_DIRTY_SPATIAL_INFO);
	// Without a class name each trigger is flipped from its own state, not set to a common one, so
	// the shown and the hidden one swap.
	RunCommand({"showtriggers_toggle"});
	EXPECT_FALSE(multiple->m_fEffects & EF_NODRAW);
	EXPECT_TRUE(once->m_fEffects & EF_NODRAW);
}
