// C_VGuiScreen: an in-world panel screen ("CVGuiScreen", "DT_VGuiScreen"),
// a flat rectangle in the world on which an ordinary panel is drawn in 3-D
// and which the local player points at and clicks by looking at it. The
// panel is made by the panel meta-class manager from the screen type the
// server names (an index into the "VguiScreen" string table; the types come
// from "scripts/vgui_screens.txt").
//
// Geometry: x is the forward vector and y the negated right vector of the
// entity's absolute angles; the lower-left corner is its absolute origin,
// the upper-left corner origin + height * y, the upper-right corner
// upper-left + width * x; the face normal is the up vector. Panel space
// starts at the upper-left corner: x along x from 0 to the width, y from 0
// down to -height.
//
// Received indices are outside input: a panel or overlay index the tables
// lack names nothing (no panel; the depth-only overlay).
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/hud/panelmetaclassmgr.h"
#include "engine/ispatialpartition.h"
#include "game_shared/entity/vguiscreenflags.h"
#include "game_shared/util/matrix4x4.h"
#include "tier1/materialref.h"
#include "tier1/utlvector.h"

struct CTraceRay;

class C_VGuiScreen : public C_BaseEntity
{
public:
	C_VGuiScreen();
	~C_VGuiScreen() override;
	const char *GetDeclaredClassName() override { return "C_VGuiScreen"; }
	const char *GetNetworkClassName() override { return "C_VGuiScreen"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	int ChooseRenderGroup() override;
	// Following an entity: at its attachment m_nAttachmentIndex (above 0),
	// read with bone access for every model; a screen on a view model takes
	// the point back from the view model's field of view into the view's.
	void GetFollowedEntityPlacement(C_BaseEntity *followed, Vector &origin, QAngle &angles) override;
	// Not while the no-draw effect is on.
	bool WantsToBeDrawn() override;
	// The panel in 3-D, then the overlay; 0 without drawing.
	int DrawModelNow(int flags) override;
	void BeforeDataUpdate(int updateType) override;
	// A new screen type makes its panel again; a new overlay index takes its
	// material.
	void OnDataChanged(int updateType) override;
	// The focused screen's input: cursor and buttons to its panel.
	void RunClientThink() override;

	bool IsScreenActive() const { return (m_fScreenFlags & VGUI_SCREEN_ACTIVE) != 0; }
	bool IsTeamOnly() const { return (m_fScreenFlags & VGUI_SCREEN_VISIBLE_TO_TEAMMATES) != 0; }
	bool IsOnViewModel() const { return (m_fScreenFlags & VGUI_SCREEN_ATTACHED_TO_VIEWMODEL) != 0; }
	bool TakesInput() const { return m_bTakesInput; }
	void SetTakesInput(bool takesInput) { m_bTakesInput = takesInput; }
	// The type name at m_nPanelName in "VguiScreen" ("" for none).
	const char *GetScreenTypeName() const;
	// Thinks every frame (the release pending stays as it is).
	void BeginFocus();
	// The release is pending; the previous buttons are forgotten.
	void EndFocus();
	void SetButtons(int buttons);
	// The screen's axes from its placement's angles: along its width
	// (forward), against its height (right) and its face's normal (up),
	// worked out again only when the angles changed.
	struct Axes
	{
		Vector m_Forward, m_Right, m_Normal;
	};
	const Axes &ScreenAxes();
	void ComputeScreenCorners(Vector &upperLeft, Vector &upperRight, Vector &lowerLeft);
	// Whether the ray meets the screen's plane; u, v (0..1 across the
	// rectangle from its upper-left corner) and t (fraction along the ray).
	bool IntersectLookRay(const CTraceRay &ray, float &u, float &v, float &t);
	// dot(face normal, origin - view origin) > 0.
	bool IsFacingAway(const Vector &viewOrigin);
	void UpdatePanelTransform();
	// Shown unless team only, the team is above 0, the owner resolves and
	// its team differs.
	bool IsShownToTeam(int team);
	void CreateScreenPanel(const char *typeName);
	void ReleaseScreenPanel();
	// The overlay material drawn over the panel as one quad.
	void DrawDepthOverlay();
	vgui::Panel *ScreenPanel() const { return m_ScreenPanel.HeldPanel(); }

	int m_iPixelsWide = 0;
	int m_iPixelsHigh = 0;
	float m_flWidth = 0.0f;
	float m_flHeight = 0.0f;
	int m_nPanelName = -1;
	int m_nHeldButtons = 0;
	int m_nNewlyPressedButtons = 0;
	int m_nNewlyReleasedButtons = 0;
	int m_iLastCursorX = -1;
	int m_iLastCursorY = -1;
	int m_nPreviousButtons = 0;
	int m_nAttachmentIndex = 0;
	int m_nOverlayMaterial = -1;
	int m_fScreenFlags = 0;
	int m_nPreviousPanelName = -1;
	int m_nPreviousOverlayMaterial = -1;
	bool m_bReleaseFocusPending = false;
	bool m_bTakesInput = true;
	CMaterialRef m_DepthOnlyMaterial;
	CMaterialRef m_ScreenOverlayMaterial;
	Matrix4x4 m_PanelTransform;
	CMetaClassPanelHolder m_ScreenPanel;
	Axes m_Axes;
	QAngle m_AxesAngles;
	bool m_bAxesKnown = false;
};

// Collects the screens of a partition enumeration.
class CVGuiScreenEnumerator final : public IPartitionEnumerator
{
public:
	IterationRetval_t EnumerateElement(IHandleEntity *entity) override;
	const char *GetEnumeratorName() const { return "CVGuiScreenEnumerator"; }
	int ScreenCount() const { return m_Screens.Count(); }
	C_VGuiScreen *ScreenAt(int index) const;

	CUtlVector<CBaseHandle> m_Screens;
};

// The screen the view ray selects: within 80 units of the view (a sphere
// around it, and at most 80 units in front of the screen's plane), active,
// shown to the team, taking input, facing the view and hit within its
// rectangle (edges included) by the ray 160 units along the view; the
// nearest hit (the last collected wins a tie). None when nothing qualifies.
C_VGuiScreen *FindLookedAtVGuiScreen(const Vector &viewPosition, const QAngle &viewAngles, int team);
// The local player's per-command step; each does nothing for no entity.
void FocusVGuiScreen(C_BaseEntity *entity);
void UnfocusVGuiScreen(C_BaseEntity *entity);
void SetVGuiScreenButtons(C_BaseEntity *entity, int buttons);
