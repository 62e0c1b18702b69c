// User commands built by the input object: movement and turning from the
// keys, the ring of commands, their seeds and their coding.
#include "client/input/input.h"

#include <gtest/gtest.h>

#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"

#include <cstring>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/entity/baseentity.h"
#include "game_shared/player/usercmd.h"
#include "inputfixture.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"

#ifdef ZYR_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace
{
// The tests press keys through Command, build numbered commands with Build, and check the
// resulting CUserCmd or the view angles kept in m_Engine. Held keys, view angles, a pending weapon
// and the stored commands carry over from one build to the next, so the order of calls within a
// test is part of what it checks. The coding tests write commands to a bit buffer and read them
// back, which works only when both sides use the same base command.
class InputCommandTest : public InputTest
{
protected:
	// Hands back a reference to the stored command, not a copy. A test that builds or decodes into
	// the same slot again before checking has to copy the result first.
	const CUserCmd &Build(int number, bool active = true, float sampleTime = 0.015f)
	{
		input->BuildCommand(number, sampleTime, active);
		const CUserCmd *cmd = input->GetCommandBySequence(number);
		EXPECT_NE(cmd, nullptr);
		// EXPECT_NE records a failure but lets the function go on, so a missing command still
		// needs something to refer to. Being static, it outlives the return.
		static const CUserCmd none;
		return cmd ? *cmd : none;
	}
};

// A weapon in the entity list: its slot is its index.
class CTestWeapon : public C_BaseEntity
{
public:
	explicit CTestWeapon(int index) : m_nIndex(index) {}
	ICollideable *GetCollisionObject() override { return nullptr; }
	// Does nothing, because the tests hold these weapons as locals, which must not be deleted.
	void ReleaseObject() override {}
	int GetEntityIndex() const override { return m_nIndex; }
	int m_nIndex;
};

// Every field that travels, compared.
void ExpectSameCommand(const CUserCmd &a, const CUserCmd &b)
{
	EXPECT_EQ(a.command_number, b.command_number);
	EXPECT_EQ(a.tick_count, b.tick_count);
	// Angles are compared exactly, so a built command whose angles do not survive the 16-bit
	// coding would not equal its decoded copy.
	EXPECT_EQ(a.viewangles, b.viewangles);
	EXPECT_EQ(a.forwardmove, b.forwardmove);
	EXPECT_EQ(a.sidemove, b.sidemove);
	EXPECT_EQ(a.upmove, b.upmove);
	EXPECT_EQ(a.buttons, b.buttons);
	EXPECT_EQ(a.impulse, b.impulse);
	EXPECT_EQ(a.weaponselect, b.weaponselect);
	EXPECT_EQ(a.random_seed, b.random_seed);
	EXPECT_EQ(a.mousedx, b.mousedx);
	EXPECT_EQ(a.mousedy, b.mousedy);
}
} // namespace

TEST_F(InputCommandTest, TheForwardKeyMovesHalfInItsFirstCommandThenFullAndNothingAfterItsRelease)
{
	Command("+forward 87");
	const CUserCmd first = Build(1);
	EXPECT_EQ(first.forwardmove, 200.0f);
	EXPECT_EQ(first.buttons, 0x8);
	EXPECT_EQ(Build(2).forwardmove, 400.0f);
	Command("-forward 87");
	const CUserCmd released = Build(3);
	EXPECT_EQ(released.forwardmove, 0.0f);
	EXPECT_EQ(released.buttons, 0);

	// Back, sideways and upward keys, each at full speed once held.
	Command("+back 1");
	Command("+moveright 2");
	Command("+moveup 3");
	// Uses up the half-strength first command of the three new keys. Checked here, the back key
	// would give -200 instead of -400.
	Build(4);
	const CUserCmd held = Build(5);
	EXPECT_EQ(held.forwardmove, -400.0f);
	EXPECT_EQ(held.sidemove, 400.0f);
	EXPECT_EQ(held.upmove, 320.0f);
	// Only the back and right keys set a bit; the upward key moves the player without one.
	EXPECT_EQ(held.buttons, 0x10 | 0x400);
}

