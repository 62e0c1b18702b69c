// The material-modify control's proxies: setting a variable from text on the
// control's own material, the float lerp between truncated ends, the frame
// animation of the whole texture or a commanded range, and the control's
// new-command flag from the semaphore.
#include "client/world/materialmodifycontrol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "engine/itexture.h"
#include "host/render/materialsystem.h"
#include "testglobals.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace
{
// Reports a fixed frame count, which the frame animation needs to find the texture's end. The
// reference count calls do nothing because the fixture holds the texture as a plain member, so its
// lifetime never depends on who refers to it.
class CFramesTexture final : public ITexture
{
public:
	explicit CFramesTexture(int frames) : m_nFrames(frames) {}
	void IncrementReferenceCount() override {}
	void DecrementReferenceCount() override {}
	int GetNumAnimationFrames() const override { return m_nFrames; }

private:
	int m_nFrames;
};

// The drawn entity: counts its wrap notices.
class CDrawnEntity : public C_BaseEntity
{
public:
	float GetAuxFloat() override { return 0.0f; }
	void SpareHookN() override { ++m_nWraps; }
	int m_nWraps = 0;
};

// Drives one proxy over one material and one drawn entity. A test calls Start first, then hangs
// controls on the entity with AddControl, and each BindAt stands for one draw at a time the test
// picks. Results are read back from the material's variables through Var.
class MaterialModifyTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_Material.AddVar("$basetexture")->SetTextureValue(&m_Texture);
		// No animated frame is -1, so a variable the proxy never wrote can be told from one set to
		// frame 0. $warpamount starts at -1 for the same reason.
		m_Material.AddVar("$frame")->SetIntValue(-1);
		m_Material.AddVar("$warpamount")->SetFloatValue(-1.0f);
		m_Material.AddVar("$color")->SetVecValue(0.0f, 0.0f, 0.0f);
		m_Entity.InitNetworkedEntity(400, 1);
	}
	void TearDown() override
	{
		// The controls come from new in AddControl, so they are released here, while the entity
		// they are attached to still exists.
		for (C_MaterialModifyControl *control : m_Controls)
			control->ReleaseObject();
		if (m_pProxy)
			m_pProxy->Release();
		m_Material.FindDefinedVar("$basetexture")->SetTextureValue(nullptr);
	}
	// Makes the named proxy through the interface factory and initialises it with animation keys.
	// It returns false when the factory knows no such name or Init refuses, so every test asserts
	// on it before binding.
	bool Start(const char *name)
	{
		m_pProxy = static_cast<IMaterialProxy *>(
			CreateInterface((std::string(name) + "_IMaterialProxy003").c_str(), nullptr));
		KeyValues *keys = new KeyValues(name);
		keys->WriteString("animatedTextureVar", "$basetexture");
		keys->WriteString("animatedTextureFrameNumVar", "$frame");
		// At 4 frames a second, the 0.25 s steps used by the tests advance exactly one frame each.
		keys->WriteInt("animatedTextureFrameRate", 4);
		keys->WriteInt("animationNoWrap", 1);
		const bool started = m_pProxy && m_pProxy->Init(&m_Material, keys);
		// The keys are gone before the first bind, so the proxy has to take what it needs from
		// them during Init.
		keys->Destroy();
		return started;
	}
	// A control parented to the drawn entity, as its creating update leaves it.
	C_MaterialModifyControl *AddControl(int mode, const char *var = "", const char *value = "")
	{
		auto *control = new C_MaterialModifyControl;
		// Indices run from 401 upwards by the number of controls made so far, which keeps them
		// apart from each other and from the drawn entity's 400.
		control->InitNetworkedEntity(401 + static_cast<int>(m_Controls.size()), 1);
		control->m_nModifyMode = mode;
		V_CopyString(control->m_szMaterialVar, var, sizeof(control->m_szMaterialVar));
		V_CopyString(control->m_szMaterialVarValue, value, sizeof(control->m_szMaterialVarValue));
		// The creating update leaves the control with a new command pending, so its first bind
		// starts the lerp or animation clock. Tests fill in the remaining fields after this and
		// before they bind.
		control->BeforeDataChange(DATA_UPDATE_CREATED);
		control->OnDataChanged(DATA_UPDATE_CREATED);
		control->m_pMaterial = &m_Material;
		// The proxy reaches its controls through the drawn entity's children, so a control without
		// this parent would have no effect on the bind.
		control->AttachToParent(&m_Entity, 0);
		m_Controls.push_back(control);
		return control;
	}
	void BindAt(float time)
	{
		// Only the current time varies. The frame time stays at 0.25 s even when a test jumps
		// several seconds between binds.
		m_Globals->m_flCurTime = time;
		m_Globals->m_flFrameTime = 0.25f;
		m_pProxy->OnBind(static_cast<IClientRenderable *>(&m_Entity));
	}
	CHostMaterialVar *Var(const char *name) { return m_Material.FindDefinedVar(name); }

	CScopedTestGlobals m_Globals{gpGlobals};
	CFramesTexture m_Texture{8};
	CHostMaterial m_Material{"models/faceandhair", "Other textures", "Unlit", false};
	CHostMaterial m_Other{"models/other", "Other textures", "Unlit", false};
	CDrawnEntity m_Entity;
	std::vector<C_MaterialModifyControl *> m_Controls;
	IMaterialProxy *m_pProxy = nullptr;
};

