// The time proxy's result variable, and the proxy and leaf-system
// interfaces of the client library.
#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/view/resultproxy.h"
#include "client/view/viewrender.h"
#include "host/render/materialsystem.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"

namespace
{
TEST(ClientMaterialInterfaces, EveryProxyRequestIsANewProxyAndTheLeafSystemIsOne)
{
	// Both proxies are alive when compared. Releasing the first before asking for the second could
	// let the same address be used again.
	void *first = CreateInterface("CurrentTime_IMaterialProxy003", nullptr);
	void *second = CreateInterface("CurrentTime_IMaterialProxy003", nullptr);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_NE(first, second);
	static_cast<IMaterialProxy *>(first)->Release();
	static_cast<IMaterialProxy *>(second)->Release();

	EXPECT_EQ(CreateInterface("ClientLeafSystem002", nullptr), static_cast<void *>(ClientLeafSystem()));
	EXPECT_EQ(CreateInterface("ClientLeafSystem002", nullptr), CreateInterface("ClientLeafSystem002", nullptr));
}

TEST(ClientTimeProxy, WritesTheCurrentTimeToTheWholeResultOrOneComponent)
{
	CScopedTestGlobals globals(gpGlobals, 2.5f);
	CHostMaterial material("fixture/time", "Other textures", "Unlit", false);
	material.AddVar("$time")->SetFloatValue(0.0f);
	const float zero[3] = {0, 0, 0};
	material.AddVar("$colour")->SetVecValue(zero, 3);

	// A plain name sets every component, so "$time" read as three floats gives 2.5 each time.
	// "[1]" changes the middle one only. "[3]" lies past the last component: Init still succeeds,
	// but binding writes nothing.
	const struct
	{
		const char *resultVar;
		const char *variable;
		float expected[3];
	} cases[] = {
		{"$time", "$time", {2.5f, 2.5f, 2.5f}},
		{"$colour", "$colour", {2.5f, 2.5f, 2.5f}},
		{"$colour[1]", "$colour", {0.0f, 2.5f, 0.0f}},
		{"$colour[3]", "$colour", {0.0f, 0.0f, 0.0f}},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.resultVar);
		// Reset for each case; otherwise the 2.5s left by "$colour" would still be in components 0
		// and 2 when "$colour[1]" is checked.
		material.FindDefinedVar("$colour")->SetVecValue(zero, 3);
		KeyValues *keys = new KeyValues("CurrentTime");
		keys->WriteString("resultVar", c.resultVar);
		auto *proxy = static_cast<IMaterialProxy *>(CreateInterface("CurrentTime_IMaterialProxy003", nullptr));
		ASSERT_TRUE(proxy->Init(&material, keys));
		// Bound with null, so the proxy has to write to the variable it found in Init.
		proxy->OnBind(nullptr);
		float value[3];
		material.FindDefinedVar(c.variable)->GetVecValue(value, 3);
		for (int i = 0; i < 3; ++i)
			EXPECT_EQ(value[i], c.expected[i]) << i;
		// The proxy goes first, so its keys outlive it; the test destroys the keys itself.
		proxy->Release();
		keys->Destroy();
	}

	// An unknown variable makes Init fail with a message naming the material and the variable. The
	// proxy still exists after that and has to be released.
	KeyValues *keys = new KeyValues("CurrentTime");
	keys->WriteString("resultVar", "$missing");
	auto *proxy = static_cast<IMaterialProxy *>(CreateInterface("CurrentTime_IMaterialProxy003", nullptr));
	CSpewCapture spew;
	EXPECT_FALSE(proxy->Init(&material, keys));
	EXPECT_EQ(spew.Text(), "Material \"fixture/time\" has no variable \"$missing\"\n");
	proxy->Release();
	keys->Destroy();
}
} // namespace
