// The screen-space effect manager and the colour correction: registration
// order, finding by name, the parameter command, start-up switches, and what
// the colour correction copies and draws (nothing on its first render, only
// the right half with split screen, nothing without lookups).
#include "client/view/screenspaceeffects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/colorcorrectioneffect.h"
#include "fakeengineclient.h"
#include "host/render/colorcorrectionsystem.h"
#include "postprocesshost.h"
#include "spewcapture.h"
#include "tier0/icommandline.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"

namespace
{
// An effect that records what the manager asks of it.
class CRecordingEffect final : public IScreenSpaceEffect
{
public:
	// Init and Shutdown only append to the log and leave m_bEnabled alone, so a flag that changes
	// while the manager initialises its effects can only have been changed through Enable.
	void Init() override { m_Calls += "init;"; }
	void Shutdown() override { m_Calls += "shutdown;"; }
	void SetParameters(KeyValues *params) override
	{
		// Writes every pair as "key=value;" in the order the keys are linked, so the tests can
		// compare both the content and the order with one string.
		for (KeyValues *key = params->FirstChild(); key; key = key->NextSibling())
			m_Calls += std::string(key->GetKeyNameText()) + "=" + key->ReadString() + ";";
	}
	void Render(int x, int y, int w, int h) override
	{
		m_Calls += "render " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
			std::to_string(h) + ";";
	}
	// Enabling is kept out of m_Calls: the expected logs hold only init, parameters, render and
	// shutdown, and the tests read the flag itself.
	void Enable(bool enable) override { m_bEnabled = enable; }
	bool IsEnabled() override { return m_bEnabled; }
	std::string m_Calls;
	bool m_bEnabled = false;
};

// The effect and its registration have static storage because the registration links itself into a
// program-wide list during static initialisation. The effect comes first, so it is constructed
// before its address is registered.
CRecordingEffect s_Recorder;
ScreenEffectRegistration s_RecorderRegistration("test_recorder", &s_Recorder);

class ScreenSpaceEffectsTest : public ::testing::Test
{
protected:
	// The recorder outlives each test, so its log and its flag are reset here; otherwise a test
	// would see the calls made in the one before it.
	void SetUp() override
	{
		m_pSavedEngine = engine;
		engine = &m_Engine;
		s_Recorder.m_Calls.clear();
		s_Recorder.m_bEnabled = false;
	}
	void TearDown() override { engine = m_pSavedEngine; }
	// Runs a console command as if it had been typed: the fake engine holds the words, and the
	// command found under words[0] is run. The first word must name a registered command, since
	// the result is cast and called without a check.
	void Run(std::vector<std::string> words)
	{
		m_Engine.m_Args = words;
		static_cast<ConCommand *>(ConVar_FindCommandBase(words[0].c_str()))->Run();
	}
	CFakeEngineClient m_Engine;
	IEngineClient *m_pSavedEngine = nullptr;
};
} // namespace

TEST_F(ScreenSpaceEffectsTest, TheListRunsFromTheLastRegisteredAndNamesIgnoreCase)
{
	// This file's effect registered after the library's colour correction.
	ASSERT_NE(ScreenEffectRegistration::s_pHead, nullptr);
	EXPECT_STREQ(ScreenEffectRegistration::s_pHead->m_pEffectName, "test_recorder");
	EXPECT_EQ(g_pScreenSpaceEffects->FindEffect("ColorCorrection"), ColorCorrectionEffect());
	EXPECT_EQ(g_pScreenSpaceEffects->FindEffect("TEST_RECORDER"), &s_Recorder);
	// The capture starts after the two successful lookups, so the text compared below belongs to
	// the failed one alone.
	CSpewCapture spew;
	EXPECT_EQ(g_pScreenSpaceEffects->FindEffect("nothing"), nullptr);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Could not find screen space effect nothing\n");
}

// The effect reads each key with the spelling the key-value symbols met
// first in the whole program: the keys are used by no other test.
TEST_F(ScreenSpaceEffectsTest, TheParameterCommandHandsPairsToTheEffect)
{
	CSpewCapture spew;
	// Six words: the command, the effect's name and two pairs. Each pair becomes one key, hence
	// two entries in the log.
	Run({"set_screen_effect_param", "test_recorder", "recorder_gain", "1", "recorder_mode", "two"});
	EXPECT_EQ(s_Recorder.m_Calls, "recorder_gain=1;recorder_mode=two;");
	// Three words do nothing; an odd count is reported.
	Run({"set_screen_effect_param", "test_recorder", "recorder_gain"});
	// After the effect's name come three words, so recorder_mode has no value. The command names
	// another effect, and the recorder's log must stay as the first command left it.
	Run({"set_screen_effect_param", "colorcorrection", "recorder_gain", "1", "recorder_mode"});
	EXPECT_EQ(s_Recorder.m_Calls, "recorder_gain=1;recorder_mode=two;");
	EXPECT_EQ(spew.Text(), "Missing hald of key/value pair.\n");
	// Cleared so that the next comparison sees only the message about the unknown effect and not
	// the one about the incomplete pair.
	spew.Clear();
	Run({"set_screen_effect_param", "filmgrain", "a", "1"});
	EXPECT_EQ(spew.Text(), "Could not find screen space effect filmgrain\n");
}

