// Buttons: the press cycle with its outputs, staying in, "Press", locked use
// and its feedback spacing, damage presses, the turning button, and the
// momentary button held, released, returning and driven by "SetPosition".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "movertest.h"
#include "savedlevelbuffer.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/mapents/buttons.h"
#include "spewcapture.h"

namespace
{
const char *const kButtonOutputs[] = {"OnPressed", "OnIn", "OnOut", "OnUseLocked", "OnDamaged", "OnUnpressed",
	"OnFullyOpen", "OnFullyClosed", "OnReachedPosition"};

class ButtonsTest : public MoverTest
{
protected:
	void SetUp() override
	{
		MoverTest::SetUp();
		// 32 wide along x: a button pushed along x travels 32 - 2 - 4 = 26.
		m_Model = BrushModel(Vector(-16, -8, -8), Vector(16, 8, 8));
		m_Engine.AddSoundScript("Buttons.snd2", {"locked.wav"});
		m_pPlayer = Make<CIoTestEntity>("player", "alice");
		m_pPlayer->m_bPlayer = true;
	}
	// The keys plus every output wired to the probe with the output's name.
	template <class T>
	T *Button(const char *classname, std::vector<std::pair<std::string, std::string>> keys)
	{
		// Each output passes its own name as the parameter, with no delay and no limit on firings,
		// so Received lists the names in the order they fired.
		for (const char *output : kButtonOutputs)
			keys.push_back({output, std::string("probe,TakeString,") + output + ",0,-1"});
		return Spawn<T>(classname, "button", keys, m_Model);
	}
	// Counts since the last ClearSounds. The wave is the one behind "Buttons.snd2", which a
	// "locked_sound" of 2 plays.
	int LockedSounds()
	{
		int count = 0;
		for (const auto &sound : m_Engine.SoundsEmitted())
			count += sound.wave == "locked.wav" ? 1 : 0;
		return count;
	}

	std::string m_Model;
	CIoTestEntity *m_pPlayer = nullptr;
};
} // namespace

TEST_F(ButtonsTest, UsedButtonGoesInWaitsAndComesBackOut)
{
	// 26 units at 260 a second take 0.1 s, so the button is in after 0.2 s. The wait of 1 s and
	// the way back end at about 1.2 s, inside the 1.5 s run in all.
	CBaseButton *button = Button<CBaseButton>("func_button", {{"spawnflags", "1024"}, {"speed", "260"}, {"wait", "1"},
		{"locked_sentence", "2"}, {"unlocked_sentence", "300"}});
	EXPECT_EQ(button->m_vecPosition2, Vector(26, 0, 0)) << "movedir 0 0 0 is +x; 32 - 2 - lip 4";
	EXPECT_STREQ(button->m_ls.sLockedSentence, "ND");
	EXPECT_EQ(button->m_bUnlockedSentence, 0) << "a sentence number outside the table is refused";
	EXPECT_TRUE(button->GetCapabilityFlags() & FCAP_IMPULSE_USE);
	button->ReceiveUse(m_pPlayer, m_pPlayer, USE_TOGGLE, 0.0f);
	EXPECT_EQ(button->m_toggle_state, TS_GOING_UP);
	RunFor(0.2f);
	EXPECT_EQ(button->GetLocalOrigin(), Vector(26, 0, 0));
	EXPECT_EQ(Received(), (std::vector<std::string>{"OnPressed", "OnIn"}));
	button->ReceiveUse(m_pPlayer, m_pPlayer, USE_TOGGLE, 0.0f);
	RunFor(1.3f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"OnOut"})) << "a use while in does nothing without the toggle flag";
	EXPECT_EQ(button->GetLocalOrigin(), Vector(0, 0, 0));
	EXPECT_EQ(button->m_toggle_state, TS_AT_BOTTOM);
}

