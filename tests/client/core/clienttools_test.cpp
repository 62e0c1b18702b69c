// The tools' handles of client entities and the messages recording posts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/effects/baseparticleentity.h"
#include "client/core/clienttools.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/toolframework.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "client/player/baseviewmodel.h"
#include "client/view/viewrender.h"
#include "engine/iclientenginetools.h"
#include "game_shared/core/factorylist.h"
#include "host/core/clientservices.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"
#include "recordingclienttempents.h"

namespace
{
// The engine tools of the running test. ToolsFactory is a plain function without a context
// argument, so it reaches the fixture's object through this pointer.
CHostClientEngineTools *s_pEngineTools = nullptr;

// Knows one interface name and reports any other as not found; status may be null. The cast to
// IClientEngineTools comes before the conversion to void, so the caller gets the address of that
// interface.
void *ToolsFactory(const char *name, int32 *status)
{
	const bool found = std::string(name) == VCLIENTENGINETOOLS_INTERFACE_VERSION;
	if (status)
		*status = found ? INTERFACE_STATUS_FOUND : INTERFACE_STATUS_NOT_FOUND;
	return found ? static_cast<IClientEngineTools *>(s_pEngineTools) : nullptr;
}

// The tool framework takes a recording engine's tool hooks; the factories
// it found before come back at the end.
class ClientToolsTest : public testing::Test
{
protected:
	// s_pEngineTools has to be set before InitSystem, which looks the engine's tools up through
	// ToolsFactory. The stored list is a copy of the saved one with just the engine factory
	// exchanged.
	void SetUp() override
	{
		FactoryList_Get(m_Saved);
		s_pEngineTools = &m_EngineTools;
		FactoryList factories = m_Saved;
		factories.engineFactory = ToolsFactory;
		FactoryList_Store(factories);
		ASSERT_TRUE(ToolFrameworkClientSystem()->InitSystem());
	}
	// The second InitSystem makes the framework look its tools up again through the restored
	// factories. Without it, the framework would still hold m_EngineTools after the fixture is
	// destroyed.
	void TearDown() override
	{
		FactoryList_Store(m_Saved);
		ToolFrameworkClientSystem()->InitSystem();
		s_pEngineTools = nullptr;
	}

	// The caller owns the entity and ends it with ReleaseObject.
	static C_BaseEntity *MakeEntity(int index)
	{
		C_BaseEntity *entity = new C_BaseEntity;
		entity->InitNetworkedEntity(index, 1);
		return entity;
	}