TEST_F(ScreenSpaceEffectsTest, InitKeepsEachEffectsStateAndTheSwitchesEnableByName)
{
	// The command line belongs to the whole process. Its text is copied before it is replaced and
	// put back at the end, so that later tests do not start with this switch.
	const std::string line = CommandLine_Tier0()->GetCmdLine();
	// No effect is registered under the name filmgrain, so the warning shows that the switch did
	// reach the lookup by name.
	CommandLine_Tier0()->CreateCmdLine("zyrhost -filmgrain");
	// Set before InitEffects, so the check after it proves that initialising does not reset an
	// effect that was already on.
	s_Recorder.m_bEnabled = true;
	CSpewCapture spew;
	g_pScreenSpaceEffects->InitEffects();
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Could not find screen space effect filmgrain\n");
	EXPECT_EQ(s_Recorder.m_Calls, "init;");
	EXPECT_TRUE(s_Recorder.m_bEnabled);

	g_pScreenSpaceEffects->DisableAllEffects();
	EXPECT_FALSE(s_Recorder.m_bEnabled);
	// The spelling differs from the registered one on purpose: enabling goes by name without
	// regard to case, as FindEffect does.
	g_pScreenSpaceEffects->EnableEffect("Test_Recorder");
	EXPECT_TRUE(s_Recorder.m_bEnabled);
	g_pScreenSpaceEffects->DisableEffect("test_recorder");
	// Rendering does not look at the enabled flag.
	g_pScreenSpaceEffects->RenderEffects(1, 2, 3, 4);
	g_pScreenSpaceEffects->ShutdownEffects();
	// The effect was disabled before RenderEffects, yet the render entry is there with its four
	// numbers in the order x, y, width, height.
	EXPECT_EQ(s_Recorder.m_Calls, "init;render 1 2 3 4;shutdown;");
	CommandLine_Tier0()->CreateCmdLine(line.c_str());
}

namespace
{
// The colour correction over the host's material system with a colour-
// correction system whose lookups the test sets, and a red-tinted copy
// material so that the corrected pixels show.
class ColorCorrectionTest : public ::testing::Test
{
protected:
	// The order matters: the correction system and the material are in place before the effect is
	// initialised, and the journal is emptied last, so the entries left by clearing the buffers
	// are not counted as the effect's.
	void SetUp() override
	{
		m_pSavedCorrection = g_pColorCorrection;
		g_pColorCorrection = &m_Correction;
		m_Host.Set("host_journal_render", "1");
		// The weights and the lookup count start at 0, so any other value found later was written
		// by a render. Only $weight0 and $weight1 exist, which lets a test check that further
		// weights are not added.
		ASSERT_NE(m_Host.Materials().MaterialFromText("engine/colorcorrection", "Other textures",
					  "\"Unlit\" { \"$basetexture\" \"_rt_FullFrameFB\" \"$color\" \"[1 0 0]\" "
					  "\"$weight_default\" \"0\" \"$weight0\" \"0\" \"$weight1\" \"0\" \"$num_lookups\" \"0\" }",
					  "test"),
			nullptr);
		m_Effect.Init();
		// A white back buffer makes the red tint visible: an untouched pixel keeps its green at
		// 255, a corrected one drops to 0.
		m_Host.Materials().ClearColor4ub(255, 255, 255, 255);
		m_Host.Materials().ClearBuffers(true, true);
		m_Host.Journal().Clear();
	}
	// The effect is shut down while the test's correction system is still installed; the saved
	// pointer is put back only after that.
	void TearDown() override
	{
		m_Effect.Shutdown();
		g_pColorCorrection = m_pSavedCorrection;
	}
	// Counts only the entries whose op is "draw". Each comparison adds 0 or 1, so other kinds of
	// render entry do not raise the total.
	int Draws() const
	{
		int draws = 0;
		for (const CHostJournal::Entry *entry : m_Host.Journal().OfKind("render"))
			draws += entry->Field("op") == "draw";
		return draws;
	}
	// The red component of a pixel of the back buffer.
	int RedGreen(int x, int y)
	{
		uint8 rgba[4];
		m_Host.Materials().ReadPixels(x, y, 1, 1, rgba, IMAGE_FORMAT_RGBA8888);
		// Packs two components into one number. White gives 255 * 1000 + 255 = 255255, a corrected
		// pixel 255 * 1000 + 0 = 255000; green stays below 1000, so the two cannot mix.
		return rgba[0] * 1000 + rgba[1];
	}

	// Members are destroyed in reverse order, so the host declared first outlives the correction
	// system and the effect that use it.
	CPostProcessHost m_Host{nullptr};
	CHostColorCorrectionSystem m_Correction;
	IColorCorrectionSystem *m_pSavedCorrection = nullptr;
	CColorCorrectionEffect m_Effect;
};
} // namespace