TEST_F(ButtonsTest, WaitMinusOneStaysInUntilPressSendsItOut)
{
	// No spawn flag for use is given: "Press" works without it. At speed 1000 the way in takes
	// 0.026 s, so for nearly all of the 5 s the button is in and the wait of -1 keeps it there.
	CBaseButton *button = Button<CBaseButton>("func_button", {{"wait", "-1"}, {"speed", "1000"}});
	Input(button, "Press");
	RunFor(5.0f);
	EXPECT_EQ(button->m_toggle_state, TS_AT_TOP);
	EXPECT_EQ(Received(), (std::vector<std::string>{"OnPressed", "OnIn"}));
	Input(button, "Press");
	RunFor(0.2f);
	EXPECT_EQ(button->m_toggle_state, TS_AT_BOTTOM);
	EXPECT_EQ(Received(), (std::vector<std::string>{"OnPressed", "OnOut"}));
}

TEST_F(ButtonsTest, LockedButtonFiresUseLockedAndItsSoundAtMostTwiceASecond)
{
	// 3072 is 1024 + 2048, usable and locked.
	CBaseButton *button = Button<CBaseButton>("func_button", {{"spawnflags", "3072"}, {"locked_sound", "2"}});
	m_Engine.ClearSounds();
	// 67 ticks of 0.015 s make one second. The use at 0 gives feedback and so does the one at 0.51
	// s, the first tick past half a second; a third would need 1.01 s or later, and the last use
	// comes at 0.99 s.
	for (int tick = 0; tick < 67; ++tick)
	{
		button->ReceiveUse(m_pPlayer, m_pPlayer, USE_TOGGLE, 0.0f);
		RunFor(0.015f);
	}
	EXPECT_EQ(Received(), (std::vector<std::string>{"OnUseLocked", "OnUseLocked"})) << "one second of uses";
	EXPECT_EQ(LockedSounds(), 2);
	EXPECT_EQ(button->m_toggle_state, TS_AT_BOTTOM);
	Input(button, "Unlock");
	button->ReceiveUse(m_pPlayer, m_pPlayer, USE_TOGGLE, 0.0f);
	EXPECT_EQ(button->m_toggle_state, TS_GOING_UP);
}

TEST_F(ButtonsTest, DamageWithoutAResolvedAttackerFiresOnDamagedOnly)
{
	CBaseButton *button = Button<CBaseButton>("func_button", {{"spawnflags", "512"}});
	// With no attacker the hit counts as damage but nobody has pressed the button. The same info
	// is sent again below with an attacker set, and that alone turns it into a press.
	CTakeDamageInfo hit(nullptr, nullptr, 10.0f, 2);
	EXPECT_EQ(button->ApplyDamage(hit), 0);
	RunFor(0.015f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"OnDamaged"}));
	EXPECT_EQ(button->m_toggle_state, TS_AT_BOTTOM);
	hit.SetAttacker(m_pPlayer);
	button->ApplyDamage(hit);
	RunFor(0.015f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"OnDamaged", "OnPressed"}));
	EXPECT_EQ(button->m_toggle_state, TS_GOING_UP);
}

TEST_F(ButtonsTest, ToggleRotatingButtonTurnsInAndBackOnTheNextUse)
{
	// 90 degrees at 900 a second take 0.1 s. Received is read once, at the end, so the list shows
	// both uses in order, and the second one fires OnPressed again before OnOut.
	CRotButton *button =
		Button<CRotButton>("func_rot_button", {{"spawnflags", "32"}, {"distance", "90"}, {"speed", "900"}});
	button->ReceiveUse(m_pPlayer, m_pPlayer, USE_TOGGLE, 0.0f);
	RunFor(0.2f);
	EXPECT_EQ(button->GetLocalAngles(), QAngle(0, 90, 0));
	RunFor(3.0f);
	EXPECT_EQ(button->m_toggle_state, TS_AT_TOP) << "a toggle button stays in";
	button->ReceiveUse(m_pPlayer, m_pPlayer, USE_TOGGLE, 0.0f);
	RunFor(0.2f);
	EXPECT_EQ(button->GetLocalAngles(), QAngle(0, 0, 0));
	EXPECT_EQ(Received(), (std::vector<std::string>{"OnPressed", "OnIn", "OnPressed", "OnOut"}));
}

