// The local player's flecks in the water (paced by a timer at 32 a second,
// below the surface measured once per dive, only with the eyes under water)
// and the player's custom sound.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/simpleemitter.h"
#include "client/effects/particlemgr.h"
#include "client/player/baseplayer.h"
#include "client/view/flashlighteffect.h"
#include "client/view/viewrender.h"
#include "client/world/vguiscreen.h"
#include "engine/iengineclient.h"
#include "engine/ienginesound.h"
#include "engine/irecipientfilter.h"
#include "engine/ifilesystem.h"
#include "engine/ienginetrace.h"
#include "clienttestvehicle.h"
#include "convarscope.h"
#include "existingfiles.h"
#include "keyedlights.h"
#include "listpartition.h"
#include "game_shared/player/usercmd.h"
#include "testglobals.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "particletest.h"
#include "waterbelowtrace.h"

extern ConVar cl_customsounds;
extern ConVar r_newflashlight;

namespace
{
// The local player (entity 1 at the origin) in a world that the engine
// trace given makes; both put back at the end.
class LocalPlayerTest : public testing::Test
{
protected:
	void StartPlayer(IEngineTrace *trace)
	{
		m_pTraceBefore = enginetrace;
		enginetrace = trace;
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		m_pPlayer->SetAbsoluteOrigin(Vector(0, 0, 0));
	}
	void TearDown() override
	{
		m_pPlayer->ReleaseObject();
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		enginetrace = m_pTraceBefore;
	}

	IEngineTrace *m_pTraceBefore = nullptr;
	C_BasePlayer *m_pPlayer = nullptr;
};

class PlayerWaterEffectsTest : public LocalPlayerTest
{
protected:
	void SetUp() override { StartPlayer(&m_Water); }
	// Frames of the given length; answers the flecks emitted in them.
	int RunFrames(int frames, float frameTime)
	{
		const int before = Emitted();
		for (int i = 0; i < frames; ++i)
		{
			m_Globals->m_flFrameTime = frameTime;
			m_Globals->m_flCurTime += frameTime;
			m_pPlayer->UpdateFrameEffects();
		}
		return Emitted() - before;
	}
	// Nothing steps the emitter here: every fleck emitted is still alive.
	int Emitted() const
	{
		return m_pPlayer->m_pSplashEmitter ? m_pPlayer->m_pSplashEmitter->GetBinding().GetParticleCount() : 0;
	}
	std::vector<const SimpleEmitterParticle *> Flecks() const
	{
		ParticleHeader *particles[kMaxParticles];
		const int count = m_pPlayer->m_pSplashEmitter->GetBinding().CollectParticles(kMaxParticles, particles);
		std::vector<const SimpleEmitterParticle *> flecks;
		for (int i = 0; i < count; ++i)
			flecks.push_back(static_cast<const SimpleEmitterParticle *>(particles[i]));
		return flecks;
	}