TEST_F(MaterialModifyTest, SetVariableWorksOnlyOnTheControlsOwnMaterialAndNeverFromEmptyText)
{
	ASSERT_TRUE(Start("MaterialModify"));
	C_MaterialModifyControl *control = AddControl(1, "$color", "[1 0.5 0.25]");
	// The control now names a material other than the one being bound, so $color must keep the
	// zeros from SetUp.
	control->m_pMaterial = &m_Other;
	BindAt(1.0f);
	EXPECT_EQ(Var("$color")->Describe(), "[0 0 0]");

	control->m_pMaterial = &m_Material;
	control->m_szMaterialVarValue[0] = '\0';
	BindAt(1.0f);
	EXPECT_EQ(Var("$color")->Describe(), "[0 0 0]");

	// The value's kind comes from its text.
	const struct
	{
		const char *value;
		const char *described;
	} cases[] = {{"[1 0.5 0.25]", "[1 0.5 0.25]"}, {"7", "7"}, {"0.5", "0.5"}, {"pink", "pink"}};
	// All rows write the same variable, so it also has to change kind each time: from a vector to
	// 7, to 0.5 and then to plain text.
	for (const auto &c : cases)
	{
		V_CopyString(control->m_szMaterialVarValue, c.value, sizeof(control->m_szMaterialVarValue));
		BindAt(1.0f);
		EXPECT_EQ(Var("$color")->Describe(), c.described) << c.value;
	}
}

// The ends 0.75 and 10.5 are cut to 0 and 10. One second into the two-second lerp therefore gives
// 5, where untruncated ends would give 5.625, and five seconds in the value is held at 10.
TEST_F(MaterialModifyTest, AFloatLerpRunsBetweenTheTruncatedEndsAndRestartsAtANewCommand)
{
	ASSERT_TRUE(Start("MaterialModify"));
	C_MaterialModifyControl *control = AddControl(3, "$warpamount");
	control->m_flFloatLerpStartValue = 0.75f;
	control->m_flFloatLerpEndValue = 10.5f;
	control->m_flFloatLerpTransitionTime = 2.0f;
	BindAt(10.0f); // the new command starts the clock
	EXPECT_FLOAT_EQ(Var("$warpamount")->GetFloatValue(), 0.0f);
	BindAt(11.0f);
	EXPECT_FLOAT_EQ(Var("$warpamount")->GetFloatValue(), 5.0f);
	BindAt(15.0f);
	EXPECT_FLOAT_EQ(Var("$warpamount")->GetFloatValue(), 10.0f);

	// The server toggles the semaphore: the lerp starts again.
	control->BeforeDataChange(DATA_UPDATE_DATATABLE_CHANGED);
	// The flip has to fall between the two calls, since the control raises its new-command flag
	// when the semaphore differs across an update.
	control->m_bNewAnimCommandsSemaphore = !control->m_bNewAnimCommandsSemaphore;
	control->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	BindAt(16.0f);
	EXPECT_FLOAT_EQ(Var("$warpamount")->GetFloatValue(), 0.0f);

	// No transition time: the end at once.
	control->m_flFloatLerpTransitionTime = 0.0f;
	// The time is the same as at the bind before, so no time has passed since the restart. A zero
	// duration must still give the end value, not the start or a division by zero.
	BindAt(16.0f);
	EXPECT_FLOAT_EQ(Var("$warpamount")->GetFloatValue(), 10.0f);
}

TEST_F(MaterialModifyTest, AFloatLerpFollowsTheVariableTheControlNamesNow)
{
	// Two controls on different variables share the proxy; a control may be
	// renamed, or name a variable the material only gains later.
	ASSERT_TRUE(Start("MaterialModify"));
	C_MaterialModifyControl *warp = AddControl(3, "$warpamount");
	C_MaterialModifyControl *late = AddControl(3, "$late");
	for (C_MaterialModifyControl *control : {warp, late})
	{
		// No transition time is set here, and the checks expect each variable to take its end
		// value at the first bind.
		control->m_flFloatLerpStartValue = 2.0f;
		control->m_flFloatLerpEndValue = 6.0f;
	}
	BindAt(1.0f);
	EXPECT_FLOAT_EQ(Var("$warpamount")->GetFloatValue(), 6.0f);
	// A bind does not create the variable a control names; it skips that control and still serves
	// the other one.
	EXPECT_EQ(Var("$late"), nullptr);

	m_Material.AddVar("$late")->SetFloatValue(-1.0f);
	V_CopyString(warp->m_szMaterialVar, "$frame", sizeof(warp->m_szMaterialVar));
	warp->m_flFloatLerpEndValue = 3.0f;
	// Puts the old variable back to -1, so the last check can show that the renamed control no
	// longer writes to it.
	Var("$warpamount")->SetFloatValue(-1.0f);
	BindAt(2.0f);
	EXPECT_FLOAT_EQ(Var("$late")->GetFloatValue(), 6.0f);
	EXPECT_FLOAT_EQ(Var("$frame")->GetFloatValue(), 3.0f);
	EXPECT_FLOAT_EQ(Var("$warpamount")->GetFloatValue(), -1.0f);
}