TEST_F(ButtonsTest, MomentaryButtonHeldFromZeroTurnsTowardOneAndReturnsWhenReleased)
{
	// The full travel takes 90 / 90 = 1 s out and 90 / 45 = 2 s back. Held for 34 x 0.015 = 0.51
	// s, the wheel is near 0.51, within the 0.05 allowed.
	CMomentaryRotButton *wheel = Button<CMomentaryRotButton>("momentary_rot_button",
		{{"spawnflags", "1024"}, {"distance", "90"}, {"speed", "90"}, {"returnspeed", "45"}});
	EXPECT_EQ(wheel->m_direction, -1) << "start position 0";
	for (int tick = 0; tick < 34; ++tick) // held for about half a second
	{
		wheel->ReceiveUse(m_pPlayer, m_pPlayer, USE_SET, 1.0f);
		RunFor(0.015f);
	}
	EXPECT_EQ(wheel->m_direction, 1);
	const float held = wheel->CurrentPosition();
	EXPECT_NEAR(held, 0.5f, 0.05f);
	EXPECT_EQ(Received().front(), "OnPressed");

	// The last use came one tick before the end of the loop. After 0.06 s it is 0.075 s old, still
	// a hold; after another 0.06 s it is 0.135 s old and the button lets go.
	RunFor(0.06f);
	EXPECT_TRUE(Received().empty()) << "still within 0.1 s of the last use";
	RunFor(0.06f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"OnUnpressed"}));
	// The wheel turned on until the hold ran out, to about 54 degrees, and needs 1.2 s back at 45
	// a second.
	RunFor(2.0f);
	EXPECT_FLOAT_EQ(wheel->CurrentPosition(), 0.0f);
	EXPECT_EQ(wheel->GetLocalAngles(), QAngle(0, 0, 0));
	EXPECT_TRUE(Received().empty()) << "the automatic return fires no OnFullyOpen";
	EXPECT_FLOAT_EQ(wheel->m_Position.Get(), 0.0f);
}

TEST_F(ButtonsTest, MomentarySetPositionMovesThereAndToItsOwnPositionFiresNothing)
{
	// The spawn angle stands for position 0.5 of 90 degrees, so position 0 is at -45 and position
	// 1 at +45.
	CMomentaryRotButton *wheel =
		Button<CMomentaryRotButton>("momentary_rot_button", {{"distance", "90"}, {"speed", "180"}, {"StartPosition", "0.5"}});
	EXPECT_EQ(wheel->GetLocalAngles(), QAngle(0, 0, 0));
	EXPECT_EQ(wheel->m_start, QAngle(0, -45, 0));
	Input(wheel, "SetPosition", Float(0.5f));
	RunFor(0.5f);
	EXPECT_TRUE(Received().empty());

	Input(wheel, "SetPosition", Float(1.0f));
	RunFor(0.5f);
	EXPECT_EQ(wheel->GetLocalAngles(), QAngle(0, 45, 0));
	EXPECT_EQ(Received(), (std::vector<std::string>{"OnFullyClosed", "OnReachedPosition"}));
	EXPECT_FLOAT_EQ(wheel->m_Position.Get(), 1.0f);
	// -3 is held to 0, which is the angle -45; the jump fires none of the outputs the move above
	// did.
	Input(wheel, "SetPositionImmediately", Float(-3.0f));
	EXPECT_EQ(wheel->GetLocalAngles(), QAngle(0, -45, 0));
	RunFor(0.1f);
	EXPECT_TRUE(Received().empty());
}

TEST_F(ButtonsTest, MomentaryButtonWithoutTravelStaysAtZeroAndDoesNotJiggle)
{
	CSpewCapture spew;
	CMomentaryRotButton *wheel = Button<CMomentaryRotButton>("momentary_rot_button",
		{{"spawnflags", std::to_string(0x400 | 0x800 | 0x2000)}, {"distance", "0"}, {"StartPosition", "2"}});
	EXPECT_NE(spew.Text(SPEW_WARNING).find("WARNING: Momentary door (button) start position not between 0 and 1.  "
										   "Clamping.\n"),
		std::string::npos);
	// With a distance of 0 the position would be 30 / 0; it is 0 at any angle instead.
	EXPECT_FLOAT_EQ(wheel->CurrentPosition(QAngle(0, 30, 0)), 0.0f);
	wheel->ReceiveUse(m_pPlayer, m_pPlayer, USE_SET, 1.0f);
	RunFor(1.0f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"OnUseLocked"}));
	EXPECT_EQ(wheel->GetLocalAngles(), QAngle(0, 0, 0));
	EXPECT_TRUE(std::isfinite(wheel->m_Position.Get()));
}

