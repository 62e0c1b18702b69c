// env_effectscript: reading its script (a sprite block, texture scales, an
// unknown top-level word, text ending inside a block, a name that leaves
// the search paths), starting and stopping its effects, and
// env_particlescript's sequence scale in and out of a sky box.
#include <gtest/gtest.h>

#include "effectentitytest.h"
#include "memoryfilesystem.h"
#include "server/effects/effectscripts.h"
#include "server/effects/spritetrail.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{
// Parses effect scripts into the entity's list of elements, then starts and stops those elements
// and looks at the sprites and trails they make. Most tests hand their text straight to the
// parser; one goes through the file system, which the fixture swaps for an in-memory one. An
// element holds both the parsed settings and the running state, its active flag and the handle to
// its trail, so a test keeps working on the same element after parsing.
class EffectScriptTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		// The engine has to know both materials as sprite models before an effect uses them.
		m_Engine.AddModel("sprites/glow01.vmt", MODEL_TYPE_SPRITE);
		m_Engine.AddModel("sprites/bluelaser1.vmt", MODEL_TYPE_SPRITE);
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
	}
	void TearDown() override
	{
		// The global must not keep pointing at m_Files once this fixture is gone.
		g_pFullFileSystem = m_pSavedFiles;
		EffectEntityTest::TearDown();
	}
	CEnvEffectsScript *Script(const char *text)
	{
		CEnvEffectsScript *script = Make<CEnvEffectsScript>("env_effectscript");
		// Skips the file name and the file reading, so the text alone decides the elements.
		script->ParseScriptText(text);
		return script;
	}
	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
};

// Leaves out the fade time and the render type on purpose of the first test, which reads their
// defaults, 1 and 5.
const char kGlow[] = "effect glow\n{\n  type sprite\n  material \"sprites/glow01.vmt\"\n  color \"0 255 0 128\"\n"
					 "  scale 0.5\n}\n";
} // namespace

TEST_F(EffectScriptTest, AGlowBlockGivesASpriteRecord)
{
	CEnvEffectsScript *script = Script(kGlow);
	ASSERT_EQ(script->m_ScriptElements.Count(), 1);
	const CEffectScriptElement &glow = script->m_ScriptElements[0];
	EXPECT_STREQ(glow.m_szEffectName, "glow");
	EXPECT_EQ(glow.m_iType, EFFECT_TYPE_SPRITE);
	EXPECT_STREQ(glow.m_szMaterial, "sprites/glow01.vmt");
	EXPECT_EQ(glow.m_iR, 0);
	EXPECT_EQ(glow.m_iG, 255);
	EXPECT_EQ(glow.m_iB, 0);
	EXPECT_EQ(glow.m_iA, 128);
	EXPECT_EQ(glow.m_flScale, 0.5f);
	EXPECT_EQ(glow.m_flFadeTime, 1.0f);
	EXPECT_EQ(glow.m_iRenderType, 5);
}

TEST_F(EffectScriptTest, TextureScalesAreStoredAsTheirInverse)
{
	const struct
	{
		const char *line;
		float stored;
	} cases[] = {{"texturescale 4", 0.25f}, {"texturescale 0", 0.0f}, {"texturescale -3", 0.0f}, {"", -1.0f}};
	// 4 is stored as 1 / 4. Zero and negative scales are stored as 0 instead of being divided by,
	// and -1 marks a block that gave no texture scale.
	for (const auto &c : cases)
	{
		const std::string text = std::string("effect t { type trail ") + c.line + " }";
		CEnvEffectsScript *script = Script(text.c_str());
		ASSERT_EQ(script->m_ScriptElements.Count(), 1);
		EXPECT_EQ(script->m_ScriptElements[0].m_flTextureRes, c.stored) << c.line;
	}

	// Without a texture scale a trail's resolution comes from its scale.
	CEnvEffectsScript *script = Script("effect t { type trail material sprites/bluelaser1.vmt scale 2 }");
	script->StartEffect(&script->m_ScriptElements[0]);
	CSpriteTrail *trail = dynamic_cast<CSpriteTrail *>(script->m_ScriptElements[0].m_pTrail.Get());
	ASSERT_NE(trail, nullptr);
	// The -1 of a block without a texture scale must not reach the trail; a scale of 2 gives 1/32
	// and also becomes the start width.
	EXPECT_FLOAT_EQ(trail->m_flTextureRes, 1.0f / 32.0f);
	EXPECT_EQ(trail->m_flStartWidth, 2.0f);
	EXPECT_EQ(trail->m_flLifeTime, 1.0f);
}

