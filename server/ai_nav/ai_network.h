// The node graph of a level: nodes and the links between them. The level's
// graph is created by its network manager (ainetworkmanager.h); nodes and
// links come with the navigation graph's builder, so the graph is empty.
#pragma once

class CAI_Network
{
public:
	int NumNodes() const { return m_iNumNodes; }

private:
	int m_iNumNodes = 0;
};
