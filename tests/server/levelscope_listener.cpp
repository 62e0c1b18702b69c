// Each test of the server core is a level of its own: pooled strings live
// only within a level, so the game string pool is emptied after every test.
// Without this, a test could see the spelling another test pooled first (the
// pool ignores case and keeps the first spelling).
#include <gtest/gtest.h>

#include "game_shared/core/gamestringpool.h"

namespace
{
class CLevelScopeListener : public testing::EmptyTestEventListener
{
	void OnTestEnd(const testing::TestInfo &) override { GetGameStringPool()->FreeAll(); }
};

struct CRegisterLevelScope
{
	CRegisterLevelScope() { testing::UnitTest::GetInstance()->listeners().Append(new CLevelScopeListener); }
} g_RegisterLevelScope;
} // namespace