	CParticleTestScope m_Particles;
	CScopedTestGlobals m_Globals{gpGlobals};
	CWaterBelowTrace m_Water{100.0f};
};

// The flashlight lives exactly while the effect bit is on, made and turned on
// once; another player's bit lights nothing.
TEST_F(PlayerWaterEffectsTest, TheLocalPlayersFlashlightLivesWhileItsEffectBitIsOn)
{
	CallJournal_Clear();
	m_pPlayer->SetAbsoluteOrigin(Vector(10, 20, 30));
	m_pPlayer->SimulateFrame();
	EXPECT_EQ(m_pPlayer->Flashlight(), nullptr);

	m_pPlayer->AddEffectFlags(EF_DIMLIGHT);
	m_pPlayer->SimulateFrame();
	m_pPlayer->SimulateFrame();
	const CFlashlightEffect *light = m_pPlayer->Flashlight();
	ASSERT_NE(light, nullptr);
	EXPECT_EQ(light->EntityIndex(), 1);
	EXPECT_TRUE(light->IsOn());
	m_pPlayer->SimulateFrame();
	EXPECT_EQ(m_pPlayer->Flashlight(), light) << "made once";

	m_pPlayer->SetEffectFlags(m_pPlayer->GetEffectFlags() & ~EF_DIMLIGHT);
	m_pPlayer->SimulateFrame();
	EXPECT_EQ(m_pPlayer->Flashlight(), nullptr);

	C_BasePlayer *other = new C_BasePlayer;
	other->InitNetworkedEntity(2, 1);
	other->AddEffectFlags(EF_DIMLIGHT);
	other->SimulateFrame();
	EXPECT_EQ(other->Flashlight(), nullptr);
	other->ReleaseObject();
	CallJournal_Clear();
}

namespace
{
// The local player at the origin looking east at two in-world screens of
// 64 x 48 facing it on walls 40 and 60 units away, centred on the view.
class PlayerScreenTest : public LocalPlayerTest
{
protected:
	void SetUp() override
	{
		StartPlayer(enginetrace);
		m_pSavedPartition = partition;
		partition = &m_Partition;
		for (int i = 0; i < 2; ++i)
		{
			C_VGuiScreen *screen = new C_VGuiScreen;
			screen->InitNetworkedEntity(20 + i, 1);
			screen->SetAbsoluteOrigin(m_pPlayer->GetEyePoint() + Vector(40.0f + 20.0f * i, 32.0f, -24.0f));
			screen->SetAbsoluteAngles(QAngle(0.0f, -90.0f, 90.0f));
			screen->m_flWidth = 64.0f;
			screen->m_flHeight = 48.0f;
			screen->m_fScreenFlags = VGUI_SCREEN_ACTIVE;
			m_pScreens[i] = screen;
			m_Partition.m_Entities.push_back(screen);
		}
	}
	void TearDown() override
	{
		LocalPlayerTest::TearDown();
		for (C_VGuiScreen *screen : m_pScreens)
			screen->ReleaseObject();
		partition = m_pSavedPartition;
	}
	// A command of the buttons through the player's step; answers the
	// buttons left for the weapon.
	int Command(int buttons)
	{
		CUserCmd command;
		command.buttons = buttons;
		command.viewangles = QAngle(0, 0, 0);
		m_pPlayer->DetermineVguiInputMode(&command);
		return command.buttons;
	}

