// The view rendering services the client entry starts and stops: the view
// renderer, the view effects, and the game systems of the leaf system, the
// detail props and the shadow manager. They stand in for the view rendering
// until it is built: each records its start and stop in the call journal.
#pragma once

#include "client/core/calljournal.h"
#include "engine/basehandle.h"
#include "game_shared/matrix4x4.h"
#include "tier1/utllinkedlist.h"
#include "tier1/vector.h"

class IClientRenderable;
struct ClientRect;

class CViewRender
{
public:
	virtual ~CViewRender() = default;
	virtual void Initialize();
	virtual void ShutDownRenderer();
	// The view's preparation at render start.
	virtual void OnRenderStart();
	virtual void OnLevelInit();
	virtual void OnLevelShutdown();
	// Draws the frame into the rectangle (a frame call in the call journal
	// until the view is built).
	virtual void Render(const ClientRect &rect);
	// Stops the view's automatic pitch recentring (a frame call in the call
	// journal until the view is built).
	virtual void EndPitchRecenter();
	// The distances where cheap water rendering starts and is complete (the
	// map's water level-of-detail control sets them; 0 until it does).
	virtual void SetCheapWaterStartDistance(float distance) { m_flCheapWaterStart = distance; }
	virtual void SetCheapWaterEndDistance(float distance) { m_flCheapWaterEnd = distance; }
	void GetCheapWaterDistances(float &start, float &end) const
	{
		start = m_flCheapWaterStart;
		end = m_flCheapWaterEnd;
	}

private:
	float m_flCheapWaterStart = 0.0f;
	float m_flCheapWaterEnd = 0.0f;
};

// The installed view renderer (null until start-up installs the library's
// own when none is).
extern CViewRender *view;

// The main view of the frame being drawn (origin and forward direction);
// until the view renderer sets it up, the world origin looking along +x.
const Vector &MainViewOrigin();
const Vector &MainViewForward();
void SetMainView(const Vector &origin, const Vector &forward);
// The library's own view renderer.
CViewRender *DefaultViewRender();

// The view's world-to-screen transform, which the view set-up gives for the
// frame (all zero until it does: every point then lies behind the camera).
// WorldToScreenNormalized projects a position into -1..1 screen space (x
// right, y up) and answers true when the point is behind the camera (the
// screen values are then 0).
void SetWorldToScreenMatrix(const Matrix4x4 &worldToScreen);
const Matrix4x4 &WorldToScreenMatrix();
bool WorldToScreenNormalized(const Vector &position, Vector &screen);

// A renderable's draw bounds in world space: moved to its draw origin, or
// turned by its draw angles and moved when those are not zero.
void CalcRenderableWorldBounds(IClientRenderable *renderable, Vector &mins, Vector &maxs);

struct ScreenFadeRecord;

class CViewEffects
{
public:
	virtual ~CViewEffects() = default;
	virtual void Init();
	virtual void LevelInit();
	// Starts a screen fade (game_shared/screenfademessage.h); until the view
	// effects are built the fade is not drawn.
	virtual void HandleFade(const ScreenFadeRecord &fade) {}
};
extern CViewEffects *vieweffects;

// The material system's tone-mapping scale (its moving average cleared).
void ResetToneMappingScale(float scale);

// The leaf system's game-system base.
// Until the leaf system is built it stands in for the calls entities make:
// it hands out render handles, keeps each renderable's group and counts the
// change reports.
class CClientLeafSystem : public CJournaledGameSystem
{
public:
	CClientLeafSystem();

	unsigned short AddRenderable(IClientRenderable *renderable, int renderGroup);
	void RemoveRenderable(unsigned short handle);
	void SetRenderGroup(unsigned short handle, int renderGroup);
	void SetAlternateSorting(unsigned short handle, bool alternate);
	void RenderableChanged(unsigned short handle);

	// What the stand-in kept: the group of a handle (-1 for none), the
	// number of renderables in it and of change reports.
	int RenderGroupOf(unsigned short handle) const;
	int RenderableCount() const;
	int ChangeReports() const { return m_nChangeReports; }

private:
	struct Entry
	{
		IClientRenderable *m_pRenderable;
		int m_RenderGroup;
	};
	CUtlLinkedList<Entry, unsigned short> m_Renderables;
	int m_nChangeReports = 0;
};
CClientLeafSystem *ClientLeafSystem();

class CDetailObjectSystem : public CJournaledGameSystem
{
public:
	CDetailObjectSystem();
};
CDetailObjectSystem *DetailObjectSystem();

// Until shadows are built it stands in for the calls entities make: it
// hands out shadow handles and counts the update requests.
class CClientShadowMgr : public CJournaledGameSystem
{
public:
	CClientShadowMgr();

	unsigned short CreateShadow(const CBaseHandle &entity, int flags);
	void DestroyShadow(unsigned short handle);
	void MarkTextureShadowDirty(unsigned short handle);
	void UpdateShadow(unsigned short handle, bool force);
	void QueueShadowUpdate(IClientRenderable *renderable, float delay);
	void SetShadowAlpha(unsigned short handle, int alpha);

	int ShadowCount() const { return m_Shadows.Count(); }
	int FlagsOf(unsigned short handle) const;
	int AlphaOf(unsigned short handle) const;
	int TextureDirtyReports() const { return m_nTextureDirtyReports; }
	int QueuedUpdates() const { return m_nQueuedUpdates; }
	int ShadowUpdates() const { return m_nShadowUpdates; }

private:
	struct Shadow
	{
		CBaseHandle m_Entity;
		int m_Flags;
		int m_Alpha;
	};
	CUtlLinkedList<Shadow, unsigned short> m_Shadows;
	int m_nTextureDirtyReports = 0;
	int m_nQueuedUpdates = 0;
	int m_nShadowUpdates = 0;
};
CClientShadowMgr *ClientShadowMgr();

// An entity's flashlight. Until the view's lights and projected shadows are
// built it stands in for them: it keeps what it was last given and records
// its making, turning on and end in the call journal.
class CFlashlightEffect
{
public:
	explicit CFlashlightEffect(int entityIndex);
	~CFlashlightEffect();
	CFlashlightEffect(const CFlashlightEffect &) = delete;
	CFlashlightEffect &operator=(const CFlashlightEffect &) = delete;

	void TurnOn();
	// Places the light at the eye along its axes, reaching distance units.
	void UpdateLight(const Vector &position, const Vector &forward, const Vector &right, const Vector &up,
		int distance);

	int EntityIndex() const { return m_nEntityIndex; }
	bool IsOn() const { return m_bIsOn; }
	const Vector &Position() const { return m_vecPosition; }
	const Vector &Forward() const { return m_vecForward; }
	int Distance() const { return m_nDistance; }
	int Updates() const { return m_nUpdates; }

private:
	int m_nEntityIndex;
	bool m_bIsOn = false;
	Vector m_vecPosition{0, 0, 0};
	Vector m_vecForward{0, 0, 0};
	Vector m_vecRight{0, 0, 0};
	Vector m_vecUp{0, 0, 0};
	int m_nDistance = 0;
	int m_nUpdates = 0;
};
