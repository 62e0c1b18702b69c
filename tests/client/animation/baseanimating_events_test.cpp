// Client animation events and muzzle flashes: which events fire as the cycle
// moves, the footstep names, shells near the view, one muzzle flash light
// per change of the counter seen in a frame; and the cycle's own advance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animationfixture.h"
#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/physics/propvehicledriveable.h"
#include "client/player/baseplayer.h"
#include "client/player/baseviewmodel.h"
#include "client/view/viewrender.h"
#include "client/world/propvehiclechoreogeneric.h"
#include "engine/ienginesound.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/animation/studiomodelheader.h"
#include "host/core/journal.h"
#include "host/studiomodel/studiomodel.h"
#include "recordingtempentitymanager.h"
#include "sixtybonemodel.h"
#include "recordingclienttempents.h"

namespace
{
// Keeps each event handed to the entity (number and options).
class CEventRecorder : public C_BaseAnimating
{
public:
	void OnAnimEvent(const Vector &origin, const QAngle &angles, int event, const char *options) override
	{
		m_Fired.push_back(event);
		C_BaseAnimating::OnAnimEvent(origin, angles, event, options);
	}
	std::vector<int> m_Fired;
};

// A script service that knows every name (its wave is the name) and keeps
// the names asked for; the engine sound plays nothing.
class CNamingScripts final : public ISoundEmitterSystem
{
public:
	bool Connect(InterfaceFactory) override { return true; }
	int GetSoundIndex(const char *) override { return 0; }
	bool IsValidIndex(int index) override { return index == 0; }
	bool GetParametersForSound(const char *name, SoundScriptParams &params, int) override
	{
		m_Asked.push_back(name);
		snprintf(params.m_szSoundName, sizeof(params.m_szSoundName), "%s", name);
		return true;
	}
	bool GetParametersForSoundEx(const char *name, int &, SoundScriptParams &params, int gender, bool) override
	{
		return GetParametersForSound(name, params, gender);
	}
	std::vector<std::string> m_Asked;
};
class CSilentSound final : public IEngineSound
{
public:
	bool PrecacheSound(const char *, bool) override { return true; }
	bool IsSoundPrecached(const char *) override { return true; }
	void EmitSound(IRecipientFilter &, int, int, const char *, float, int, int, int, const Vector *, const Vector *,
		CUtlVector<Vector> *, bool, float, int) override
	{
	}
	void StopSound(int entityIndex, int channel, const char *wave) override { m_Stopped.push_back(wave); }
	std::vector<std::string> m_Stopped;
};

// The sixty-bone character whose "move" carries client events at 0.05
// (5100), 0.5 (a named client event) and 0.96 (5300), and two server
// events (numbered 100, named) that the client never fires.
std::vector<uint8> EventModelBytes()
{
	MdlModel source = sixtybone::MakeModel();
	MdlSequence &move = source.sequences[0];
	auto event = [](float cycle, int number, int type)
	{
		MdlEvent made;
		made.cycle = cycle;
		made.event = number;
		made.type = type;
		return made;
	};
	move.events = {event(0.05f, 5100, 0), event(0.2f, 100, 0), event(0.5f, 7000, AE_TYPE_NAMED | AE_TYPE_CLIENT),
		event(0.6f, 7001, AE_TYPE_NAMED), event(0.96f, 5300, 0)};
	std::vector<uint8> bytes;
	if (!WriteStudioModel(source, bytes))
		abort();
	return bytes;
}
} // namespace

class ClientAnimationEventsTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_pSavedScripts = soundemitterbase;
		m_pSavedSound = enginesound;
		soundemitterbase = &m_Scripts;
		enginesound = &m_Sound;
		m_pPlayer = new C_BasePlayer;
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
	}
	void TearDown() override
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		delete m_pPlayer;
		soundemitterbase = m_pSavedScripts;
		enginesound = m_pSavedSound;
		ClientAnimationTest::TearDown();
	}
	CEventRecorder *MakeMover()
	{
		m_Host.GetModelInfo().GetStudioModels().Add("models/eventsixty.mdl", EventModelBytes());
		CEventRecorder *mover = Make<CEventRecorder>("models/eventsixty.mdl");
		mover->AssignSequence(0);
		return mover;
	}
	// One frame's events at the cycle.
	static void FireAt(C_BaseAnimating *entity, float cycle)
	{
		entity->AssignCycle(cycle);
		entity->FireSequenceEvents(entity->StudioHeader());
	}

	CNamingScripts m_Scripts;
	CSilentSound m_Sound;
	ISoundEmitterSystem *m_pSavedScripts = nullptr;
	IEngineSound *m_pSavedSound = nullptr;
	C_BasePlayer *m_pPlayer = nullptr;
	CRecordingTempEntityManager m_TempEnts;
};