	CListPartition m_Partition;
	ISpatialPartition *m_pSavedPartition = nullptr;
	C_VGuiScreen *m_pScreens[2] = {};
};

TEST_F(PlayerScreenTest, AScreenInViewTakesTheClicksAndLookingAwayMovesTheFocus)
{
	// Looking at the nearer screen: it is in use and takes the buttons.
	EXPECT_EQ(Command(IN_FORWARD), IN_FORWARD);
	EXPECT_TRUE(m_pPlayer->IsUsingVGuiScreen());
	EXPECT_EQ(m_pScreens[0]->m_nHeldButtons, IN_FORWARD);
	EXPECT_EQ(m_pScreens[1]->m_nHeldButtons, 0);

	// A click goes to the screen in use, not to the weapon.
	EXPECT_EQ(Command(IN_ATTACK | IN_FORWARD), IN_FORWARD);
	EXPECT_EQ(m_pScreens[0]->m_nNewlyPressedButtons, IN_ATTACK);
	EXPECT_EQ(Command(IN_ATTACK2), 0);
	EXPECT_EQ(m_pScreens[0]->m_nNewlyPressedButtons, IN_ATTACK2);
	EXPECT_EQ(m_pScreens[0]->m_nNewlyReleasedButtons, IN_ATTACK | IN_FORWARD);

	// The nearer one switched off: the farther one is in use and the nearer
	// one's release is pending.
	m_pScreens[0]->m_fScreenFlags = 0;
	EXPECT_EQ(Command(0), 0);
	EXPECT_TRUE(m_pPlayer->IsUsingVGuiScreen());
	EXPECT_TRUE(m_pScreens[0]->m_bReleaseFocusPending);
	EXPECT_EQ(m_pScreens[0]->m_nPreviousButtons, 0);
	EXPECT_FALSE(m_pScreens[1]->m_bReleaseFocusPending);

	// No screen in view any more: the use ends.
	m_pScreens[1]->m_fScreenFlags = 0;
	EXPECT_EQ(Command(0), 0);
	EXPECT_FALSE(m_pPlayer->IsUsingVGuiScreen());
	EXPECT_TRUE(m_pScreens[1]->m_bReleaseFocusPending);
}

TEST_F(PlayerScreenTest, AClickWithoutAScreenAndDeathLeaveTheScreen)
{
	Command(0);
	ASSERT_TRUE(m_pPlayer->IsUsingVGuiScreen());

	// Dead: the screen in use loses the focus; a dead player's click fires.
	m_pPlayer->m_lifeState = 2;
	EXPECT_EQ(Command(IN_ATTACK), IN_ATTACK);
	EXPECT_FALSE(m_pPlayer->IsUsingVGuiScreen());
	EXPECT_TRUE(m_pScreens[0]->m_bReleaseFocusPending);

	// Alive again, no screen in view: a click fires.
	m_pPlayer->m_lifeState = 0;
	for (C_VGuiScreen *screen : m_pScreens)
		screen->m_fScreenFlags = 0;
	EXPECT_EQ(Command(IN_ATTACK), IN_ATTACK);
	EXPECT_FALSE(m_pPlayer->IsUsingVGuiScreen());
}
} // namespace

// In a vehicle the flashlight shines along the seat's view, not the eyes'
// own angles (the dynamic light's direction shows which).
TEST_F(PlayerWaterEffectsTest, InAVehicleTheFlashlightShinesAlongTheSeatsView)
{
	CKeyedLights lights;
	CVarScope dynamicLight(r_newflashlight, "0");
	m_pPlayer->AddEffectFlags(EF_DIMLIGHT);
	m_pPlayer->SimulateFrame();
	const DynamicLight *light = lights.Light(1);
	ASSERT_NE(light, nullptr);
	Vector eyes;
	AnglesToForward(m_pPlayer->GetEyeOrientation(), eyes);
	EXPECT_EQ(light->m_vecDirection, eyes);

	auto *vehicle = new CClientTestVehicle;
	vehicle->InitNetworkedEntity(3, 1);
	const QAngle seat(0.0f, m_pPlayer->GetEyeOrientation().y + 90.0f, 0.0f);
	vehicle->SeatView(seat);
	m_pPlayer->m_hVehicle = vehicle->GetRefEHandle();
	m_pPlayer->SimulateFrame();
	Vector along;
	AnglesToForward(seat, along);
	light = lights.Light(1);
	ASSERT_NE(light, nullptr);
	EXPECT_NEAR(light->m_vecDirection.x, along.x, 1e-5f);
	EXPECT_NEAR(light->m_vecDirection.y, along.y, 1e-5f);
	EXPECT_NEAR(light->m_vecDirection.z, along.z, 1e-5f);

	m_pPlayer->m_hVehicle = CBaseHandle();
	m_pPlayer->SetEffectFlags(m_pPlayer->GetEffectFlags() & ~EF_DIMLIGHT);
	m_pPlayer->SimulateFrame();
	vehicle->ReleaseObject();
}

TEST_F(PlayerWaterEffectsTest, ASubmergedPlayerEmitsThirtyTwoFlecksASecondWhateverTheFrameRate)
{
	// Each dive starts the timer afresh: one fleck at once, then one every
	// 1/32 s, however the time is cut into frames (totals kept off the
	// 1/32 s boundaries).
	const struct
	{
		int frames;
		float frameTime;
		int flecks;
	} cases[] = {{101, 0.01f, 33}, {1, 1.01f, 33}, {3, 0.7f, 68}, {21, 0.1f, 68}, {1, 0.01f, 1}};
	for (const auto &c : cases)
	{
		m_pPlayer->SetWaterLevelTo(2);
		RunFrames(1, 0.01f);
		m_pPlayer->SetWaterLevelTo(3);
		EXPECT_EQ(RunFrames(c.frames, c.frameTime), c.flecks) << c.frames << " x " << c.frameTime;
	}
	EXPECT_STREQ(m_pPlayer->m_pSplashEmitter->GetDebugName(), "splish");
}

TEST_F(PlayerWaterEffectsTest, FlecksStayBelowTheSurfaceMeasuredOncePerDive)
{
	m_Particles.m_Materials.Add("effects/fleck_cement1", 16, 16);
	m_Particles.m_Materials.Add("effects/fleck_cement2", 16, 16);
	m_pPlayer->SetWaterLevelTo(3);
	RunFrames(50, 0.02f);
	const std::vector<const SimpleEmitterParticle *> flecks = Flecks();
	ASSERT_FALSE(flecks.empty());
	for (const SimpleEmitterParticle *fleck : flecks)
	{
		const SimpleEmitterParticle &p = *fleck;
		EXPECT_LE(p.m_Pos.z, 100.0f);
		EXPECT_GE(p.m_flDieTime, 2.0f);
		EXPECT_LE(p.m_flDieTime, 4.0f);
		EXPECT_EQ(p.m_uchStartAlpha, 255);
		EXPECT_EQ(p.m_uchEndAlpha, 0);
		const IMaterial *found = ParticleMaterialOf(p.m_pSubTexture);
		const std::string material = found ? found->GetName() : "";
		EXPECT_TRUE(material == "effects/fleck_cement1" || material == "effects/fleck_cement2") << material;
	}

	// The surface rises while the player stays under: the old height holds
	// until the next dive.
	m_Water.m_flSurface = 1000.0f;
	const size_t before = Flecks().size();
	RunFrames(50, 0.02f);
	for (const SimpleEmitterParticle *fleck : Flecks())
		EXPECT_LE(fleck->m_Pos.z, 100.0f);
	EXPECT_GT(Flecks().size(), before);
	m_pPlayer->SetWaterLevelTo(2);
	EXPECT_EQ(RunFrames(50, 0.02f), 0) << "eyes just above the water emit nothing";
	m_pPlayer->SetWaterLevelTo(3);
	RunFrames(200, 0.02f);
	bool above = false;
	for (const SimpleEmitterParticle *fleck : Flecks())
		above = above || fleck->m_Pos.z > 100.0f;
	EXPECT_TRUE(above) << "the new dive measured the higher surface";
}
} // namespace