	CHostClientEngineTools m_EngineTools;
	FactoryList m_Saved{};
	// A separate object from the library's ClientTools(). It is new for each test, so handle
	// numbers start again at 1.
	CClientTools m_Tools;
};

TEST_F(ClientToolsTest, HandlesStartAtOneAndAreIssuedOncePerEntity)
{
	C_BaseEntity *a = MakeEntity(5);
	C_BaseEntity *b = MakeEntity(6);
	a->SetAbsoluteOrigin(Vector(1, 2, 3));

	// Handle 0 stands for no entity, which is why the numbering starts at 1.
	EXPECT_EQ(m_Tools.HandleForEntity(nullptr), 0u);
	EXPECT_EQ(m_Tools.HandleForEntity(a), 1u);
	EXPECT_EQ(m_Tools.HandleForEntity(a), 1u) << "asked again";
	EXPECT_EQ(m_Tools.HandleForEntity(b), 2u);
	EXPECT_EQ(m_Tools.RecordableCount(), 2);
	// Positions count from 0 while handles count from 1, so position 0 holds handle 1. A position
	// outside the list answers 0.
	EXPECT_EQ(m_Tools.RecordableAt(0), 1u);
	EXPECT_EQ(m_Tools.RecordableAt(1), 2u);
	EXPECT_EQ(m_Tools.RecordableAt(2), 0u);
	EXPECT_EQ(m_Tools.RecordableAt(-1), 0u);
	EXPECT_TRUE(m_Tools.IsKnownHandle(2));
	EXPECT_FALSE(m_Tools.IsKnownHandle(3));
	// Looks up by entity index, not by handle: index 6 belongs to b, whose handle is 2.
	EXPECT_EQ(m_Tools.HandleForEntityIndex(6), 2u);
	EXPECT_EQ(m_Tools.HandleForEntityIndex(7), 0u);
	EXPECT_EQ(m_Tools.AbsOriginOf(1), Vector(1, 2, 3));
	EXPECT_EQ(m_Tools.AbsOriginOf(9), Vector(0, 0, 0)) << "an unknown handle";
	EXPECT_EQ(m_Tools.EntityIndexOf(b), 6);
	EXPECT_TRUE(m_EngineTools.GetMessages().empty()) << "nothing is posted while not recording";

	// Releasing b takes its handle off the list, so the count falls from 2 to 1 and a query with
	// the old handle answers 0.
	b->ReleaseObject();
	EXPECT_FALSE(m_Tools.IsKnownHandle(2)) << "deletion drops the handle";
	EXPECT_EQ(m_Tools.RecordableCount(), 1);
	EXPECT_EQ(m_Tools.ModelNumberOf(2), 0);
	EXPECT_TRUE(m_EngineTools.GetMessages().empty());
	a->ReleaseObject();
}

TEST_F(ClientToolsTest, AViewModelAnswersItsOwningWeaponsIndexAndAnythingElseMinusOne)
{
	auto *viewModel = new C_BaseViewModel;
	viewModel->InitNetworkedEntity(30, 1);
	auto *weapon = new C_BaseCombatWeapon;
	weapon->InitNetworkedEntity(31, 1);
	C_BaseEntity *prop = MakeEntity(32);

	EXPECT_EQ(m_Tools.OwningWeaponIndex(30), -1) << "a view model without a weapon";
	// The view model keeps a handle, not a pointer. Once the weapon is released the handle
	// resolves to nothing, and the answer goes back to -1.
	viewModel->m_hWeapon = weapon->GetRefEHandle();
	EXPECT_EQ(m_Tools.OwningWeaponIndex(30), 31);
	EXPECT_EQ(m_Tools.OwningWeaponIndex(32), -1) << "a prop";
	EXPECT_EQ(m_Tools.OwningWeaponIndex(33), -1) << "an empty slot";
	EXPECT_EQ(m_Tools.OwningWeaponIndex(-7), -1) << "no slot";

	weapon->ReleaseObject();
	EXPECT_EQ(m_Tools.OwningWeaponIndex(30), -1) << "the weapon is gone";
	viewModel->ReleaseObject();
	prop->ReleaseObject();
}

// The local player's eye for the tools, and the shadow and temp-entity
// services handed through.
TEST_F(ClientToolsTest, TheToolsReachTheLocalPlayersEyeShadowsAndTempEntities)
{
	CRecordingClientTempEnts tempEnts;
	// The nines are marks: if they are still there after the failed call, it wrote nothing.
	Vector origin(9, 9, 9);
	QAngle angles(9, 9, 9);
	float fov = 9.0f;
	EXPECT_EQ(m_Tools.LocalPlayer(), nullptr);
	EXPECT_FALSE(m_Tools.LocalPlayerEyePosition(origin, angles, fov));
	EXPECT_EQ(origin, Vector(9, 9, 9)) << "nothing written without a player";

	C_BasePlayer *player = new C_BasePlayer;
	player->InitNetworkedEntity(1, 1);
	C_BaseEntity::SetLocalPlayerEntity(player);
	player->SetAbsoluteOrigin(Vector(4, 5, 6));
	EXPECT_EQ(m_Tools.LocalPlayer(), static_cast<IClientEntity *>(player));
	ASSERT_TRUE(m_Tools.LocalPlayerEyePosition(origin, angles, fov));
	EXPECT_EQ(origin, player->GetEyePoint());
	EXPECT_EQ(angles, player->GetEyeOrientation());
	EXPECT_FLOAT_EQ(fov, player->CurrentFOV());
	// Cleared before the release, so the local player does not refer to a released entity.
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	player->ReleaseObject();

	CClientShadowMgr *shadows = ClientShadowMgr();
	const int before = shadows->ShadowCount();
	// The flags come back as 0x26: the 6 passed in, plus the bit 0x20 that creation adds.
	const unsigned short shadow = m_Tools.CreateShadow(0x1005u, 6);
	EXPECT_EQ(shadows->ShadowCount(), before + 1);
	EXPECT_EQ(shadows->FlagsOf(shadow), 0x26);
	m_Tools.DestroyShadow(shadow);
	EXPECT_EQ(shadows->ShadowCount(), before);
	// No entity has the handle: the shadow goes when it is rebuilt.
	const unsigned short orphan = m_Tools.CreateShadow(0x1005u, 6);
	// The forced update counts as a rebuild even though it ends with the orphan removed: the
	// rebuild count rises by one and the shadow count returns to its start.
	const int rebuilds = shadows->RebuildCount();
	m_Tools.UpdateShadow(orphan, true);
	EXPECT_EQ(shadows->RebuildCount(), rebuilds + 1);
	EXPECT_EQ(shadows->ShadowCount(), before);

	tempEnts.ClearRecorded();
	KeyValues *message = new KeyValues("TE_Sparks", "origin", "1 2 3");
	m_Tools.TriggerTempEntity(message);
	// Triggering the temp entity leaves the message with the caller, who destroys it.
	message->Destroy();
	ASSERT_EQ(tempEnts.Recorded().size(), 1u);
	EXPECT_EQ(tempEnts.Recorded()[0].m_Call, "TriggerTempEntity");
	EXPECT_EQ(tempEnts.Recorded()[0].m_Message, "TE_Sparks");
	tempEnts.ClearRecorded();
}

// An entity on the recording list posts its state under its handle once a
// frame while the library's tools record; taken off the list, or gone, it
// posts nothing.
TEST_F(ClientToolsTest, ARecordingEntityPostsItsStateOnceAFrameWhileTheToolsRecord)
{
	// The test's own globals let it move the frame count. The previous pointer is put back at the
	// end, because this object lives on the stack.
	CEngineGlobals globals{};
	CEngineGlobals *const previous = gpGlobals;
	gpGlobals = &globals;
	// The library's instance outlives this test, so recording is switched off again at the end.
	// Other tests may have used it too, so the expected text is built from the handle it answers,
	// not from a fixed 1.
	CClientTools *tools = ClientTools();
	C_BaseEntity *entity = MakeEntity(9);
	const ToolHandle_t handle = tools->HandleForEntity(entity);
	tools->SetEntityRecording(handle, true);
	EXPECT_TRUE(entity->IsToolRecording());
	m_EngineTools.ClearMessages();
	C_BaseEntity::ToolRecordEnties();
	EXPECT_TRUE(m_EngineTools.GetMessages().empty()) << "the tools are not recording";

	tools->SetRecordingMode(true);
	C_BaseEntity::ToolRecordEnties();
	// The frame count has not moved since the last call, so this second call must not add a
	// message.
	C_BaseEntity::ToolRecordEnties();
	const std::string state = std::to_string(handle) + " entity_state baseentity=(pointer)";
	EXPECT_EQ(m_EngineTools.GetMessages(), std::vector<std::string>{state}) << "once a frame";
	// A new frame allows one more post. The messages are not cleared in between, so the total
	// becomes 2 and then stays at 2 once the entity is off the list.
	++globals.m_nFrameCount;
	C_BaseEntity::ToolRecordEnties();
	EXPECT_EQ(m_EngineTools.GetMessages().size(), 2u);

	tools->SetEntityRecording(handle, false);
	++globals.m_nFrameCount;
	C_BaseEntity::ToolRecordEnties();
	EXPECT_EQ(m_EngineTools.GetMessages().size(), 2u) << "off the list";

	tools->SetEntityRecording(handle, true);
	// The entity is released while recording is off, and recording is then resumed. The next frame
	// must neither post for the entity nor reach it through the recording list.
	tools->SetRecordingMode(false);
	entity->ReleaseObject();
	tools->SetRecordingMode(true);
	m_EngineTools.ClearMessages();
	++globals.m_nFrameCount;
	C_BaseEntity::ToolRecordEnties();
	EXPECT_TRUE(m_EngineTools.GetMessages().empty()) << "a released entity left the list";
	tools->SetRecordingMode(false);
	gpGlobals = previous;
}

TEST_F(ClientToolsTest, RecordingPostsCreationAndDeletionUnderTheEntitysHandle)
{
	C_BaseEntity *before = MakeEntity(3);
	EXPECT_EQ(before->m_ToolHandle, 0u) << "made while not recording";

	// Creation is posted for entities made from here on. The earlier one got no handle, so the
	// next one issued is 1.
	m_Tools.SetRecordingMode(true);
	ASSERT_TRUE(m_Tools.IsRecordingMode());
	C_BaseEntity *entity = MakeEntity(7);
	ASSERT_EQ(entity->m_ToolHandle, 1u) << "the message issued its handle";
	// Built while the entity exists, since the class name comes from it. The leading 1 is the
	// handle the message is posted under.
	const std::string created =
		std::string("1 created entity=(pointer) index=7 client=1 classname=") + entity->GetClassname();
	EXPECT_EQ(m_EngineTools.GetMessages(), std::vector<std::string>{created});

	m_EngineTools.ClearMessages();
	entity->ReleaseObject();
	EXPECT_EQ(m_EngineTools.GetMessages(), std::vector<std::string>{"1 deleted"});
	EXPECT_EQ(m_Tools.RecordableCount(), 0);

	m_EngineTools.ClearMessages();
	// Recording is still on: it is the missing handle that keeps this deletion silent.
	before->ReleaseObject();
	EXPECT_TRUE(m_EngineTools.GetMessages().empty()) << "an entity without a handle goes silently";
}

TEST_F(ClientToolsTest, TheLibrarysToolsAreTheInterfaceAndARecordedEffectPostsItsEndOnce)
{
	// Both sides are compared as untyped pointers, so ClientTools() is first cast to IClientTools;
	// the address of that interface is the one a caller of CreateInterface gets.
	EXPECT_EQ(CreateInterface(VCLIENTTOOLS_INTERFACE_VERSION, nullptr),
		static_cast<void *>(static_cast<IClientTools *>(ClientTools())));

	ClientTools()->SetRecordingMode(true);
	auto *recorded = new C_BaseParticleEntity;
	// The id marks an effect the tools know. The other one keeps its default id and posts nothing
	// when deleted. The message goes out under handle 0, with the effect named by id=42 instead.
	recorded->m_iToolEffectId = 42;
	auto *unrecorded = new C_BaseParticleEntity;
	delete recorded;
	delete unrecorded;
	ClientTools()->SetRecordingMode(false);
	EXPECT_EQ(m_EngineTools.GetMessages(), std::vector<std::string>{"0 ParticleSystem_Destroy id=42"});
}
} // namespace