TEST_F(InputCommandTest, TurnKeysTurnTheEnginesViewAndTheCommandCarriesIt)
{
	m_Engine.m_ViewAngles = QAngle(10.0f, 20.0f, 0.0f);
	Command("+left 1");
	Build(1, true, 0.1f); // half a frame: 0.1 * 210 * 0.5
	EXPECT_FLOAT_EQ(m_Engine.m_ViewAngles.y, 30.5f);
	// The key is now held for the whole frame: 0.1 * 210 = 21 degrees, from 30.5 to 51.5.
	const CUserCmd cmd = Build(2, true, 0.1f);
	EXPECT_FLOAT_EQ(m_Engine.m_ViewAngles.y, 51.5f);
	EXPECT_EQ(cmd.viewangles, m_Engine.m_ViewAngles);
	EXPECT_EQ(cmd.buttons, 0x80);

	// With the speed button the turn slows; strafing turns into a side move.
	Command("+speed 2");
	Build(3, true, 0.1f);
	// 21 * 0.67 = 14.07, so the yaw ends near 65.57; the tolerance absorbs float rounding.
	EXPECT_NEAR(m_Engine.m_ViewAngles.y, 51.5f + 21.0f * 0.67f, 1e-4);
	Command("+strafe 3");
	const float yaw = m_Engine.m_ViewAngles.y;
	// The left key has been held since command 1, so the side move is at full strength at once,
	// and the speed key does not reduce it.
	EXPECT_EQ(Build(4).sidemove, -400.0f);
	EXPECT_EQ(m_Engine.m_ViewAngles.y, yaw);
}

TEST_F(InputCommandTest, KeyboardPitchIsClampedAndOnlyWithoutMouseLook)
{
	Command("+lookdown 1");
	Build(1, true, 1.0f);
	EXPECT_EQ(m_Engine.m_ViewAngles.x, 0.0f); // the mouse looks
	Set("cl_mouselook", "0");
	// A whole second of turning runs past the limit, so the check sees the clamp at 89 and not the
	// turning speed.
	Build(2, true, 1.0f);
	EXPECT_EQ(m_Engine.m_ViewAngles.x, 89.0f);
	m_Engine.m_ViewAngles = QAngle(-100.0f, 0.0f, 70.0f);
	Command("-lookdown 1");
	Build(3, true, 1.0f);
	// The limits hold with no pitch key down too: pitch -100 becomes -89 and roll 70 becomes 50.
	EXPECT_EQ(m_Engine.m_ViewAngles, QAngle(-89.0f, 0.0f, 50.0f));
}

TEST_F(InputCommandTest, InactiveInputBuildsNoMovementButKeepsTheViewAndTheHeldButtons)
{
	m_Engine.m_ViewAngles = QAngle(5.0f, 6.0f, 0.0f);
	Command("+forward 1");
	Command("+left 2");
	const CUserCmd cmd = Build(1, false);
	EXPECT_EQ(cmd.forwardmove, 0.0f);
	EXPECT_EQ(cmd.viewangles, QAngle(5.0f, 6.0f, 0.0f));
	// The left key reports its bit although it did not turn the view.
	EXPECT_EQ(cmd.buttons, 0x8 | 0x80);

	// Unless noclipping during a pause is allowed.
	Set("sv_noclipduringpause", "1");
	// This is the full 400, not the 200 of a fresh press: the inactive build already used up the
	// key's first command.
	EXPECT_EQ(Build(2, false).forwardmove, 400.0f);
}

TEST_F(InputCommandTest, AJoystickAddsTheForwardOrBackBitOfTheNetMove)
{
	Set("joystick", "1");
	Command("+forward 1");
	EXPECT_EQ(Build(1).buttons, 0x8);
	Command("-forward 1");
	Command("+back 2");
	EXPECT_EQ(Build(2).buttons, 0x10);
	Command("+forward 1");
	// Here forward counts half and back fully, 200 - 400 = -200. By command 4 both are full and
	// cancel to zero.
	Build(3);
	EXPECT_EQ(Build(4).buttons, 0x8 | 0x10); // no net move: the keys' bits only
}

TEST_F(InputCommandTest, CommandsNinetyApartShareASlotAndNegativeNumbersHaveNone)
{
	Build(5);
	EXPECT_NE(input->GetCommandBySequence(5), nullptr);
	Build(95);
	// 95 - 90 = 5, so command 95 overwrote the slot of 5. The lookup must compare the stored
	// number, or it would answer 95 when asked for 5.
	EXPECT_EQ(input->GetCommandBySequence(5), nullptr);
	EXPECT_EQ(input->GetCommandBySequence(95)->command_number, 95);
	// In C++ a negative number keeps its sign under %, so -5 % 90 is -5, outside an array, while
	// -90 % 90 is 0, a real slot. The sign itself has to be refused.
	for (int negative : {-1, -5, -90, -95})
	{
		EXPECT_EQ(input->GetCommandBySequence(negative), nullptr) << negative;
		input->BuildCommand(negative, 0.015f, true); // builds nothing
	}
	EXPECT_EQ(input->GetCommandBySequence(95)->command_number, 95);

	// A decoded negative number is read and dropped: the stream stays in step.
	CUserCmd cmd;
	cmd.command_number = -5;
	// A set button makes the dropped command recognisable: were it stored in the slot shared by 5
	// and 95, the last check would find 0x8.
	cmd.buttons = 0x8;
	uint8 bytes[64];
	CBitWriter writer(bytes, sizeof(bytes));
	const CUserCmd cleared;
	WriteUserCmdDelta(&writer, &cmd, &cleared);
	// Marks where the first command ends. A second one follows, so a decode that read too far
	// would have bits to consume and be caught by the position check.
	const int firstBits = writer.m_iCurBit;
	WriteUserCmdDelta(&writer, &cleared, &cleared);
	CBitReader reader(bytes, sizeof(bytes), writer.m_iCurBit);
	input->DecodeCommand(&reader, -5);
	EXPECT_EQ(reader.m_iCurBit, firstBits);
	EXPECT_EQ(input->GetCommandBySequence(95)->buttons, 0);
}