namespace
{
// A player with a custom file, an engine that keeps its copies, and a sound
// engine that keeps what it plays.
class CCustomFileEngine final : public IEngineClient
{
public:
	bool GetPlayerInfo(int clientIndex, EnginePlayerInfo *info) override
	{
		*info = EnginePlayerInfo{};
		info->m_CustomFiles[0] = m_nChecksum;
		return clientIndex == 1;
	}
	int Cmd_Argc() override { return 0; }
	const char *Cmd_Argv(int) override { return ""; }
	void ClientCmd(const char *) override {}
	void FireEvents() override {}
	void GetViewAngles(QAngle &angles) override { angles = QAngle(0, 0, 0); }
	void SetViewAngles(const QAngle &) override {}
	int GetLocalPlayer() override { return 1; }
	bool IsInGame() override { return true; }
	int GetTickCount() override { return 0; }
	void ServerCmd(const char *, bool) override {}
	bool CopyLocalFile(const char *source, const char *destination) override
	{
		m_Copies.push_back(std::string(source) + " -> " + destination);
		return m_bCopySucceeds;
	}
	uint32 m_nChecksum = 0x0A0B0C0Du;
	bool m_bCopySucceeds = true;
	std::vector<std::string> m_Copies;
};

class CKeptSounds final : public IEngineSound
{
public:
	bool PrecacheSound(const char *, bool) override { return true; }
	bool IsSoundPrecached(const char *) override { return true; }
	void EmitSound(IRecipientFilter &filter, int entityIndex, int channel, const char *wave, float volume,
		int soundLevel, int, int, const Vector *, const Vector *, CUtlVector<Vector> *, bool, float, int) override
	{
		char line[256];
		snprintf(line, sizeof(line), "%s from %d channel %d volume %.1f level %d to %d players", wave, entityIndex,
			channel, volume, soundLevel, filter.RecipientCount());
		m_Played.push_back(line);
	}
	void StopSound(int, int, const char *) override {}
	std::vector<std::string> m_Played;
};

class PlayerCustomSoundTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pEngineBefore = engine;
		m_pSoundBefore = enginesound;
		m_pFilesBefore = g_pFullFileSystem;
		engine = &m_Engine;
		enginesound = &m_Sounds;
		g_pFullFileSystem = &m_Files;
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		cl_customsounds.SetStringValue("1");
	}
	void TearDown() override
	{
		m_pPlayer->ReleaseObject();
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		engine = m_pEngineBefore;
		enginesound = m_pSoundBefore;
		g_pFullFileSystem = m_pFilesBefore;
		cl_customsounds.SetStringValue("0");
	}

	CCustomFileEngine m_Engine;
	CKeptSounds m_Sounds;
	CExistingFiles m_Files;
	IEngineClient *m_pEngineBefore = nullptr;
	IEngineSound *m_pSoundBefore = nullptr;
	IFileSystem *m_pFilesBefore = nullptr;
	C_BasePlayer *m_pPlayer = nullptr;
};

