// The client side of the server's trace-line test entity ("CTestTraceline"):
// it draws the engine's line trace along its forward direction with the
// wireframe material "shadertest/wireframevertexcolor": a white line from
// its origin to where the trace ended, a green box there when the trace hit
// something, and a red box at its origin when it starts inside solid. Each
// box reaches 5 units from its point along each axis and is drawn as six
// outlined faces.
#pragma once

#include "client/core/entity/baseentity.h"

class IMaterial;

class C_TestTraceline : public C_BaseEntity
{
public:
	// Finds the material (the material system reports a missing one).
	C_TestTraceline();

	// "DT_TestTraceline": no base table; colour, origin, the three angles
	// and the move parent.
	static ReceivePropTable *GetReceiveTable();
	const char *GetDeclaredClassName() override { return "C_TestTraceline"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_TestTraceline"; }
	CClientClassRecord *GetNetworkClass() override;

	bool WantsToBeDrawn() override { return true; }
	// Traces 56755.84 units along the absolute forward direction (mask
	// 0x400B, no entity ignored) and draws the line and boxes; answers 1.
	int DrawModelNow(int flags) override;

	IMaterial *m_pWireframe = nullptr;
};
