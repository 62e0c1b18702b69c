// The bone access rights of client animated models.
#include <gtest/gtest.h>

#include "client/animation/baseanimating.h"

TEST(ClientBoneAccess, PushesNestAndSettingForgetsWhatWasSaved)
{
	C_BaseAnimating::SetBoneAccessRights(true, false);
	C_BaseAnimating::PushBoneAccessRights(true, true);
	C_BaseAnimating::PushBoneAccessRights(false, false);
	EXPECT_FALSE(C_BaseAnimating::IsBoneAccessAllowed(false));
	C_BaseAnimating::PopBoneAccessRights();
	EXPECT_TRUE(C_BaseAnimating::IsBoneAccessAllowed(true));
	C_BaseAnimating::PopBoneAccessRights();
	EXPECT_TRUE(C_BaseAnimating::IsBoneAccessAllowed(false));
	EXPECT_FALSE(C_BaseAnimating::IsBoneAccessAllowed(true));
	// A pop with nothing saved changes nothing.
	C_BaseAnimating::PopBoneAccessRights();
	EXPECT_TRUE(C_BaseAnimating::IsBoneAccessAllowed(false));

	C_BaseAnimating::PushBoneAccessRights(false, true);
	C_BaseAnimating::SetBoneAccessRights(false, false);
	C_BaseAnimating::PopBoneAccessRights();
	EXPECT_FALSE(C_BaseAnimating::IsBoneAccessAllowed(true));
}