TEST_F(ButtonsTest, SavedMomentaryButtonComesBackWithItsPositionAndReturnMove)
{
	CMomentaryRotButton *wheel = Button<CMomentaryRotButton>("momentary_rot_button",
		{{"spawnflags", "1024"}, {"distance", "90"}, {"returnspeed", "45"}, {"locked_sound", "2"}});
	// One use, then 0.3 s, catches the wheel on its way back: about 10 degrees out in 0.1 s at the
	// default speed of 100, then 0.2 s back at 45 a second, which leaves roughly 1 degree and a
	// position just above 0.
	wheel->ReceiveUse(m_pPlayer, m_pPlayer, USE_SET, 1.0f);
	RunFor(0.3f);
	// The copy is made but not spawned, so the values checked below have to come through the save.
	CMomentaryRotButton *copy = Make<CMomentaryRotButton>("momentary_rot_button");
	ASSERT_TRUE(SaveAndRestoreEntity(wheel, copy));
	EXPECT_FLOAT_EQ(copy->m_Position.Get(), wheel->m_Position.Get());
	EXPECT_GT(copy->m_Position.Get(), 0.0f);
	EXPECT_EQ(copy->m_start, wheel->m_start);
	EXPECT_EQ(copy->m_bLockedSound, 2);
	EXPECT_EQ(copy->m_direction, -1) << "released: returning";
	EXPECT_TRUE(copy->m_pfnMoveDone == static_cast<BASEPTR>(&CMomentaryRotButton::ReturnMoveDone));
	EXPECT_EQ(copy->m_OnUnpressed.ActionCount(), 1);
}

// Numbers a map, "AddOutput" or an input may give that are no finite number,
// or whose products are none: the wheel's position stays a fraction 0..1 and
// its angles and "Position" output stay numbers through a hold, the release
// and return, "SetPosition" and "SetPositionImmediately".
TEST_F(ButtonsTest, MomentaryButtonStaysAFractionWhateverTheNumbers)
{
	// 1e39 is beyond the largest float, about 3.4e38, and turns infinite; "info_target" can do so
	// too, as C number parsing accepts a leading "inf". A later key arrives after the spawn, so
	// checks made only while spawning would miss it.
	struct Case
	{
		const char *name;
		std::vector<std::pair<std::string, std::string>> keys;
		std::pair<std::string, std::string> later; // applied after spawning, as "AddOutput" does
		float setTo;
	};
	const float nan = std::nanf("");
	const Case cases[] = {
		{"distance beyond the float range", {{"distance", "1e39"}}, {}, 0.5f},
		{"distance beyond it, negative", {{"distance", "-1e39"}, {"StartPosition", "1"}}, {}, 0.5f},
		{"distance text starting like inf", {{"distance", "info_target"}}, {}, 0.5f},
		{"speed beyond the range", {{"distance", "90"}, {"speed", "-1e39"}}, {}, 0.5f},
		{"return speed beyond the range", {{"distance", "90"}, {"returnspeed", "1e39"}}, {}, 0.5f},
		{"distance made infinite later", {{"distance", "90"}}, {"distance", "1e39"}, 0.5f},
		{"speed made infinite later", {{"distance", "90"}}, {"speed", "1e39"}, 0.25f},
		{"return speed made infinite later", {{"distance", "90"}}, {"returnspeed", "1e39"}, 0.5f},
		{"position NaN", {{"distance", "90"}}, {}, nan},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		std::vector<std::pair<std::string, std::string>> keys = c.keys;
		keys.push_back({"spawnflags", "1024"});
		keys.push_back({"returnspeed", "45"});
		// The last value of a repeated key wins, so the common return speed of 45 is moved to the
		// front, where a case can override it.
		std::rotate(keys.begin(), keys.end() - 1, keys.end()); // a case's own return speed comes later
		CMomentaryRotButton *wheel = Button<CMomentaryRotButton>("momentary_rot_button", keys);
		if (!c.later.first.empty())
			wheel->ApplyKeyValue(c.later.first.c_str(), c.later.second.c_str());
		int bad = 0;
		// Comparing NaN with <= or >= is false, so the range tests are written as "not inside" and
		// count it as bad; "below 0 or above 1" would let it through.
		auto check = [&] {
			const float position = wheel->CurrentPosition();
			if (!(position >= 0.0f && position <= 1.0f) || !IsFinite(wheel->GetLocalAngles()) ||
				!std::isfinite(wheel->m_Position.Get()) || !(wheel->m_IdealYaw >= 0.0f && wheel->m_IdealYaw <= 1.0f))
				++bad;
		};
		// Checks after every tick, so a bad value that lasts a moment and then recovers is still
		// counted.
		auto runChecked = [&](float seconds) {
			for (float t = 0.0f; t < seconds; t += 0.015f)
			{
				RunFor(0.015f);
				check();
			}
		};
		check();
		for (int tick = 0; tick < 20; ++tick)
		{
			wheel->ReceiveUse(m_pPlayer, m_pPlayer, USE_SET, 1.0f);
			runChecked(0.015f);
		}
		runChecked(1.0f);
		Input(wheel, "SetPosition", Float(c.setTo));
		runChecked(1.0f);
		Input(wheel, "SetPositionImmediately", Float(c.setTo));
		check();
		EXPECT_EQ(bad, 0) << "checks outside 0..1 or not numbers";
		Received();
	}
}