// A tool's camera: without one nothing changes; with one the main view is
// the camera's, the local player is seen from outside when the camera says
// so, and the listener and the viewport follow the camera.
TEST_F(ClientToolsTest, AToolsCameraReplacesTheViewListenerAndViewport)
{
	// Rendering the camera's view below changes the primary view, so both the current and the
	// previous one are saved here.
	const Vector savedPrevious = PreviousPrimaryViewOrigin();
	const QAngle savedPreviousAngles = PreviousPrimaryViewAngles();
	const Vector savedOrigin = PrimaryViewOrigin();
	const QAngle savedAngles = PrimaryViewAngles();

	Vector origin(1, 2, 3);
	QAngle angles(4, 5, 6);
	float fov = 75.0f;
	int x = 0, y = 0, width = 640, height = 480;
	// The fixture's engine tools start without a camera. Each override must then answer false and
	// leave the values passed in as they were.
	EXPECT_FALSE(ToolCameraIsThirdPerson());
	EXPECT_FALSE(ToolOverrideView(origin, angles, fov));
	EXPECT_FALSE(ToolOverrideMicrophone(origin, angles));
	ToolAdjustViewport(x, y, width, height);
	EXPECT_EQ(origin, Vector(1, 2, 3));
	EXPECT_EQ(fov, 75.0f);
	EXPECT_EQ(width, 640);

	// Third person, view and viewport have a flag each, and a default camera has them off. The
	// numbers differ from the starting values, so a value that was not taken over shows.
	CHostClientEngineTools::ToolCamera camera;
	camera.thirdPerson = true;
	camera.view = true;
	camera.origin = Vector(100, 200, 300);
	camera.angles = QAngle(10, 20, 0);
	camera.fov = 60.0f;
	camera.viewport = true;
	camera.x = 8;
	camera.y = 16;
	camera.width = 320;
	camera.height = 240;
	m_EngineTools.SetCamera(camera);
	EXPECT_TRUE(ToolCameraIsThirdPerson());
	// Holds although no local player is set yet: the camera alone decides it.
	EXPECT_TRUE(C_BasePlayer::ShouldDrawLocalPlayer());
	EXPECT_TRUE(ToolOverrideMicrophone(origin, angles));
	EXPECT_EQ(origin, camera.origin);
	ToolAdjustViewport(x, y, width, height);
	EXPECT_EQ(x, 8);
	EXPECT_EQ(height, 240);

	// Sets up the main view, where the camera's origin, angles and field of view replace the usual
	// ones and also become the primary view.
	TheViewRender->OnRenderStart();
	EXPECT_EQ(TheViewRender->GetMainView()->origin, camera.origin);
	EXPECT_EQ(TheViewRender->GetMainView()->angles, camera.angles);
	EXPECT_FLOAT_EQ(TheViewRender->GetMainView()->fov, 60.0f);
	EXPECT_EQ(PrimaryViewOrigin(), camera.origin);

	// The local player's weapon shows as its world model to a third-person
	// tool camera, as its view model in first person.
	C_BasePlayer *player = new C_BasePlayer;
	player->InitNetworkedEntity(1, 1);
	auto *viewModel = new C_BaseViewModel;
	viewModel->InitNetworkedEntity(30, 1);
	auto *weapon = new C_BaseCombatWeapon;
	weapon->InitNetworkedEntity(31, 1);
	player->m_hViewModel[0] = viewModel->GetRefEHandle();
	player->m_hActiveWeapon = weapon;
	C_BaseEntity::SetLocalPlayerEntity(player);
	EXPECT_EQ(player->GetRenderedWeaponModel(), static_cast<C_BaseEntity *>(weapon));
	// A default camera is not in third person, so the same player now shows the view model in
	// place of the weapon.
	m_EngineTools.SetCamera(CHostClientEngineTools::ToolCamera());
	EXPECT_EQ(player->GetRenderedWeaponModel(), static_cast<C_BaseEntity *>(viewModel));
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	EXPECT_EQ(player->GetRenderedWeaponModel(), static_cast<C_BaseEntity *>(weapon)) << "another player";
	weapon->ReleaseObject();
	viewModel->ReleaseObject();
	player->ReleaseObject();

	// Two calls, oldest first: the second makes the saved origin current and moves the one set
	// here into the previous place.
	SetPrimaryView(savedPrevious, savedPreviousAngles);
	SetPrimaryView(savedOrigin, savedAngles);
}