TEST_F(ColorCorrectionTest, WithoutLookupsNothingIsCopiedOrDrawn)
{
	// Rendered twice because the first render draws nothing in any case; only the second shows
	// that the missing lookups are what prevents it.
	m_Effect.Render(0, 0, 640, 480);
	m_Effect.Render(0, 0, 640, 480);
	EXPECT_TRUE(m_Host.Journal().OfKind("render").empty());
	// A render without lookups leaves one "r" in the call log; with lookups it leaves "rc", as the
	// next test expects.
	EXPECT_EQ(m_Correction.Calls(), "rr");
}

TEST_F(ColorCorrectionTest, TheFirstRenderDrawsNothingAndLaterOnesSetTheWeights)
{
	// Two lookups with the weights 0.25 and 0.5, and 0.25 for the default. After a drawing render
	// these must be found in $weight0, $weight1 and $weight_default, with $num_lookups at 2.
	m_Correction.SetLookupWeights({0.25f, 0.5f}, 0.25f);
	m_Effect.Render(0, 0, 640, 480);
	EXPECT_EQ(Draws(), 0);
	EXPECT_EQ(RedGreen(10, 10), 255255);
	m_Effect.Render(0, 0, 640, 480);
	EXPECT_EQ(Draws(), 1);
	EXPECT_EQ(m_Correction.Calls(), "rcrc");
	IMaterial *material = m_Host.Materials().FindMaterial("engine/colorcorrection", "Other textures", true, nullptr);
	bool found = false;
	EXPECT_FLOAT_EQ(material->FindVar("$weight_default", &found)->GetFloatValue(), 0.25f);
	EXPECT_FLOAT_EQ(material->FindVar("$weight1", &found)->GetFloatValue(), 0.5f);
	EXPECT_EQ(material->FindVar("$num_lookups", &found)->GetIntValue(), 2);
	// Parameters the material lacks are not added.
	material->FindVar("$weight3", &found, false);
	EXPECT_FALSE(found);
	EXPECT_EQ(RedGreen(10, 10), 255000);
}

TEST_F(ColorCorrectionTest, SplitScreenCorrectsOnlyTheRightHalf)
{
	m_Correction.SetLookupWeights({1.0f}, 0.0f);
	KeyValues *params = new KeyValues("params");
	params->WriteString("split_screen", "1");
	// The test owns the keys and destroys them right after the call; the effect must still report
	// split screen afterwards.
	m_Effect.SetParameters(params);
	params->Destroy();
	EXPECT_TRUE(m_Effect.SplitScreen());
	m_Effect.Render(0, 0, 640, 480);
	m_Effect.Render(0, 0, 640, 480);
	// The view is 640 wide, so the halves meet at x = 320: 100 lies in the untouched left half and
	// 540 in the corrected right one.
	EXPECT_EQ(RedGreen(100, 240), 255255);
	EXPECT_EQ(RedGreen(540, 240), 255000);
}

TEST_F(ColorCorrectionTest, BelowDirectX9ItRefusesToBeEnabledAndSwitchesItselfOff)
{
	ConVar *enabled = static_cast<ConVar *>(ConVar_FindCommandBase("mat_colorcorrection"));
	ASSERT_NE(enabled, nullptr);
	// With a lookup at full weight, an empty journal can only come from the DirectX level and not
	// from a lack of anything to apply.
	m_Correction.SetLookupWeights({1.0f}, 0.0f);
	m_Host.Set("host_mat_dxlevel", "81");
	CSpewCapture spew;
	m_Effect.Enable(true);
	EXPECT_FALSE(m_Effect.IsEnabled());
	EXPECT_EQ(spew.Text(), "Color correction can not be enabled when not in DX9 mode.\n");
	m_Effect.Render(0, 0, 640, 480);
	EXPECT_EQ(enabled->GetInt(), 0);
	EXPECT_TRUE(m_Host.Journal().OfKind("render").empty());
	// The render has set the variable to 0, and it is shared by the whole program, so it is
	// switched on again for the tests that follow.
	enabled->SetStringValue("1");
}

TEST_F(ScreenSpaceEffectsTest, TheColourCorrectionSwitchesEnableItThroughItsInitialisation)
{
	const std::string line = CommandLine_Tier0()->GetCmdLine();
	// The host is created before the loop because InitEffects also initialises the registered
	// colour correction, which works through the host's material system.
	CPostProcessHost host(nullptr);
	for (const char *option : {"-colorcorrection", "-tools"})
	{
		CommandLine_Tier0()->CreateCmdLine((std::string("zyrhost ") + option).c_str());
		g_pScreenSpaceEffects->InitEffects();
		EXPECT_TRUE(ColorCorrectionEffect()->IsEnabled()) << option;
		g_pScreenSpaceEffects->ShutdownEffects();
		// Initialising keeps an effect's enabled state, so without this the second switch would
		// pass on what the first one had left behind.
		g_pScreenSpaceEffects->DisableEffect("colorcorrection");
	}
	CommandLine_Tier0()->CreateCmdLine(line.c_str());
	// InitEffects and ShutdownEffects reached the recorder as well, and its log is emptied of
	// those calls.
	s_Recorder.m_Calls.clear();
}