TEST_F(ButtonsTest, MomentaryButtonCountsNumbersThatAreNotFiniteAsNone)
{
	// No travel: position 0 wherever it turns.
	CMomentaryRotButton *endless = Button<CMomentaryRotButton>("momentary_rot_button",
		{{"spawnflags", "1024"}, {"distance", "1e39"}, {"StartPosition", "0.5"}});
	// An infinite distance counts as 0, so half of it gives a start angle of 0 rather than an
	// infinite one.
	EXPECT_FLOAT_EQ(endless->m_flMoveDistance, 0.0f);
	EXPECT_EQ(endless->m_start, QAngle(0, 0, 0));
	EXPECT_FLOAT_EQ(endless->CurrentPosition(QAngle(0, 30, 0)), 0.0f);

	// The default speed, and no return.
	CMomentaryRotButton *wheel = Button<CMomentaryRotButton>("momentary_rot_button",
		{{"spawnflags", "1024"}, {"distance", "90"}, {"speed", "-1e39"}, {"returnspeed", "1e39"}});
	EXPECT_FLOAT_EQ(wheel->m_flSpeed, 100.0f);
	EXPECT_FLOAT_EQ(wheel->m_returnSpeed, 0.0f);
	// The last of 20 uses is at 19 x 0.015 = 0.285 s, and 0.1 s more makes 0.385 s; at 100 degrees
	// a second that is 38.5 of 90, about 0.43. The second that follows would show a return if
	// there were one.
	for (int tick = 0; tick < 20; ++tick) // held 0.3 s, turning until 0.1 s after the last use
	{
		wheel->ReceiveUse(m_pPlayer, m_pPlayer, USE_SET, 1.0f);
		RunFor(0.015f);
	}
	RunFor(1.0f);
	EXPECT_NEAR(wheel->CurrentPosition(), 38.5f / 90.0f, 0.02f) << "0.385 s at 100 degrees a second; no return";

	// A NaN parameter is position 0, as a number below 0 is.
	Input(wheel, "SetPositionImmediately", Float(std::nanf("")));
	EXPECT_FLOAT_EQ(wheel->m_IdealYaw, 0.0f);
	EXPECT_EQ(wheel->GetLocalAngles(), QAngle(0, 0, 0));
}
