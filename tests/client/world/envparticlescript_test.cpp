// The particle script: sprites made and removed by its animation events on
// the walker's attachments, their sizes, the sequence scale about the
// origin, a new sequence clearing them, and its look (never a model).
#include "client/world/envparticlescript.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <typeinfo>
#include <vector>

#include "../animation/animationfixture.h"
#include "game/clientclass.h"
#include "game/receivetable.h"
#include "particletest.h"

namespace
{
class EnvParticleScriptTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_Particles.m_Materials.Add("sprites/plain", 32, 32);
		m_Particles.m_Materials.Add("sprites/big", 32, 32)->AddVar("$spritesize")->m_flValue = 250.0f;
		m_Particles.m_Materials.Add("sprites/small", 32, 32)->AddVar("$spritesize")->m_flValue = 6.0f;
		m_pScript = Make<C_EnvParticleScript>("models/walker.mdl");
		m_pScript->AssignSequence(0);
		m_pScript->OnDataChanged(DATA_UPDATE_CREATED);
	}

	std::vector<C_EnvParticleScript::ScriptParticle *> Sprites()
	{
		ParticleHeader *all[kMaxParticles];
		const int count = m_pScript->m_ParticleEffect.CollectParticles(kMaxParticles, all);
		std::vector<C_EnvParticleScript::ScriptParticle *> out;
		for (int i = 0; i < count; ++i)
			out.push_back(static_cast<C_EnvParticleScript::ScriptParticle *>(all[i]));
		return out;
	}
	void Event(int event, const char *options)
	{
		m_pScript->OnAnimEvent(Vector(0, 0, 0), QAngle(0, 0, 0), event, options);
	}
	void Step()
	{
		ParticleSimulateCursor cursor{};
		cursor.m_pBinding = &m_pScript->m_ParticleEffect;
		const auto &batches = m_pScript->m_ParticleEffect.GetBatches();
		for (unsigned short i = batches.Head(); i != batches.InvalidIndex(); i = batches.Next(i))
		{
			cursor.m_pBatch = batches[i];
			cursor.m_flFrameTime = 0.015f;
			m_pScript->StepParticles(&cursor);
		}
	}
	Vector Attachment(const char *name)
	{
		Vector origin;
		QAngle angles;
		EXPECT_TRUE(m_pScript->GetAttachmentPlacement(m_pScript->FindAttachment(name), origin, angles));
		return origin;
	}

	CParticleTestScope m_Particles;
	C_EnvParticleScript *m_pScript = nullptr;
};
} // namespace

TEST(EnvParticleScriptTable, ReceivesTheSequenceScaleAfterTheModel)
{
	ReceivePropTable *table = C_EnvParticleScript::GetReceiveTable();
	EXPECT_STREQ(table->GetName(), "DT_EnvParticleScript");
	ASSERT_EQ(table->GetNumProps(), 2);
	EXPECT_STREQ(table->GetProp(1)->GetName(), "m_flSequenceScale");
	C_EnvParticleScript script;
	EXPECT_STREQ(script.GetNetworkClass()->GetName(), "CEnvParticleScript");
	EXPECT_EQ(script.DrawModelNow(0), 0);
	EXPECT_EQ(script.GetBlendAmount(), 0);
	EXPECT_TRUE(script.WantsToBeDrawn());
}

// Sizes: "$spritesize", else 100; the largest so far is kept. Sprites sit
// on their attachment; unknown attachments, short options and other events
// make nothing.
TEST_F(EnvParticleScriptTest, CreateEventsPlaceSizedSpritesOnAttachments)
{
	Event(6002, "righthand sprites/plain");
	Event(6002, "lefthand sprites/big");
	Event(6002, "eyes sprites/small");
	for (const char *bad : std::initializer_list<const char *>{"nohand sprites/plain", "righthand", "", nullptr})
		Event(6002, bad);
	std::vector<C_EnvParticleScript::ScriptParticle *> sprites = Sprites();
	ASSERT_EQ(sprites.size(), 3u);
	float total = 0.0f;
	for (const auto *sprite : sprites)
	{
		total += sprite->m_flSize;
		if (sprite->m_flSize == 100.0f)
		{
			EXPECT_EQ(sprite->m_Pos, Attachment("righthand"));
		}
	}
	EXPECT_EQ(total, 356.0f);
	EXPECT_EQ(m_pScript->m_flLargestSpriteSize, 250.0f);
}

