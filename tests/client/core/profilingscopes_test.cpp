// The client's per-frame passes are profiling scopes, each under its name in
// its budget group, so a profile shows where a frame's time went.
#include <gtest/gtest.h>

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "testglobals.h"
#include "tier0/vprof.h"

TEST(ClientProfilingScopes, TheFramePassesAreTimedUnderTheirNamesAndGroups)
{
	CScopedTestGlobals globals(gpGlobals, 1.0f, 100);
	struct Case
	{
		const char *m_pName;
		const char *m_pGroup;
		// A plain function pointer is enough because the lambdas below capture nothing.
		void (*m_pRun)();
	};
	const Case cases[] = {
		{"UpdateClientSideAnimations", "Client Animation", [] { UpdateClientSideAnimations(); }},
		{"C_BaseEntity::InterpolateServerEntities", "Interpolation", [] { C_BaseEntity::InterpolateServerEntities(); }},
		{"C_BaseEntity::ToolRecordEnties", "Tools", [] { C_BaseEntity::ToolRecordEnties(); }},
		{"C_BaseEntity::AddVisibleEntities", "World Rendering", [] { C_BaseEntity::AddVisibleEntities(); }},
	};
	CVProfNode *root = g_VProfCurrentProfile.GetRoot();
	for (const Case &c : cases)
	{
		// The profile is global, so the node may already exist with calls from earlier tests. The
		// count is taken first and only the increase of one is checked.
		CVProfNode *before = root->FindChild(c.m_pName);
		const int calls = before ? before->GetTotalCalls() : 0;
		g_VProfCurrentProfile.Start();
		c.m_pRun();
		g_VProfCurrentProfile.Stop();
		// Looked up again because the run may have created the node; the earlier pointer can be
		// null.
		CVProfNode *node = root->FindChild(c.m_pName);
		ASSERT_NE(node, nullptr) << c.m_pName;
		EXPECT_EQ(node->GetTotalCalls(), calls + 1) << c.m_pName;
		EXPECT_STREQ(node->GetBudgetGroupName(), c.m_pGroup) << c.m_pName;
	}
	// Being back at the root shows that every scope entered was also left; an unclosed one would
	// leave the current node deeper.
	EXPECT_EQ(g_VProfCurrentProfile.GetCurrentNode(), root);
}