TEST_F(ClientAnimationEventsTest, ClientEventsFireAsTheCyclePassesThemAndAWrapFiresTheEndFirst)
{
	CEventRecorder *mover = MakeMover();
	FireAt(mover, 0.0f);  // a new sequence: events from -0.01 up to 0
	EXPECT_TRUE(mover->m_Fired.empty());
	// The named (new-style) event's number, resolved on first use.
	const int newStyle = mover->StudioHeader()->SequenceDescAt(0).EventAt(2)->m_nEvent;
	FireAt(mover, 0.55f);
	EXPECT_EQ(mover->m_Fired, (std::vector<int>{5100, newStyle}));
	mover->m_Fired.clear();
	FireAt(mover, 0.9f);
	EXPECT_TRUE(mover->m_Fired.empty());
	FireAt(mover, 0.1f);  // looped: 0.96 first, then 0.05
	EXPECT_EQ(mover->m_Fired, (std::vector<int>{5300, 5100}));
	mover->m_Fired.clear();
	FireAt(mover, 0.6f);
	FireAt(mover, 0.2f);  // back by 0.4: nothing
	FireAt(mover, 0.3f);  // from 0.2 on: nothing between
	EXPECT_EQ(mover->m_Fired, (std::vector<int>{newStyle}));
}

TEST_F(ClientAnimationEventsTest, AResetOrANewSequenceFiresTheEventsFromTheStartAgain)
{
	CEventRecorder *mover = MakeMover();
	FireAt(mover, 0.55f);
	const int newStyle = mover->StudioHeader()->SequenceDescAt(0).EventAt(2)->m_nEvent;
	mover->m_Fired.clear();
	mover->m_nResetEventsParity = (mover->m_nResetEventsParity + 1) % 8;
	FireAt(mover, 0.7f);  // the reset takes cycle 0: only what lies at 0
	EXPECT_TRUE(mover->m_Fired.empty());
	FireAt(mover, 0.7f);
	EXPECT_EQ(mover->m_Fired, (std::vector<int>{5100, newStyle}));
	// A received sequence the model lacks fires nothing.
	mover->m_Fired.clear();
	mover->m_nSequence = 999;
	FireAt(mover, 0.99f);
	EXPECT_TRUE(mover->m_Fired.empty());
}

TEST_F(ClientAnimationEventsTest, FootstepsRunAbove150UnitsASecondWithTheDefaultPrefix)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	struct Case
	{
		float m_flSpeed;
		int m_nEvent;
		const char *m_pOptions;
		const char *m_pSound;
	} cases[] = {
		{151.0f, 6004, "", "DID_EzeruvuD.RunFootstepLeft"},
		{150.0f, 6005, "", "DID_EzeruvuD.FootstepRight"},
		{0.0f, 6004, "Walker", "Walker.FootstepLeft"},
		{200.0f, 6005, "Walker", "Walker.RunFootstepRight"},
	};
	for (const Case &c : cases)
	{
		walker->SetAbsoluteVelocity(Vector(0.0f, c.m_flSpeed, 0.0f));
		m_Scripts.m_Asked.clear();
		walker->OnAnimEvent(walker->GetAbsoluteOrigin(), walker->GetAbsoluteAngles(), c.m_nEvent, c.m_pOptions);
		EXPECT_EQ(m_Scripts.m_Asked, std::vector<std::string>{c.m_pSound}) << c.m_flSpeed;
	}
	// Event 17 stops the named sound's wave on the entity.
	walker->OnAnimEvent(walker->GetAbsoluteOrigin(), walker->GetAbsoluteAngles(), 17, "Walker.Breath");
	EXPECT_EQ(m_Sound.m_Stopped, std::vector<std::string>{"Walker.Breath"});
}

