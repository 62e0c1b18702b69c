// Precaching a class by name: a name no class answers to is reported and
// nothing else happens.
#include "client/core/precacheregistry.h"

#include <gtest/gtest.h>

#include "spewcapture.h"

TEST(PrecacheOther, AClassNoFactoryMakesIsReported)
{
	CSpewCapture spew;
	UTIL_PrecacheOther("no_such_class");
	PrecacheClassByName("Weapon_knife"); // class names are case-sensitive
	EXPECT_EQ(spew.Text(SPEW_WARNING), "NULL Ent in UTIL_PrecacheOther\nNULL Ent in UTIL_PrecacheOther\n");
}