TEST_F(PlayerCustomSoundTest, PlaysThePlacedFileOrHasTheEngineCopyTheDownloadFirst)
{
	m_Files.m_Names.insert("downloads/0d0c0b0a.dat");
	m_pPlayer->PlayCustomSound();
	EXPECT_EQ(m_Engine.m_Copies, std::vector<std::string>{"downloads/0d0c0b0a.dat -> sound/temp/0d0c0b0a.wav"});
	const std::string played = "temp/0d0c0b0a.wav from 1 channel 2 volume 1.0 level 75 to 1 players";
	EXPECT_EQ(m_Sounds.m_Played, std::vector<std::string>{played});

	m_Files.m_Names.insert("sound/temp/0d0c0b0a.wav");
	m_pPlayer->PlayCustomSound();
	EXPECT_EQ(m_Engine.m_Copies.size(), 1u) << "a placed file is not copied again";
	EXPECT_EQ(m_Sounds.m_Played.size(), 2u);
}

TEST_F(PlayerCustomSoundTest, NothingPlaysWithoutTheSettingAFileOrACopy)
{
	m_Files.m_Names.insert("downloads/0d0c0b0a.dat");
	m_Engine.m_bCopySucceeds = false;
	m_pPlayer->PlayCustomSound();
	EXPECT_TRUE(m_Sounds.m_Played.empty()) << "the engine refused the download";

	m_Engine.m_bCopySucceeds = true;
	m_Files.m_Names.clear();
	m_pPlayer->PlayCustomSound();
	EXPECT_EQ(m_Engine.m_Copies.size(), 1u) << "no download to copy";

	m_Files.m_Names.insert("sound/temp/0d0c0b0a.wav");
	cl_customsounds.SetStringValue("0");
	m_pPlayer->PlayCustomSound();
	cl_customsounds.SetStringValue("1");
	m_Engine.m_nChecksum = 0;
	m_pPlayer->PlayCustomSound();
	EXPECT_TRUE(m_Sounds.m_Played.empty());
}
} // namespace
