// Profiling scopes.
#include "tier0/vprof.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "tier0/dbg.h"

namespace
{
double ProfileClock()
{
	// A steady clock never runs backwards, so the difference of two readings is a valid duration
	// even if the system time is changed in between.
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The result is allocated with new[] and belongs to the caller, who must release it with delete[].
// A null text is copied as an empty one, so stored names can go to strcmp unchecked.
char *CopyText(const char *text)
{
	if (!text)
		text = "";
	size_t length = strlen(text);
	char *copy = new char[length + 1];
	memcpy(copy, text, length + 1);
	return copy;
}
} // namespace

CVProfile g_VProfCurrentProfile;

// Only the upward link is set here; EnterScope hooks the node into the parent's child list,
// through which the parent owns it.
CVProfNode::CVProfNode(const char *name, int detailLevel, const char *budgetGroup, CVProfNode *parent)
	: m_pszName(CopyText(name)), m_pszBudgetGroup(CopyText(budgetGroup)), m_nDetailLevel(detailLevel),
	  m_nTotalCalls(0), m_flTotalTime(0.0), m_flStartTime(0.0), m_pParent(parent), m_pChild(nullptr),
	  m_pSibling(nullptr)
{
}

CVProfNode::~CVProfNode()
{
	// Children are freed one after another rather than through the sibling
	// chain's destructors, so a wide tree does not recurse deeply.
	while (m_pChild)
	{
		CVProfNode *next = m_pChild->m_pSibling;
		delete m_pChild;
		m_pChild = next;
	}
	delete[] m_pszName;
	delete[] m_pszBudgetGroup;
}

// Searches direct children only, by exact, case-sensitive name. A null name is replaced as in
// CopyText, so it finds the node made for it.
CVProfNode *CVProfNode::FindChild(const char *name) const
{
	if (!name)
		name = "";
	for (CVProfNode *child = m_pChild; child; child = child->m_pSibling)
	{
		if (strcmp(child->m_pszName, name) == 0)
			return child;
	}
	return nullptr;
}

CVProfile::CVProfile() : m_Root("Root", 0, "", nullptr), m_pCurrent(&m_Root), m_bEnabled(false)
{
}

// One named counter; the counters form a list in the order of their first
// use.
struct CVProfile::Counter
{
	char *m_pszName;
	int m_nValue;
	Counter *m_pNext;
};

// One budget group's name; the groups form a list in the order of their
// first use, the id being the place in the list.
struct CVProfile::BudgetGroup
{
	char *m_pszName;
	BudgetGroup *m_pNext;
};

// Frees the two lists only; the scope tree goes with m_Root, whose own destructor deletes the
// nodes below it.
CVProfile::~CVProfile()
{
	while (m_pCounters)
	{
		Counter *next = m_pCounters->m_pNext;
		delete[] m_pCounters->m_pszName;
		delete m_pCounters;
		m_pCounters = next;
	}
	while (m_pBudgetGroups)
	{
		BudgetGroup *next = m_pBudgetGroups->m_pNext;
		delete[] m_pBudgetGroups->m_pszName;
		delete m_pBudgetGroups;
		m_pBudgetGroups = next;
	}
}

// Groups are only ever appended, so an id stays valid for the profile's lifetime. With two groups
// listed, a third name walks past ids 0 and 1, is appended and returns 2.
int CVProfile::BudgetGroupNameToBudgetGroupID(const char *name)
{
	if (!name)
		name = "";
	int id = 0;
	// Points at the link to fill rather than at a group, so an empty list needs no special case.
	BudgetGroup **tail = &m_pBudgetGroups;
	for (; *tail; tail = &(*tail)->m_pNext, ++id)
	{
		if (strcmp((*tail)->m_pszName, name) == 0)
			return id;
	}
	*tail = new BudgetGroup{CopyText(name), nullptr};
	return id;
}

CVProfile::Counter *CVProfile::FindCounter(const char *name) const
{
	if (!name)
		name = "";
	for (Counter *counter = m_pCounters; counter; counter = counter->m_pNext)
	{
		if (strcmp(counter->m_pszName, name) == 0)
			return counter;
	}
	return nullptr;
}

// While profiling is disabled, an unknown name does not even create its counter.
void CVProfile::IncrementCounter(const char *name, int amount)
{
	if (!m_bEnabled)
		return;
	Counter *counter = FindCounter(name);
	if (!counter)
	{
		Counter **tail = &m_pCounters;
		while (*tail)
			tail = &(*tail)->m_pNext;
		counter = new Counter{CopyText(name), 0, nullptr};
		*tail = counter;
	}
	counter->m_nValue += amount;
}

int CVProfile::GetCounter(const char *name) const
{
	const Counter *counter = FindCounter(name);
	return counter ? counter->m_nValue : 0;
}

// A node is identified by its name under the current scope, so a scope entered from two callers,
// or from itself, gets separate nodes. The detail level and budget group count only on the first
// entry.
void CVProfile::EnterScope(const char *name, int detailLevel, const char *budgetGroup)
{
	CVProfNode *node = m_pCurrent->FindChild(name);
	if (!node)
	{
		node = new CVProfNode(name, detailLevel, budgetGroup, m_pCurrent);
		node->m_nBudgetGroupID = BudgetGroupNameToBudgetGroupID(budgetGroup);
		node->m_pSibling = m_pCurrent->m_pChild;
		m_pCurrent->m_pChild = node;
	}
	node->m_nTotalCalls++;
	// Read after the lookup and allocation, so their cost is not charged to this node.
	node->m_flStartTime = ProfileClock();
	m_pCurrent = node;
}

// The time added includes nested scopes: entered at 2.0 s and left at 2.5 s adds 0.5. An exit at
// the root is ignored, as there is no parent to return to.
void CVProfile::ExitScope()
{
	if (m_pCurrent == &m_Root)
		return;
	m_pCurrent->m_flTotalTime += ProfileClock() - m_pCurrent->m_flStartTime;
	m_pCurrent = m_pCurrent->m_pParent;
}

// Zeroes the figures but keeps nodes and counters, so m_pCurrent stays valid.
void CVProfile::Reset()
{
	std::vector<CVProfNode *> pending = {&m_Root};
	while (!pending.empty())
	{
		CVProfNode *node = pending.back();
		pending.pop_back();
		node->m_nTotalCalls = 0;
		node->m_flTotalTime = 0.0;
		for (CVProfNode *child = node->m_pChild; child; child = child->m_pSibling)
			pending.push_back(child);
	}
	for (Counter *counter = m_pCounters; counter; counter = counter->m_pNext)
		counter->m_nValue = 0;
}

// The flags choose the sections; a budgetGroupID of -1 lists nodes of every group.
void CVProfile::OutputReport(int flags, int budgetGroupID)
{
	if (flags & VPROF_REPORT_FRAMES)
		Msg("Profile: %d frames\n", m_nFrames);
	if (flags & VPROF_REPORT_NODES)
	{
		const bool idleNodes = (flags & VPROF_REPORT_IDLE_NODES) != 0;
		// A last-in, first-out stack puts each node directly before its subtree. Child lists hold
		// the newest first, so popping restores the order of first entry: A then B is stored as B,
		// A and printed as A, B.
		std::vector<std::pair<CVProfNode *, int>> pending;
		for (CVProfNode *child = m_Root.m_pChild; child; child = child->m_pSibling)
			pending.push_back({child, 1});
		while (!pending.empty())
		{
			const auto [node, depth] = pending.back();
			pending.pop_back();
			const bool listed = (idleNodes || node->m_nTotalCalls > 0) &&
								(budgetGroupID == -1 || node->m_nBudgetGroupID == budgetGroupID);
			if (listed)
				Msg("%*s%s: %d calls, %.3f ms\n", depth * 2, "", node->m_pszName, node->m_nTotalCalls,
					node->m_flTotalTime * 1000.0);
			// A node left out of the list indents its children no further.
			for (CVProfNode *child = node->m_pChild; child; child = child->m_pSibling)
				pending.push_back({child, listed ? depth + 1 : depth});
		}
	}
	if (flags & VPROF_REPORT_COUNTERS)
	{
		for (Counter *counter = m_pCounters; counter; counter = counter->m_pNext)
			Msg("%s: %d\n", counter->m_pszName, counter->m_nValue);
	}
}