TEST_F(ClientAnimationEventsTest, ShellsAreEjectedOnlyWithin256UnitsOfTheView)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	walker->AssignSequence(walker->FindSequenceByName("idle"));
	walker->m_nRenderOptions |= RENDER_OPTION_NO_IK;
	for (float distance : {100.0f, 255.0f, 256.0f, 400.0f})
	{
		m_TempEnts.m_Calls.clear();
		SetPrimaryView(walker->GetAbsoluteOrigin() + Vector(distance, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f));
		walker->OnAnimEvent(walker->GetAbsoluteOrigin(), walker->GetAbsoluteAngles(), 6001, "2");
		ASSERT_EQ(m_TempEnts.m_Calls.size(), distance < 256.0f ? 1u : 0u) << distance;
		if (distance < 256.0f)
		{
			EXPECT_EQ(m_TempEnts.m_Calls[0].m_Name, "EjectShell");
			EXPECT_EQ(m_TempEnts.m_Calls[0].m_Ints[0], 2);
		}
	}
	SetPrimaryView(Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f));
}

TEST_F(ClientAnimationEventsTest, TwoMuzzleFlashChangesBetweenFramesLightOnce)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	walker->AssignSequence(walker->FindSequenceByName("idle"));
	walker->m_nRenderOptions |= RENDER_OPTION_NO_IK;
	m_Host.GetJournal().Clear();
	walker->TriggerMuzzleFlash();
	walker->TriggerMuzzleFlash();
	EXPECT_EQ(walker->m_nMuzzleFlashParity, 2);
	walker->FireSequenceEvents(walker->StudioHeader());
	m_Host.GetEffects().JournalNewLights();
	walker->FireSequenceEvents(walker->StudioHeader());
	m_Host.GetEffects().JournalNewLights();
	const std::vector<const CHostJournal::Entry *> lights = m_Host.GetJournal().OfKind("dlight");
	ASSERT_EQ(lights.size(), 1u);
	EXPECT_EQ(lights[0]->Field("key"), std::to_string(0x40000000 + walker->EntityIndex()));
	EXPECT_EQ(lights[0]->Field("colour"), "255 192 64");
	const float radius = std::stof(lights[0]->Field("radius"));
	EXPECT_GE(radius, 32.0f);
	EXPECT_LE(radius, 64.0f);
	Vector eyes;
	QAngle facing;
	ASSERT_TRUE(walker->GetAttachmentPlacement(1, eyes, facing));
	EXPECT_EQ(lights[0]->Field("origin"), CHostJournal::Entry().Set("origin", eyes).Field("origin"));
	EXPECT_EQ(lights[0]->Field("die"), CHostJournal::Entry().Set("die", Now() + 0.05f).Field("die"));
	// The counter wraps at 4.
	walker->TriggerMuzzleFlash();
	walker->TriggerMuzzleFlash();
	EXPECT_EQ(walker->m_nMuzzleFlashParity, 0);
}

// ---------------------------------------------------------------------------
// The cycle.

TEST_F(ClientAnimationEventsTest, TheCycleWrapsLoopingSequencesAndStopsOthersAtTheirEnds)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	walker->AssignSequence(walker->FindSequenceByName("walk"));  // looping, one cycle a second
	walker->m_flAnimTime = Now() - 0.25f;
	walker->AssignCycle(0.9f);
	walker->AdvanceCycle(0.0f);
	EXPECT_NEAR(walker->GetCycle(), 0.15f, 1e-5f);
	EXPECT_EQ(walker->AdvanceCycle(0.0f), 0.0f);  // the same instant: nothing
	EXPECT_NEAR(walker->GetCycle(), 0.15f, 1e-5f);
	// A negative cycle of a looping sequence keeps its fraction.
	walker->AssignCycle(-0.3f);
	walker->m_flPlaybackRate = 0.0f;
	walker->AdvanceCycle(0.1f);
	EXPECT_EQ(walker->GetCycle(), -0.3f);

	walker->m_flPlaybackRate = 1.0f;
	walker->AssignSequence(walker->FindSequenceByName("stomp"));  // not looping
	walker->AssignCycle(0.9f);
	walker->AdvanceCycle(5.0f);
	EXPECT_EQ(walker->GetCycle(), 1.0f);
	// An entity whose animation time is still 0 does not move its cycle.
	walker->AssignCycle(0.5f);
	walker->m_flAnimTime = 0.0f;
	walker->AdvanceCycle(0.0f);
	EXPECT_EQ(walker->GetCycle(), 0.5f);
}