TEST_F(MaterialModifyTest, SeveralControlsApplyInChildOrderAndTheLastWins)
{
	ASSERT_TRUE(Start("MaterialModify"));
	AddControl(1, "$color", "[1 1 1]");
	AddControl(1, "$color", "[0 1 0]");
	AddControl(7, "$color", "[0 0 1]"); // no such mode: nothing
	BindAt(1.0f);
	// The value of the last setting control in the parent's child order.
	std::string expected;
	int setters = 0;
	// Walks the children instead of assuming that they are kept in the order they were added. The
	// cast holds because AddControl is the only thing that attaches children to this entity.
	for (C_BaseEntity *child = m_Entity.GetFirstChildEntity(); child; child = child->GetNextSiblingEntity())
	{
		auto *control = static_cast<C_MaterialModifyControl *>(child);
		if (control->m_nModifyMode == 1)
		{
			expected = control->m_szMaterialVarValue;
			++setters;
		}
	}
	// Guards the expectation itself: both mode 1 controls must have been found, and the mode 7 one
	// must not count as a setter.
	ASSERT_EQ(setters, 2);
	EXPECT_EQ(Var("$color")->Describe(), expected);
}

TEST_F(MaterialModifyTest, FrameAnimationThroughTheGeneralProxyDoesNothing)
{
	// Kept: that proxy reads no animation keys, so it has no frame variable.
	ASSERT_TRUE(Start("MaterialModify"));
	C_MaterialModifyControl *control = AddControl(2);
	control->m_iFrameStart = 0;
	control->m_iFrameEnd = 3;
	control->m_flFramerate = 4.0f;
	BindAt(1.0f);
	EXPECT_EQ(Var("$frame")->GetIntValue(), -1);
	// The command is still pending because nothing played it. With the animated proxy the same
	// flag is cleared by the binds.
	EXPECT_TRUE(control->HasNewAnimationCommands());
}

// No control is attached, so the proxy plays all 8 frames by itself. Frame 7 is reached at 1.75 s,
// and the five later binds, up to 3 s, hold it while the entity is told of the wrap only once.
TEST_F(MaterialModifyTest, AOneShotWholeTextureAnimationHoldsItsLastFrameAndWrapsOnce)
{
	ASSERT_TRUE(Start("MaterialModifyAnimated"));
	std::vector<int> frames;
	for (int i = 0; i <= 12; ++i)
	{
		BindAt(0.25f * static_cast<float>(i));
		frames.push_back(Var("$frame")->GetIntValue());
	}
	EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 7, 7}));
	EXPECT_EQ(m_Entity.m_nWraps, 1);
}

// The clock starts at the first bind, at 10 s, so the frames count from the range's start: 2, 3
// and 4 at 10, 10.25 and 10.5 s. Later binds would give 5 and more, but without wrapping they stay
// at 4.
TEST_F(MaterialModifyTest, ACommandedRangePlaysFromItsStartAndANewCommandRestartsIt)
{
	ASSERT_TRUE(Start("MaterialModifyAnimated"));
	C_MaterialModifyControl *control = AddControl(2);
	control->m_iFrameStart = 2;
	control->m_iFrameEnd = 4;
	control->m_flFramerate = 4.0f;
	control->m_bWrap = false;
	std::vector<int> frames;
	for (int i = 0; i <= 5; ++i)
	{
		BindAt(10.0f + 0.25f * static_cast<float>(i));
		frames.push_back(Var("$frame")->GetIntValue());
	}
	// Frames 2 to 4, then the range's last frame held.
	EXPECT_EQ(frames, (std::vector<int>{2, 3, 4, 4, 4, 4}));
	EXPECT_FALSE(control->HasNewAnimationCommands());

	control->BeforeDataChange(DATA_UPDATE_DATATABLE_CHANGED);
	control->m_bNewAnimCommandsSemaphore = !control->m_bNewAnimCommandsSemaphore;
	control->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	BindAt(20.0f);
	EXPECT_EQ(Var("$frame")->GetIntValue(), 2);

	// A range to the texture's end (-1) stops at its last frame.
	control->m_iFrameEnd = -1;
	// The changed end is sent along with a new command, so the range plays again from frame 2. It
	// reaches frame 7 at 31.25 s and must still hold it at 33 s.
	control->BeforeDataChange(DATA_UPDATE_DATATABLE_CHANGED);
	control->m_bNewAnimCommandsSemaphore = !control->m_bNewAnimCommandsSemaphore;
	control->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	for (int i = 0; i <= 12; ++i)
		BindAt(30.0f + 0.25f * static_cast<float>(i));
	EXPECT_EQ(Var("$frame")->GetIntValue(), 7);
}
} // namespace