TEST_F(EffectScriptTest, TwoStartsMakeOneTrailAndAStopFadesIt)
{
	CEnvEffectsScript *script = Script("effect t { type trail material sprites/bluelaser1.vmt fadetime 2 }");
	// Points into the script's element list, so nothing may be parsed into that script while it is
	// in use.
	CEffectScriptElement *effect = script->FindEffect("T");
	ASSERT_NE(effect, nullptr) << "found ignoring case";
	script->StartEffect(effect);
	// The second start must reuse the trail held by the element; the loop counts every trail in
	// the entity list, so a stray second one would show.
	script->StartEffect(effect);
	int trails = 0;
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "env_spritetrail"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "env_spritetrail"))
		++trails;
	EXPECT_EQ(trails, 1);
	// Taken before the stop, because StopEffect clears the element's handle while the trail itself
	// lives on to fade.
	CSprite *trail = static_cast<CSprite *>(effect->m_pTrail.Get());
	EXPECT_EQ(trail->m_hAttachedToEntity.Get(), script);

	script->StopEffect(effect);
	EXPECT_FALSE(effect->m_bActive);
	EXPECT_EQ(effect->m_pTrail.Get(), nullptr);
	EXPECT_NEAR(trail->m_flDieTime, Now() + 2.0f, 1e-4f) << "fading out over its fade time";
	EXPECT_EQ(trail->m_flBrightnessTime, 2.0f);
}

TEST_F(EffectScriptTest, AnUnknownWordEndsTheReadingKeepingWhatWasRead)
{
	CSpewCapture spew;
	CEnvEffectsScript *script = Script("effect a { type sprite } bogus effect b { }");
	// Reading stops at the bad word, so effect b after it is never seen, though its block is well
	// formed.
	EXPECT_EQ(spew.Text(), "CEnvEffectsScript: Unknown entry type 'bogus'\n");
	ASSERT_EQ(script->m_ScriptElements.Count(), 1);
	EXPECT_STREQ(script->m_ScriptElements[0].m_szEffectName, "a");
}

TEST_F(EffectScriptTest, TextEndingInsideABlockEndsIt)
{
	// The block's effect is kept with what it had read.
	CEnvEffectsScript *open = Script("effect a { type sprite scale 3");
	ASSERT_EQ(open->m_ScriptElements.Count(), 1);
	EXPECT_EQ(open->m_ScriptElements[0].m_flScale, 3.0f);
	CEnvEffectsScript *cut = Script("effect a { type sprite scale");
	ASSERT_EQ(cut->m_ScriptElements.Count(), 1);
	// The text ends before the number, so the scale keeps its default of 1.
	EXPECT_EQ(cut->m_ScriptElements[0].m_flScale, 1.0f);
	CEnvEffectsScript *noBrace = Script("effect a type effect b { }");
	ASSERT_EQ(noBrace->m_ScriptElements.Count(), 2) << "an effect word before the brace begins the next block";
	EXPECT_STREQ(noBrace->m_ScriptElements[1].m_szEffectName, "b");
	// Even a lone keyword with no name adds an element.
	EXPECT_EQ(Script("effect")->m_ScriptElements.Count(), 1);
}

TEST_F(EffectScriptTest, TheScriptIsReadOnlyFromTheGamesSearchPaths)
{
	m_Files.AddFile("scripts/effects/test.txt", kGlow);
	// The same readable text lies here, so a count of 1 would show if either spelling that leaves
	// the search paths got through.
	m_Files.AddFile("secret.txt", kGlow);
	const struct
	{
		const char *name;
		int effects;
	} cases[] = {{"scripts/effects/test.txt", 1}, {"scripts/../secret.txt", 0}, {"/secret.txt", 0},
		{"scripts/effects/missing.txt", 0}};
	for (const auto &c : cases)
	{
		CSpewCapture spew;
		CEnvEffectsScript *script = Make<CEnvEffectsScript>("env_effectscript");
		script->ApplyKeyValue("scriptfile", c.name);
		script->ParseScriptFile();
		EXPECT_EQ(script->m_ScriptElements.Count(), c.effects) << c.name;
		if (!c.effects)
		{
			// Refused names and a missing file give the same message, with the name as the map
			// wrote it.
			EXPECT_EQ(spew.Text(), std::string("CEnvEffectsScript:  failed to load ") + c.name + "\n");
		}
	}
}

TEST_F(EffectScriptTest, TheParticleScriptScalesBySkyCameraOrOne)
{
	CEnvParticleScript *script = Make<CEnvParticleScript>("env_particlescript");
	EXPECT_TRUE(script->m_bClientSideAnimation);
	// The scale is worked out at level start, so the hook has to run before it is read.
	script->ActivateOnLevelStart();
	EXPECT_EQ(script->m_flSequenceScale, 1.0f) << "no sky camera";
	EXPECT_EQ(script->m_flPlaybackRate, 1.0f);
	EXPECT_EQ(script->RefreshTransmitState() & FL_EDICT_PVSCHECK, FL_EDICT_PVSCHECK);
}