TEST_F(ClientAnimationEventsTest, AClientAnimatedEntityKeepsItsOwnCycleOverTheServers)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	walker->AssignSequence(walker->FindSequenceByName("walk"));
	walker->m_bClientSideAnimation = true;
	walker->AssignCycle(0.4f);
	walker->BeforeDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	walker->m_flCycle = 0.9f;  // what the server sent
	walker->PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(walker->GetCycle(), 0.4f);
	EXPECT_NE(walker->m_iAnimListIndex, -1);
	walker->m_flAnimTime = Now() - 0.1f;
	UpdateClientSideAnimations();
	EXPECT_NEAR(walker->GetCycle(), 0.5f, 1e-5f);
	walker->m_bClientSideAnimation = false;
	walker->BeforeDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	walker->PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(walker->m_iAnimListIndex, -1);
}

// View models and vehicles keep the animating entity's answer to whether
// the client animates them: once the server says so, each frame moves their
// cycle on as it does any animated model's.
TEST_F(ClientAnimationEventsTest, ViewModelsAndVehiclesAnimatedByTheClientAdvanceTheirOwnCycle)
{
	const std::vector<C_BaseAnimating *> entities = {Make<C_BaseViewModel>("models/walker.mdl"),
		Make<C_PropVehicleDriveable>("models/walker.mdl"), Make<C_PropVehicleChoreoGeneric>("models/walker.mdl")};
	for (C_BaseAnimating *entity : entities)
	{
		entity->AssignSequence(entity->FindSequenceByName("walk"));
		entity->AssignCycle(0.4f);
		entity->m_bClientSideAnimation = true;
		entity->BeforeDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
		entity->PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
		entity->m_flAnimTime = Now() - 0.1f;
	}
	UpdateClientSideAnimations();
	for (C_BaseAnimating *entity : entities)
		EXPECT_NEAR(entity->GetCycle(), 0.5f, 1e-5f) << entity->GetNetworkClassName();
}

TEST_F(ClientAnimationEventsTest, MuzzleFlashTypesAndEffectsOnAttachments)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	walker->AssignSequence(walker->FindSequenceByName("idle"));
	walker->m_nRenderOptions |= RENDER_OPTION_NO_IK;
	const struct
	{
		const char *m_pOptions;
		bool m_bParsed;
		int m_nType;
		int m_nAttachment;
	} cases[] = {
		{"SMG1 righthand", true, 2, 2}, {"shotgun lefthand", true, 1, 3}, {"357 eyes", true, 6, 1},
		{"FLAMER eyes", true, 0, 1},  // unknown types are 0; the temp entities ignore them
		{"PISTOL nothing", false, 0, 0}, {"", false, 0, 0},
	};
	for (const auto &c : cases)
	{
		m_TempEnts.m_Calls.clear();
		EXPECT_EQ(walker->ParseMuzzleFlashType(c.m_pOptions, true), c.m_bParsed) << c.m_pOptions;
		ASSERT_EQ(m_TempEnts.m_Calls.size(), c.m_bParsed ? 1u : 0u) << c.m_pOptions;
		if (c.m_bParsed)
		{
			EXPECT_EQ(m_TempEnts.m_Calls[0].m_Name, "MuzzleFlashOnAttachment") << c.m_pOptions;
			EXPECT_EQ(m_TempEnts.m_Calls[0].m_Ints[0], c.m_nType) << c.m_pOptions;
			EXPECT_EQ(m_TempEnts.m_Calls[0].m_Ints[2], c.m_nAttachment) << c.m_pOptions;
		}
	}

	// 9011 plays its effect on attachment 2; 9041 asks for a fourth the walker lacks.
	CRecordingClientTempEnts dispatched;
	walker->OnAnimEvent(walker->GetAbsoluteOrigin(), walker->GetAbsoluteAngles(), 9011, "WalkerDust");
	walker->OnAnimEvent(walker->GetAbsoluteOrigin(), walker->GetAbsoluteAngles(), 9041, "WalkerDust");
	ASSERT_EQ(dispatched.Recorded().size(), 1u);
	EXPECT_EQ(dispatched.Recorded()[0].m_Call, "DispatchEffect");
	EXPECT_EQ(dispatched.Recorded()[0].m_Message, "WalkerDust");
	EXPECT_EQ(dispatched.Recorded()[0].m_Params.m_nAttachmentIndex, 2);
}
