// material_modify_control: the commands it stores for the clients, the
// refused ones, and to whom it is sent.
#include <gtest/gtest.h>

#include <string>

#include "logictest.h"
#include "server/mapents/materialmodifycontrol.h"

namespace
{
class MaterialModifyControlTest : public LogicTest
{
protected:
	// The second key is written in capitals and must still reach m_szMaterialVar, so key names
	// match in any case. The name "mmc" is what the warnings print in brackets.
	CMaterialModifyControl *Control()
	{
		return MakeLogic<CMaterialModifyControl>("material_modify_control", 0,
			{{"materialName", "models/props/screen"}, {"MATERIALVAR", "$frame"}}, "mmc");
	}
};
} // namespace

TEST_F(MaterialModifyControlTest, CommandsStoreTheirValuesAndFlipTheSemaphore)
{
	CMaterialModifyControl *control = Control();
	EXPECT_STREQ(control->m_szMaterialName, "models/props/screen");
	EXPECT_STREQ(control->m_szMaterialVar, "$frame");

	// The four words are first frame, last frame, frame rate and loop. The -1 is stored as it is,
	// not replaced by a frame number here.
	Input(control, "StartAnimSequence", StringValue("0 -1 15 1"));
	EXPECT_EQ(control->m_nModifyMode, MATERIAL_MODIFY_MODE_ANIM_SEQUENCE);
	EXPECT_EQ(control->m_iFrameStart, 0);
	EXPECT_EQ(control->m_iFrameEnd, -1);
	EXPECT_FLOAT_EQ(control->m_flFramerate, 15.0f);
	EXPECT_TRUE(control->m_bWrap);
	// The semaphore starts false and each accepted command flips it: true after this one, false
	// after the first lerp, true after the second.
	EXPECT_TRUE(control->m_bNewAnimCommandsSemaphore);

	Input(control, "StartFloatLerp", StringValue("0.75 10.5 2 0"));
	EXPECT_EQ(control->m_nModifyMode, MATERIAL_MODIFY_MODE_FLOAT_LERP);
	EXPECT_FALSE(control->m_bNewAnimCommandsSemaphore);
	// Sends exactly the values already stored, so the semaphore is the one field that changes.
	Input(control, "StartFloatLerp", StringValue("0.75 10.5 2 0"));
	EXPECT_TRUE(control->m_bNewAnimCommandsSemaphore) << "a repeat is a new command for the client";
	EXPECT_FLOAT_EQ(control->m_flFloatLerpStartValue, 0.75f);
	EXPECT_FLOAT_EQ(control->m_flFloatLerpEndValue, 10.5f);
	EXPECT_FLOAT_EQ(control->m_flFloatLerpTransitionTime, 2.0f);

	// The time is written as text with six decimals, so 12.5 becomes "12.500000", while
	// SetMaterialVar below keeps its text as given.
	m_Engine.Globals().m_flCurTime = 12.5f;
	Input(control, "SetMaterialVarToCurrentTime");
	EXPECT_STREQ(control->m_szMaterialVarValue, "12.500000");
	EXPECT_EQ(control->m_nModifyMode, MATERIAL_MODIFY_MODE_SETVAR);
	Input(control, "SetMaterialVar", StringValue("0.5"));
	EXPECT_STREQ(control->m_szMaterialVarValue, "0.5");
}

TEST_F(MaterialModifyControlTest, ACommandWithoutFourWordsWarnsAndChangesNothing)
{
	const std::string animWarning = "material_modify_control (mmc) received StartAnimSequence input without correct "
									"parameters. Syntax: <Frame Start> <Frame End> <Frame Rate> <Loop>\nSetting "
									"<Frame End> to -1 uses the last frame of the texture. <Loop> should be 1 or 0.\n";
	const std::string lerpWarning = "material_modify_control (mmc) received StartFloatLerp input without correct "
									"parameters. Syntax: <Start Value> <End Value> <Transition Time> <Loop>\n<Loop> "
									"should be 1 or 0.\n";
	struct Case
	{
		const char *input;
		variant_t value;
		// Refers to one of the two strings above instead of copying it, so those must be declared
		// first and outlive the cases.
		const std::string &warning;
	} cases[] = {
		{"StartAnimSequence", StringValue("0 10 15"), animWarning},
		{"StartAnimSequence", StringValue(""), animWarning},
		{"StartAnimSequence", variant_t(), animWarning},
		{"StartFloatLerp", StringValue("1 2 3"), lerpWarning},
	};
	// One control serves all the cases, so a field changed by any refused command would still show
	// in the cases after it.
	CMaterialModifyControl *control = Control();
	for (Case &c : cases)
	{
		SCOPED_TRACE(c.input);
		// A fresh capture for each case, so the comparison sees only that case's warning.
		CSpewCapture spew;
		Input(control, c.input, c.value);
		EXPECT_EQ(Reported(spew), c.warning);
		// The values a new control starts with: no mode, both frames -1 and the semaphore false. A
		// command is refused before any of them is written, even when its first words are good
		// numbers, as in "0 10 15".
		EXPECT_EQ(control->m_nModifyMode, MATERIAL_MODIFY_MODE_NONE);
		EXPECT_EQ(control->m_iFrameStart, -1);
		EXPECT_EQ(control->m_iFrameEnd, -1);
		EXPECT_FALSE(control->m_bNewAnimCommandsSemaphore);
	}
	// Numbers past the network's range are held, not overflowed.
	Input(control, "StartAnimSequence", StringValue("1e30 -1e30 nan 7"));
	EXPECT_EQ(control->m_iFrameStart, 2147483647);
	// Written as a subtraction because 2147483648 does not fit an int, so the lowest value cannot
	// be written as one negated int literal.
	EXPECT_EQ(control->m_iFrameEnd, -2147483647 - 1);
}

TEST_F(MaterialModifyControlTest, IsSentOnlyWithItsParent)
{
	CMaterialModifyControl *control = Control();
	auto *parent = Make("info_target", "screen");
	// Without a parent there is nothing to follow, so the answer is to send nothing.
	EXPECT_EQ(control->DecideTransmit(nullptr), FL_EDICT_DONTSEND);
	control->AttachToParent(parent, -1);
	// With a parent the control gives the parent's own answer, so a client gets the two together.
	EXPECT_EQ(control->DecideTransmit(nullptr), parent->DecideTransmit(nullptr));
	// Taking the parent away must bring back the first answer; the control may not hold on to what
	// the parent last said.
	control->AttachToParent(nullptr, -1);
	EXPECT_EQ(control->DecideTransmit(nullptr), FL_EDICT_DONTSEND) << "a control whose parent went is not sent";
	// The flag must be absent, so the control is not carried along in a level change.
	EXPECT_EQ(control->GetCapabilityFlags() & FCAP_ACROSS_TRANSITION, 0);
}
