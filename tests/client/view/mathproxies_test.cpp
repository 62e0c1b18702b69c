// The material proxy framework (result variable and its component, source
// variables, the result type, float inputs) and the arithmetic, noise and
// do-nothing proxies, through the client's interface export.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/mathproxies.h"
#include "host/render/materialsystem.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier0/dbg.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"
#include "vstdlib/random.h"

namespace
{
const char *const kProxyNames[] = {"Abs", "Add", "Clamp", "Divide", "Equals", "Exponential", "Frac", "GaussianNoise",
	"LessOrEqual", "LinearRamp", "Multiply", "Sine", "Subtract", "UniformNoise", "Empty", "Dummy"};

// Appends the interface suffix and asks the factory, which gives null for a name it does not know.
// Each successful call makes a new object that the caller has to Release.
IMaterialProxy *NewProxy(const std::string &name)
{
	return static_cast<IMaterialProxy *>(CreateInterface((name + IMATERIALPROXY_INTERFACE_SUFFIX).c_str(), nullptr));
}

// A material with a few variables of each type, and a proxy made, started
// and bound on it.
class MathProxyTest : public testing::Test
{
protected:
	// The fractions are exact in binary, so the sums and products made from them can be compared
	// with EXPECT_EQ. INT_MIN and -1 are there for the wrapping difference and the quotient that
	// overflows; $fresult and $iresult are targets to write to.
	MathProxyTest() : m_Material("fixture/math", "Other textures", "Unlit", false)
	{
		Float("$half", 0.5f);
		Float("$zero", 0.0f);
		Float("$neg", -1.25f);
		Vec("$color", {1, 1, 1});
		Vec("$a", {1, 2, 3});
		Vec("$b", {4, 5, 6});
		Int("$i7", 7);
		Int("$i2", 2);
		Int("$izero", 0);
		Int("$imin", INT_MIN);
		Int("$iminus1", -1);
		Int("$iresult", 0);
		Float("$fresult", 0.0f);
	}
	~MathProxyTest() override
	{
		// Released first, while the key blocks and the material still exist; proxies whose Init
		// failed are in the list too. The material goes last, as a member destroyed after this
		// body.
		for (IMaterialProxy *proxy : m_Proxies)
			proxy->Release();
		for (KeyValues *keys : m_Keys)
			keys->Destroy();
	}

	// Also used to change a variable that exists: a LinearRamp already started has to see the new
	// $half, so AddVar must return the same variable for a known name.
	void Float(const char *name, float value) { m_Material.AddVar(name)->SetFloatValue(value); }
	void Int(const char *name, int value) { m_Material.AddVar(name)->SetIntValue(value); }
	void Vec(const char *name, std::vector<float> values)
	{
		m_Material.AddVar(name)->SetVecValue(values.data(), static_cast<int>(values.size()));
	}
	std::vector<float> VecOf(const char *name)
	{
		IMaterialVar *var = m_Material.FindDefinedVar(name);
		std::vector<float> values(var->VectorSize());
		var->GetVecValue(values.data(), static_cast<int>(values.size()));
		return values;
	}
	IMaterialVar *Var(const char *name) { return m_Material.FindDefinedVar(name); }

	// Makes the proxy and runs Init with the keys (pairs of key and text);
	// null when Init fails.
	IMaterialProxy *Start(const char *name, std::vector<std::pair<const char *, const char *>> keys)
	{
		KeyValues *block = new KeyValues(name);
		for (const auto &[key, value] : keys)
			block->WriteString(key, value);
		m_Keys.push_back(block);
		IMaterialProxy *proxy = NewProxy(name);
		EXPECT_NE(proxy, nullptr) << name;
		if (!proxy)
			return nullptr;
		// Stored before Init so that a proxy that fails is still released in the destructor.
		m_Proxies.push_back(proxy);
		return proxy->Init(&m_Material, block) ? proxy : nullptr;
	}
	void Bind(const char *name, std::vector<std::pair<const char *, const char *>> keys)
	{
		IMaterialProxy *proxy = Start(name, std::move(keys));
		// ASSERT_NE returns from this helper alone; the calling test carries on after the failure.
		ASSERT_NE(proxy, nullptr) << name;
		proxy->OnBind(nullptr);
	}

