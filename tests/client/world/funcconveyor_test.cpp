// The conveyor's scrolling proxy: half a texture a second at speed 64 in
// either direction, still at speed 0, and nothing for other entities.
#include "client/core/engineinterfaces.h"
#include "client/world/funcconveyor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/receivetable.h"
#include "materialproxytest.h"
#include "testglobals.h"

namespace
{
// Adds scoped globals because the tests depend on the clock: the first one sets it for each case,
// and the matrix test relies on the starting time of 1.0.
class ConveyorProxyTest : public MaterialProxyTest
{
protected:
	ConveyorProxyTest() : m_Globals(gpGlobals, 1.0f) {}
	CScopedTestGlobals m_Globals;
};
} // namespace

TEST_F(ConveyorProxyTest, TheBeltScrollsHalfATextureASecondAtSpeedSixtyFour)
{
	// The 9s are a marker that no expected offset equals, so a proxy that writes nothing is
	// noticed.
	Var("$offset")->SetVecValue(9, 9, 9);
	IMaterialProxy *proxy = Start("ConveyorScroll", {{"textureScrollVar", "$offset"}});
	ASSERT_NE(proxy, nullptr);
	C_FuncConveyor belt;
	// The offset is -speed / 128 x time, wrapped into 0 to 1: 64 for 0.5 s gives -0.25, so 0.75,
	// and 128 for 2 s gives -2, so 0.
	const struct
	{
		float speed, time;
		float u;
	} cases[] = {{64.0f, 1.0f, 0.5f} /* -0.5 wrapped */, {-64.0f, 1.0f, 0.5f}, {64.0f, 0.5f, 0.75f},
		{-64.0f, 0.5f, 0.25f}, {0.0f, 7.0f, 0.0f}, {128.0f, 2.0f, 0.0f}};
	for (const auto &c : cases)
	{
		belt.m_flConveyorSpeed = c.speed;
		gpGlobals->m_flCurTime = c.time;
		proxy->OnBind(static_cast<IClientRenderable *>(&belt));
		const std::vector<float> offset = VecOf("$offset");
		EXPECT_NEAR(offset[0], c.u, 1e-6f) << c.speed << " at " << c.time;
		// Taking away the nearest whole number accepts 0 and 1 alike, since a shift by a whole
		// texture looks the same.
		EXPECT_NEAR(offset[1] - std::round(offset[1]), 0.0f, 1e-6f) << "no vertical movement";
		EXPECT_EQ(offset[2], 0.0f);
	}

	// Another entity, or nothing bound: unchanged.
	Var("$offset")->SetVecValue(9, 9, 9);
	C_BaseEntity other;
	proxy->OnBind(static_cast<IClientRenderable *>(&other));
	proxy->OnBind(nullptr);
	EXPECT_EQ(VecOf("$offset"), (std::vector<float>{9, 9, 9}));
}

TEST_F(ConveyorProxyTest, AMatrixVariableGetsATranslationAndAMissingOneNoProxy)
{
	const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	Var("$transform")->SetMatrixValue(identity);
	IMaterialProxy *proxy = Start("ConveyorScroll", {{"textureScrollVar", "$transform"}});
	ASSERT_NE(proxy, nullptr);
	C_FuncConveyor belt;
	belt.m_flConveyorSpeed = 64.0f;
	proxy->OnBind(static_cast<IClientRenderable *>(&belt));
	const std::vector<float> matrix = MatrixOf("$transform");
	// Element 3 is the x translation of a row-major matrix: speed 64 at time 1.0 gives -0.5,
	// wrapped to 0.5. The diagonal stays at 1, so nothing is scaled.
	EXPECT_FLOAT_EQ(matrix[3], 0.5f);
	EXPECT_FLOAT_EQ(matrix[0], 1.0f);
	EXPECT_FLOAT_EQ(matrix[15], 1.0f);

	// A name that matches no material variable and a missing key both fail at start, so no proxy
	// is left to bind.
	EXPECT_EQ(Start("ConveyorScroll", {{"textureScrollVar", "$none"}}), nullptr);
	EXPECT_EQ(Start("ConveyorScroll"), nullptr);
	EXPECT_STREQ(C_FuncConveyor::GetReceiveTable()->GetName(), "DT_FuncConveyor");
}