TEST_F(InputCommandTest, TheSeedIsBytesSixToNineOfTheNumbersMd5WithBitThirtyOneClear)
{
#ifndef ZYR_HAVE_OPENSSL
	GTEST_SKIP() << "OpenSSL is not available";
#else
	for (int number : {1, 2, 42, 95, 1000, 123456789, 0x7FFFFFFF})
	{
		// The number is hashed as four bytes, lowest first: 1000, or 0x3E8, becomes E8 03 00 00.
		const uint8 le[4] = {static_cast<uint8>(number), static_cast<uint8>(number >> 8),
			static_cast<uint8>(number >> 16), static_cast<uint8>(number >> 24)};
		unsigned char digest[EVP_MAX_MD_SIZE];
		EVP_Digest(le, sizeof(le), digest, nullptr, EVP_md5(), nullptr);
		// Digest byte 6 is the lowest byte of the seed. The mask keeps the value non-negative as
		// an int32.
		const uint32 expected = (static_cast<uint32>(digest[6]) | static_cast<uint32>(digest[7]) << 8 |
									static_cast<uint32>(digest[8]) << 16 | static_cast<uint32>(digest[9]) << 24) &
								0x7FFFFFFFu;
		EXPECT_EQ(Build(number).random_seed, static_cast<int32>(expected)) << number;
		EXPECT_EQ(Build(number).random_seed, static_cast<int32>(expected)) << number; // every build alike
	}
#endif
}

TEST_F(InputCommandTest, ACommandEncodedAndDecodedFillsItsSlotAsWritten)
{
	m_Engine.m_ViewAngles = QAngle(12.345f, 270.5f, 0.0f);
	Command("+forward 1");
	Command("impulse 101");
	// The copy matters: DecodeCommand refills slot 7 below, and a reference would then compare the
	// decoded angles with themselves.
	const CUserCmd built = Build(7);
	uint8 bytes[64];
	CBitWriter writer(bytes, sizeof(bytes));
	input->EncodeCommand(&writer, 7);
	CUserCmd expected;
	CBitReader check(bytes, sizeof(bytes), writer.m_iCurBit);
	const CUserCmd cleared;
	// Coding loses angle precision, so the expected command is read from the same bits instead of
	// being taken from the built one.
	ReadUserCmdDelta(&check, &expected, &cleared);

	CBitReader reader(bytes, sizeof(bytes), writer.m_iCurBit);
	input->DecodeCommand(&reader, 7);
	const CUserCmd &decoded = *input->GetCommandBySequence(7);
	ExpectSameCommand(decoded, expected);
	EXPECT_EQ(decoded.impulse, built.impulse);
	EXPECT_FALSE(decoded.viewangles == built.viewangles); // 16-bit angles

	// A number the ring no longer holds is encoded as a cleared command.
	uint8 other[64];
	CBitWriter overwritten(other, sizeof(other));
	// 97 falls in the slot of 7, which holds command 7, so the numbers differ and the stored
	// movement must not be sent.
	input->EncodeCommand(&overwritten, 97);
	CBitReader back(other, sizeof(other), overwritten.m_iCurBit);
	CUserCmd read;
	ReadUserCmdDelta(&back, &read, &cleared);
	EXPECT_EQ(read.command_number, 0);
	EXPECT_EQ(read.forwardmove, 0.0f);
	EXPECT_EQ(read.buttons, 0);
	EXPECT_EQ(read.impulse, 0);
}