// A destroy event removes every sprite on its attachment at the next step;
// the others stay and follow their attachment.
TEST_F(EnvParticleScriptTest, ADestroyEventRemovesEverySpriteOnItsAttachment)
{
	Event(6002, "righthand sprites/plain");
	Event(6002, "righthand sprites/small");
	Event(6002, "lefthand sprites/plain");
	Event(6003, "righthand");
	Event(6003, "nohand");
	Step();
	std::vector<C_EnvParticleScript::ScriptParticle *> sprites = Sprites();
	ASSERT_EQ(sprites.size(), 1u);
	EXPECT_EQ(sprites[0]->m_iAttachment, m_pScript->FindAttachment("lefthand"));
	EXPECT_EQ(sprites[0]->m_Pos, Attachment("lefthand"));
}

// The scale stretches each sprite's offset from the entity's origin.
TEST_F(EnvParticleScriptTest, TheSequenceScaleStretchesOffsetsFromTheOrigin)
{
	m_pScript->m_flSequenceScale = 3.0f;
	Event(6002, "eyes sprites/plain");
	const Vector origin = m_pScript->GetAbsoluteOrigin();
	const Vector expected = origin + (Attachment("eyes") - origin) * 3.0f;
	ASSERT_EQ(Sprites().size(), 1u);
	EXPECT_EQ(Sprites()[0]->m_Pos, expected);
	Step();
	EXPECT_EQ(Sprites()[0]->m_Pos, expected);
}

// A new sequence from the server clears every sprite; the same one keeps
// them.
TEST_F(EnvParticleScriptTest, ANewSequenceClearsEverySprite)
{
	Event(6002, "eyes sprites/plain");
	m_pScript->BeforeDataChange(DATA_UPDATE_DATATABLE_CHANGED);
	m_pScript->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	Step();
	EXPECT_EQ(Sprites().size(), 1u);
	m_pScript->BeforeDataChange(DATA_UPDATE_DATATABLE_CHANGED);
	m_pScript->AssignSequence(1);
	m_pScript->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	Step();
	EXPECT_TRUE(Sprites().empty());
}

// Drawn white and opaque, a square of half the sprite's size.
TEST_F(EnvParticleScriptTest, SpritesDrawWhiteSquaresOfTheirSize)
{
	Event(6002, "eyes sprites/small");
	Sprites()[0]->m_Pos.Init(0, 0, -50);
	m_Particles.m_Materials.m_Mesh.m_Drawn.clear();
	m_pScript->m_ParticleEffect.DrawModel(1);
	const auto &drawn = m_Particles.m_Materials.m_Mesh.m_Drawn;
	ASSERT_EQ(drawn.size(), 4u);
	for (const auto &vertex : drawn)
	{
		EXPECT_EQ(std::abs(vertex.m_Pos[0]), 6.0f);
		EXPECT_EQ(std::abs(vertex.m_Pos[1]), 6.0f);
		for (int c = 0; c < 4; ++c)
			EXPECT_EQ(vertex.m_Color[c], 255);
	}
}

// The manager makes one by its type name.
TEST_F(EnvParticleScriptTest, TheParticleManagerCreatesOneByItsTypeName)
{
	IParticleEffect *effect = ParticleMgr()->CreateEffect(typeid(C_EnvParticleScript).name());
	ASSERT_NE(effect, nullptr);
	EXPECT_NE(dynamic_cast<C_EnvParticleScript *>(effect), nullptr);
	delete effect;
}
