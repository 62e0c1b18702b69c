// Profiling scopes: named stretches of work timed into a tree of nodes.
//
// A scope is entered under the node that is current at that moment and found
// there by name, so the same scope entered again under the same parent adds
// to the same node (one more call, more time). The profile records only while
// it is started; a scope met while it is stopped costs one test and records
// nothing. Times come from the processor's monotonic clock, not from the
// platform clock a host drives: a profile measures real work.
//
// Used from one thread (the engine's calling thread).
#pragma once

#include "tier0/platform.h"

// The parts of a report (CVProfile::OutputReport's flags; other bits are
// ignored, so -1 asks for everything).
#define VPROF_REPORT_FRAMES 0x1      // the "Profile: <frames> frames\n" line
#define VPROF_REPORT_NODES 0x2       // a line per node entered since the last Reset
#define VPROF_REPORT_IDLE_NODES 0x4  // with VPROF_REPORT_NODES: the nodes not entered since then, too
#define VPROF_REPORT_COUNTERS 0x8    // a line per counter
#define VPROF_REPORT_ALL 0xF

class TIER0_API CVProfNode
{
public:
	CVProfNode(const char *name, int detailLevel, const char *budgetGroup, CVProfNode *parent);
	~CVProfNode();
	CVProfNode(const CVProfNode &) = delete;
	CVProfNode &operator=(const CVProfNode &) = delete;

	const char *GetName() const { return m_pszName; }
	const char *GetBudgetGroupName() const { return m_pszBudgetGroup; }
	// The id of its budget group in the profile that made it.
	int GetBudgetGroupID() const { return m_nBudgetGroupID; }
	int GetDetailLevel() const { return m_nDetailLevel; }
	// Times the scope was entered, and the seconds spent inside it (only
	// completed stays count).
	int GetTotalCalls() const { return m_nTotalCalls; }
	double GetTotalTime() const { return m_flTotalTime; }

	CVProfNode *GetParent() const { return m_pParent; }
	CVProfNode *GetChild() const { return m_pChild; }
	CVProfNode *GetSibling() const { return m_pSibling; }
	// The child of that exact name; null when none.
	CVProfNode *FindChild(const char *name) const;

private:
	friend class CVProfile;

	char *m_pszName;
	char *m_pszBudgetGroup;
	int m_nBudgetGroupID = -1;
	int m_nDetailLevel;
	int m_nTotalCalls;
	double m_flTotalTime;
	double m_flStartTime;
	CVProfNode *m_pParent;
	CVProfNode *m_pChild;
	CVProfNode *m_pSibling;
};

class TIER0_API CVProfile
{
public:
	CVProfile();
	~CVProfile();
	CVProfile(const CVProfile &) = delete;
	CVProfile &operator=(const CVProfile &) = delete;

	void Start() { m_bEnabled = true; }
	void Stop() { m_bEnabled = false; }
	bool IsEnabled() const { return m_bEnabled; }

	// Enters the child of the current node with that name (made on first
	// use) and starts its clock. A null name or budget group counts as "".
	void EnterScope(const char *name, int detailLevel, const char *budgetGroup);
	// Stops the current node's clock and goes back to its parent; nothing at
	// the root.
	void ExitScope();

	CVProfNode *GetRoot() { return &m_Root; }
	CVProfNode *GetCurrentNode() { return m_pCurrent; }

	// Zeroes the calls and times of every node and every counter (the tree
	// and the counters' names stay).
	void Reset();
	// Named counters beside the scopes (a drawn world, a pass): the counter
	// of that name (made on first use) grows by the amount while the profile
	// records; nothing while it is stopped. The value of a counter never
	// counted is 0.
	void IncrementCounter(const char *name, int amount = 1);
	int GetCounter(const char *name) const;
	// Counts a frame (a benchmark marks its start and end).
	void MarkFrame() { ++m_nFrames; }
	int GetFrameCount() const { return m_nFrames; }
	// The id of a budget group: ids count from 0 in the order the groups
	// were first met (by a scope or by this call); a null name counts as "".
	int BudgetGroupNameToBudgetGroupID(const char *name);
	// Prints the parts the flags ask for (VPROF_REPORT_*): a line with the
	// frame count; the nodes under the root, depth first, one line each
	// ("<indent><name>: <calls> calls, <milliseconds> ms\n", two blanks of
	// indent per level); each counter ("<name>: <value>\n"). With a budget
	// group id other than -1 only that group's nodes are listed, each
	// indented by the listed nodes above it.
	void OutputReport(int flags = VPROF_REPORT_ALL, int budgetGroupID = -1);

private:
	struct Counter;
	struct BudgetGroup;
	Counter *FindCounter(const char *name) const;

	CVProfNode m_Root;
	Counter *m_pCounters = nullptr;
	BudgetGroup *m_pBudgetGroups = nullptr;
	CVProfNode *m_pCurrent;
	bool m_bEnabled;
	int m_nFrames = 0;
};

// The profile that every scope records into.
TIER0_API extern CVProfile g_VProfCurrentProfile;

// A profiling scope for the lifetime of the object; it leaves only what it
// entered, so starting or stopping the profile inside it is safe.
class CVProfScope
{
public:
	CVProfScope(const char *name, int detailLevel, const char *budgetGroup)
		: m_bEntered(g_VProfCurrentProfile.IsEnabled())
	{
		if (m_bEntered)
			g_VProfCurrentProfile.EnterScope(name, detailLevel, budgetGroup);
	}
	~CVProfScope()
	{
		if (m_bEntered)
			g_VProfCurrentProfile.ExitScope();
	}
	CVProfScope(const CVProfScope &) = delete;
	CVProfScope &operator=(const CVProfScope &) = delete;

private:
	bool m_bEntered;
};
