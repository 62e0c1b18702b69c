// The thermoptic refraction material: made once, with its shader, flags and
// starting values, and its parameters set from the distortion and time.
#include <gtest/gtest.h>

#include <cmath>

#include "client/game/thermopticmaterial.h"
#include "engine/imaterial.h"
#include "engine/imaterialvar.h"
#include "postprocesshost.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "tier1/appsystems.h"

namespace
{
IMaterialVar *Var(IMaterial *material, const char *name)
{
	bool found = false;
	IMaterialVar *var = material->FindVar(name, &found, false);
	return found ? var : nullptr;
}

TEST(ThermopticMaterial, IsMadeOnceAsARefractingModelMaterial)
{
	// Without a material system the attempt fails for good.
	CThermopticMaterial failed;
	IMaterialSystem *saved = g_pActiveMaterialSystem;
	g_pActiveMaterialSystem = nullptr;
	EXPECT_EQ(failed.Get(), nullptr);
	g_pActiveMaterialSystem = saved;

	CPostProcessHost host(ZYR_SOURCE_DIR "/game");
	EXPECT_EQ(failed.Get(), nullptr);

	CThermopticMaterial record;
	IMaterial *material = record.Get();
	ASSERT_NE(material, nullptr);
	EXPECT_EQ(record.Get(), material);
	EXPECT_STREQ(material->GetName(), "thermoptic");
	EXPECT_STREQ(material->GetShaderName(), "Refract");
	EXPECT_TRUE(material->GetMaterialVarFlag(MATERIAL_VAR_MODEL));
	EXPECT_TRUE(material->GetMaterialVarFlag(MATERIAL_VAR_NO_DECALS));
	ASSERT_NE(Var(material, "$refractamount"), nullptr);
	EXPECT_FLOAT_EQ(Var(material, "$refractamount")->GetFloatValue(), 0.8f);
	ASSERT_NE(Var(material, "$bumpframe"), nullptr);
	EXPECT_EQ(Var(material, "$bumpframe")->GetIntValue(), 0);

	// A second record finds the name taken: the material system makes none.
	CSpewCapture quiet;
	CThermopticMaterial second;
	EXPECT_EQ(second.Get(), nullptr);
}

TEST(ThermopticMaterial, TheDistortionSetsTheParametersTheMaterialHas)
{
	CPostProcessHost host(ZYR_SOURCE_DIR "/game");
	CThermopticMaterial record;
	IMaterial *material = record.Get();
	ASSERT_NE(material, nullptr);
	bool found = false;
	material->FindVar("$bluramount", &found, false)->SetFloatValue(0.0f);
	material->FindVar("$refracttint", &found, false)->SetVecValue(1.0f, 1.0f, 1.0f);
	const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	material->FindVar("$bumptransform", &found, false)->SetMatrixValue(identity);

	// Full distortion at a time whose diagonal quarter is negative.
	record.Update(1.0f, -2.0f);
	EXPECT_FLOAT_EQ(Var(material, "$refractamount")->GetFloatValue(), 0.235f);
	EXPECT_FLOAT_EQ(Var(material, "$bluramount")->GetFloatValue(), 14.525f);
	float tint[3];
	Var(material, "$refracttint")->GetVecValue(tint, 3);
	EXPECT_FLOAT_EQ(tint[0], 0.69f);
	EXPECT_FLOAT_EQ(tint[1], 0.73f);
	EXPECT_FLOAT_EQ(tint[2], 0.73f);
	// A parameter the material lacks stays out.
	EXPECT_EQ(Var(material, "$fresnelreflection"), nullptr);
	float matrix[16];
	Var(material, "$bumptransform")->GetMatrixValue(matrix);
	const float expected = static_cast<float>(-2.0 * M_SQRT1_2 * 0.25 + 1.0);
	EXPECT_NEAR(matrix[3], expected, 1e-6f);
	EXPECT_NEAR(matrix[7], expected, 1e-6f);
	EXPECT_EQ(matrix[0], 1.0f);
	EXPECT_EQ(matrix[11], 0.0f);

	// Not a matrix: the translation as a three-component vector.
	material->FindVar("$bumptransform", &found, false)->SetFloatValue(0.0f);
	record.Update(0.0f, 2.0f);
	float uv[3];
	Var(material, "$bumptransform")->GetVecValue(uv, 3);
	EXPECT_NEAR(uv[0], 2.0 * M_SQRT1_2 * 0.25, 1e-6);
	EXPECT_EQ(uv[2], 0.0f);
	EXPECT_FLOAT_EQ(Var(material, "$refractamount")->GetFloatValue(), 0.035f);
}
} // namespace