	CHostMaterial m_Material;
	std::vector<IMaterialProxy *> m_Proxies;
	std::vector<KeyValues *> m_Keys;
};

TEST(MaterialProxyInterfaces, EveryNameAnswersANewProxyOnEachRequest)
{
	for (const char *name : kProxyNames)
	{
		SCOPED_TRACE(name);
		IMaterialProxy *first = NewProxy(name);
		IMaterialProxy *second = NewProxy(name);
		ASSERT_NE(first, nullptr);
		ASSERT_NE(second, nullptr);
		EXPECT_NE(first, second);
		first->Release();
		second->Release();
	}
	// The names are case-sensitive.
	EXPECT_EQ(CreateInterface("add_IMaterialProxy003", nullptr), nullptr);
}

TEST_F(MathProxyTest, AFloatResultGoesToOneComponentOrTheWholeVector)
{
	Bind("Equals", {{"resultVar", "$color[2]"}, {"srcVar1", "$half"}});
	EXPECT_EQ(VecOf("$color"), (std::vector<float>{1, 1, 0.5f}));
	Bind("Equals", {{"resultVar", "$color"}, {"srcVar1", "$half"}});
	EXPECT_EQ(VecOf("$color"), (std::vector<float>{0.5f, 0.5f, 0.5f}));
	// A component past a three-vector's last changes nothing.
	Vec("$color", {1, 1, 1});
	// Init accepts index 3, since Bind asserts that it succeeds, but $color has components 0 to 2,
	// so the write is dropped at bind.
	Bind("Equals", {{"resultVar", "$color[3]"}, {"srcVar1", "$half"}});
	EXPECT_EQ(VecOf("$color"), (std::vector<float>{1, 1, 1}));
}

TEST_F(MathProxyTest, InitFailsOnAMissingVariableOrAComponentPastFour)
{
	// The rows cover an index of 4, one too large for a 64-bit integer, unknown or absent
	// variables, Add without its second source, LessOrEqual without its two candidates, an indexed
	// input on an unknown variable, and a result name that is just a bracket.
	const struct
	{
		const char *proxy;
		std::vector<std::pair<const char *, const char *>> keys;
	} failing[] = {
		{"Equals", {{"resultVar", "$color[4]"}, {"srcVar1", "$half"}}},
		{"Equals", {{"resultVar", "$color[99999999999999999999]"}, {"srcVar1", "$half"}}},
		{"Equals", {{"resultVar", "$missing"}, {"srcVar1", "$half"}}},
		{"Equals", {{"resultVar", "$fresult"}}},
		{"Equals", {{"resultVar", "$fresult"}, {"srcVar1", "$half"}, {"srcVar2", "$missing"}}},
		{"Add", {{"resultVar", "$fresult"}, {"srcVar1", "$half"}}},
		{"LessOrEqual", {{"resultVar", "$fresult"}, {"srcVar1", "$half"}, {"srcVar2", "$zero"}}},
		{"Sine", {{"resultVar", "$fresult"}, {"sinePeriod", "$missing[1]"}}},
		{"Sine", {{"resultVar", "["}}},
	};
	CSpewCapture quiet;
	for (const auto &c : failing)
	{
		SCOPED_TRACE(c.proxy + std::string(" ") + c.keys[0].second);
		IMaterialProxy *proxy = Start(c.proxy, c.keys);
		EXPECT_EQ(proxy, nullptr);
		// The material system never binds a proxy that failed; one bound
		// anyway changes nothing.
		m_Proxies.back()->OnBind(nullptr);
		EXPECT_EQ(VecOf("$color"), (std::vector<float>{1, 1, 1}));
		EXPECT_EQ(Var("$fresult")->GetFloatValue(), 0.0f);
	}
	EXPECT_TRUE(quiet.Contains("Material \"fixture/math\" has no variable \"$missing\"\n"));
	// A source 2 that is named must exist; the Equals family needs none.
	EXPECT_NE(Start("Equals", {{"resultVar", "$fresult"}, {"srcVar1", "$half"}}), nullptr);
}

TEST_F(MathProxyTest, BinaryProxiesInFloatVectorAndIntegerResults)
{
	// Division by zero returns the dividend, -1.25 or 7, and 7 / 2 gives 3 because integer sources
	// with an integer result are divided as integers.
	const struct
	{
		const char *proxy;
		const char *result;
		const char *s1;
		const char *s2;
		// Floats near 2^31 are coarse: 2147483646 and 2147483648 round to the same one. So INT_MIN
		// - 2, which wraps to 2147483646, and INT_MIN / -1 are both compared with 2^31.
		std::vector<float> expected; // the result's vector, or its float value
	} cases[] = {
		{"Add", "$fresult", "$half", "$neg", {-0.75f}},
		{"Subtract", "$fresult", "$half", "$neg", {1.75f}},
		{"Multiply", "$fresult", "$half", "$neg", {-0.625f}},
		{"Divide", "$fresult", "$neg", "$half", {-2.5f}},
		{"Divide", "$fresult", "$neg", "$zero", {-1.25f}},
		{"Add", "$color", "$a", "$b", {5, 7, 9}},
		{"Subtract", "$color", "$a", "$b", {-3, -3, -3}},
		{"Multiply", "$color", "$a", "$b", {4, 10, 18}},
		{"Divide", "$color", "$b", "$a", {4, 2.5f, 2}},
		{"Add", "$iresult", "$i7", "$i2", {9}},
		{"Subtract", "$iresult", "$i7", "$i2", {5}},
		{"Multiply", "$iresult", "$i7", "$i2", {14}},
		{"Divide", "$iresult", "$i7", "$i2", {3}},
		{"Divide", "$iresult", "$i7", "$izero", {7}},
		// Integers wrap as 32-bit ones; the one quotient with no 32-bit form
		// stays positive instead of trapping.
		{"Subtract", "$iresult", "$imin", "$i2", {2147483646.0f}},
		{"Divide", "$iresult", "$imin", "$iminus1", {2147483648.0f}},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(std::string(c.proxy) + " " + c.result + " " + c.s1 + " " + c.s2);
		Float("$fresult", 0.0f);
		// An earlier row leaves $iresult holding a float, so it is made an integer again before
		// the next bind.
		Int("$iresult", 0);
		Vec("$color", {1, 1, 1});
		Bind(c.proxy, {{"resultVar", c.result}, {"srcVar1", c.s1}, {"srcVar2", c.s2}});
		if (c.expected.size() == 1)
		{
			// The arithmetic proxies store their result as a float even when it was worked out in
			// integers.
			EXPECT_EQ(Var(c.result)->GetType(), MATERIAL_VAR_TYPE_FLOAT);
			EXPECT_EQ(Var(c.result)->GetFloatValue(), c.expected[0]);
		}
		else
			EXPECT_EQ(VecOf(c.result), c.expected);
	}
}

TEST_F(MathProxyTest, UnaryProxies)
{
	// Frac keeps the sign, so -1.25 gives -0.25 and not 0.75. Clamp without bounds raises -1.25 to
	// 0. "$b[0]" is 4, so $a is held between 1.5 and 4 and becomes 1.5, 2, 3.
	const struct
	{
		const char *proxy;
		const char *result;
		const char *s1;
		std::vector<std::pair<const char *, const char *>> extra;
		std::vector<float> expected;
	} cases[] = {
		{"Frac", "$fresult", "$neg", {}, {-0.25f}},
		{"Abs", "$fresult", "$neg", {}, {1.25f}},
		{"Abs", "$color", "$neg", {}, {1.25f, 1.25f, 1.25f}},
		{"Clamp", "$fresult", "$neg", {}, {0.0f}},
		// Bounds given the wrong way round are swapped.
		{"Clamp", "$fresult", "$neg", {{"min", "2"}, {"max", "-1"}}, {-1.0f}},
		{"Clamp", "$color", "$a", {{"min", "1.5"}, {"max", "$b[0]"}}, {1.5f, 2, 3}},
		{"Clamp", "$color", "$b", {{"min", "1.5"}, {"max", "$a[2]"}}, {3, 3, 3}},
		{"Exponential", "$fresult", "$zero", {{"scale", "2"}, {"offset", "1"}}, {2.0f * std::exp(1.0f)}},
		{"Exponential", "$fresult", "$half", {{"maxVal", "1"}}, {1.0f}},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(std::string(c.proxy) + " " + c.result + " " + c.s1);
		Float("$fresult", 0.0f);
		Vec("$color", {1, 1, 1});
		auto keys = c.extra;
		keys.push_back({"resultVar", c.result});
		keys.push_back({"srcVar1", c.s1});
		Bind(c.proxy, keys);
		if (c.expected.size() == 1)
			EXPECT_FLOAT_EQ(Var(c.result)->GetFloatValue(), c.expected[0]);
		else
			EXPECT_EQ(VecOf(c.result), c.expected);
	}

	// Integer results: Clamp cuts its bound, Equals and Frac copy the integer.
	Bind("Clamp", {{"resultVar", "$iresult"}, {"srcVar1", "$i7"}, {"min", "0"}, {"max", "4.75"}});
	EXPECT_EQ(Var("$iresult")->GetType(), MATERIAL_VAR_TYPE_INT);
	// The bound 4.75 is cut to 4 and 7 is clamped to that; unlike the arithmetic proxies, Clamp
	// leaves the result an integer.
	EXPECT_EQ(Var("$iresult")->GetIntValue(), 4);
	Bind("Clamp", {{"resultVar", "$iresult"}, {"srcVar1", "$imin"}, {"min", "-1e30"}, {"max", "4"}});
	// -1e30 has no 32-bit form. INT_MIN must come through unchanged, so the bound may not turn
	// into some larger integer on conversion.
	EXPECT_EQ(Var("$iresult")->GetIntValue(), INT_MIN);
	Bind("Frac", {{"resultVar", "$iresult"}, {"srcVar1", "$i7"}});
	EXPECT_EQ(Var("$iresult")->GetIntValue(), 7);
}

TEST_F(MathProxyTest, LessOrEqualCopiesTheChosenVariable)
{
	Bind("LessOrEqual", {{"lessEqualVar", "$a"}, {"greaterVar", "$b"}, {"resultVar", "$color"}, {"srcVar1", "$half"},
							{"srcVar2", "$half"}});
	// 0.5 against 0.5: equal values choose lessEqualVar.
	EXPECT_EQ(VecOf("$color"), (std::vector<float>{1, 2, 3}));
	Bind("LessOrEqual", {{"lessEqualVar", "$a"}, {"greaterVar", "$b"}, {"resultVar", "$color"}, {"srcVar1", "$half"},
							{"srcVar2", "$neg"}});
	EXPECT_EQ(VecOf("$color"), (std::vector<float>{4, 5, 6}));
	// An integer result gets the chosen integer as its float value.
	Bind("LessOrEqual", {{"lessEqualVar", "$i7"}, {"greaterVar", "$i2"}, {"resultVar", "$iresult"},
							{"srcVar1", "$zero"}, {"srcVar2", "$half"}});
	EXPECT_EQ(Var("$iresult")->GetType(), MATERIAL_VAR_TYPE_FLOAT);
	EXPECT_EQ(Var("$iresult")->GetFloatValue(), 7.0f);
}

TEST_F(MathProxyTest, TimeDrivenProxiesFollowTheCurrentTime)
{
	CScopedTestGlobals globals(gpGlobals, 2.25f);
	// Period 0 acts as 1: a quarter past a whole period is the top of the wave.
	Bind("Sine", {{"resultVar", "$fresult"}, {"sinePeriod", "0"}, {"sineMin", "-2"}, {"sineMax", "6"}});
	// 2.25 is a quarter into the third wave, where the sine is 1, so the result is sineMax.
	EXPECT_NEAR(Var("$fresult")->GetFloatValue(), 6.0f, 1e-4f);
	Bind("Sine", {{"resultVar", "$fresult"}, {"sinePeriod", "3"}, {"timeOffset", "0.75"}});
	// Shifted by 0.75 either way, the time is 1.5 or 3, a multiple of half the period, where the
	// sine is 0 and the result is the middle of the default range. Without the offset 2.25 / 3
	// would be the bottom of the wave.
	EXPECT_NEAR(Var("$fresult")->GetFloatValue(), 0.5f, 1e-4f);
	// A float input named by a variable is read at every bind.
	IMaterialProxy *ramp = Start("LinearRamp", {{"resultVar", "$color[0]"}, {"rate", "$half"}, {"initialValue", "1"}});
	ASSERT_NE(ramp, nullptr);
	ramp->OnBind(nullptr);
	EXPECT_EQ(VecOf("$color"), (std::vector<float>{2.125f, 1, 1}));
	Float("$half", 2.0f);
	ramp->OnBind(nullptr);
	// Worked out afresh from the current time, not added to the last result: 1 + 0.5 * 2.25 =
	// 2.125 before, 1 + 2 * 2.25 = 5.5 now.
	EXPECT_EQ(VecOf("$color"), (std::vector<float>{5.5f, 1, 1}));
}

TEST_F(MathProxyTest, NoiseStaysWithinItsBounds)
{
	CUniformRandomStream uniform;
	uniform.SetSeed(7);
	CGaussianRandomStream gaussian(&uniform);
	IUniformRandomStream *savedUniform = random_stream;
	CGaussianRandomStream *savedGaussian = randomgaussian;
	// The proxies draw from these global streams, so both are replaced before the first bind.
	random_stream = &uniform;
	randomgaussian = &gaussian;
	IMaterialProxy *noise = Start("UniformNoise", {{"resultVar", "$fresult"}, {"minVal", "3"}, {"maxVal", "4"}});
	IMaterialProxy *gauss =
		Start("GaussianNoise", {{"resultVar", "$iresult"}, {"mean", "10"}, {"halfwidth", "5"}, {"minVal", "11"},
								   {"maxVal", "9"}});
	ASSERT_NE(noise, nullptr);
	ASSERT_NE(gauss, nullptr);
	bool sawLow = false, sawHigh = false;
	for (int i = 0; i < 200; ++i)
	{
		noise->OnBind(nullptr);
		EXPECT_GE(Var("$fresult")->GetFloatValue(), 3.0f);
		EXPECT_LE(Var("$fresult")->GetFloatValue(), 4.0f);
		gauss->OnBind(nullptr);
		const float value = Var("$iresult")->GetFloatValue();
		EXPECT_GE(value, 9.0f);
		EXPECT_LE(value, 11.0f);
		sawLow |= value == 9.0f;
		sawHigh |= value == 11.0f;
	}
	// minVal 11 and maxVal 9 act as the range 9 to 11. With a half width of 5 around 10 many draws
	// lie outside it and have to end on a bound, so both ends must turn up.
	EXPECT_TRUE(sawLow && sawHigh);
	random_stream = savedUniform;
	randomgaussian = savedGaussian;
}

TEST_F(MathProxyTest, TheDummyReportsEachStepAndTheEmptyProxyNothing)
{
	const int savedLevel = GetDeveloperLevel();
	// The dummy's messages are developer output, so the level is raised while they are captured.
	SetDeveloperLevel(1);
	CSpewCapture spew;
	// Made without Start, because Release has to run here, inside the capture, and the fixture
	// would release it a second time.
	IMaterialProxy *dummy = NewProxy("Dummy");
	ASSERT_NE(dummy, nullptr);
	EXPECT_TRUE(dummy->Init(&m_Material, nullptr));
	dummy->OnBind(nullptr);
	dummy->Release();
	IMaterialProxy *empty = NewProxy("Empty");
	EXPECT_TRUE(empty->Init(&m_Material, nullptr));
	empty->OnBind(this);
	empty->Release();
	SetDeveloperLevel(savedLevel);
	char bind[64];
	// The text of a null %p differs between C libraries, so the expected line is formatted here
	// the same way.
	snprintf(bind, sizeof(bind), "CDummyMaterialProxy::OnBind( %p )\n", static_cast<void *>(nullptr));
	EXPECT_EQ(spew.Text(), std::string("CDummyMaterialProxy::CDummyMaterialProxy()\n"
									   "CDummyMaterialProxy::Init( material = \"fixture/math\" )\n") +
							   bind + "CDummyMaterialProxy::~CDummyMaterialProxy()\n");
}
} // namespace