TEST_F(InputCommandTest, DeltasAreWrittenAgainstTheEarlierCommandOrAClearedOne)
{
	Command("+forward 1");
	Build(1);
	Build(2);
	uint8 bytes[64];
	CBitWriter writer(bytes, sizeof(bytes));
	// An earlier number of -1 means there is no earlier command, so the base is a cleared one.
	ASSERT_TRUE(input->WriteCommandDelta(&writer, -1, 1, false));
	ASSERT_TRUE(input->WriteCommandDelta(&writer, 1, 2, true));
	CBitReader reader(bytes, sizeof(bytes), writer.m_iCurBit);
	CUserCmd first, second;
	const CUserCmd cleared;
	ReadUserCmdDelta(&reader, &first, &cleared);
	// Command 2 was written against command 1, so it can only be read once the first has been
	// decoded.
	ReadUserCmdDelta(&reader, &second, &first);
	ExpectSameCommand(first, *input->GetCommandBySequence(1));
	ExpectSameCommand(second, *input->GetCommandBySequence(2));
}

TEST_F(InputCommandTest, AnOverflowingWriteWarnsAndAnswersFalse)
{
	Command("+forward 1");
	Build(3);
	uint8 bytes[2];
	CBitWriter writer(bytes, sizeof(bytes));
	CSpewCapture spew;
	EXPECT_FALSE(input->WriteCommandDelta(&writer, -1, 3, true));
	char expected[128];
	// Formatted after the write because the warning reports the writer's bit position at the
	// overflow.
	snprintf(expected, sizeof(expected),
		"WARNING! User command buffer overflow(%i %i), last cmd was %i bits long\n", -1, 3, writer.m_iCurBit);
	EXPECT_EQ(spew.Text(), expected);
}

TEST_F(InputCommandTest, WithoutAClientModeEveryKeyGoesToTheEngine)
{
	EXPECT_EQ(input->FilterKeyEvent(1, 65, "+forward"), 1);
}

TEST_F(InputCommandTest, OnlyTheLastWeaponSelectedGoesOutAndOneThatIsGoneStaysPending)
{
	CClientEntityList list;
	CClientEntityList *savedList = cl_entitylist;
	cl_entitylist = &list;
	CTestWeapon first(20), second(21), gone(22);
	list.AddNetworkableEntity(&first, 20);
	list.AddNetworkableEntity(&second, 21);
	list.AddNetworkableEntity(&gone, 22);

	input->SelectWeaponForCommand(&first);
	input->SelectWeaponForCommand(&second);
	EXPECT_EQ(Build(1).weaponselect, 21);
	// A selection goes out once; the next command carries none.
	EXPECT_EQ(Build(2).weaponselect, 0);

	input->SelectWeaponForCommand(&gone);
	list.RemoveEntity(gone.GetEntityHandle());
	EXPECT_EQ(Build(3).weaponselect, 0);
	list.AddNetworkableEntity(&gone, 22); // a new serial: the old handle stays dead
	EXPECT_EQ(Build(4).weaponselect, 0);
	input->SelectWeaponForCommand(nullptr);
	input->SelectWeaponForCommand(&first);
	EXPECT_EQ(Build(5).weaponselect, 20);
	EXPECT_EQ(Build(5).weaponsubtype, 0);

	// A weapon's subtype goes out with it.
	C_BaseCombatWeapon *typed = new C_BaseCombatWeapon;
	typed->InitNetworkedEntity(23, 1);
	typed->SetSubType(2);
	input->SelectWeaponForCommand(typed);
	const CUserCmd &command = Build(6);
	EXPECT_EQ(command.weaponselect, 23);
	EXPECT_EQ(command.weaponsubtype, 2);
	// Released while cl_entitylist still points at the test's own list, which is a local.
	typed->ReleaseObject();

	for (C_BaseEntity *entity : {static_cast<C_BaseEntity *>(&first), static_cast<C_BaseEntity *>(&second),
			 static_cast<C_BaseEntity *>(&gone)})
		list.RemoveEntity(entity->GetEntityHandle());
	cl_entitylist = savedList;
}

// Between two commands the view follows the input: the engine's angles, as
// the client mode leaves them, become the local player's view angles.
TEST_F(InputCommandTest, ASampleBetweenCommandsTurnsTheLocalPlayersView)
{
	C_BasePlayer *player = new C_BasePlayer;
	player->InitNetworkedEntity(1, 1);
	C_BaseEntity::SetLocalPlayerEntity(player);
	m_Engine.m_ViewAngles = QAngle(12.0f, 34.0f, 0.0f);
	input->SampleMouseExtra(0.015f, false);
	EXPECT_EQ(player->pl.v_angle, QAngle(12.0f, 34.0f, 0.0f));
	// Cleared before the release, so the local player does not point at a released entity.
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	player->ReleaseObject();
	ProcessDataChangedEvents();
}
